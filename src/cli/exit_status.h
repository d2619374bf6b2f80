// The exit statuses of quorvel-report, which scripts and schedulers act on.
#pragma once

namespace quorvel {

enum ExitStatus : int {
    ReportWritten = 0, // and mailed, with --mail
    ReportFailed = 1,  // nothing was written, or the report but not its CSV files or history run;
                       // also a message that could not be printed
    UsageFailed = 2,   // the command line is wrong: nothing was done
    MailFailed = 3,    // the report was written, but the mail failed
    // The report was written (and mailed), and a finding at or above --fail-on is not excepted.
    FindingsAtOrAbove = 4,
};

} // namespace quorvel
