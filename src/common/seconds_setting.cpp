// Reading a time limit in seconds from the environment.
#include "common/seconds_setting.h"

#include "common/error.h"
#include "common/excerpt.h"

#include <QString>

namespace quorvel {

// Turns one environment variable into a bounded time limit. The text is trimmed, parsed as a whole
// number and checked against both ends of the range, so " 90 " gives 90 s while "0", "1.5" and
// "86401" throw.
std::chrono::seconds secondsSetting(const char *name, std::chrono::seconds fallback) {
    const QString text = qEnvironmentVariable(name).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const qlonglong seconds = text.toLongLong(&ok);
    if (!ok || seconds < 1 || seconds > LongestTimeLimit.count())
        throw Error(
            QStringLiteral("%1 is \"%2\": set it to a whole number of seconds from 1 to %3.")
                .arg(QLatin1String(name), excerpt(text, 40))
                .arg(LongestTimeLimit.count()));
    return std::chrono::seconds(seconds);
}

} // namespace quorvel
