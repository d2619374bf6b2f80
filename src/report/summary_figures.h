// The key figures of the summary page, counted from the record sets of one run.
#pragma once

#include "directory/record_sets.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <utility>
#include <vector>

namespace quorvel {

struct SummaryFigures {
    int staleDays = 90;
    qsizetype enabledAccounts = 0;
    qsizetype disabledAccounts = 0;
    // Each group but "Domain Users" (which every account is in), in the order the set lists them,
    // with its members; a group's error row is no member.
    std::vector<std::pair<QString, qsizetype>> privilegedGroups;
    // Of the enabled accounts:
    qsizetype passwordNeverExpires = 0;
    qsizetype noPasswordRequired = 0;
    qsizetype neverLoggedIn = 0;
    qsizetype stale = 0; // a last logon more than staleDays days ago
    qsizetype computers = 0;
    qsizetype staleComputers = 0; // no logon in the last staleDays days, never included
    // The enabled accounts by days since their last logon, in the order of kLogonBandLabels.
    std::array<qsizetype, 6> logonBands{};
};

inline constexpr std::array<const char16_t *, 6> kLogonBandLabels = {
    u"0\u201330 days",    u"31\u201390 days",    u"91\u2013180 days",
    u"181\u2013365 days", u"More than 365 days", u"Never"};

// The band of a DaysAgo count (-1 for never) in kLogonBandLabels.
[[nodiscard]] std::size_t logonBand(qint64 daysAgo);

// Counts the figures; computers' days are counted to `now` as the computers table counts them.
// Throws Error for a computer whose Lastlogon is no time stamp.
[[nodiscard]] SummaryFigures summarize(const RecordSets &sets, int staleDays, const QDateTime &now);

} // namespace quorvel
