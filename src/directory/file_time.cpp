// File-time conversion, shared by every collector of computer and user records.
#include "directory/file_time.h"

#include <QTimeZone>

namespace quorvel {

namespace {
constexpr qint64 kTicksPerMillisecond = 10'000;
// Milliseconds from 1601-01-01 to 1970-01-01, both UTC.
constexpr qint64 kOriginToUnixEpochMs = 11'644'473'600'000;
} // namespace

QDateTime fromFileTime(qint64 fileTime) {
    const qint64 unixMs = fileTime / kTicksPerMillisecond - kOriginToUnixEpochMs;
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(unixMs, Qt::UTC);
    if (unixMs >= 0)
        return utc.toLocalTime();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const int offset =
        zone.isValid() ? zone.standardTimeOffset(QDateTime::currentDateTimeUtc()) : 0;
    return utc.toOffsetFromUtc(offset);
}

QString fileTimeText(qint64 fileTime) {
    return timestampText(fromFileTime(fileTime));
}

QString timestampText(const QDateTime &localTime) {
    return localTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace quorvel
