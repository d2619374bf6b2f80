// quorvel-report: the report job without a window, for scripts, scheduled tasks and `make report`.
//   quorvel-report [--output DIR] [--logo FILE] [--cover FILE] [--sample] [--mail]
//                  [--ldap URI [--bind-user USER]] [--data DIR] [--save-data DIR]
#include "cli/command_line_front_end.h"
#include "common/error.h"
#include "directory/ldap/ldap_record_source.h"
#include "directory/ldap/ldap_settings.h"
#include "directory/sample_record_source.h"
#include "directory/saved_record_sets.h"
#include "job/domain_record_source.h"
#include "job/process_script_shell.h"
#include "job/report_job.h"
#include "mail/report_mail.h"
#include "settings/email_settings.h"
#include "settings/settings_passphrase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <optional>

#include <termios.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// The e-mail settings file of the working directory, as the desktop's "Email Configurations"
// tab would have loaded it.
QString mailReport(const QString &reportPath, ScriptShell &shell) {
    EmailSettings settings;
    QString EmailPwd;
    loadEmailSettings(settings, EmailPwd, settingsPassphrase());
    // Filled by position, so the order must follow the declaration of MailFields; two swapped
    // values of the same type would still compile.
    const MailFields fields{settings.server, settings.port,       settings.tls,
                            settings.user,   settings.recipients, settings.sender};
    return sendReportMail(fields, EmailPwd, reportPath, shell);
}

// Reads a password from the terminal without echoing it; nothing when there is no terminal.
std::optional<QString> askPassword(const QString &prompt) {
    // Tested before the prompt is written, so a scheduled run with no terminal on standard input
    // gets an answer at once and does not wait for typing.
    if (isatty(STDIN_FILENO) == 0)
        return std::nullopt;
    // Standard error keeps the prompt out of redirected output, and the flush is needed because
    // the prompt ends without a newline.
    QTextStream(stderr) << prompt << Qt::flush;
    termios saved{};
    // Echo is only switched off when the present state could be read, since otherwise there would
    // be nothing to put back.
    const bool restore = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (restore) {
        // A copy is changed, so that `saved` still holds the untouched state for the restore. Only
        // the echo flag is cleared: the terminal goes on handing over whole lines, and backspace
        // works as usual.
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also drops input typed but not yet read, so keys pressed before the prompt do
        // not end up in the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string line;
    // An int, not a char, because EOF has to differ from every byte value, 0xFF included.
    int c = 0;
    // Enter or the end of input closes the line, and the newline is not kept. Bytes are gathered
    // raw and decoded together below, because one character may take several of them.
    while ((c = std::getchar()) != EOF && c != '\n')
        line.push_back(static_cast<char>(c));
    // The terminal's settings outlast the process, so without this the shell would stay without
    // echo after the run.
    if (restore)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The user's Enter was not echoed either, so the cursor is moved to a new line here.
    std::fputc('\n', stderr);
    const QString password =
        QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
    std::fill(line.begin(), line.end(), '\0');
    return password;
}

// The LDAP settings of the command line over those of the environment; the password only ever
// comes from QUORVEL_LDAP_PASSWORD or the terminal, never from an argument.
LdapSettings ldapSettings(const QString &uri, const QString &bindUser) {
    // Starts from the environment: the URI always comes from the command line, the user only when
    // --bind-user was given.
    LdapSettings settings = ldapSettingsOfEnvironment();
    settings.uri = uri;
    if (!bindUser.isEmpty())
        settings.user = bindUser;
    // Without a user there is no prompt, and a password from the environment also skips it. A user
    // set by either way, with no password, leads to askPassword, whose empty answer becomes the
    // Error below; main catches it, as this runs inside its try block.
    if (!settings.user.isEmpty() && settings.password.isEmpty()) {
        const std::optional<QString> password =
            askPassword(QStringLiteral("Password for %1 on %2: ").arg(settings.user, uri));
        if (!password)
            throw Error(QStringLiteral("no password for %1: set QUORVEL_LDAP_PASSWORD or run "
                                       "quorvel-report on a terminal")
                            .arg(settings.user));
        settings.password = *password;
    }
    return settings;
}

} // namespace

// Parses the options, picks one record source, runs the report job on it and mails the result when
// asked. Misuse of the command line ends with status 2 before any collecting, a failed report with
// 1 before any mailing.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-report"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the Quorvel Active Directory health report (Quorvel.pdf)."));
    parser.addHelpOption();
    // The default makes parser.value(output) "./out" when the option is not given, so no separate
    // test for a missing folder is needed.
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
    const QCommandLineOption ldap(
        QStringLiteral("ldap"),
        QStringLiteral("Collect the domain over LDAP from this server (ldaps://HOST or "
                       "ldap://HOST with StartTLS) instead of PowerShell. The CA file comes from "
                       "QUORVEL_LDAP_CA_FILE, the password from QUORVEL_LDAP_PASSWORD or the "
                       "terminal."),
        QStringLiteral("URI"));
    const QCommandLineOption bindUser(
        QStringLiteral("bind-user"),
        QStringLiteral("Bind to the LDAP server as this user (default: QUORVEL_LDAP_USER, else "
                       "Kerberos)."),
        QStringLiteral("USER"));
    const QCommandLineOption data(
        QStringLiteral("data"),
        QStringLiteral("Build the report from users.json, groups.json and computers.json in "
                       "this folder."),
        QStringLiteral("DIR"));
    const QCommandLineOption saveData(
        QStringLiteral("save-data"),
        QStringLiteral("Also write the three record sets to users.json, groups.json and "
                       "computers.json in this folder."),
        QStringLiteral("DIR"));
    // The options have to be registered before process(), which treats any it does not know as an
    // error.
    parser.addOptions({output, logo, cover, sample, mail, ldap, bindUser, data, saveData});
    // Ends the program itself on --help or a bad option, so the code below only sees a command
    // line that parsed.
    parser.process(app);
    // The tool takes options only. A bare word, as in "quorvel-report out" with "--output"
    // forgotten, stops the run instead of letting it write to the default folder.
    if (!parser.positionalArguments().isEmpty()) {
        QTextStream(stderr) << "quorvel-report: unexpected argument "
                            << parser.positionalArguments().constFirst() << Qt::endl;
        return 2;
    }

    CommandLineFrontEnd frontEnd({parser.value(logo), parser.value(cover), parser.value(output)});
    // Declared outside the try block because both the domain record source and, later, the mailing
    // use it.
    ProcessScriptShell shell;
    // A user without a server would otherwise go unnoticed, as --bind-user is read only in the
    // LDAP branch.
    if (parser.isSet(bindUser) && !parser.isSet(ldap)) {
        QTextStream(stderr) << "quorvel-report: --bind-user needs --ldap" << Qt::endl;
        return 2;
    }

    // Lives outside the try block so that the mail step can still reach the path once the job and
    // its source are gone.
    QString reportPath;
    try {
        // Saved sets over the sample, the sample over LDAP, and without any of them the domain
        // as this host reaches it.
        std::unique_ptr<RecordSource> source;
        // The first match wins and the others are ignored without a message: with --data and
        // --ldap together, ldapSettings is not called and no password is asked for. --data is
        // judged by its value, so an empty folder name falls through to the next choice, while
        // --sample and --ldap count as soon as they are given.
        if (!parser.value(data).isEmpty())
            source = std::make_unique<SavedRecordSource>(parser.value(data));
        else if (parser.isSet(sample))
            source = std::make_unique<SampleRecordSource>();
        else if (parser.isSet(ldap))
            source = std::make_unique<LdapRecordSource>(
                ldapSettings(parser.value(ldap), parser.value(bindUser)));
        else
            source = std::make_unique<DomainRecordSource>(shell);
        // The job works on the source by reference. `source` is declared first and so destroyed
        // last, which keeps it alive as long as the job.
        ReportJob job(frontEnd, *source);
        // Without --save-data the value is an empty string, and it is passed on all the same.
        job.setSaveDataFolder(parser.value(saveData));
        reportPath = job.run();
    } catch (const std::exception &failure) {
        // Out of memory included: a failure ends the run with its reason, never with an abort.
        QTextStream(stderr) << "Report failed: " << failureReason(failure) << Qt::endl;
        return 1;
    }

    // Reached only with a finished report, since a failed one has already returned. The separate
    // try block lets the message say which of the two steps failed.
    if (parser.isSet(mail)) {
        try {
            QTextStream(stdout) << mailReport(reportPath, shell) << Qt::endl;
        } catch (const std::exception &failure) {
            QTextStream(stderr) << "Email failed: " << failureReason(failure) << Qt::endl;
            return 1;
        }
    }
    return 0;
}
