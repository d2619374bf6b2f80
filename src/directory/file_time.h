// Windows file times (100-nanosecond ticks since 1601-01-01 00:00:00 UTC) as the local
// timestamps of the record sets.
#pragma once

#include <QDateTime>
#include <QString>

namespace quorvel {

// The instant of `fileTime` in the host's local time. Instants before 1970 (in practice only
// the origin, which stands for "never") use the zone's current standard offset, as Windows
// does, rather than the local mean time a time-zone database records for those years.
[[nodiscard]] QDateTime fromFileTime(qint64 fileTime);

// fromFileTime written as "yyyy-MM-dd HH:mm:ss".
[[nodiscard]] QString fileTimeText(qint64 fileTime);

// The timestamp form of the record sets.
[[nodiscard]] QString timestampText(const QDateTime &localTime);

} // namespace quorvel
