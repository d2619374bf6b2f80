// The last-logon time stamps of the sets ("yyyy-MM-dd HH:mm:ss", no time zone) and the whole days
// since them, as the computer table and the summary count them.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvel {

// The time stamp as a naive date and time (taken as UTC); invalid when `text` is no such stamp.
// The other fields than the year may lack their leading zero.
[[nodiscard]] QDateTime parseLogonTimestamp(const QString &text);

// The file-time origin (1601-01-01 UTC) is no real logon: in local time it falls on 1600-12-31
// west of UTC and on 1601-01-01 elsewhere.
[[nodiscard]] bool isNeverLogon(const QDateTime &logon);

// Whole days from `logon` to the local time `now`, rounded down; nothing for a never-logon.
[[nodiscard]] std::optional<qint64> daysSinceLogon(const QDateTime &logon, const QDateTime &now);

} // namespace quorvel
