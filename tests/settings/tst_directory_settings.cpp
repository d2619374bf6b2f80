// The directory settings file: the five lines read back, and the bind password's token on a save:
// made afresh, left empty without a password, or kept byte for byte when the passphrase cannot
// open it.
#include "mock/result_check.h"
#include "mock/test_files.h"
#include "settings/directory_settings.h"
#include "settings/fernet.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::writeFile;
using namespace Qt::StringLiterals;

namespace {

const QString Passphrase = u"directory-passphrase"_s;

// The bind password is not set here. It goes to the save as arguments of its own and comes back
// from the read as a token, so the tests check it apart from the settings.
const DirectorySettings Settings{u"ldaps://dc1.example.com"_s, u"reporter@example.com"_s,
                                 u"/etc/ssl/ca.pem"_s, true};

} // namespace

// QTest runs passwordLine once for each row that passwordLine_data adds. Both tests make a
// temporary directory of their own, so no file passes from one row to the next.
class TestDirectorySettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savedAndReadBack();
    void passwordLine_data();
    void passwordLine();
};

void TestDirectorySettings::savedAndReadBack() {
    QTemporaryDir dir;
    QString password;
    // The password variable starts empty and the typed text is a separate argument. A successful
    // save copies the typed text into the variable, which the next check relies on.
    QUORVEL_VERIFY_OK(
        saveDirectorySettings(Settings, password, u"S3cret-pw"_s, Passphrase, dir.path()));
    QCOMPARE(password, u"S3cret-pw"_s);

    DirectorySettings read;
    // The result holds an optional: a failed read is one thing, a file without a token another.
    // The code therefore checks the result first, then has_value(), and dereferences twice.
    const Result<std::optional<QString>> token = readDirectorySettings(read, dir.path());
    QUORVEL_VERIFY_OK(token);
    QCOMPARE(read, Settings);
    QVERIFY(token->has_value());
    QCOMPARE(decryptDirectoryPassword(**token, Passphrase).value(), u"S3cret-pw"_s);
    // A wrong passphrase has to give a failure with a message, not an empty password that could
    // pass for "none stored".
    const Result<QString> wrong = decryptDirectoryPassword(**token, u"another"_s);
    QVERIFY(!wrong);
    QVERIFY(
        wrong.failure().message.startsWith(u"The stored directory password could not be read"_s));
}

// What the third line holds after a save whose earlier file held `stored`.
void TestDirectorySettings::passwordLine_data() {
    // Made under Passphrase, so the rows that use another passphrase, or none, cannot open it.
    const QByteArray token = encrypt_string(u"stored pw"_s, Passphrase).value().toLatin1();
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // the password the new token holds; empty: no token
    QTest::addColumn<bool>("kept");
    QTest::newRow("other passphrase, nothing typed")
        << token << u"another"_s << QString() << QString() << true;
    QTest::newRow("no passphrase asked, nothing typed")
        << token << QString() << QString() << QString() << true;
    QTest::newRow("damaged token, nothing typed")
        << QByteArray("not a token") << Passphrase << QString() << QString() << true;
    QTest::newRow("other passphrase, a password typed")
        << token << u"another"_s << u"typed pw"_s << u"typed pw"_s << false;
    QTest::newRow("readable token, nothing typed: encrypted afresh")
        << token << Passphrase << QString() << u"stored pw"_s << false;
    QTest::newRow("no token, nothing typed: the line stays empty")
        << QByteArray() << Passphrase << QString() << QString() << false;
}

void TestDirectorySettings::passwordLine() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, passphrase);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString(DirectorySettingsFileName));
    // The stored bytes become the third line. An empty value leaves that line blank, but the
    // certificate path stays on the fourth.
    writeFile(path, "ldap://old\nuser\n" + stored + "\n/ca.pem\nFalse\n");
    DirectorySettings settings;
    const Result<std::optional<QString>> token = readDirectorySettings(settings, dir.path());
    QUORVEL_VERIFY_OK(token);
    // The window's password is what the token opened to, nothing when it did not open.
    QString password;
    if (token->has_value()) {
        if (const Result<QString> opened = decryptDirectoryPassword(**token, passphrase))
            password = *opened;
    }
    // The changed address shows that the file was really rewritten, so a kept token is not just
    // the result of a save that did nothing.
    settings.uri = u"ldaps://new"_s;
    QUORVEL_VERIFY_OK(saveDirectorySettings(settings, password, typed, passphrase, dir.path()));

    DirectorySettings saved;
    const Result<std::optional<QString>> line = readDirectorySettings(saved, dir.path());
    QUORVEL_VERIFY_OK(line);
    QCOMPARE(saved.uri, u"ldaps://new"_s);
    // This case must come before the test for an empty expected value, because the kept rows leave
    // that column empty too.
    if (kept) {
        QCOMPARE(line->value_or(QString()).toLatin1(), stored);
        return;
    }
    if (expected.isEmpty()) {
        QVERIFY(!line->has_value());
        return;
    }
    QVERIFY(line->has_value());
    // Even an unchanged password gets new token text, so the test compares the decrypted password
    // and not the token.
    QVERIFY(line->value().toLatin1() != stored);
    QCOMPARE(decrypt_string(line->value(), passphrase).value(), expected);
}

QTEST_GUILESS_MAIN(TestDirectorySettings)
#include "tst_directory_settings.moc"
