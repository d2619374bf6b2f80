// Counting the summary page's figures: every set is read once, and each lookup is a hash, so the
// work grows with the records whatever the number of groups or operating systems.
#include "report/summary_figures.h"

#include "common/error.h"
#include "directory/logon_time.h"
#include "report/account_index.h"
#include "report/record_state.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace quorvel {

namespace {

// Relies on the order logonBands() builds: the never band comes last and the band without an upper
// bound just before it. A negative `days` goes to the never band. With a threshold of 90, 90 days
// falls in band 1 (31 to 90), 91 in band 2 and 400 in the open band.
std::size_t bandOf(const std::vector<LogonBand> &bands, qint64 days) {
    if (days < 0)
        return bands.size() - 1;
    for (std::size_t i = 0; i + 1 < bands.size(); ++i) {
        if (bands[i].to < 0 || days <= bands[i].to)
            return i;
    }
    return bands.size() - 2;
}

// Takes what follows the last '@', trimmed and in lower case, so that different spellings of one
// domain are counted together. A value that is not text or has no '@' gives an empty string, which
// summarize() skips.
QString mailDomain(const RecordValue &address) {
    if (!address.isText())
        return {};
    const QString &text = address.text();
    const qsizetype at = text.lastIndexOf(u'@');
    return at < 0 ? QString() : text.mid(at + 1).trimmed().toLower();
}

} // namespace

QString dataSourceText(const DataSource &source) {
    switch (source.kind) {
    case DataSource::Kind::SavedRecordSets:
        return QStringLiteral("saved record sets in ") + source.location;
    case DataSource::Kind::Ldap:
        return QStringLiteral("LDAP, ") + source.location;
    case DataSource::Kind::PowerShell:
        return QStringLiteral("Windows PowerShell on this host");
    case DataSource::Kind::SampleData:
        break;
    }
    return QStringLiteral("built-in sample data");
}

// Walks the upper bounds with `from` as the first day not yet covered, so the bands meet without
// gap or overlap. A threshold of 90 gives 0-30, 31-90, 91-180, 181-360, 361 and more, and never,
// with `lastFreshBand` 1. A threshold of 0 gives only day 0, 1 and more, and never, with
// `lastFreshBand` 0.
std::vector<LogonBand> logonBands(int staleDays, std::size_t &lastFreshBand) {
    // Widened to 64 bits first, so that four times a large threshold does not overflow an int.
    const qint64 threshold = staleDays;
    const std::array<qint64, 4> upper = {threshold / 3, threshold, 2 * threshold, 4 * threshold};
    std::vector<LogonBand> bands;
    qint64 from = 0;
    for (const qint64 to : upper) {
        if (to < from)
            continue;
        bands.push_back({from, to, false, 0});
        if (to == threshold)
            lastFreshBand = bands.size() - 1;
        from = to + 1;
    }
    bands.push_back({from, -1, false, 0});
    bands.push_back({-1, -1, true, 0});
    return bands;
}

SummaryFigures summarize(const RecordSets &sets, const SummaryContext &context,
                         const QDateTime &now, const AccountIndex *accountIndex) {
    SummaryFigures figures;
    figures.context = context;
    const qint64 staleDays = context.staleDays;
    figures.logonBands = logonBands(context.staleDays, figures.lastFreshBand);

    QHash<QString, qsizetype> mailDomains;
    for (const UserRecord &user : sets.users) {
        // Done before the checks on `enabled`, so disabled accounts have a say in the domain too.
        if (const QString domain = mailDomain(user.emailAddress); !domain.isEmpty())
            ++mailDomains[domain];
        const QString &enabled = fieldText(user, &UserRecord::enabled);
        if (enabled == u"False")
            ++figures.disabledAccounts;
        // An account whose field reads neither "True" nor "False" enters neither count.
        if (enabled != u"True")
            continue;
        ++figures.enabledAccounts;
        figures.passwordNeverExpires += isTrue(user.passwordNeverExpires) ? 1 : 0;
        figures.noPasswordRequired += isTrue(user.pwdRequired) ? 1 : 0;
        figures.passwordExpired += isTrue(user.passwordExpired) ? 1 : 0;
        figures.neverLoggedIn += isTrue(user.neverLoggedIn) ? 1 : 0;
        const qint64 days = daysSinceLastLogon(user.daysAgo);
        // Strictly more than the threshold, matching the band that ends on it: an account at
        // exactly 90 of 90 days is fresh both here and in the chart.
        figures.stale += days > staleDays ? 1 : 0;
        ++figures.logonBands.at(bandOf(figures.logonBands, days)).count;
    }
    qsizetype mostMail = 0;
    for (auto it = mailDomains.cbegin(); it != mailDomains.cend(); ++it) {
        // A tie goes to the name that sorts first; a QHash has no fixed order, so the choice could
        // otherwise differ between runs on the same records.
        if (it.value() > mostMail || (it.value() == mostMail && it.key() < figures.domain)) {
            mostMail = it.value();
            figures.domain = it.key();
        }
    }

    QHash<QString, std::size_t> groupAt;
    for (const char16_t *name : kPrivilegedGroups) {
        groupAt.insert(QString::fromUtf16(name), figures.groups.size());
        figures.groups.push_back({QString::fromUtf16(name)});
    }
    // Runs parallel to figures.groups under the same index, so both must grow together when a new
    // group turns up.
    std::vector<bool> errorRow(figures.groups.size(), false);
    std::optional<AccountIndex> ownIndex;
    if (!accountIndex)
        ownIndex.emplace(sets.users);
    const AccountIndex &accounts = accountIndex ? *accountIndex : *ownIndex;
    QSet<const UserRecord *> privileged;
    const QString everyone = QStringLiteral("Domain Users");
    for (const GroupMemberRecord &member : sets.groups) {
        const QString &name = fieldText(member, &GroupMemberRecord::group);
        auto found = groupAt.constFind(name);
        if (found == groupAt.cend()) {
            found = groupAt.insert(name, figures.groups.size());
            figures.groups.push_back({name});
            errorRow.push_back(false);
        }
        // Taken only after the insertion above, since push_back may move the vector's elements.
        GroupFigures &group = figures.groups[*found];
        if (isErrorRow(member)) {
            errorRow[*found] = true;
            continue;
        }
        ++group.members;
        // These members count for their group only: they are not looked up, so they become neither
        // privileged nor unmatched through it.
        if (name == everyone)
            continue;
        const UserRecord *user = accounts.find(member);
        if (!user) {
            // Counted per membership: a member without an account that is in two groups adds 2.
            ++figures.unmatchedMembers;
            continue;
        }
        // The record's address identifies the account, so one in three groups enters the
        // privileged figures once.
        if (privileged.contains(user))
            continue;
        privileged.insert(user);
        figures.privilegedDisabled += user->enabled.text() == u"False" ? 1 : 0;
        figures.privilegedStale += daysSinceLastLogon(user->daysAgo) > staleDays ? 1 : 0;
        figures.privilegedNeverExpires += isTrue(user->passwordNeverExpires) ? 1 : 0;
    }
    figures.privilegedAccounts = privileged.size();
    for (std::size_t i = 0; i < figures.groups.size(); ++i)
        figures.groups[i].readable = !errorRow[i] || figures.groups[i].members > 0;

    QHash<QString, qsizetype> systems;
    for (const ComputerRecord &computer : sets.computers) {
        const QString &text = fieldText(computer, &ComputerRecord::lastlogon);
        const QDateTime logon = parseLogonTimestamp(text);
        // Checked before the enabled test, so a bad time stamp stops the summary even on a
        // disabled computer.
        if (!logon.isValid())
            throw Error(QStringLiteral("A computer's \"Lastlogon\" (%1) is not a time stamp "
                                       "\"yyyy-MM-dd HH:mm:ss\".")
                            .arg(text));
        if (!isEnabledComputer(computer.compEnabled)) {
            ++figures.disabledComputers;
            continue;
        }
        ++figures.enabledComputers;
        const std::optional<qint64> days = daysSinceLogon(logon, now);
        figures.neverLoggedOnComputers += days ? 0 : 1;
        figures.staleComputers += days && *days > staleDays ? 1 : 0;
        // A system that is not text shares the empty name with one that is blank after trimming.
        ++systems[computer.operatingSystem.isText() ? computer.operatingSystem.text().trimmed()
                                                    : QString()];
    }
    figures.operatingSystems.reserve(static_cast<std::size_t>(systems.size()));
    for (auto it = systems.cbegin(); it != systems.cend(); ++it)
        figures.operatingSystems.emplace_back(it.key(), it.value());
    std::sort(figures.operatingSystems.begin(), figures.operatingSystems.end(),
              [](const auto &a, const auto &b) {
                  return a.second != b.second ? a.second > b.second : a.first < b.first;
              });
    return figures;
}

} // namespace quorvel
