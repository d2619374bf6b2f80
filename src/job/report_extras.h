// The report's optional additions, as one plain settings value: the history of runs, the changes
// since an earlier run, the summary page, the CSV files and the security findings. All off by
// default, and the report is then exactly what it is without them.
#pragma once

#include "security/security_checks.h"

#include <QString>

#include <optional>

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

    // The security findings: the "Security Findings" section, collected and checked.
    bool securitySection = false;
    // The accepted risks to apply; none when empty.
    QString exceptionsFile;
    // Writes the findings as JSON to this file; none when empty.
    QString findingsJsonFile;
    // The run ends with FindingsAtOrAbove when a finding of this severity or above remains.
    std::optional<security::Severity> failOn;

    // Whether the run collects and checks the security data at all.
    [[nodiscard]] bool securityWanted() const {
        return securitySection || !findingsJsonFile.isEmpty() || failOn.has_value();
    }

    static constexpr int DefaultKeep = 12;
    static constexpr int DefaultStaleDays = 90;
};

} // namespace quorvel
