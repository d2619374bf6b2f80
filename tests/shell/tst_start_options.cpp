// The desktop program's command line: where it keeps its settings, and that the installed
// desktop entry starts it with the user's own settings folder.
#include "common/error.h"
#include "mock/odd_files.h"
#include "mock/test_files.h"
#include "mock/test_paths.h"
#include "mock/test_platform.h"
#include "shell/start_options.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace Qt::StringLiterals;

// Feeds argument lists to startOptionsFromArguments() and compares the settings folder, or the
// error thrown, with what each row expects. The user's configuration folder is redirected to a
// temporary one around each run, so the paths are predictable and the real settings stay
// untouched. The last test takes its arguments from the packaged desktop entry instead of a table,
// then has prepareSettingsFolder() make the folder they lead to.
class TestStartOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void settingsFolder_data();
    void settingsFolder();
    void desktopEntryUsesTheUserFolder();

private:
    QTemporaryDir m_config;
    QByteArray m_oldConfigHome;
};

// Qt Test calls this before each data row as well as each plain test, so the variable must be set
// before any code here asks for the user's folder. m_config is a member and outlives the single
// runs, so they share one folder.
void TestStartOptions::init() {
    m_oldConfigHome = qgetenv(test::userConfigVariable());
    qputenv(test::userConfigVariable(), QFile::encodeName(m_config.path()));
}

void TestStartOptions::cleanup() {
    qputenv(test::userConfigVariable(), m_oldConfigHome);
}

void TestStartOptions::settingsFolder_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder"); // "@user" for the user's configuration folder/quorvel
    // A part of the expected error message; empty where the arguments must be accepted.
    QTest::addColumn<QString>("failure");

    QTest::newRow("started by hand: the working directory") << QStringList() << ""
                                                            << "";
    QTest::newRow("a folder") << QStringList{u"--settings-dir"_s, u"/srv/q"_s} << "/srv/q"
                              << "";
    QTest::newRow("a folder after =") << QStringList{u"--settings-dir=rel/q"_s} << "rel/q"
                                      << "";
    QTest::newRow("the user's folder") << QStringList{u"--user-settings"_s} << "@user"
                                       << "";
    QTest::newRow("folder missing") << QStringList{u"--settings-dir"_s} << ""
                                    << "settings-dir";
    QTest::newRow("empty folder") << QStringList{u"--settings-dir="_s} << ""
                                  << "needs a folder";
    QTest::newRow("both") << QStringList{u"--user-settings"_s, u"--settings-dir"_s, u"/srv/q"_s}
                          << ""
                          << "exclude each other";
    // A beginning of --settings-dir must not pass as its short form.
    QTest::newRow("unknown option") << QStringList{u"--settings"_s} << ""
                                    << "Unknown option";
    QTest::newRow("stray argument") << QStringList{u"report.pdf"_s} << ""
                                    << "report.pdf";
}

void TestStartOptions::settingsFolder() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(QString, failure);
    // The temporary path differs from run to run, so the table holds a mark that becomes
    // m_config's path plus "/quorvel" here.
    if (folder == u"@user")
        folder = m_config.filePath(u"quorvel"_s);
    const bool help = folder == u"help";
    try {
        // The list starts with the program's name, just as the words of the desktop entry do.
        const StartOptions options =
            startOptionsFromArguments(QStringList{u"quorvel"_s} + arguments);
        // Reached only when nothing was thrown, so a row that names a failure stops here.
        QVERIFY2(failure.isEmpty(), "accepted");
        QCOMPARE(options.settingsFolder, help ? QString() : folder);
        QCOMPARE(options.helpText.contains(u"--settings-dir <DIR>"_s), help);
    } catch (const Error &error) {
        QVERIFY2(!failure.isEmpty(), qPrintable(error.message()));
        QVERIFY2(error.message().contains(failure), qPrintable(error.message()));
    }
}

// The entry's Exec line, as the desktop runs it, keeps the settings in $XDG_CONFIG_HOME/quorvel,
// which is made, for its owner only, on the first start.
void TestStartOptions::desktopEntryUsesTheUserFolder() {
    const QByteArray entry = test::readFile(test::sourceDir() + u"/packaging/quorvel.desktop"_s);
    // Without the multiline option, ^ and $ would match only at the ends of the whole text, not
    // around the one Exec line.
    const QRegularExpression exec(u"^Exec=(.*)$"_s, QRegularExpression::MultilineOption);
    const QRegularExpressionMatch line = exec.match(QString::fromUtf8(entry));
    QVERIFY(line.hasMatch());
    // Splitting at spaces knows no quoting, so this holds only while no argument in the entry
    // contains a space.
    const QStringList words = line.captured(1).split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(words.value(0), u"quorvel"_s);

    const QString folder = startOptionsFromArguments(words).settingsFolder;
    QCOMPARE(folder, m_config.filePath(u"quorvel"_s));
    prepareSettingsFolder(folder);
    QVERIFY(QFileInfo(folder).isDir());
    // Mode 0700 leaves nothing under this mask, while 0755 would leave both read bits and fail.
    if (test::platformHas(u"modes"_s))
        QCOMPARE(QFileInfo(folder).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
}

QTEST_GUILESS_MAIN(TestStartOptions)
#include "tst_start_options.moc"
