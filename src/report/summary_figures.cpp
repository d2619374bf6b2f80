// Counting the summary page's figures.
#include "report/summary_figures.h"

#include "common/error.h"
#include "directory/logon_time.h"

namespace quorvel {

namespace {
// The match is exact: an empty field, "true" or any other text counts as no.
bool isTrue(const RecordValue &value) {
    return value.text() == u"True";
}
} // namespace

// Each upper bound belongs to its band: 30 gives 0, 31 gives 1, 365 gives 3 and 366 gives 4. The
// negative test must come first, or -1 would pass the `<= 30` test and count as a recent logon.
std::size_t logonBand(qint64 daysAgo) {
    if (daysAgo < 0)
        return 5;
    if (daysAgo <= 30)
        return 0;
    if (daysAgo <= 90)
        return 1;
    if (daysAgo <= 180)
        return 2;
    if (daysAgo <= 365)
        return 3;
    return 4;
}

SummaryFigures summarize(const RecordSets &sets, int staleDays, const QDateTime &now) {
    SummaryFigures figures;
    figures.staleDays = staleDays;
    for (const UserRecord &user : sets.users) {
        const QString &enabled = fieldText(user, &UserRecord::enabled);
        if (enabled == u"False")
            ++figures.disabledAccounts;
        // An account that is neither "True" nor "False" enters no figure at all.
        if (enabled != u"True")
            continue;
        ++figures.enabledAccounts;
        figures.passwordNeverExpires += isTrue(user.passwordNeverExpires) ? 1 : 0;
        figures.noPasswordRequired += isTrue(user.pwdRequired) ? 1 : 0;
        figures.neverLoggedIn += isTrue(user.neverLoggedIn) ? 1 : 0;
        bool ok = false;
        qint64 days = fieldText(user, &UserRecord::daysAgo).toLongLong(&ok);
        // Text that is no number is treated like -1: the account goes to the "Never" band and,
        // with a `staleDays` of zero or more, is not counted as stale.
        if (!ok)
            days = -1;
        figures.stale += days > staleDays ? 1 : 0;
        ++figures.logonBands.at(logonBand(days));
    }

    for (const GroupMemberRecord &member : sets.groups) {
        const QString &group = fieldText(member, &GroupMemberRecord::group);
        if (group == u"Domain Users")
            continue;
        auto found = std::find_if(figures.privilegedGroups.begin(), figures.privilegedGroups.end(),
                                  [&](const auto &entry) { return entry.first == group; });
        // The entry is made before the error row is looked at, so a group whose only row is
        // "GPO-ERROR" is still listed, with 0 members.
        if (found == figures.privilegedGroups.end()) {
            figures.privilegedGroups.emplace_back(group, 0);
            found = std::prev(figures.privilegedGroups.end());
        }
        if (member.account.text() != u"GPO-ERROR")
            ++found->second;
    }

    for (const ComputerRecord &computer : sets.computers) {
        ++figures.computers;
        const QString &text = fieldText(computer, &ComputerRecord::lastlogon);
        const QDateTime logon = parseLogonTimestamp(text);
        if (!logon.isValid())
            throw Error(QStringLiteral("A computer's \"Lastlogon\" (%1) is not a time stamp "
                                       "\"yyyy-MM-dd HH:mm:ss\".")
                            .arg(text));
        const std::optional<qint64> days = daysSinceLogon(logon, now);
        // No day count means stale here, unlike for users, where -1 stays out of `stale`.
        figures.staleComputers += !days || *days > staleDays ? 1 : 0;
    }
    return figures;
}

} // namespace quorvel
