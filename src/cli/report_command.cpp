// Running quorvel-report: usage errors before anything is done, then the report, then the mail.
#include "cli/report_command.h"

#include "cli/command_line_front_end.h"
#include "cli/exit_status.h"
#include "cli/ldap_login.h"
#include "cli/report_options.h"
#include "cli/standard_streams.h"
#include "common/error.h"
#include "job/process_script_shell.h"
#include "job/report_job.h"
#include "mail/report_mail.h"
#include "settings/email_settings.h"
#include "settings/settings_passphrase.h"

#include <cstdio>

namespace quorvel {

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

int runReport(const ReportOptions &options) {
    CommandLineFrontEnd frontEnd({options.logo, options.cover, options.output}, options.quiet,
                                 ProgressLine::forStandardError());
    ProcessScriptShell shell;
    ReportJob job(frontEnd, shell);
    job.setMakeOutputFolder(true);
    job.setSampleDataOnly(options.sample);
    job.setDataFolder(options.data);
    job.setSaveDataFolder(options.saveData);

    QString reportPath;
    try {
        if (!options.ldapUri.isEmpty())
            job.setLdapSettings(ldapLogin(options.ldapUri, options.bindUser));
        reportPath = job.run();
    } catch (const std::exception &failure) {
        // Out of memory included: a failure ends the run with its reason, never with an abort.
        frontEnd.finishProgress();
        frontEnd.printError(QStringLiteral("Report failed: ") + failureReason(failure));
        return ReportFailed;
    }
    frontEnd.printLastStatus();

    if (options.mail) {
        try {
            frontEnd.printOut(mailReport(reportPath, shell));
        } catch (const std::exception &failure) {
            frontEnd.printError(QStringLiteral("Email failed: ") + failureReason(failure));
            return MailFailed;
        }
    }
    return ReportWritten;
}

} // namespace

int runReportCommand(const QStringList &arguments) {
    ReportOptions options;
    try {
        options = parseReportOptions(arguments);
        if (!options.help && !options.version)
            checkReportFiles(options);
    } catch (const UsageError &error) {
        printText(stderr, QStringLiteral("quorvel-report: %1\nTry 'quorvel-report --help'.\n")
                              .arg(error.message()));
        return UsageFailed;
    }
    if (options.help) {
        printText(stdout, reportHelpText());
        return ReportWritten;
    }
    if (options.version) {
        printText(stdout, reportVersionText());
        return ReportWritten;
    }
    return runReport(options);
}

} // namespace quorvel
