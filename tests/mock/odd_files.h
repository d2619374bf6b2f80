// Things that stand where an input file is expected but are no regular file, for the tests that
// check each is refused with its reason and without a wait: a folder, a named pipe without a
// writer, a symbolic link to itself, a link to /dev/zero, a sparse file beyond a size bound.
#pragma once

#include <QString>

namespace quorvel::test {

// Whether this platform can put the thing named `kind` ("folder", "pipe", "loop", "device",
// "oversized", or "link" for a symbolic link) in a folder, gives files POSIX permission bits
// ("modes"), has a device that is always full ("full device", /dev/full) and lets a test start
// the build machine's own programs ("build machine programs", such as Python), and mails over
// libcurl ("mail over libcurl", not the e-mail script): Windows has no
// named pipes or devices among a folder's entries, its symbolic links need a right ordinary
// users lack, access lists stand in for modes, and under Wine a Linux program is no child.
[[nodiscard]] bool platformHas(const QString &kind);

// Makes the thing named `kind` ("folder", "pipe", "loop", "device" or "oversized") at `path`;
// an oversized file has the apparent size `bytes`. Fails the calling test when it cannot.
void makeOddFile(const QString &kind, const QString &path, qint64 bytes = 0);

// The words with which each kind is refused.
inline QString oddFileReason(const QString &kind) {
    if (kind == u"folder")
        return QStringLiteral("it is a folder, not a file");
    if (kind == u"pipe")
        return QStringLiteral("it is a named pipe, not a regular file");
    if (kind == u"loop")
        return QStringLiteral("its symbolic links form a loop");
    if (kind == u"device")
        return QStringLiteral("it is a device, not a regular file");
    return QStringLiteral("it is larger than ");
}

} // namespace quorvel::test
