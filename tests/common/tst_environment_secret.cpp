// Where a secret comes from: its variable, the file its _FILE variable names, or the systemd
// credential of its name; and the files that are refused.
#include "common/environment_secret.h"
#include "common/error.h"
#include "common/secret_file_access.h"
#include "mock/odd_files.h"
#include "mock/test_files.h"
#include "mock/test_platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestEnvironmentSecret : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void sources_data();
    void sources();
    void conflictIsFoundForEverySecret();

private:
    // One folder for all rows; init empties it, so rows may reuse the same file names.
    QTemporaryDir m_dir;
};

namespace {

// Has to list each variable that sources sets, or a value would leak from one row into the next.
constexpr const char *kVariables[] = {"QUORVEL_LDAP_PASSWORD", "QUORVEL_LDAP_PASSWORD_FILE",
                                      "CREDENTIALS_DIRECTORY"};

} // namespace

void TestEnvironmentSecret::init() {
    QVERIFY(m_dir.isValid());
    // removeRecursively deletes the folder itself too; mkpath then creates it again together with
    // credentials below it.
    QDir dir(m_dir.path());
    // Each case starts with no secret file and an empty credentials folder.
    QVERIFY(dir.removeRecursively() && dir.mkpath(u"credentials"_s));
    // Also drops values inherited from the environment the test was started in.
    for (const char *name : kVariables)
        qunsetenv(name);
}

// QTest calls this after a failed or skipped row as well, where the rest of the slot is not
// reached.
void TestEnvironmentSecret::cleanup() {
    for (const char *name : kVariables)
        qunsetenv(name);
}

void TestEnvironmentSecret::sources_data() {
    QTest::addColumn<QString>("value");   // QUORVEL_LDAP_PASSWORD
    QTest::addColumn<QByteArray>("file"); // the bytes of the file QUORVEL_LDAP_PASSWORD_FILE names
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QByteArray>("credential"); // the bytes of credentials/ldap-password
    // The secret, "<none>", or the error's text: {access} names what others may do, {fix} how
    // to make the file owner-only.
    QTest::addColumn<QString>("expected");

    // A null array means "do not set this up": sources tests isNull, so an existing file with no
    // secret in it needs content such as "\n".
    const QByteArray none;
    QTest::newRow("nothing set") << QString() << none << 0600 << none << u"<none>"_s;
    QTest::newRow("the variable") << u"s3cret"_s << none << 0600 << none << u"s3cret"_s;
    // The line ends before "\r\n", so the carriage return is dropped while the blank inside "pass
    // word" stays.
    QTest::newRow("a file, its first line")
        << QString() << QByteArray("pass word\r\nsecond line\n") << 0600 << none << u"pass word"_s;
    QTest::newRow("a read-only file") << QString() << QByteArray("ro") << 0400 << none << u"ro"_s;
    QTest::newRow("the credential")
        << QString() << none << 0600 << QByteArray("from-systemd\n") << u"from-systemd"_s;
    QTest::newRow("the file over the credential")
        << QString() << QByteArray("file") << 0600 << QByteArray("credential") << u"file"_s;
    QTest::newRow("the variable over the credential")
        << u"value"_s << none << 0600 << QByteArray("credential") << u"value"_s;
    // Two sources set on purpose are refused, whereas a credential beside either of them is simply
    // passed over.
    QTest::newRow("value and file")
        << u"value"_s << QByteArray("file") << 0600 << none
        << u"QUORVEL_LDAP_PASSWORD and QUORVEL_LDAP_PASSWORD_FILE are both set: set only one of "
           "them"_s;
    QTest::newRow("file readable by the group")
        << QString() << QByteArray("x") << 0640 << none
        << u"the file of QUORVEL_LDAP_PASSWORD_FILE \"{dir}/secret\" can be read or changed by "
           "others than its owner ({access}): make it owner-only, for example with {fix}"_s;
    // 0602 lets others write but not read; that alone is enough for a refusal.
    QTest::newRow("file writable by others")
        << QString() << QByteArray("x") << 0602 << none
        << u"the file of QUORVEL_LDAP_PASSWORD_FILE \"{dir}/secret\" can be read or changed by "
           "others than its owner ({access}): make it owner-only, for example with {fix}"_s;
    QTest::newRow("empty file") << QString() << QByteArray("\n") << 0600 << none
                                << u"the file of QUORVEL_LDAP_PASSWORD_FILE \"{dir}/secret\" is "
                                   "empty: write the secret on its first line"_s;
    // "<missing>" is a marker: sources sets the variable but writes no file.
    QTest::newRow("missing file") << QString() << QByteArray("<missing>") << 0600 << none
                                  << u"the file of QUORVEL_LDAP_PASSWORD_FILE \"{dir}/secret\" "
                                     "cannot be read: it does not exist"_s;
    // "<others>" is a marker as well: sources gives the credential mode 0644 and puts the full
    // message in its place.
    QTest::newRow("credential readable by others")
        << QString() << none << 0600 << QByteArray("x") << u"<others>"_s;
}

void TestEnvironmentSecret::sources() {
    QFETCH(QString, value);
    QFETCH(QByteArray, file);
    QFETCH(int, fileMode);
    QFETCH(QByteArray, credential);
    QFETCH(QString, expected);
    // Only others may have access on Windows: its files have no group.
    if ((fileMode & 070) != 0 && !quorvel::test::platformHas(u"modes"_s))
        QSKIP("a Windows file has no group");

    const QDir dir(m_dir.path());
    const QString path = dir.filePath(u"secret"_s);
    if (!value.isEmpty())
        qputenv("QUORVEL_LDAP_PASSWORD", value.toUtf8());
    // Wine keeps a file's access list as its mode, less the umask: others may not change it.
    constexpr const char *kNotKept = "this platform does not give the file the access asked for";
    // For "<missing>" the write is skipped but the variable is still set, so it names a file that
    // does not exist.
    if (!file.isNull()) {
        if (file != "<missing>" && !quorvel::test::writeFileWithAccess(path, file, fileMode))
            QSKIP(kNotKept);
        qputenv("QUORVEL_LDAP_PASSWORD_FILE", QFile::encodeName(path));
    }
    const QString credentialPath = dir.filePath(u"credentials/ldap-password"_s);
    // A credential of another name lies in the folder in every row, so "nothing set" also shows
    // that only the matching name is taken.
    quorvel::test::writeFile(dir.filePath(u"credentials/smtp-password"_s), "not this one");
    const bool credentialOpen = expected == u"<others>"_s;
    if (!credential.isNull() && !quorvel::test::writeFileWithAccess(credentialPath, credential,
                                                                    credentialOpen ? 0644 : 0400))
        QSKIP(kNotKept);
    // Set in every row, even without an ldap-password credential, so a folder lacking that file
    // must count as no secret.
    qputenv("CREDENTIALS_DIRECTORY", QFile::encodeName(dir.filePath(u"credentials"_s)));
    const QString refused = credentialOpen ? credentialPath : path;
    if (credentialOpen) {
        // The row's 0600 describes the secret file; the {access} text below has to be worded for
        // the credential's 0644 instead.
        fileMode = 0644;
        expected = u"the credential ldap-password \"%1\" can be read or changed by others than "
                   "its owner ({access}): make it owner-only, for example with {fix}"_s.arg(
                       credentialPath);
    }
    expected.replace(u"{access}"_s, quorvel::test::othersAccessText(fileMode))
        .replace(u"{fix}"_s, QDir::fromNativeSeparators(
                                 quorvel::secret_file_access::ownerOnlyExample(refused)));

    QString got;
    try {
        const std::optional<QString> secret =
            quorvel::readEnvironmentSecret(quorvel::kLdapPasswordSecret);
        // An absent secret becomes a text, so that it can be compared like the others.
        got = secret ? *secret : u"<none>"_s;
    } catch (const quorvel::Error &error) {
        got = error.message();
    }
    // Messages name paths with the platform's separators.
    QCOMPARE(QDir::fromNativeSeparators(got), expected.replace(u"{dir}"_s, m_dir.path()));
}

void TestEnvironmentSecret::conflictIsFoundForEverySecret() {
    // Starting without a conflict shows that the ones found below come from the variables set in
    // the loop.
    QCOMPARE(quorvel::environmentSecretConflict(), std::nullopt);
    for (const quorvel::EnvironmentSecret &secret :
         {quorvel::kLdapPasswordSecret, quorvel::kSmtpPasswordSecret,
          quorvel::kSettingsPassphraseSecret}) {
        const QByteArray name(secret.variable);
        const QByteArray fileName = name + "_FILE";
        qputenv(name.constData(), "value");
        // The file need not exist: the conflict lies in both variables being set, whatever they
        // hold.
        qputenv(fileName.constData(), "/nonexistent");
        // One arg call fills both %1 markers, giving for example "QUORVEL_LDAP_PASSWORD and
        // QUORVEL_LDAP_PASSWORD_FILE are both set".
        QCOMPARE(quorvel::environmentSecretConflict(),
                 u"%1 and %1_FILE are both set: set only one of them"_s.arg(
                     QLatin1String(secret.variable)));
        // Both must go before the next round, or the conflict of this secret could be reported in
        // place of the next one's.
        qunsetenv(name.constData());
        qunsetenv(fileName.constData());
    }
}

QTEST_GUILESS_MAIN(TestEnvironmentSecret)
#include "tst_environment_secret.moc"
