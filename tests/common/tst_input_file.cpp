// The input-file reader: regular files whole, through links too; everything else, and anything
// beyond the bound, refused at once with a message that names the file and says why.
#include "common/input_file.h"
#include "mock/odd_files.h"
#include "mock/test_files.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

// Puts the readers of input files through the same paths and compares their answers:
// readInputFile, which throws for a missing file, readInputFileIfPresent, which returns nothing
// for it, and readInputFileInPieces, which hands the bytes to a callback. The bound is 1024 bytes
// throughout, with files of exactly that size and one byte more on either side of it. Rows name
// their files after their own data tag in one shared folder, and odd kinds of file are added only
// where the platform has them.
class TestInputFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsRegularFiles_data();
    void readsRegularFiles();
    void refusesWithReason_data();
    void refusesWithReason();
    void missingIsNothingOnlyWhenAsked_data();
    void missingIsNothingOnlyWhenAsked();

private:
    // Kept for the whole run and never emptied, so a row whose tag is already used by another slot
    // would meet that slot's file.
    QTemporaryDir m_dir;
};

void TestInputFile::readsRegularFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("empty") << QByteArray() << false;
    // 1024 bytes must still be read; the refusal starts at 1025.
    QTest::newRow("exactly the bound") << QByteArray(1024, 'x') << false;
    if (platformHas(QStringLiteral("link")))
        QTest::newRow("through a symbolic link") << QByteArray("[1,2]\n") << true;
}

void TestInputFile::readsRegularFiles() {
    QFETCH(QByteArray, content);
    QFETCH(bool, throughLink);
    const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    writeFile(file, content);
    QString path = file;
    if (throughLink) {
        path = file + QStringLiteral(".link");
        QVERIFY(QFile::link(file, path));
    }
    QCOMPARE(readInputFile(path, 1024), content);
    // The wrapped content matters for the empty file: it must come back as an empty array, not as
    // nullopt.
    QCOMPARE(readInputFileIfPresent(path, 1024), std::optional<QByteArray>(content));
    QVERIFY(inputFilePresent(path));
    // In pieces: the same bytes, no piece larger than asked, none empty.
    for (const qsizetype pieceBytes : {1, 7, 4096}) {
        // 1024 bytes need at least 1024 pieces of 1, or 147 of 7 with 2 bytes in the last if the
        // others are full; 4096 is more than the whole file.
        QByteArray joined;
        readInputFileInPieces(
            path, 1024,
            [&](QByteArrayView piece) {
                // A failing QVERIFY returns from the lambda, not from the slot, so the reading
                // goes on and the comparison below still runs.
                QVERIFY(!piece.isEmpty() && piece.size() <= pieceBytes);
                joined += piece;
            },
            pieceBytes);
        QCOMPARE(joined, content);
    }
}

void TestInputFile::refusesWithReason_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    for (const char *kind : {"folder", "pipe", "loop", "device"}) {
        if (platformHas(QString::fromLatin1(kind)))
            QTest::newRow(kind) << QString::fromLatin1(kind)
                                << oddFileReason(QString::fromLatin1(kind));
    }
    // The 1024 bytes passed as the bound appear as 1 KiB in the message.
    const QString tooLarge =
        QStringLiteral("it is larger than 1 KiB, the most such a file may hold");
    QTest::newRow("one byte over the bound") << QStringLiteral("oversized") << tooLarge;
    QTest::newRow("sparse, far over the bound") << QStringLiteral("sparse") << tooLarge;
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("it does not exist");
}

// The pipe has no writer and /dev/zero never ends: a reader that opened and read them would hang
// or fill the memory instead of failing.
void TestInputFile::refusesWithReason() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    // The oversized file really holds its 1025 bytes. The sparse one is given a size of 1 << 40,
    // which is 1 TiB, without that much being written.
    if (kind == u"oversized")
        writeFile(path, QByteArray(1025, 'x'));
    else if (kind == u"sparse")
        makeOddFile(QStringLiteral("oversized"), path, qint64(1) << 40);
    else if (kind != u"missing")
        makeOddFile(kind, path);
    // Both readers must refuse alike, so the one working in pieces cannot pass on the start of a
    // file and then stop quietly.
    const std::function<void()> readers[] = {
        [&] { static_cast<void>(readInputFile(path, 1024)); },
        [&] {
            readInputFileInPieces(
                path, 1024, [](QByteArrayView) {}, 64);
        },
    };
    for (const std::function<void()> &read : readers) {
        try {
            read();
            // QFAIL returns from the slot, so a reader that throws nothing ends the row here.
            QFAIL("the file was read");
        } catch (const InputFileError &error) {
            // reason() is the bare cause, while message() puts the sentence with the path around
            // it.
            QCOMPARE(error.reason(), reason);
            QCOMPARE(
                error.message(),
                QStringLiteral("the file \"%1\" cannot be read: %2").arg(path, error.reason()));
        }
    }
}

void TestInputFile::missingIsNothingOnlyWhenAsked_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("present");
    QTest::newRow("nothing there") << QStringLiteral("missing") << false;
    if (platformHas(QStringLiteral("link")))
        QTest::newRow("a link to nothing") << QStringLiteral("dangling") << false;
    // A regular file stands where a folder would have to be, so nothing can exist at that path; it
    // counts as missing, not as an error.
    QTest::newRow("below a file") << QStringLiteral("below a file") << false;
    // Something is there but cannot be read: it counts as present, and the lenient reader throws
    // instead of hiding it.
    if (platformHas(QStringLiteral("loop")))
        QTest::newRow("a loop of links") << QStringLiteral("loop") << true;
    if (platformHas(QStringLiteral("pipe")))
        QTest::newRow("a named pipe") << QStringLiteral("pipe") << true;
}

void TestInputFile::missingIsNothingOnlyWhenAsked() {
    QFETCH(QString, kind);
    QFETCH(bool, present);
    QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    if (kind == u"dangling") {
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere")), path));
    } else if (kind == u"below a file") {
        writeFile(path, "x");
        // The path now leads through the file just written, as if that were a folder.
        path += QStringLiteral("/settings.cnf");
    } else if (kind != u"missing") {
        makeOddFile(kind, path);
    }
    QCOMPARE(inputFilePresent(path), present);
    if (present)
        QVERIFY_THROWS_EXCEPTION(InputFileError, readInputFileIfPresent(path, 1024));
    else
        QCOMPARE(readInputFileIfPresent(path, 1024), std::nullopt);
    // Holds for each row: the strict reader throws whether the file is absent or unreadable.
    QVERIFY_THROWS_EXCEPTION(InputFileError, readInputFile(path, 1024));
}

QTEST_GUILESS_MAIN(TestInputFile)
#include "tst_input_file.moc"
