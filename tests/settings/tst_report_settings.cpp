// The report settings file: tolerant loading, exact bytes on saving, failures that keep the
// earlier file and the loaded settings intact.
#include "mock/odd_files.h"
#include "mock/result_check.h"
#include "mock/test_files.h"
#include "settings/report_settings.h"
#include "settings/settings_platform.h"
#include "stdout_capture.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::readFile;
using quorvel::test::writeFile;
using namespace Qt::StringLiterals;

// Checks loadReportSettings() and saveReportSettings() through the file they share,
// configurations.cnf, in a given folder or in the current directory. Each function ending in _data
// fills a table, and Qt Test runs the function of the same name once per row. Loads are started
// from known settings, so a field left alone can be told from one that was emptied or read. Saves
// are compared as raw bytes, and a refused save must leave the folder as it was. ReportSettings is
// declared a metatype so that a table column can hold it.
Q_DECLARE_METATYPE(quorvel::ReportSettings)

namespace {

// No field is empty, and none of the loaded rows contains these paths, so a kept value cannot be
// mistaken for one read from the file.
const ReportSettings Earlier{QStringLiteral("old-logo.png"), QStringLiteral("old-cover.png"),
                             QStringLiteral("/old/out")};

// `text` as the settings files hold it: in the system's encoding (UTF-8 here, the ANSI code
// page on Windows) with the platform's line end.
QByteArray asWritten(QString text) {
    // The line ends are replaced before the encoding, so they pass through the encoder with the
    // rest. Where the line end is CR LF, "\n\n" becomes four bytes.
    text.replace(u'\n', settings_platform::lineEnd().toString());
    QStringEncoder encoder(QStringConverter::System);
    // encode() returns an object that does its work when it is converted; the conversion to
    // QByteArray happens here, while the encoder still exists.
    return encoder.encode(text);
}

// Whether the system's encoding is UTF-8, which takes any script but not any bytes.
bool systemEncodingIsUtf8() {
    QStringEncoder encoder(QStringConverter::System);
    // One letter decides: U+00EB is the two bytes C3 AB in UTF-8, while a single-byte code page
    // gives one byte or a substitute.
    return QByteArray(encoder.encode(u"\u00eb")) == "\xc3\xab";
}

} // namespace

class TestReportSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void load_data();
    void load();
    void missingFileChangesNothing();
    void unreadableFileChangesNothing_data();
    void unreadableFileChangesNothing();
    void saveWritesExactBytes_data();
    void saveWritesExactBytes();
    void savedPathsLoadBackUnchanged();
    void usesTheCurrentWorkingDirectory();
    void failedSaveKeepsEarlierFile_data();
    void failedSaveKeepsEarlierFile();

private:
    // Shared by the tests that need no special folder. A file stays here from row to row, so each
    // of them writes configurations.cnf before reading it.
    QTemporaryDir m_dir;
};

void TestReportSettings::load_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<ReportSettings>("expected");
    const ReportSettings abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // LF, CR LF and a lone CR each end one line. If CR LF counted as two ends, the next row would
    // load as "A", "" and "B".
    QTest::newRow("LF") << QByteArray("A\nB\nC") << abc;
    QTest::newRow("CR LF") << QByteArray("A\r\nB\r\nC") << abc;
    QTest::newRow("CR") << QByteArray("A\rB\rC") << abc;
    // The line end after "C" adds no setting; the three values are the same as without it.
    QTest::newRow("mixed, trailing line end") << QByteArray("A\r\nB\rC\n") << abc;
    // Blanks and tabs go only at the ends of a line; the blank inside "my logo.png" stays.
    QTest::newRow("blanks and tabs trimmed")
        << QByteArray(" \tC:\\Logos\\my logo.png \t\n  B\n\tC  ")
        << ReportSettings{QStringLiteral("C:\\Logos\\my logo.png"), QStringLiteral("B"),
                          QStringLiteral("C")};
    QTest::newRow("two lines leave the output folder")
        << QByteArray("A\nB") << ReportSettings{u"A"_s, u"B"_s, Earlier.outputFolder};
    // A final line end does not start an empty third line, so the output folder is kept, not
    // emptied. A save with an empty output folder ends in just this way, as the "all empty" row of
    // the saving test shows.
    QTest::newRow("two lines and a line end")
        << QByteArray("A\nB\n") << ReportSettings{u"A"_s, u"B"_s, Earlier.outputFolder};
    QTest::newRow("five lines: first three used") << QByteArray("A\nB\nC\nD\nE") << abc;
    QTest::newRow("empty file changes nothing") << QByteArray() << Earlier;
    // An empty line is a value, unlike an absent one: logo and cover become empty here, while the
    // rows with two lines keep the output folder.
    QTest::newRow("empty lines empty the settings")
        << QByteArray("\n\nC") << ReportSettings{QString(), QString(), u"C"_s};
    // The row's bytes are UTF-8 from this source file, so they stand for these paths only where
    // the system's encoding is UTF-8 too.
    if (systemEncodingIsUtf8())
        QTest::newRow("UTF-8 paths")
            << QByteArray("/home/zoë/логотип.png\n/srv/封面.jpg\n/out")
            << ReportSettings{QStringLiteral("/home/zoë/логотип.png"),
                              QStringLiteral("/srv/封面.jpg"), QStringLiteral("/out")};
}

void TestReportSettings::load() {
    QFETCH(QByteArray, content);
    QFETCH(ReportSettings, expected);
    writeFile(m_dir.filePath(u"configurations.cnf"_s), content);
    ReportSettings settings = Earlier;
    QUORVEL_VERIFY_OK(loadReportSettings(settings, m_dir.path()));
    // Comparing the whole struct also covers the fields that the file did not mention.
    QCOMPARE(settings, expected);
}

void TestReportSettings::missingFileChangesNothing() {
    // A new folder, because m_dir may still hold the file of an earlier test. A missing file
    // counts as success, not as a failure to report.
    QTemporaryDir empty;
    ReportSettings settings = Earlier;
    QUORVEL_VERIFY_OK(loadReportSettings(settings, empty.path()));
    QCOMPARE(settings, Earlier);
}

void TestReportSettings::unreadableFileChangesNothing_data() {
    QTest::addColumn<QString>("kind"); // a kind of odd file, or "content"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder in its place")
        << u"folder"_s << QByteArray() << test::oddFileReason(u"folder"_s);
    // The bytes FF and FE occur nowhere in valid UTF-8. Another encoding may well have characters
    // for them, so the row is left out there.
    if (systemEncodingIsUtf8())
        QTest::newRow("not UTF-8") << u"content"_s << QByteArray("A\n\xff\xfe\nC")
                                   << u"it is not text in the system's encoding"_s;
    // A pipe without a writer would hold the window's start forever, /dev/zero fill its memory.
    for (const char *kind : {"pipe", "device", "loop"}) {
        if (test::platformHas(QString::fromLatin1(kind)))
            QTest::newRow(kind) << QString::fromLatin1(kind) << QByteArray()
                                << test::oddFileReason(QString::fromLatin1(kind));
    }
    // 1024 * 1024 + 1 is 1048577 bytes, one past the limit. Line feeds alone are valid text, so
    // the size is the only reason to refuse the file.
    QTest::newRow("beyond 1 MiB") << u"content"_s << QByteArray(1024 * 1024 + 1, '\n')
                                  << u"it is larger than 1 MiB"_s;
}

void TestReportSettings::unreadableFileChangesNothing() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    // Each row gets its own folder; a pipe or folder left at the path would be in the way of the
    // next row's file.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"configurations.cnf"_s);
    if (kind == u"content")
        writeFile(path, content);
    else
        test::makeOddFile(kind, path);
    ReportSettings settings = Earlier;
    const Result<void> loaded = loadReportSettings(settings, dir.path());
    QVERIFY2(!loaded, "an unreadable file loaded");
    const QString &message = loaded.failure().message;
    QVERIFY2(message.contains(u"configurations.cnf"), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    // The failure must not leave a half-loaded mixture: even the "A" before the bad bytes may not
    // reach the settings.
    QCOMPARE(settings, Earlier);
}

void TestReportSettings::saveWritesExactBytes_data() {
    QTest::addColumn<ReportSettings>("settings");
    QTest::addColumn<QByteArray>("bytes");
    // Line ends stand between the three values and none follows the last, so three empty values
    // leave two line ends.
    QTest::newRow("all empty: two line ends") << ReportSettings{} << asWritten(u"\n\n"_s);
    QTest::newRow("three paths") << ReportSettings{u"/i/logo.png"_s, u"/i/cover.jpg"_s, u"/out"_s}
                                 << asWritten(u"/i/logo.png\n/i/cover.jpg\n/out"_s);
    // Saving neither trims nor turns the slashes round. Loading does trim, so the leading blank of
    // this logo would not survive a reload.
    QTest::newRow("stored as given, blanks and backslashes kept")
        << ReportSettings{u" C:\\a b\\logo.png"_s, u"Covers\\Cover-01.png"_s, u"zoë/"_s}
        << asWritten(u" C:\\a b\\logo.png\nCovers\\Cover-01.png\nzoë/"_s);
    // The empty lines hold the places of logo and cover; without them "/out" would load as the
    // logo.
    QTest::newRow("only the output folder")
        << ReportSettings{QString(), QString(), u"/out"_s} << asWritten(u"\n\n/out"_s);
}

void TestReportSettings::saveWritesExactBytes() {
    QFETCH(ReportSettings, settings);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(u"configurations.cnf"_s);
    // Longer than the bytes of any row, so a save that overwrote without truncating would leave a
    // tail behind.
    writeFile(path, "a much longer earlier file\nthat must be replaced whole\n\n\n");
    // The capture has to start before the save, which prints its message while it runs.
    test::StdoutCapture out;
    QUORVEL_VERIFY_OK(saveReportSettings(settings, m_dir.path()));
    // A line of text on standard output ends in CR LF on Windows.
    QCOMPARE(out.text().replace("\r\n", "\n"), QByteArray("Config File Created.\n"));
    QCOMPARE(readFile(path), bytes);
}

void TestReportSettings::savedPathsLoadBackUnchanged() {
    const ReportSettings saved{u"/home/zoë/Logos/logo (1).png"_s, u"\\\\server\\share\\c.gif"_s,
                               u"/tmp/Reports #1"_s};
    QUORVEL_VERIFY_OK(saveReportSettings(saved, m_dir.path()));
    // Starts out empty, so every path compared below must have come from the file.
    ReportSettings loaded;
    QUORVEL_VERIFY_OK(loadReportSettings(loaded, m_dir.path()));
    QCOMPARE(loaded, saved);
}

void TestReportSettings::usesTheCurrentWorkingDirectory() {
    // The current directory belongs to the whole process; it is remembered here and put back at
    // the end.
    const QString previous = QDir::currentPath();
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(QDir::setCurrent(first.path()));
    QUORVEL_VERIFY_OK(saveReportSettings({u"L"_s, u"C"_s, u"O"_s}));
    QCOMPARE(readFile(first.filePath(u"configurations.cnf"_s)), asWritten(u"L\nC\nO"_s));
    ReportSettings settings;
    QVERIFY(QDir::setCurrent(second.path()));
    QUORVEL_VERIFY_OK(loadReportSettings(settings));
    // The second folder has no file, so the settings stay empty. The load looks in the directory
    // that is current at the call, not in the one used by the save.
    QCOMPARE(settings, ReportSettings{});
    QVERIFY(QDir::setCurrent(first.path()));
    QUORVEL_VERIFY_OK(loadReportSettings(settings));
    QCOMPARE(settings, (ReportSettings{u"L"_s, u"C"_s, u"O"_s}));
    // This comes before the temporary folders are destroyed; Windows does not remove a directory
    // that is a process's current one.
    QVERIFY(QDir::setCurrent(previous));
}

void TestReportSettings::failedSaveKeepsEarlierFile_data() {
    QTest::addColumn<ReportSettings>("settings");
    QTest::addColumn<QString>("subfolder");
    QTest::addColumn<QString>("reason");
    // U+D800 is half of a surrogate pair. Alone it is no character, so no encoding can write it,
    // UTF-8 included.
    QTest::newRow("text the encoding cannot hold")
        << ReportSettings{u"logo"_s, QString(QChar(0xd800)), u"out"_s} << QString()
        << u"encoding"_s;
    QTest::newRow("folder that does not exist")
        << ReportSettings{u"logo"_s, u"cover"_s, u"out"_s} << u"missing"_s << QString();
    // A path may hold a line break (a file name can); written out, it would shift the lines.
    QTest::newRow("line feed in the logo")
        << ReportSettings{u"/img/lo\ngo.png"_s, u"cover"_s, u"out"_s} << QString()
        << u"\"Company Logo\" holds a line break"_s;
    QTest::newRow("CR LF in the cover")
        << ReportSettings{u"logo"_s, u"/img/co\r\nver.png"_s, u"out"_s} << QString()
        << u"\"Cover\" holds a line break"_s;
    // A carriage return counts as a line end on loading, so this path would come back as
    // "/srv/out", without its last character.
    QTest::newRow("carriage return ending the output folder")
        << ReportSettings{u"logo"_s, u"cover"_s, u"/srv/out\r"_s} << QString()
        << u"\"Output Report\" holds a line break"_s;
}

void TestReportSettings::failedSaveKeepsEarlierFile() {
    QFETCH(ReportSettings, settings);
    QFETCH(QString, subfolder);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"configurations.cnf"_s);
    // The CR LF is fixed on every platform and compared as raw bytes, so even a rewrite of the
    // same paths with LF would be noticed.
    const QByteArray earlier("old-logo.png\r\nold-cover.png\r\n/old/out");
    writeFile(path, earlier);
    const QString folder = subfolder.isEmpty() ? dir.path() : dir.filePath(subfolder);
    test::StdoutCapture out;
    const Result<void> saved = saveReportSettings(settings, folder);
    QVERIFY(!saved);
    QVERIFY2(saved.failure().message.contains(u"configurations.cnf"),
             qPrintable(saved.failure().message));
    QVERIFY2(saved.failure().message.contains(reason), qPrintable(saved.failure().message));
    // The line "Config File Created." belongs to a save that succeeded; a refused one prints
    // nothing.
    QCOMPARE(out.text(), QByteArray());
    QCOMPARE(readFile(path), earlier);
    // Hidden files are listed as well, so a temporary file left beside the settings file would
    // show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"configurations.cnf"_s});
}

QTEST_GUILESS_MAIN(TestReportSettings)
#include "tst_report_settings.moc"
