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
        Drawing, // a report section is being drawn; `subject` is its title
        Writing, // every page is drawn and the report file is being written
    };

    Step step = Step::Collecting;
    QString subject;
    // How many accounts, members or computers the section lists (`unit` names one of them:
    // "account", "group member"); -1 when the step has no count.
    qsizetype count = -1;
    QString unit;
    // The record sets are the built-in sample data, not the directory's.
    bool sampleData = false;
    // Since the run started.
    qint64 elapsedMs = 0;

    friend bool operator==(const ReportProgress &, const ReportProgress &) = default;
};

// One short line for a person: "collecting users (2 s)", "collected 1,204 users (4 s)",
// "Enabled Accounts: 1,204 accounts (5 s)", "Schema Admins: 1 member (5 s)", "reading the sample
// users (0 s)", "writing the report file (12 s)".
[[nodiscard]] QString progressText(const ReportProgress &progress);

} // namespace quorvel
