// The e-mail settings file: the seven lines, the encrypted password and its rule, owner-only
// permissions, files written under the configured passphrase, and failures that tell the user
// without giving anything secret away.
#include "mock/odd_files.h"
#include "mock/result_check.h"
#include "mock/test_files.h"
#include "mock/test_paths.h"
#include "settings/email_settings.h"
#include "settings/fernet.h"
#include "settings/settings_platform.h"
#include "stdout_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::readFile;
using quorvel::test::writeFile;
using namespace Qt::StringLiterals;

// Lets the QTest data columns and QFETCH carry a MailFields. The macro has to stand outside any
// namespace, hence the qualified name.
Q_DECLARE_METATYPE(quorvel::MailFields)

namespace {

const QString Passphrase = u"Lumen5Q8v2b"_s;

// Two calls with the same password give different tokens. A test that compares stored bytes must
// keep one result in a variable and use it on both sides.
QByteArray tokenOf(const QString &password) {
    return encrypt_string(password, Passphrase).value().toLatin1();
}

const MailFields Full{u"smtp.example.com"_s,
                      u"587"_s,
                      true,
                      u"reports@example.com"_s,
                      u"a@example.com; b@example.com"_s,
                      u"quorvel@example.com"_s};

// The lines of a saved settings file, without the platform's line ends.
QList<QByteArray> linesOf(const QString &path) {
    // Seven lines have six line ends and none after the last, so the split gives exactly seven
    // parts, with the token at index 4.
    return readFile(path)
        .replace(settings_platform::lineEnd().toString().toLatin1(), "\n")
        .split('\n');
}

} // namespace

// Most tests follow one path: write or save a file in a temporary directory, load it or read its
// raw lines, then compare the fields, the password variable and the bytes. The password is held
// apart from MailFields, so each test checks both.
class TestEmailSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void load_data();
    void load();
    void missingFileChangesNothing();
    void loadsFilesWrittenUnderTheConfiguredPassphrase();
    void unreadablePasswordLoadsTheRest_data();
    void unreadablePasswordLoadsTheRest();
    void unreadableFileChangesNothing();

    void saveWritesSevenLines();
    void passwordRule_data();
    void passwordRule();
    void freshTokenEverySave();
    void savedFileIsOwnerOnly();
    void failedSaveKeepsEarlierFile_data();
    void failedSaveKeepsEarlierFile();
    void saveKeepsATokenThePassphraseCannotOpen_data();
    void saveKeepsATokenThePassphraseCannotOpen();

private:
    // Used by load() alone, whose rows overwrite the same file one after another. The other tests
    // make their own directory because they depend on what it holds at the start.
    QTemporaryDir m_dir;
};

void TestEmailSettings::load_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<MailFields>("expected");
    QTest::addColumn<QString>("password");
    const QByteArray token = tokenOf(u"S3cret pw"_s);
    // The base content for the rows below. Each row changes a copy, so one difference at a time is
    // tested against Full.
    const QByteArray lines = "smtp.example.com\n587\nTrue\nreports@example.com\n" + token +
                             "\na@example.com; b@example.com\nquorvel@example.com";

    QTest::newRow("seven lines, recipients before sender") << lines << Full << u"S3cret pw"_s;
    QByteArray crlf = lines;
    // Each LF becomes blank, CR LF, tab: "587" is stored as a tab, 587 and a blank. The padding
    // has to be trimmed from every line, the token included, and lines eight and nine dropped.
    QTest::newRow("CR LF, padded, extra lines ignored")
        << ("  " + crlf.replace("\n", " \r\n\t") + "\r\nextra\r\nmore") << Full << u"S3cret pw"_s;
    QByteArray cr = lines;
    QTest::newRow("CR") << cr.replace('\n', '\r') << Full << u"S3cret pw"_s;

    MailFields lower = Full;
    lower.tls = false;
    // Only the exact text "True" turns TLS on. This row and the next load without an error, with
    // TLS off.
    QTest::newRow("tls in lower case is off")
        << QByteArray(lines).replace("True", "true") << lower << u"S3cret pw"_s;
    QTest::newRow("tls other text is off")
        << QByteArray(lines).replace("True", "1") << lower << u"S3cret pw"_s;

    // A port that is not plain digits is dropped as a whole and not cut down to its digits: "587a"
    // gives an empty port, not 587. The load still succeeds and the other fields are kept.
    MailFields noPort = Full;
    noPort.port.clear();
    QTest::newRow("port with a letter is emptied")
        << QByteArray(lines).replace("587", "587a") << noPort << u"S3cret pw"_s;
    QTest::newRow("port with inner blank is emptied")
        << QByteArray(lines).replace("587", "5 87") << noPort << u"S3cret pw"_s;
    QTest::newRow("port negative is emptied")
        << QByteArray(lines).replace("587", "-587") << noPort << u"S3cret pw"_s;
    QTest::newRow("empty port") << QByteArray(lines).replace("587", "") << noPort << u"S3cret pw"_s;

    // Lines missing at the end leave recipients and sender as they were before the load, so the
    // old values set in load() are expected here. The password differs: it ends up empty.
    MailFields four = Full;
    four.recipients = u"old recipients"_s;
    four.sender = u"old sender"_s;
    QTest::newRow("four lines leave the password empty")
        << QByteArray("smtp.example.com\n587\nTrue\nreports@example.com") << four << QString();
}

void TestEmailSettings::load() {
    QFETCH(QByteArray, content);
    QFETCH(MailFields, expected);
    QFETCH(QString, password);
    writeFile(m_dir.filePath(u"email-configurations.cnf"_s), content);
    // These starting values differ from those in the file, so a field that the load forgot to set
    // would show up in the comparison.
    MailFields settings{u"old server"_s,     u"25"_s,        false, u"old user"_s,
                        u"old recipients"_s, u"old sender"_s};
    QString EmailPwd;
    QUORVEL_VERIFY_OK(loadEmailSettings(settings, EmailPwd, Passphrase, m_dir.path()));
    QCOMPARE(settings, expected);
    QCOMPARE(EmailPwd, password);
}

// Having no file yet is a normal first start, so the load reports success and leaves the defaults
// alone.
void TestEmailSettings::missingFileChangesNothing() {
    QTemporaryDir empty;
    MailFields settings;
    QString EmailPwd;
    QUORVEL_VERIFY_OK(loadEmailSettings(settings, EmailPwd, Passphrase, empty.path()));
    QCOMPARE(settings, MailFields{});
    QVERIFY(EmailPwd.isEmpty());
}

// The fixture was written by Python's Fernet with CR LF line ends, as earlier installations
// saved their files (its source is make_lumen_fixture.py beside it).
void TestEmailSettings::loadsFilesWrittenUnderTheConfiguredPassphrase() {
    QTemporaryDir dir;
    // QFile::copy refuses to overwrite, so the copy needs a fresh directory, not the shared one.
    QVERIFY(QFile::copy(test::fixturePath(u"settings/email-configurations-lumen.cnf"_s),
                        dir.filePath(u"email-configurations.cnf"_s)));
    MailFields settings;
    QString EmailPwd;
    QUORVEL_VERIFY_OK(loadEmailSettings(settings, EmailPwd, Passphrase, dir.path()));
    QCOMPARE(settings,
             (MailFields{u"smtp.example.com"_s, u"587"_s, true, u"reports@example.com"_s,
                         u"admin@example.com; it@example.com"_s, u"quorvel@example.com"_s}));
    // The accented letters check that the decrypted bytes are read as UTF-8. Another decoding
    // would give different characters without any failure.
    QCOMPARE(EmailPwd, u"S3cret-Pässwörd"_s);
}

void TestEmailSettings::unreadablePasswordLoadsTheRest_data() {
    const QByteArray token = tokenOf(u"S3cret pw"_s);
    QByteArray damaged = token;
    // Swaps one character for another from the same alphabet, so the token stays valid Base64 and
    // keeps its length. Character 50 falls within bytes 37 and 38, inside the encrypted block, so
    // it is the signature check that must reject it.
    damaged[50] = damaged[50] == 'A' ? 'B' : 'A';
    QTest::addColumn<QByteArray>("line5");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<QString>("reason");
    const QString cannotRead = u"cannot be read with this settings passphrase"_s;
    QTest::newRow("damaged token") << damaged << Passphrase << cannotRead;
    QTest::newRow("other passphrase") << token << u"another passphrase"_s << cannotRead;
    QTest::newRow("plain text in place of a token")
        << QByteArray("hunter2") << Passphrase << cannotRead;
    // A key takes at most 32 bytes, so 33 letters form none. The message must blame the passphrase
    // here and not the token.
    QTest::newRow("unusable passphrase")
        << token << QString(33, u'p') << u"passphrase is unusable"_s;
}

void TestEmailSettings::unreadablePasswordLoadsTheRest() {
    QFETCH(QByteArray, line5);
    QFETCH(QString, passphrase);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    writeFile(dir.filePath(u"email-configurations.cnf"_s),
              "smtp.example.com\n587\nTrue\nreports@example.com\n" + line5 +
                  "\na@example.com; b@example.com\nquorvel@example.com");
    MailFields settings;
    // Starts with a value to show that the load clears it. A password left over from earlier could
    // otherwise be taken for the stored one.
    QString EmailPwd = u"earlier password"_s;
    const Result<void> loaded = loadEmailSettings(settings, EmailPwd, passphrase, dir.path());
    QVERIFY2(!loaded, "an unreadable password loaded");
    const QString &message = loaded.failure().message;
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(message.contains(u"A Save keeps it as it is"_s), qPrintable(message));
    QVERIFY(!message.contains(QString::fromLatin1(line5)));
    QVERIFY(!message.contains(u"S3cret"));
    QVERIFY(!message.contains(passphrase));
    // The call returns a failure and still fills in the other fields. A caller must not take a
    // failed load to mean that nothing was loaded.
    QCOMPARE(settings, Full);
    QVERIFY(EmailPwd.isEmpty());
}

void TestEmailSettings::unreadableFileChangesNothing() {
    QTemporaryDir dir;
    // A directory under the file's name exists but cannot be read as a file, whatever rights the
    // test runs with. Unlike a missing file, this must be reported.
    QVERIFY(QDir().mkdir(dir.filePath(u"email-configurations.cnf"_s)));
    MailFields settings = Full;
    QString EmailPwd = u"pw"_s;
    const Result<void> loaded = loadEmailSettings(settings, EmailPwd, Passphrase, dir.path());
    QVERIFY(!loaded);
    QVERIFY2(loaded.failure().message.contains(u"email-configurations.cnf"),
             qPrintable(loaded.failure().message));
    // When the file itself cannot be read, both the fields and the password stay as they were,
    // whereas an unreadable token clears the password.
    QCOMPARE(settings, Full);
    QCOMPARE(EmailPwd, u"pw"_s);
}

void TestEmailSettings::saveWritesSevenLines() {
    QTemporaryDir dir;
    QString EmailPwd = u"pw"_s;
    // The capture has to begin before the save. text() ends it, and if a check returns early the
    // destructor gives standard output back.
    test::StdoutCapture out;
    QUORVEL_VERIFY_OK(saveEmailSettings(Full, EmailPwd, QString(), Passphrase, dir.path()));
    // A line of text on standard output ends in CR LF on Windows.
    QCOMPARE(out.text().replace("\r\n", "\n"), QByteArray("Email Config File Created.\n"));

    // The platform's line end between the lines (CR LF on Windows), none after the last.
    const QByteArray end = settings_platform::lineEnd().toString().toLatin1();
    QByteArray bytes = readFile(dir.filePath(u"email-configurations.cnf"_s));
    // Seven lines joined by six ends. The three counts together rule out mixed endings: with LF
    // there must be no CR at all, with CR LF exactly six.
    QCOMPARE(bytes.count('\n'), 6);
    QCOMPARE(bytes.count(end), 6);
    QCOMPARE(bytes.count('\r'), end.count('\r') * 6);
    QVERIFY(!bytes.endsWith('\n'));
    // replace() changes bytes itself, so from here on it holds plain LF on every platform. The
    // last check for "pw" before a line end depends on that.
    const QList<QByteArray> lines = bytes.replace(end, "\n").split('\n');
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], "smtp.example.com");
    QCOMPARE(lines[1], "587");
    QCOMPARE(lines[2], "True");
    QCOMPARE(lines[3], "reports@example.com");
    // The two-byte password is padded to one block of 16, so the token has 57 + 16 = 73 bytes.
    // Base64 turns these into 25 groups of four, 100 characters.
    QCOMPARE(lines[4].size(), 100);
    QCOMPARE(decrypt_string(QString::fromLatin1(lines[4]), Passphrase).value(), u"pw"_s);
    QCOMPARE(lines[5], "a@example.com; b@example.com");
    QCOMPARE(lines[6], "quorvel@example.com");
    // The plain password must not stand at the end of a line. The token cannot set this off by
    // chance: 73 bytes leave one over, so it ends in "==".
    QVERIFY(!bytes.contains("pw\n"));

    // Empty settings: still seven lines, "False", and the token of the empty password.
    QString none;
    QUORVEL_VERIFY_OK(saveEmailSettings(MailFields{}, none, QString(), Passphrase, dir.path()));
    const QList<QByteArray> empty =
        readFile(dir.filePath(u"email-configurations.cnf"_s)).replace(end, "\n").split('\n');
    QCOMPARE(empty.size(), 7);
    QCOMPARE(empty[2], "False");
    QCOMPARE(decrypt_string(QString::fromLatin1(empty[4]), Passphrase).value(), QString());
    MailFields loaded;
    QString loadedPwd = u"x"_s;
    QUORVEL_VERIFY_OK(loadEmailSettings(loaded, loadedPwd, Passphrase, dir.path()));
    QCOMPARE(loaded, MailFields{});
    QVERIFY(loadedPwd.isEmpty());
}

// The "stored" column is expected twice: in the caller's password variable after the save, and in
// a fresh load of the file.
void TestEmailSettings::passwordRule_data() {
    QTest::addColumn<QString>("EmailPwd");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty field keeps the loaded password")
        << u"loaded"_s << QString() << u"loaded"_s;
    QTest::newRow("typed password replaces it") << u"loaded"_s << u"typed"_s << u"typed"_s;
    QTest::newRow("nothing at all") << QString() << QString() << QString();
    // Letters of two and three bytes in UTF-8 must survive encoding, encryption and the way back.
    QTest::newRow("non-ASCII typed") << QString() << u"Pässwörd 密码"_s << u"Pässwörd 密码"_s;
}

void TestEmailSettings::passwordRule() {
    QFETCH(QString, EmailPwd);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    // The save writes the password it used back into this argument, so it needs a variable that
    // can change.
    QString memory = EmailPwd;
    QUORVEL_VERIFY_OK(saveEmailSettings(Full, memory, field, Passphrase, dir.path()));
    QCOMPARE(memory, stored);
    MailFields loaded;
    QString loadedPwd;
    QUORVEL_VERIFY_OK(loadEmailSettings(loaded, loadedPwd, Passphrase, dir.path()));
    QCOMPARE(loadedPwd, stored);
    QCOMPARE(loaded, Full);
}

// Saves the same settings twice. Encryption picks new random bytes each time, so equal tokens
// would mean that they were reused.
void TestEmailSettings::freshTokenEverySave() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"email-configurations.cnf"_s);
    QString EmailPwd = u"pw"_s;
    QUORVEL_VERIFY_OK(saveEmailSettings(Full, EmailPwd, QString(), Passphrase, dir.path()));
    const QList<QByteArray> first = linesOf(path);
    QUORVEL_VERIFY_OK(saveEmailSettings(Full, EmailPwd, QString(), Passphrase, dir.path()));
    const QList<QByteArray> second = linesOf(path);
    QVERIFY(first[4] != second[4]);
    // Index 4, the token, is left out. The other six lines must not change from one save to the
    // next.
    for (int i : {0, 1, 2, 3, 5, 6})
        QCOMPARE(first[i], second[i]);
    QCOMPARE(decrypt_string(QString::fromLatin1(second[4]), Passphrase).value(), u"pw"_s);
}

void TestEmailSettings::savedFileIsOwnerOnly() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"email-configurations.cnf"_s);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QString EmailPwd = u"pw"_s;
    QUORVEL_VERIFY_OK(saveEmailSettings(Full, EmailPwd, QString(), Passphrase, dir.path()));
    // Windows' access lists, which stand in for modes there, are not kept for files under Wine.
    if (!test::platformHas(u"modes"_s))
        return;
    // Qt also reports what the current user may do, as separate flags beside those of the owner.
    // They are masked out so that only owner, group and others are compared.
    QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             ownerOnly);

    // An earlier file that others could read is tightened by the next save.
    QVERIFY(
        QFile::setPermissions(path, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QUORVEL_VERIFY_OK(saveEmailSettings(Full, EmailPwd, QString(), Passphrase, dir.path()));
    QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             ownerOnly);
}

// Each row makes the save fail for one reason: the key, the encoding, or a line break in one of
// the five text fields.
void TestEmailSettings::failedSaveKeepsEarlierFile_data() {
    QTest::addColumn<MailFields>("settings");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unusable passphrase")
        << Full << u"new pw"_s << QString(33, u'p') << u"passphrase is unusable"_s;
    MailFields broken = Full;
    // U+DC00 is the second half of a surrogate pair. Without its first half it is no character, so
    // it cannot be encoded.
    broken.server = u"smtp"_s + QChar(0xdc00);
    QTest::newRow("text the encoding cannot hold")
        << broken << u"new pw"_s << Passphrase << u"encoding"_s;

    // Any of these would shift the later lines: the password token would land among the
    // recipients and the stored password be lost.
    const struct {
        const char *label;
        // A pointer to member lets the loop below put a break into any of the text fields. The
        // label is the name that the error message must quote.
        QString MailFields::*field;
        QString value;
    } lineBreaks[] = {
        {"Email Server", &MailFields::server, u"smtp.example.com\n"_s},
        {"Port", &MailFields::port, u"5\r\n87"_s},
        {"Username", &MailFields::user, u"reports\r@example.com"_s},
        {"Email Addresses", &MailFields::recipients, u"a@example.com\nb@example.com"_s},
        {"Email From", &MailFields::sender, u"quorvel@example.com\u2028"_s},
    };
    // The rows cover LF, CR LF, a lone CR and the Unicode line separator U+2028, both inside a
    // value and at its end. A check for LF alone would miss some of them.
    for (const auto &row : lineBreaks) {
        MailFields settings = Full;
        settings.*row.field = row.value;
        QTest::addRow("line break in %s", row.label)
            << settings << u"new pw"_s << Passphrase
            << u"\"%1\" holds a line break"_s.arg(QLatin1String(row.label));
    }
}

void TestEmailSettings::failedSaveKeepsEarlierFile() {
    QFETCH(MailFields, settings);
    QFETCH(QString, field);
    QFETCH(QString, passphrase);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"email-configurations.cnf"_s);
    // Kept in a variable because the file must match it byte for byte afterwards. Its CR LF ends
    // would also show a rewrite that changed nothing but the line ends.
    const QByteArray earlier =
        "old\r\n25\r\nFalse\r\nuser\r\n" + tokenOf(u"old pw"_s) + "\r\nr\r\ns";
    writeFile(path, earlier);
    QString EmailPwd = u"old pw"_s;
    test::StdoutCapture out;
    const Result<void> saved = saveEmailSettings(settings, EmailPwd, field, passphrase, dir.path());
    QVERIFY2(!saved, "the save succeeded");
    QVERIFY2(saved.failure().message.contains(reason), qPrintable(saved.failure().message));
    QVERIFY(!saved.failure().message.contains(field));
    // The note about the created file must not appear when the save failed.
    QCOMPARE(out.text(), QByteArray());
    QCOMPARE(readFile(path), earlier);
    // The typed password must not reach the variable before the file is written. Otherwise memory
    // and file would disagree after a failure.
    QCOMPARE(EmailPwd, u"old pw"_s);
    // No half-written or temporary file may stay beside the settings. Hidden files are listed too,
    // so one whose name starts with a dot would be found.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"email-configurations.cnf"_s});
}

void TestEmailSettings::saveKeepsATokenThePassphraseCannotOpen_data() {
    const QByteArray token = tokenOf(u"stored pw"_s);
    QTest::addColumn<QByteArray>("line5");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("kept");
    QTest::newRow("other passphrase, nothing typed") << token << u"other"_s << QString() << true;
    // The save succeeds although this passphrase cannot encrypt anything: with nothing typed, the
    // old token is carried over and no key is needed. A typed password under the same passphrase
    // fails, as failedSaveKeepsEarlierFile shows.
    QTest::newRow("unusable passphrase, nothing typed")
        << token << QString(33, u'p') << QString() << true;
    QTest::newRow("damaged token, nothing typed")
        << QByteArray("not a token") << Passphrase << QString() << true;
    // Typing a password is what allows an unreadable token to be replaced. The new one is made
    // under the passphrase now in use.
    QTest::newRow("other passphrase, a password typed")
        << token << u"other"_s << u"typed pw"_s << false;
    QTest::newRow("readable token, nothing typed: encrypted afresh")
        << token << Passphrase << QString() << false;
}

void TestEmailSettings::saveKeepsATokenThePassphraseCannotOpen() {
    QFETCH(QByteArray, line5);
    QFETCH(QString, passphrase);
    QFETCH(QString, field);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"email-configurations.cnf"_s);
    writeFile(path, "old\n25\nFalse\nuser\n" + line5 + "\nr\ns");
    MailFields settings;
    QString EmailPwd;
    // The load is expected to fail in most rows, so its result is dropped. It leaves EmailPwd
    // empty, and with nothing typed the save gets the same arguments as if no password existed,
    // yet it must not overwrite the token.
    static_cast<void>(loadEmailSettings(settings, EmailPwd, passphrase, dir.path()));
    settings.server = u"new server"_s;
    test::StdoutCapture out;
    QUORVEL_VERIFY_OK(saveEmailSettings(settings, EmailPwd, field, passphrase, dir.path()));
    QCOMPARE(out.text(), QByteArray("Email Config File Created.\n"));
    const QList<QByteArray> lines = linesOf(path);
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QByteArray("new server"));
    if (kept) {
        QCOMPARE(lines[4], line5);
        return;
    }
    QVERIFY(lines[4] != line5);
    // With nothing typed, the expected password is the one the load decrypted, "stored pw".
    // Otherwise it is the typed one.
    const QString expected = field.isEmpty() ? EmailPwd : field;
    QCOMPARE(decrypt_string(QString::fromLatin1(lines[4]), passphrase).value(), expected);
}

QTEST_GUILESS_MAIN(TestEmailSettings)
#include "tst_email_settings.moc"
