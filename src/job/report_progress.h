// How far a report run has come, as every front end shows it: the desktop window in its status
// line, quorvel-report on the terminal.
#pragma once

#include <QString>

namespace quorvel {

struct ReportProgress {
    enum class Step {
        // A record set is being obtained, or (with a count) has been; `subject` is "users",
        // "groups" or "computers"
        Collecting,
        Drawing, // a report section is being drawn; `subject` is its step name
        Writing, // every page is drawn and the report file is being written
    };

    Step step = Step::Collecting;
    QString subject;
    // How many accounts, members or computers the section lists (`unit` names one of them:
    // "account", "group member"); -1 when the step has no count.
    qsizetype count = -1;
    QString unit;
    // How many of `count` are drawn so far; -1 at the step's start, before any is.
    qsizetype done = -1;
    // The record sets are the built-in sample data, not the directory's.
    bool sampleData = false;
    // The record sets are read from files (saved sets or the sample), not collected from a
    // directory.
    bool fromFiles = false;
    // Since the run started.
    qint64 elapsedMs = 0;

    friend bool operator==(const ReportProgress &, const ReportProgress &) = default;
};

// One short line for a person: "Collecting users (0:02)", "Collected 1,204 users (0:04)",
// "Reading the sample users (0:00)", "Read 3 users (0:00)", "Enabled accounts: 1,204 accounts
// (0:05)", "Group Schema Admins: 1 member (0:05)", "Logon hours 412,000 / 1,000,000 41 %
// (0:07)", "Writing the report file (0:12)".
[[nodiscard]] QString progressText(const ReportProgress &progress);

// The time since the start as a clock shows it: "0:07", "12:30", "1:02:03".
[[nodiscard]] QString elapsedText(qint64 milliseconds);

} // namespace quorvel
