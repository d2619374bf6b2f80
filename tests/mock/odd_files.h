// Things that stand where an input file is expected but are no regular file, for the tests that
// check each is refused with its reason and without a wait: a folder, a named pipe without a
// writer, a symbolic link to itself, a link to /dev/zero, a sparse file beyond a size bound.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::test {

// Makes the thing named `kind` ("folder", "pipe", "loop", "device" or "oversized") at `path`;
// an oversized file has the apparent size `bytes`. Fails the calling test when it cannot.
inline void makeOddFile(const QString &kind, const QString &path, qint64 bytes = 0) {
    const QByteArray name = QFile::encodeName(path);
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == u"pipe") {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else if (kind == u"loop") {
        QVERIFY(::symlink(name.constData(), name.constData()) == 0);
    } else if (kind == u"device") {
        QVERIFY(::symlink("/dev/zero", name.constData()) == 0);
    } else if (kind == u"oversized") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(bytes));
    } else {
        QFAIL(qPrintable(QStringLiteral("no odd file of kind ") + kind));
    }
}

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
