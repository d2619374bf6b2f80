// Comparing two runs' record sets by their keys.
#include "report/record_changes.h"

#include "directory/record_text.h"

#include <QHash>

#include <algorithm>

namespace quorvel {

namespace {

// Finds changes by indexing each run's records under a key and looking the keys of one run up in
// the other. Users, group members and computers are handled one after another: a key only in the
// later run is an addition, one only in the earlier run a removal, and a user or computer found in
// both is compared on its state. The indexes hold pointers into the two record sets, so these must
// stay unchanged during the comparison. The collected list is sorted last, and countByKind tallies
// such a list.
struct Flag {
    RecordValue UserRecord::*value;
    const char16_t *label;
};
// Each row pairs a field with the text that becomes the change's detail; the loop in
// compareRecordSets runs over the rows, so a further flag needs only a row and a larger array
// size.
constexpr std::array<Flag, 4> kFlags = {{
    {&UserRecord::domainAdmin, u"Domain admin"},
    {&UserRecord::passwordNeverExpires, u"Password never expires"},
    {&UserRecord::pwdRequired, u"No password required"},
    {&UserRecord::smartcard, u"Smart card"},
}};

bool isTrue(const RecordValue &value) {
    return value.text() == u"True";
}

// A computer's CompEnabled comes as a boolean, or as a number from some collectors.
bool isEnabledComputer(const RecordValue &value) {
    // Zero is disabled and other numbers are enabled, so 1 in one run and "True" in the other
    // count as the same state.
    if (value.kind() == RecordValue::Kind::Number)
        return value.text() != u"0";
    return isTrue(value);
}

// For display only: matching goes by userKey, so a changed surname does not show up as one account
// removed and another added.
QString accountName(const UserRecord &user) {
    return nameWithAccount(user.givenName.text(), user.surname.text(), user.account.text());
}

// The days of a DaysAgo text; -1 (never) when it is none.
qint64 daysAgo(const RecordValue &value) {
    // toLongLong clears ok for an empty or non-numeric text, which then becomes -1.
    bool ok = false;
    const qint64 days = value.text().toLongLong(&ok);
    return ok ? days : -1;
}

// The index stores addresses of elements of `records`, so the vector must outlive it and must not
// be resized meanwhile.
template <typename Record, typename Key>
QHash<Key, const Record *> byKey(const std::vector<Record> &records, Key (*key)(const Record &)) {
    QHash<Key, const Record *> index;
    for (const Record &record : records)
        if (const Key k = key(record); !index.contains(k))
            index.insert(k, &record); // the first of two records with one key counts
    return index;
}

QString userKey(const UserRecord &user) {
    return user.account.text();
}
QString computerKey(const ComputerRecord &computer) {
    return computer.computerName.text();
}
bool isErrorRow(const GroupMemberRecord &member) {
    return member.account.text() == u"GPO-ERROR";
}
// Group and account name together: an account in two groups has two keys, so leaving one of them
// is reported for that group alone.
std::pair<QString, QString> memberKey(const GroupMemberRecord &member) {
    return {member.group.text(), member.accountName.text()};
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
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new kind has no text.
    return {};
}

std::vector<Change> compareRecordSets(const RecordSets &before, const RecordSets &after,
                                      int staleDays) {
    std::vector<Change> changes;
    const auto add = [&](Change::Kind kind, QString subject, QString detail = {}) {
        changes.push_back({kind, std::move(subject), std::move(detail)});
    };

    const auto usersBefore = byKey<UserRecord, QString>(before.users, userKey);
    const auto usersAfter = byKey<UserRecord, QString>(after.users, userKey);
    for (const UserRecord *user : usersAfter) {
        // value() gives a null pointer for a key the earlier run lacks. Such an account is
        // reported as added and nothing else, since there is no earlier state to compare.
        const UserRecord *earlier = usersBefore.value(userKey(*user));
        if (!earlier) {
            add(Change::Kind::AccountAdded, accountName(*user));
            continue;
        }
        // Any text but "True", an empty one included, counts as not enabled, so only a move to or
        // from "True" is reported.
        if (isTrue(earlier->enabled) != isTrue(user->enabled))
            add(isTrue(user->enabled) ? Change::Kind::AccountEnabled
                                      : Change::Kind::AccountDisabled,
                accountName(*user));
        for (const Flag &flag : kFlags) {
            const bool was = isTrue((*earlier).*flag.value);
            const bool is = isTrue((*user).*flag.value);
            if (was != is)
                add(is ? Change::Kind::FlagSet : Change::Kind::FlagCleared, accountName(*user),
                    QString::fromUtf16(flag.label));
        }
        const qint64 wasDays = daysAgo(earlier->daysAgo);
        const qint64 isDays = daysAgo(user->daysAgo);
        // Only the crossing counts. With staleDays 90, 85 days before and 92 now is reported; 95
        // then 120 is not, as the account was stale already, and neither is -1 then 92, as there
        // was no earlier day count.
        if (wasDays >= 0 && wasDays <= staleDays && isDays > staleDays)
            add(Change::Kind::BecameStale, accountName(*user),
                QStringLiteral("last logon %1 days ago").arg(isDays));
    }
    for (const UserRecord *user : usersBefore) {
        if (!usersAfter.contains(userKey(*user)))
            add(Change::Kind::AccountRemoved, accountName(*user));
    }

    // Only the keys matter here: a repeated row replaces the one before it and still counts as a
    // single member.
    QHash<std::pair<QString, QString>, const GroupMemberRecord *> membersBefore;
    QHash<std::pair<QString, QString>, const GroupMemberRecord *> membersAfter;
    for (const GroupMemberRecord &member : before.groups) {
        if (!isErrorRow(member))
            membersBefore.insert(memberKey(member), &member);
    }
    for (const GroupMemberRecord &member : after.groups) {
        if (!isErrorRow(member))
            membersAfter.insert(memberKey(member), &member);
    }
    for (auto it = membersAfter.cbegin(); it != membersAfter.cend(); ++it) {
        if (!membersBefore.contains(it.key()))
            add(Change::Kind::MemberAdded, it.key().second, it.key().first);
    }
    for (auto it = membersBefore.cbegin(); it != membersBefore.cend(); ++it) {
        if (!membersAfter.contains(it.key()))
            add(Change::Kind::MemberRemoved, it.key().second, it.key().first);
    }

    const auto computersBefore = byKey<ComputerRecord, QString>(before.computers, computerKey);
    const auto computersAfter = byKey<ComputerRecord, QString>(after.computers, computerKey);
    for (const ComputerRecord *computer : computersAfter) {
        const ComputerRecord *earlier = computersBefore.value(computerKey(*computer));
        if (!earlier) {
            add(Change::Kind::ComputerAdded, computerKey(*computer));
            continue;
        }
        const bool was = isEnabledComputer(earlier->compEnabled);
        const bool is = isEnabledComputer(computer->compEnabled);
        if (was != is)
            add(is ? Change::Kind::ComputerEnabled : Change::Kind::ComputerDisabled,
                computerKey(*computer));
    }
    for (const ComputerRecord *computer : computersBefore) {
        if (!computersAfter.contains(computerKey(*computer)))
            add(Change::Kind::ComputerRemoved, computerKey(*computer));
    }

    // The hashes gave no order; the section lists kind by kind, then by subject and detail.
    std::sort(changes.begin(), changes.end(), [](const Change &a, const Change &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        // A non-zero result settles the order. Equal subjects go on to the detail, as when one
        // account gains both "Domain admin" and "Smart card".
        if (const int bySubject = QStringView(a.subject).compare(QStringView(b.subject)))
            return bySubject < 0;
        return QStringView(a.detail).compare(QStringView(b.detail)) < 0;
    });
    return changes;
}

std::array<qsizetype, Change::KindCount> countByKind(const std::vector<Change> &list) {
    // Starts at zero, so kinds without changes are counted as 0. The kind's enum value is the
    // index, and at() throws if a kind is added without raising KindCount.
    std::array<qsizetype, Change::KindCount> counts{};
    for (const Change &change : list)
        ++counts.at(static_cast<std::size_t>(change.kind));
    return counts;
}

} // namespace quorvel
