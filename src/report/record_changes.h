// What changed between two runs' record sets: accounts and computers added, removed, enabled or
// disabled, group members added and removed, risk flags set and cleared, accounts gone stale.
#pragma once

#include "directory/record_sets.h"

#include <QDate>
#include <QString>

#include <array>
#include <vector>

namespace quorvel {

struct Change {
    // In the order the changes section lists them.
    enum class Kind {
        AccountAdded,
        AccountRemoved,
        AccountEnabled,
        AccountDisabled,
        MemberAdded,
        MemberRemoved,
        FlagSet,
        FlagCleared,
        BecameStale,
        ComputerAdded,
        ComputerRemoved,
        ComputerEnabled,
        ComputerDisabled,
    };
    static constexpr std::size_t KindCount = 13;

    Kind kind;
    QString subject; // the account as the account tables name it, the member, the computer
    QString detail;  // the group, the flag, the days since the last logon; may be empty

    friend bool operator==(const Change &, const Change &) = default;
};

// The changes since one earlier run, dated by that run.
struct Changes {
    QDate since;
    std::vector<Change> list;
};

// "Account added", "Member removed", ...: the change column's text and the summary's labels.
[[nodiscard]] QString changeKindText(Change::Kind kind);

// Accounts are matched by Account, computers by ComputerName, members by Group and AccountName;
// a group's error row is no member. An account matched in both runs went stale when its
// DaysAgo was at most `staleDays` before and is more now. The changes come in kind order, each
// kind by subject in code-point order.
[[nodiscard]] std::vector<Change> compareRecordSets(const RecordSets &before,
                                                    const RecordSets &after, int staleDays);

// How many changes of each kind.
[[nodiscard]] std::array<qsizetype, Change::KindCount> countByKind(const std::vector<Change> &list);

} // namespace quorvel
