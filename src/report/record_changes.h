// What changed between two runs' record sets: accounts and computers added, removed, enabled or
// disabled, group members added and removed, risk flags set and cleared, accounts gone stale.
#pragma once

#include "directory/record_sets.h"
#include "directory/saved_record_sets.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <vector>

namespace quorvel {

class AccountIndex;

struct Change {
    // In the order the rows of one account are listed.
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

    Kind kind;
    QString subject; // the account or member as the account tables name it, the computer
    QString detail;  // the group, the flag, the days since the last logon; may be empty
    QString key;     // the logon name (of a member's account), the computer's name

    friend bool operator==(const Change &, const Change &) = default;
};

// The parts of the changes section, in its order.
enum class ChangeTopic {
    PrivilegedGroups, // members of every group but "Domain Users"
    Accounts,         // accounts added, removed, enabled, disabled, and "Domain Users" members
    Flags,
    Staleness,
    Computers,
};
inline constexpr std::size_t kChangeTopicCount = 5;

[[nodiscard]] ChangeTopic topicOf(const Change &change);
// "Privileged groups", "Accounts", "Flags", "Staleness", "Computers".
[[nodiscard]] QString changeTopicText(ChangeTopic topic);

// The changes since one earlier run, dated by that run; `baseline` when there was none (the
// first run of a history), and this run is what the next one compares with.
struct Changes {
    QDateTime since;
    std::vector<Change> list;
    bool baseline = false;
};

// "Account added", "Member removed", ...: the change column's text and the summary's labels.
[[nodiscard]] QString changeKindText(Change::Kind kind);

// Accounts are matched by Account, computers by ComputerName, members by Group and AccountName;
// a group's error row is no member. A member is named by its account as the account rows are,
// where an account of its run answers to it. An account matched in both runs went stale when its
// DaysAgo was at most `staleDays` before and is more now. The changes come topic by topic; the
// privileged groups' in the order of kPrivilegedGroups; within that by key as the account lists
// sort (case folded, then code points), then by kind and detail.
// `afterAccounts` indexes after.users, when the caller has made that index already.
[[nodiscard]] std::vector<Change> compareRecordSets(const RecordSets &before,
                                                    const RecordSets &after, int staleDays,
                                                    const AccountIndex *afterAccounts = nullptr);

// The fields compareRecordSets reads of the earlier run: all it needs to hold of it.
[[nodiscard]] RecordSetFields comparedFields();

// How many changes of each topic.
[[nodiscard]] std::array<qsizetype, kChangeTopicCount>
countByTopic(const std::vector<Change> &list);

} // namespace quorvel
