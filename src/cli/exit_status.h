// The exit statuses of quorvel-report, which scripts and schedulers act on.
#pragma once

namespace quorvel {

enum ExitStatus : int {
    ReportWritten = 0, // and mailed, with --mail
    ReportFailed = 1,  // nothing was written; or all was, but an older history run could not be
                       // removed; also a message that could not be printed
    UsageFailed = 2,   // the command line is wrong: nothing was done
    MailFailed = 3,    // the report was written, but the mail failed
    // 128 and the number of the signal that ended the run, as the shells report it: 130 for
    // SIGINT (Ctrl-C), 143 for SIGTERM, 129 for SIGHUP. Nothing was written (see InterruptSignals).
    SignalBase = 128,
};

} // namespace quorvel
