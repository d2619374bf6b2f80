// quorvel-report: the report job without a window, for scripts, scheduled tasks and `make report`.
//   quorvel-report [--output DIR] [--logo FILE] [--cover FILE] [--sample] [--mail]
#include "cli/command_line_front_end.h"
#include "common/error.h"
#include "job/process_script_shell.h"
#include "job/report_job.h"
#include "mail/report_mail.h"
#include "settings/email_settings.h"
#include "settings/settings_passphrase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace quorvel;

namespace {

// The e-mail settings file of the working directory, as the desktop's "Email Configurations"
// tab would have loaded it.
QString mailReport(const QString &reportPath, ScriptShell &shell) {
    EmailSettings settings;
    QString EmailPwd;
    loadEmailSettings(settings, EmailPwd, settingsPassphrase());
    const MailFields fields{settings.server, settings.port,       settings.tls,
                            settings.user,   settings.recipients, settings.sender};
    return sendReportMail(fields, EmailPwd, reportPath, shell);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-report"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the Quorvel Active Directory health report (Quorvel.pdf)."));
    parser.addHelpOption();
    const QCommandLineOption output(
        QStringLiteral("output"),
        QStringLiteral("Folder of the report; created when missing (default: ./out)."),
        QStringLiteral("DIR"), QStringLiteral("./out"));
    const QCommandLineOption logo(QStringLiteral("logo"), QStringLiteral("Company logo image."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption cover(QStringLiteral("cover"), QStringLiteral("Cover image."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption sample(
        QStringLiteral("sample"),
        QStringLiteral("Use the built-in sample data without asking the host what it is."));
    const QCommandLineOption mail(
        QStringLiteral("mail"),
        QStringLiteral("Send the report with the e-mail settings of the working directory."));
    parser.addOptions({output, logo, cover, sample, mail});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        QTextStream(stderr) << "quorvel-report: unexpected argument "
                            << parser.positionalArguments().constFirst() << Qt::endl;
        return 2;
    }

    CommandLineFrontEnd frontEnd({parser.value(logo), parser.value(cover), parser.value(output)});
    ProcessScriptShell shell;
    ReportJob job(frontEnd, shell);
    job.setSampleDataOnly(parser.isSet(sample));

    QString reportPath;
    try {
        reportPath = job.run();
    } catch (const Error &error) {
        QTextStream(stderr) << "Report failed: " << error.message() << Qt::endl;
        return 1;
    }

    if (parser.isSet(mail)) {
        try {
            QTextStream(stdout) << mailReport(reportPath, shell) << Qt::endl;
        } catch (const Error &error) {
            QTextStream(stderr) << "Email failed: " << error.message() << Qt::endl;
            return 1;
        }
    }
    return 0;
}
