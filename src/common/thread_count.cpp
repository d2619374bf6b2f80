// Reading the number of the report's threads from the environment.
#include "common/thread_count.h"

#include "common/error.h"
#include "common/excerpt.h"

#include <QString>
#include <QThread>

#include <algorithm>

namespace quorvel {

int threadsSetting() {
    const QString text = qEnvironmentVariable(ThreadsVariable).trimmed();
    // The clamp holds the default to the range a user may set: 128 cores give 64 threads.
    if (text.isEmpty())
        return std::clamp(QThread::idealThreadCount(), 1, MostThreads);
    bool ok = false;
    const int threads = text.toInt(&ok);
    // Text such as "4x", or a number too large for an int, clears `ok`; "0" parses and fails the
    // range check instead.
    if (!ok || threads < 1 || threads > MostThreads)
        throw Error(
            QStringLiteral("%1 is \"%2\": set it to a whole number of threads from 1 to %3.")
                .arg(QLatin1String(ThreadsVariable), excerpt(text, 40))
                .arg(MostThreads));
    return threads;
}

} // namespace quorvel
