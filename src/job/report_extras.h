// The report's optional additions, as one plain settings value: the history of runs, the changes
// since an earlier run, the summary page and the CSV files. All off by default, and the report is
// then exactly what it is without them.
#pragma once

#include <QString>

namespace quorvel {

struct ReportExtras {
    // Keeps every successful run's sets and report in this folder, and compares with the newest
    // run kept there; none when empty.
    QString historyFolder;
    // How many runs the history keeps, the newest.
    int keep = 12;
    // A --save-data folder to compare with instead of the history's newest run.
    QString compareFolder;
    // The summary page after the cover.
    bool summary = false;
    // An account or computer is stale after this many days without a logon.
    int staleDays = 90;
    // Writes accounts.csv, group-members.csv and computers.csv into this folder.
    QString csvFolder;

    static constexpr int DefaultKeep = 12;
    static constexpr int DefaultStaleDays = 90;
};

} // namespace quorvel
