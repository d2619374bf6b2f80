// Comparing two runs' record sets by their keys.
#include "report/record_changes.h"

#include "common/count_text.h"
#include "directory/record_text.h"
#include "report/account_index.h"
#include "report/record_sort.h"
#include "report/record_state.h"
#include "report/summary_figures.h"
#include "report/text_key_index.h"

#include <algorithm>
#include <optional>

namespace quorvel {

namespace {

// Turns two runs' record sets into one sorted list of changes. compareRecordSets indexes both runs
// by key, walks the later one for rows that are new or altered and the earlier one for rows that
// are gone, taking accounts first, then members, then computers. A final sort arranges the list by
// topicOf, groupRank and the keys, and countByTopic counts by the same topics. The flag table
// drives both the comparison and comparedFields, which names what has to be kept of a run for a
// later comparison.
struct Flag {
    RecordValue UserRecord::*value;
    const char16_t *label;
};
// A label becomes the detail of its change, and the final sort orders one account's flag rows by
// that text, not by their place in this table.
constexpr std::array<Flag, 4> kFlags = {{
    {&UserRecord::domainAdmin, u"Domain admin"},
    {&UserRecord::passwordNeverExpires, u"Password never expires"},
    {&UserRecord::pwdRequired, u"No password required"},
    {&UserRecord::smartcard, u"Smart card"},
}};

QString accountName(const UserRecord &user) {
    return nameWithAccount(user.givenName.text(), user.surname.text(), user.account.text());
}

QString memberName(const GroupMemberRecord &member) {
    return nameWithAccount(member.givenName.text(), member.surname.text(),
                           member.accountName.text());
}

const QString &domainUsers() {
    static const QString name = QStringLiteral("Domain Users");
    return name;
}

// A group's place in the privileged-groups part: the six in their order, any other after them.
std::size_t groupRank(const QString &group) {
    // The match is exact, case included; a name not found gets the size of the list as its rank,
    // one past the last listed group.
    for (std::size_t i = 0; i < kPrivilegedGroups.size(); ++i) {
        if (group == QStringView(kPrivilegedGroups[i]))
            return i;
    }
    return kPrivilegedGroups.size();
}

QString userKey(const UserRecord &user) {
    return user.account.text();
}
QString computerKey(const ComputerRecord &computer) {
    return computer.computerName.text();
}
// The records are matched by their keys' text forms as they are kept, so that comparing two runs
// makes no text of a record that did not change.
FieldKey userField(const UserRecord &user) {
    return {&user.account};
}
FieldKey computerField(const ComputerRecord &computer) {
    return {&computer.computerName};
}
// The group and the member's name, as a pair.
FieldKey memberField(const GroupMemberRecord &member) {
    return {&member.group, &member.accountName};
}
bool isMember(const GroupMemberRecord &member) {
    return !isErrorRow(member);
}

} // namespace

QString changeKindText(Change::Kind kind) {
    switch (kind) {
    case Change::Kind::AccountAdded:
        return QStringLiteral("Account added");
    case Change::Kind::AccountRemoved:
        return QStringLiteral("Account removed");
    case Change::Kind::AccountEnabled:
        return QStringLiteral("Account enabled");
    case Change::Kind::AccountDisabled:
        return QStringLiteral("Account disabled");
    case Change::Kind::MemberAdded:
        return QStringLiteral("Member added");
    case Change::Kind::MemberRemoved:
        return QStringLiteral("Member removed");
    case Change::Kind::FlagSet:
        return QStringLiteral("Flag set");
    case Change::Kind::FlagCleared:
        return QStringLiteral("Flag cleared");
    case Change::Kind::BecameStale:
        return QStringLiteral("Account gone stale");
    case Change::Kind::ComputerAdded:
        return QStringLiteral("Computer added");
    case Change::Kind::ComputerRemoved:
        return QStringLiteral("Computer removed");
    case Change::Kind::ComputerEnabled:
        return QStringLiteral("Computer enabled");
    case Change::Kind::ComputerDisabled:
        return QStringLiteral("Computer disabled");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

RecordSetFields comparedFields() {
    RecordSetFields kept;
    // The account's name, its state, its flags and its last logon; the display name too, which
    // a member may name its account by.
    kept.users = {&UserRecord::account,     &UserRecord::givenName, &UserRecord::surname,
                  &UserRecord::displayName, &UserRecord::enabled,   &UserRecord::daysAgo};
    // Taken from the table the comparison loops over, so a flag added there is kept as well.
    for (const Flag &flag : kFlags)
        kept.users.keep(flag.value);
    kept.computers = {&ComputerRecord::computerName, &ComputerRecord::compEnabled};
    return kept;
}

std::vector<Change> compareRecordSets(const RecordSets &before, const RecordSets &after,
                                      int staleDays, const AccountIndex *afterAccounts) {
    std::vector<Change> changes;
    // The key comes before the subject in this parameter list but last in Change, so the braces
    // put them in the struct's order.
    const auto add = [&](Change::Kind kind, QString key, QString subject, QString detail = {}) {
        changes.push_back({kind, std::move(subject), std::move(detail), std::move(key)});
    };

    const TextKeyIndex<UserRecord, FieldKey> usersBefore(before.users, userField);
    const TextKeyIndex<UserRecord, FieldKey> usersAfter(after.users, userField);
    usersAfter.forEach([&](const UserRecord &user) {
        const UserRecord *earlier = usersBefore.find(userField(user));
        // An added account gives this one row and no flag or staleness rows, as there is no
        // earlier value for those to differ from.
        if (!earlier) {
            add(Change::Kind::AccountAdded, userKey(user), accountName(user));
            return;
        }
        // Both sides are reduced to true or false first, so a value written differently with the
        // same meaning is no change.
        if (isTrue(earlier->enabled) != isTrue(user.enabled))
            add(isTrue(user.enabled) ? Change::Kind::AccountEnabled : Change::Kind::AccountDisabled,
                userKey(user), accountName(user));
        for (const Flag &flag : kFlags) {
            const bool was = isTrue((*earlier).*flag.value);
            const bool is = isTrue(user.*flag.value);
            if (was != is)
                add(is ? Change::Kind::FlagSet : Change::Kind::FlagCleared, userKey(user),
                    accountName(user), QString::fromUtf16(flag.label));
        }
        const qint64 wasDays = daysSinceLastLogon(earlier->daysAgo);
        const qint64 isDays = daysSinceLastLogon(user.daysAgo);
        // Only the crossing of the limit counts. With staleDays at 90, going from 85 to 92 days
        // gives a row, while 95 to 102 gives none because the account was stale already. A
        // negative earlier figure gives none either.
        if (wasDays >= 0 && wasDays <= staleDays && isDays > staleDays)
            add(Change::Kind::BecameStale, userKey(user), accountName(user),
                QStringLiteral("last logon ") + countText(isDays, QStringLiteral("day")) +
                    QStringLiteral(" ago"));
    });
    // The walk above sees only accounts of the later run, so those that are gone have to be looked
    // for from the other side.
    usersBefore.forEach([&](const UserRecord &user) {
        if (!usersAfter.find(userField(user)))
            add(Change::Kind::AccountRemoved, userKey(user), accountName(user));
    });

    // Of two rows of one member the last counts.
    const TextKeyIndex<GroupMemberRecord, FieldKey> membersBefore(
        before.groups, memberField, RepeatedKey::LastCounts, isMember);
    const TextKeyIndex<GroupMemberRecord, FieldKey> membersAfter(after.groups, memberField,
                                                                 RepeatedKey::LastCounts, isMember);
    // A member is named as its account's rows name it, from the run that lists the member.
    const AccountIndex accountsBefore(before.users);
    // Declared outside the condition because accountsAfter may refer to it until the members are
    // done; it stays empty when the caller passed an index.
    std::optional<AccountIndex> ownIndex;
    if (!afterAccounts)
        ownIndex.emplace(after.users);
    const AccountIndex &accountsAfter = afterAccounts ? *afterAccounts : *ownIndex;
    const auto addMember = [&](Change::Kind kind, const GroupMemberRecord &member,
                               const AccountIndex &accounts) {
        // With an account found, the row takes the account's logon name as its key and so sorts
        // beside that account's other rows. Otherwise the member's own name fields supply both key
        // and subject.
        if (const UserRecord *user = accounts.find(member))
            add(kind, userKey(*user), accountName(*user), member.group.text());
        else
            add(kind, member.accountName.text(), memberName(member), member.group.text());
    };
    // The group is part of the key, so a member who moves from one group to another gives two
    // rows, an added one and a removed one.
    membersAfter.forEach([&](const GroupMemberRecord &member) {
        if (!membersBefore.find(memberField(member)))
            addMember(Change::Kind::MemberAdded, member, accountsAfter);
    });
    // Looked up in the earlier run's accounts, since the account itself may be gone from the later
    // run.
    membersBefore.forEach([&](const GroupMemberRecord &member) {
        if (!membersAfter.find(memberField(member)))
            addMember(Change::Kind::MemberRemoved, member, accountsBefore);
    });

    const TextKeyIndex<ComputerRecord, FieldKey> computersBefore(before.computers, computerField);
    const TextKeyIndex<ComputerRecord, FieldKey> computersAfter(after.computers, computerField);
    // A computer has no separate display name here, so its name serves as both key and subject.
    computersAfter.forEach([&](const ComputerRecord &computer) {
        const ComputerRecord *earlier = computersBefore.find(computerField(computer));
        if (!earlier) {
            add(Change::Kind::ComputerAdded, computerKey(computer), computerKey(computer));
            return;
        }
        const bool was = isEnabledComputer(earlier->compEnabled);
        const bool is = isEnabledComputer(computer.compEnabled);
        if (was != is)
            add(is ? Change::Kind::ComputerEnabled : Change::Kind::ComputerDisabled,
                computerKey(computer), computerKey(computer));
    });
    computersBefore.forEach([&](const ComputerRecord &computer) {
        if (!computersAfter.find(computerField(computer)))
            add(Change::Kind::ComputerRemoved, computerKey(computer), computerKey(computer));
    });

    // The indexes gave no order: topic by topic, the groups in their order, then by key as the
    // account lists sort it.
    std::vector<QString> keys;
    // Filled in the order of the changes, so that position i in keys, keyRank and changes means
    // the same change.
    keys.reserve(changes.size());
    for (const Change &change : changes)
        keys.push_back(change.key);
    // Equal keys share a rank, so that the kind and the detail order them and not the hashes.
    std::vector<std::size_t> keyRank(changes.size());
    {
        // The order lists positions in keys, smallest key first. For "bob", "Anna", "bob" it is 1,
        // 0, 2, which gives the ranks 1, 0, 1. Equal keys stand next to each other in it, so
        // comparing neighbours is enough. "Bob" and "bob" differ here and get ranks of their own,
        // one after the other.
        const std::vector<std::size_t> order = textKeyOrder(keys);
        std::size_t rank = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && keys[order[i]] != keys[order[i - 1]])
                ++rank;
            keyRank[order[i]] = rank;
        }
    }
    // The sort moves these small entries instead of whole changes with their strings, and works
    // out topic and group once per change rather than at every comparison.
    struct Sorted {
        ChangeTopic topic;
        std::size_t group;
        std::size_t key;
        std::size_t index;
    };
    std::vector<Sorted> sorted;
    sorted.reserve(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change &change = changes[i];
        const ChangeTopic topic = topicOf(change);
        // Other topics get group 0 throughout, so their rows go straight on to the key. Privileged
        // groups outside the list share one rank, so their rows mix by key and are told apart only
        // by the detail.
        sorted.push_back({topic,
                          topic == ChangeTopic::PrivilegedGroups ? groupRank(change.detail) : 0,
                          keyRank[i], i});
    }
    // Topics and kinds compare by their place in their enumerations, so moving an enumerator
    // reorders the list. Changes alike in topic, group, key, kind and detail come in no set order,
    // as std::sort is not stable.
    std::sort(sorted.begin(), sorted.end(), [&changes](const Sorted &a, const Sorted &b) {
        if (a.topic != b.topic)
            return a.topic < b.topic;
        if (a.group != b.group)
            return a.group < b.group;
        if (a.key != b.key)
            return a.key < b.key;
        const Change &first = changes[a.index];
        const Change &second = changes[b.index];
        if (first.kind != second.kind)
            return first.kind < second.kind;
        return compareCodePoints(first.detail, second.detail) < 0;
    });
    // The strings may be moved out only now, because the comparison above reads kind and detail
    // from changes. Each index occurs once, so no change is moved twice.
    std::vector<Change> ordered;
    ordered.reserve(changes.size());
    for (const Sorted &entry : sorted)
        ordered.push_back(std::move(changes[entry.index]));
    changes = std::move(ordered);
    return changes;
}

// For member changes the detail must hold the group's name, as addMember sets it, since that alone
// decides between the two topics. Any group not spelled exactly "Domain Users" counts as
// privileged.
ChangeTopic topicOf(const Change &change) {
    switch (change.kind) {
    case Change::Kind::MemberAdded:
    case Change::Kind::MemberRemoved:
        return change.detail == domainUsers() ? ChangeTopic::Accounts
                                              : ChangeTopic::PrivilegedGroups;
    case Change::Kind::AccountAdded:
    case Change::Kind::AccountRemoved:
    case Change::Kind::AccountEnabled:
    case Change::Kind::AccountDisabled:
        return ChangeTopic::Accounts;
    case Change::Kind::FlagSet:
    case Change::Kind::FlagCleared:
        return ChangeTopic::Flags;
    case Change::Kind::BecameStale:
        return ChangeTopic::Staleness;
    case Change::Kind::ComputerAdded:
    case Change::Kind::ComputerRemoved:
    case Change::Kind::ComputerEnabled:
    case Change::Kind::ComputerDisabled:
        break;
    }
    return ChangeTopic::Computers;
}

// The last topic leaves the switch and gets its text from the final return, so every path returns
// one.
QString changeTopicText(ChangeTopic topic) {
    switch (topic) {
    case ChangeTopic::PrivilegedGroups:
        return QStringLiteral("Privileged groups");
    case ChangeTopic::Accounts:
        return QStringLiteral("Accounts");
    case ChangeTopic::Flags:
        return QStringLiteral("Flags");
    case ChangeTopic::Staleness:
        return QStringLiteral("Staleness");
    case ChangeTopic::Computers:
        break;
    }
    return QStringLiteral("Computers");
}

// The topic's value is its place in the array: one added account and two set flags give 0, 1, 2,
// 0, 0. Should the enumeration outgrow kChangeTopicCount, at() throws instead of writing past the
// end.
std::array<qsizetype, kChangeTopicCount> countByTopic(const std::vector<Change> &list) {
    std::array<qsizetype, kChangeTopicCount> counts{};
    for (const Change &change : list)
        ++counts.at(static_cast<std::size_t>(topicOf(change)));
    return counts;
}

} // namespace quorvel
