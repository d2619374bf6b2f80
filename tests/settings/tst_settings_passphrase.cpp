// Where the settings passphrase comes from: the environment, the installation's file, else a
// random per-user passphrase made once, readable by its owner only.
#include "mock/odd_files.h"
#include "mock/test_files.h"
#include "mock/test_platform.h"
#include "settings/fernet.h"
#include "settings/settings_passphrase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::readFile;
using quorvel::test::writeFile;
using namespace Qt::StringLiterals;

namespace {

// The passphrase, or a marker with the failure's message that no passphrase equals.
QString passphraseOf(const QString &installationFile) {
    const Result<QString> passphrase = settingsPassphrase(installationFile);
    // The failure's text becomes the compared value, so a failing QCOMPARE prints the reason and
    // not just that something went wrong.
    return passphrase ? *passphrase : u"<failed: %1>"_s.arg(passphrase.failure().message);
}

} // namespace

// The tests go through the sources in order of precedence. Each of them relies on init(), which Qt
// Test runs before every test and every data row, to clear the source above and the passphrase
// file below.
class TestSettingsPassphrase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void environmentComesFirst();
    void installationFile_data();
    void installationFile();
    void emptyInstallationFileIsAnError();
    void perUserPassphraseIsMadeOnce();
    void builtInInstallationPath();

private:
    QTemporaryDir m_home;
    // A path at which no test creates a file, so a lookup given it goes on to the per-user
    // passphrase.
    QString m_missing;
};

// Nothing may touch the real home or the real installation file.
void TestSettingsPassphrase::init() {
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv(test::userConfigVariable(), QFile::encodeName(m_home.filePath(u"config"_s)));
    qunsetenv("QUORVEL_SETTINGS_PASSPHRASE");
    // Removes the passphrase that an earlier test may have made; perUserPassphraseIsMadeOnce()
    // needs to start without one.
    QDir(m_home.filePath(u"config"_s)).removeRecursively();
    m_missing = m_home.filePath(u"no-such-installation-file"_s);
}

void TestSettingsPassphrase::environmentComesFirst() {
    const QString installation = m_home.filePath(u"installation"_s);
    writeFile(installation, "from the installation\n");
    // Both sources now hold a passphrase, so the result shows which one wins.
    qputenv("QUORVEL_SETTINGS_PASSPHRASE", "Lumen5Q8v2b");
    QCOMPARE(passphraseOf(installation), u"Lumen5Q8v2b"_s);
    // Set but empty counts as not set.
    qputenv("QUORVEL_SETTINGS_PASSPHRASE", "");
    QCOMPARE(passphraseOf(installation), u"from the installation"_s);
    // A passphrase found in an earlier source must not cause a per-user file to be made as a side
    // effect.
    QVERIFY(!QFile::exists(userPassphraseFile()));
}

void TestSettingsPassphrase::installationFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("passphrase");
    QTest::newRow("LF") << QByteArray("Lumen5Q8v2b\n") << u"Lumen5Q8v2b"_s;
    QTest::newRow("CR LF") << QByteArray("Lumen5Q8v2b\r\n") << u"Lumen5Q8v2b"_s;
    QTest::newRow("no line end") << QByteArray("Lumen5Q8v2b") << u"Lumen5Q8v2b"_s;
    // Only the first line counts, and only its line end is cut off. The blanks in the last row
    // stay, unlike those in the report settings file.
    QTest::newRow("first line only") << QByteArray("first\nsecond\n") << u"first"_s;
    QTest::newRow("blanks belong to it") << QByteArray(" a b \n") << u" a b "_s;
}

void TestSettingsPassphrase::installationFile() {
    QFETCH(QByteArray, content);
    QFETCH(QString, passphrase);
    const QString installation = m_home.filePath(u"installation"_s);
    writeFile(installation, content);
    QCOMPARE(passphraseOf(installation), passphrase);
    QVERIFY(!QFile::exists(userPassphraseFile()));
}

void TestSettingsPassphrase::emptyInstallationFileIsAnError() {
    const QString installation = m_home.filePath(u"installation"_s);
    // The file exists but its first line is empty. That is reported as a failure; the lookup does
    // not quietly go on to a per-user passphrase.
    writeFile(installation, "\n");
    const Result<QString> passphrase = settingsPassphrase(installation);
    QVERIFY(!passphrase);
    QVERIFY2(passphrase.failure().message.contains(u"is empty"),
             qPrintable(passphrase.failure().message));
}

void TestSettingsPassphrase::perUserPassphraseIsMadeOnce() {
    const QString userFile = userPassphraseFile();
    QCOMPARE(userFile, m_home.filePath(u"config/quorvel/settings-passphrase"_s));
    QVERIFY(!QFile::exists(userFile));

    // The first call finds neither environment nor installation file, so it makes the passphrase
    // and stores it.
    const QString first = passphraseOf(m_missing);
    QCOMPARE(first.size(), 32);
    // The generated text must also be accepted as a passphrase for a Fernet key, not just have the
    // right length.
    QVERIFY(fernetKeyFromPassphrase(first));
    QVERIFY(QFile::exists(userFile));
    // Owner-only: modes on POSIX; Windows' access lists are not kept for files under Wine.
    if (test::platformHas(u"modes"_s)) {
        // Qt reports the current user's rights as User bits beside the Owner bits. Those are
        // masked out, so any group or other right left over makes the comparison fail.
        QCOMPARE(QFile::permissions(userFile) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The folder needs the execute bit as well, without which its owner could not reach the
        // file inside.
        QCOMPARE(QFile::permissions(QFileInfo(userFile).path()) &
                     ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The second call has to read the stored passphrase back. A new one each time would make
    // everything encrypted earlier unreadable.
    QCOMPARE(passphraseOf(m_missing), first);

    // Another user (another configuration folder) gets another passphrase.
    qputenv(test::userConfigVariable(), QFile::encodeName(m_home.filePath(u"other-user"_s)));
    QVERIFY(passphraseOf(m_missing) != first);
}

void TestSettingsPassphrase::builtInInstallationPath() {
    QVERIFY(!installationPassphraseFile().isEmpty());
    // An absolute path does not depend on the directory the program is started from.
    QVERIFY(QDir::isAbsolutePath(installationPassphraseFile()));
}

QTEST_GUILESS_MAIN(TestSettingsPassphrase)
#include "tst_settings_passphrase.moc"
