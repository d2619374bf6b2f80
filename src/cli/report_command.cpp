// Running quorvel-report: usage errors before anything is done, then the report, then the mail.
#include "cli/report_command.h"

#include "cli/command_line_front_end.h"
#include "cli/command_line_mail.h"
#include "cli/exit_status.h"
#include "cli/interrupt_signals.h"
#include "cli/ldap_login.h"
#include "cli/report_options.h"
#include "cli/standard_streams.h"
#include "common/environment_secret.h"
#include "common/error.h"
#include "common/seconds_setting.h"
#include "directory/ldap/ldap_record_source.h"
#include "directory/sample_record_source.h"
#include "directory/saved_record_sets.h"
#include "job/process_script_shell.h"
#include "job/report_job.h"
#include "job/script_record_source.h"
#include "mail/platform_mail_sender.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace quorvel {

namespace {

// A wrong command line in one line, and where to read how it goes.
QString usageFailureText(const UsageError &error) {
    return QStringLiteral("quorvel-report: %1\nTry 'quorvel-report --help'.\n")
        .arg(error.message());
}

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
    if (std::optional<LdapSettings> fromEnvironment = ldapSettingsFromEnvironment())
        return std::make_unique<LdapRecordSource>(std::move(*fromEnvironment));
    // Unlike the window, a scheduled run that forgot its source must not mail invented accounts.
    const QString hostReply = shell.hostCheck(secondsSetting(
        ScriptRecordSource::ScriptTimeoutVariable, ScriptRecordSource::HostCheckTimeout));
    if (hostReply == QLatin1StringView("1"))
        throw UsageError(QStringLiteral("this host is not a domain controller and no data source "
                                        "is given: use --ldap URI, --data DIR or --sample"));
    return std::make_unique<ScriptRecordSource>(shell, hostReply);
}

const QString kInterrupted = QStringLiteral("interrupted");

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
    // A signal stops the job at its next step, the running child with it, and the run ends as a
    // failure does: nothing it wrote stays.
    const InterruptSignals interrupts;
    ProcessScriptShell shell(interrupts.token());
    const std::unique_ptr<MailSender> mailSender = createPlatformMailSender(shell);

    QString reportPath;
    std::optional<security::SecurityAssessment> assessment;
    try {
        const std::unique_ptr<RecordSource> source = chosenSource(options, shell);
        ReportJob job(frontEnd, *source);
        job.setStopToken(interrupts.token());
        job.setMakeOutputFolder(true);
        job.setSaveDataFolder(options.saveData);
        job.setExtras(options.extras);
        reportPath = job.run();
        assessment = job.securityAssessment();
    } catch (const UsageError &error) {
        frontEnd.finishProgress();
        printText(stderr, usageFailureText(error));
        return UsageFailed;
    } catch (const std::exception &failure) {
        // Out of memory included: a failure ends the run with its reason, never with an abort.
        frontEnd.finishProgress();
        if (interrupts.received() != 0) {
            frontEnd.printError(reportFailedText(kInterrupted));
            return interrupts.exitStatus();
        }
        frontEnd.printError(reportFailedText(failureReason(failure)));
        return ReportFailed;
    }
    frontEnd.printLastStatus();

    // The report came through whole before the signal was seen; a mail is not begun then.
    if (options.mail && interrupts.received() != 0) {
        frontEnd.printError(QStringLiteral("Mail not sent: ") + kInterrupted);
        return interrupts.exitStatus();
    }

    if (options.mail) {
        const MailOutcome outcome =
            mailFromCommandLine(reportPath, mailEnvironment, options.mailTo, *mailSender);
        if (!outcome.sent) {
            frontEnd.printError(outcome.text);
            return MailFailed;
        }
        frontEnd.printOut(outcome.text);
    }
    if (options.extras.failOn && assessment &&
        assessment->hasFindingAtOrAbove(*options.extras.failOn)) {
        frontEnd.printError(QStringLiteral("Security findings at or above %1 are not excepted.")
                                .arg(security::severityName(*options.extras.failOn)));
        return FindingsAtOrAbove;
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
            if (const std::optional<QString> conflict = environmentSecretConflict())
                throw UsageError(*conflict);
            checkLdapCollector(options);
        }
        if (options.mail) {
            const Result<MailEnvironment> read = MailEnvironment::read();
            if (!read)
                throw UsageError(read.failure().message);
            mailEnvironment = *read;
        }
    } catch (const UsageError &error) {
        printText(stderr, usageFailureText(error));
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
