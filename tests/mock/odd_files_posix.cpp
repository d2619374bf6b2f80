// The odd files of the tests on POSIX: every kind.
#include "mock/odd_files.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::test {

// Creates unusual file-system entries for tests. Every kind is reported as present, so an unknown
// name is caught only in makeOddFile, where QFAIL marks the test failed.
bool platformHas(const QString &) {
    return true;
}

void makeOddFile(const QString &kind, const QString &path, qint64 bytes) {
    const QByteArray name = QFile::encodeName(path);
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == u"pipe") {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else if (kind == u"loop") {
        // The link names itself as its target, so following it never reaches a file.
        QVERIFY(::symlink(name.constData(), name.constData()) == 0);
    } else if (kind == u"device") {
        QVERIFY(::symlink("/dev/zero", name.constData()) == 0);
    } else if (kind == u"oversized") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Growing the empty file sets its length without writing the bytes.
        QVERIFY(file.resize(bytes));
    } else {
        QFAIL(qPrintable(QStringLiteral("no odd file of kind ") + kind));
    }
}

} // namespace quorvel::test
