// The odd files of the tests on Windows: folders and oversized (sparse) files.
#include "mock/odd_files.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace quorvel::test {

bool platformHas(const QString &kind) {
    return kind == u"folder" || kind == u"oversized";
}

void makeOddFile(const QString &kind, const QString &path, qint64 bytes) {
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == u"oversized") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(bytes));
    } else {
        QFAIL(qPrintable(QStringLiteral("Windows has no odd file of kind ") + kind));
    }
}

} // namespace quorvel::test
