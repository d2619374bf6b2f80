// Running quorvel-report: usage errors before anything is done, then the report, then the mail.
#include "cli/report_command.h"

#include "cli/command_line_front_end.h"
#include "cli/command_line_mail.h"
#include "cli/exit_status.h"
#include "cli/ldap_login.h"
#include "cli/report_options.h"
#include "cli/standard_streams.h"
#include "common/error.h"
#include "directory/ldap/ldap_record_source.h"
#include "directory/sample_record_source.h"
#include "directory/saved_record_sets.h"
#include "job/domain_record_source.h"
#include "job/process_script_shell.h"
#include "job/report_job.h"
#include "mail/platform_mail_sender.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace quorvel {

namespace {

// Saved sets over the sample, the sample over LDAP, and without any of them the domain as this
// host reaches it. The LDAP login is made whenever --ldap is given.
std::unique_ptr<RecordSource> chosenSource(const ReportOptions &options, ScriptShell &shell) {
    std::optional<LdapSettings> ldap;
    if (!options.ldapUri.isEmpty())
        ldap = ldapLogin(options.ldapUri, options.bindUser, options.ldapSingleDc);
    if (!options.data.isEmpty())
        return std::make_unique<SavedRecordSource>(options.data);
    if (options.sample)
        return std::make_unique<SampleRecordSource>();
    if (ldap)
        return std::make_unique<LdapRecordSource>(std::move(*ldap));
    return std::make_unique<DomainRecordSource>(shell);
}

// A build without the LDAP collector refuses a run that would collect over LDAP before it does
// anything, rather than collecting some other way.
void checkLdapCollector(const ReportOptions &options) {
    const QString missing = ldapCollectorMissing();
    if (missing.isEmpty())
        return;
    const bool ldapFromEnvironment = options.data.isEmpty() && !options.sample &&
                                     !qEnvironmentVariable("QUORVEL_LDAP_URI").trimmed().isEmpty();
    if (!options.ldapUri.isEmpty() || ldapFromEnvironment)
        throw UsageError(missing);
}

int runReport(const ReportOptions &options, const MailEnvironment &mailEnvironment) {
    CommandLineFrontEnd frontEnd({options.logo, options.cover, options.output}, options.quiet,
                                 ProgressLine::forStandardError());
    ProcessScriptShell shell;
    const std::unique_ptr<MailSender> mailSender = createPlatformMailSender(shell);

    QString reportPath;
    try {
        const std::unique_ptr<RecordSource> source = chosenSource(options, shell);
        ReportJob job(frontEnd, *source);
        job.setMakeOutputFolder(true);
        job.setSaveDataFolder(options.saveData);
        job.setExtras(options.extras);
        reportPath = job.run();
    } catch (const std::exception &failure) {
        // Out of memory included: a failure ends the run with its reason, never with an abort.
        frontEnd.finishProgress();
        frontEnd.printError(QStringLiteral("Report failed: ") + failureReason(failure));
        return ReportFailed;
    }
    frontEnd.printLastStatus();

    if (options.mail) {
        const MailOutcome outcome =
            mailFromCommandLine(reportPath, mailEnvironment, options.mailTo, *mailSender);
        if (!outcome.sent) {
            frontEnd.printError(outcome.text);
            return MailFailed;
        }
        frontEnd.printOut(outcome.text);
    }
    return ReportWritten;
}

} // namespace

int runReportCommand(const QStringList &arguments) {
    ReportOptions options;
    MailEnvironment mailEnvironment;
    try {
        options = parseReportOptions(arguments);
        if (!options.help && !options.version) {
            checkReportFiles(options);
            checkLdapCollector(options);
        }
        if (options.mail) {
            const Result<MailEnvironment> read = MailEnvironment::read();
            if (!read)
                throw UsageError(read.failure().message);
            mailEnvironment = *read;
        }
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
    return runReport(options, mailEnvironment);
}

} // namespace quorvel
