// The key figures of the summary page, counted from the record sets of one run in one pass over
// each set.
#pragma once

#include "directory/data_source.h"
#include "directory/record_sets.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <vector>

namespace quorvel {

class AccountIndex;

// The six groups the collection reads, in the order the summary lists them.
inline constexpr std::array<const char16_t *, 6> kPrivilegedGroups = {
    u"Domain Admins",
    u"Domain Users",
    u"Enterprise Admins",
    u"Schema Admins",
    u"Group Policy Creator Owners",
    u"Administrators"};

// What the summary says about where its figures come from; the job fills it in.
struct SummaryContext {
    QDateTime collectedAt;
    // In words: "built-in sample data", "LDAP, ldaps://dc1.example.com", ...
    QString dataSource;
    int staleDays = 90;
};

// Where the records came from, in the summary's words: "built-in sample data",
// "LDAP, ldaps://dc1.example.com", "saved record sets in /srv/ad", ...
[[nodiscard]] QString dataSourceText(const DataSource &source);

// Enabled accounts by days since their last logon: days `from` to `to` (`to` -1 for no upper
// bound); the last band holds the accounts that never logged on.
struct LogonBand {
    qint64 from = 0;
    qint64 to = -1;
    bool never = false;
    qsizetype count = 0;
};

struct GroupFigures {
    QString name;
    bool readable = true; // false when the set holds only the group's error row
    qsizetype members = 0;
};

struct SummaryFigures {
    SummaryContext context;
    // The DNS domain most of the accounts' e-mail addresses name; empty when none does.
    QString domain;

    qsizetype enabledAccounts = 0;
    qsizetype disabledAccounts = 0;
    // Of the enabled accounts:
    qsizetype passwordNeverExpires = 0;
    qsizetype noPasswordRequired = 0;
    qsizetype passwordExpired = 0;
    qsizetype neverLoggedIn = 0;
    qsizetype stale = 0; // a last logon more than staleDays days ago

    // The six groups in kPrivilegedGroups order, then any other group of the set.
    std::vector<GroupFigures> groups;
    // The accounts in any group but "Domain Users", each once, and of them:
    qsizetype privilegedAccounts = 0;
    qsizetype privilegedDisabled = 0;
    qsizetype privilegedStale = 0; // a last logon more than staleDays days ago
    qsizetype privilegedNeverExpires = 0;
    // Members of those groups that no account of the users set answers to.
    qsizetype unmatchedMembers = 0;

    qsizetype enabledComputers = 0;
    qsizetype disabledComputers = 0;
    // Of the enabled computers:
    qsizetype staleComputers = 0; // a last logon more than staleDays days ago
    qsizetype neverLoggedOnComputers = 0;
    // The enabled computers by operating system, most first (ties by name); an empty name is
    // a computer whose system the directory does not name.
    std::vector<std::pair<QString, qsizetype>> operatingSystems;

    std::vector<LogonBand> logonBands;
    // The bands up to this index hold accounts that are not stale.
    std::size_t lastFreshBand = 0;
};

// The bands for a threshold of `staleDays`: up to a third of it, up to it, up to twice and four
// times it, more, never; a band that would be empty (a threshold of 0 or 1) is left out.
[[nodiscard]] std::vector<LogonBand> logonBands(int staleDays, std::size_t &lastFreshBand);

// Counts the figures; computers' days are counted to `now` as the computers table counts them.
// `accounts` indexes sets.users, when the caller has made that index already. Throws Error for a
// computer whose Lastlogon is no time stamp.
[[nodiscard]] SummaryFigures summarize(const RecordSets &sets, const SummaryContext &context,
                                       const QDateTime &now,
                                       const AccountIndex *accounts = nullptr);

} // namespace quorvel
