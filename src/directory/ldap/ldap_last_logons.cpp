// Each controller's read is one task; a few worker threads take the next task until none is
// left. Every task touches only its own connection and its own result slot.
#include "directory/ldap/ldap_last_logons.h"

#include "common/error.h"
#include "directory/ldap/ldap_connection.h"

#include <QUrl>

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {

namespace {

// Reads one controller on a connection of its own, opened from a copy of the shared settings. An
// Error ends up in the result's failure, so the worker can go on to the next host, while any other
// exception passes through to the loop in readLastLogons.
ControllerLastLogons readOne(const LdapSettings &common, const QString &namingContext,
                             const QString &hostName) {
    ControllerLastLogons result;
    result.hostName = hostName;
    LdapSettings settings = common;
    QUrl address(settings.uri);
    address.setHost(hostName);
    settings.uri = address.toString(QUrl::RemovePath | QUrl::RemoveQuery);
    try {
        LdapConnection connection(settings);
        connection.search(
            namingContext, QStringLiteral("(&(objectClass=user)(lastLogon>=1))"),
            {QStringLiteral("objectGUID"), QStringLiteral("lastLogon")},
            [&result](const LdapEntry &entry) {
                const std::optional<qint64> stamp = entry.number(QStringLiteral("lastLogon"));
                if (stamp && *stamp > 0)
                    result.newestByGuid.insert(entry.value(QStringLiteral("objectGUID")), *stamp);
            });
    } catch (const Error &error) {
        // Only a controller read to the end counts; a half-read one is left out whole.
        result.newestByGuid.clear();
        result.failure = error.message();
    }
    return result;
}

} // namespace

QList<ControllerLastLogons> readLastLogons(const LdapSettings &settings,
                                           const QString &namingContext,
                                           const QStringList &hostNames) {
    // Sized before any thread starts, so the vector never reallocates while workers assign to
    // their slots.
    std::vector<ControllerLastLogons> results(static_cast<std::size_t>(hostNames.size()));
    std::atomic<qsizetype> next{0};
    std::mutex failureMutex;
    std::exception_ptr unexpected;

    const auto work = [&] {
        // The atomic increment gives each index to one worker only. With 3 hosts and 2 workers,
        // the indexes 0, 1 and 2 are read, and drawing 3 or 4 ends a worker's loop.
        for (qsizetype i = next++; i < hostNames.size(); i = next++) {
            try {
                results[static_cast<std::size_t>(i)] =
                    readOne(settings, namingContext, hostNames.at(i));
            } catch (...) {
                // An exception leaving a thread's function would end the process, so the first one
                // is kept here and the remaining hosts are still read.
                const std::lock_guard lock(failureMutex);
                if (!unexpected)
                    unexpected = std::current_exception();
            }
        }
    };
    const auto workers = std::min<qsizetype>(hostNames.size(), MaxControllersAtOnce);
    {
        // The jthread destructors join at the end of this block, so the results and `unexpected`
        // are read below without a lock.
        std::vector<std::jthread> threads;
        threads.reserve(static_cast<std::size_t>(workers));
        for (qsizetype i = 0; i < workers; ++i)
            threads.emplace_back(work);
    }
    if (unexpected)
        std::rethrow_exception(unexpected);
    return QList<ControllerLastLogons>(std::make_move_iterator(results.begin()),
                                       std::make_move_iterator(results.end()));
}

} // namespace quorvel
