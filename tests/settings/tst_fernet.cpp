// Fernet tokens: the published vectors, Python's cryptography as a peer, the key rule, token
// sizes and tamper detection.
#include "mock/odd_files.h"
#include "mock/test_paths.h"
#include "settings/fernet.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <type_traits>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// A missing file stops the whole program. An empty array would add no rows, and the tests built on
// it would check nothing.
QJsonArray vectors(const QString &name) {
    QFile file(test::fixturePath(QStringLiteral("settings/fernet/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing Fernet vectors %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).array();
}

// Gives the raw key bytes, which go straight to fernet::encrypt and fernet::decrypt. The
// passphrase rule plays no part in the published vectors.
QByteArray secretOf(const QJsonObject &vector) {
    return QByteArray::fromBase64(vector[u"secret"].toString().toLatin1(),
                                  QByteArray::Base64UrlEncoding);
}

// Runs the Python peer; its standard output, trimmed, or a test failure.
QString peer(const QString &mode, const QString &passphrase, const QString &value) {
    QProcess python;
    // The passphrase and the text travel as hex, so blanks, symbols and non-ASCII letters reach
    // the script unchanged whatever the locale. A token is plain ASCII and goes as it is.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {test::sourceDir() + QStringLiteral("/tests/settings/fernet_peer.py"), mode,
                  QString::fromLatin1(passphrase.toUtf8().toHex()), value});
    // waitForFinished also returns false when the program could not start, so a missing
    // interpreter ends here too, with a warning and an empty string.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("python peer failed: %s", python.readAllStandardError().constData());
        return QString();
    }
    return QString::fromLatin1(python.readAllStandardOutput()).trimmed();
}

// Eleven characters long. trailingBlanksFormTheSameKey counts on that when it cuts the padded form
// at position 11.
const QString Passphrase = QStringLiteral("Lumen5Q8v2b");

// The value of a result, or a marker naming its failure, so that a comparison shows either.
template <typename T> T valueOf(const FernetResult<T> &result) {
    if (result)
        return *result;
    const QString marker = u"<failure %1>"_s.arg(int(result.failure()));
    // T is QString or QByteArray, and the marker fits only one of them. The choice is made at
    // compile time because the other return would not compile.
    if constexpr (std::is_same_v<T, QString>)
        return marker;
    else
        return marker.toLatin1();
}

} // namespace

// The tests work on two levels. fernet::encrypt and fernet::decrypt take raw key bytes, with
// timestamp and IV given by the caller, which makes tokens repeatable. encrypt_string and
// decrypt_string take a passphrase and text, and add the key rule, a random IV and the UTF-8
// conversion.
class TestFernet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void publishedGenerate_data();
    void publishedGenerate();
    void publishedVerify_data();
    void publishedVerify();
    void publishedInvalid_data();
    void publishedInvalid();

    void interoperatesWithPython_data();
    void interoperatesWithPython();

    void tokenLength_data();
    void tokenLength();
    void freshTokenEveryTime();
    void keyRule_data();
    void keyRule();
    void trailingBlanksFormTheSameKey();
    void otherKeyFails();
    void anyAlteredByteFails();
    void malformedTokensFail_data();
    void malformedTokensFail();
    void oldAndFutureTimestampsDecrypt();
    void nonUtf8ContentFails();
};

// Source: the published test vectors of the Fernet token format (shipped in
// Debian's python3-cryptography-vectors), copied to tests/fixtures/settings/fernet/.
void TestFernet::publishedGenerate_data() {
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<quint64>("timestamp");
    QTest::addColumn<QByteArray>("iv");
    QTest::addColumn<QByteArray>("src");
    QTest::addColumn<QByteArray>("token");
    for (const QJsonValue &value : vectors(QStringLiteral("generate.json"))) {
        const QJsonObject v = value.toObject();
        QByteArray iv;
        // The vectors give the IV as a list of numbers, one for each byte. Values above 127 become
        // negative where char is signed, but the bits stay the same.
        for (const QJsonValue &byte : v[u"iv"].toArray())
            iv.append(char(byte.toInt()));
        // The time in the vector carries its own offset, so the seconds since the epoch do not
        // depend on the time zone of the machine.
        const auto now = QDateTime::fromString(v[u"now"].toString(), Qt::ISODate);
        QTest::newRow(qPrintable(v[u"src"].toString()))
            << secretOf(v) << quint64(now.toSecsSinceEpoch()) << iv << v[u"src"].toString().toUtf8()
            << v[u"token"].toString().toLatin1();
    }
}

void TestFernet::publishedGenerate() {
    QFETCH(QByteArray, secret);
    QFETCH(quint64, timestamp);
    QFETCH(QByteArray, iv);
    QFETCH(QByteArray, src);
    QFETCH(QByteArray, token);
    // With key, time and IV all fixed, the result has one right value and can be compared as a
    // whole. One wrong byte in the layout, the padding or the signature would show.
    QCOMPARE(valueOf(fernet::encrypt(secret, src, timestamp, iv)), token);
}

void TestFernet::publishedVerify_data() {
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QByteArray>("src");
    for (const QJsonValue &value : vectors(QStringLiteral("verify.json"))) {
        const QJsonObject v = value.toObject();
        QTest::newRow(qPrintable(v[u"src"].toString()))
            << secretOf(v) << v[u"token"].toString().toLatin1() << v[u"src"].toString().toUtf8();
    }
}

void TestFernet::publishedVerify() {
    QFETCH(QByteArray, secret);
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, src);
    QCOMPARE(valueOf(fernet::decrypt(secret, token)), src);
}

void TestFernet::publishedInvalid_data() {
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<bool>("decrypts");
    for (const QJsonValue &value : vectors(QStringLiteral("invalid.json"))) {
        const QJsonObject v = value.toObject();
        const QString desc = v[u"desc"].toString();
        // Stored passwords carry no time-to-live: these two are invalid only by their age.
        const bool onlyTimestamp = desc.contains(u"TS") || desc.contains(u"TTL");
        QTest::newRow(qPrintable(desc))
            << secretOf(v) << v[u"token"].toString().toLatin1() << onlyTimestamp;
    }
}

void TestFernet::publishedInvalid() {
    QFETCH(QByteArray, secret);
    QFETCH(QByteArray, token);
    QFETCH(bool, decrypts);
    // The age-only vectors must decrypt, so the result is kept whole: first whether it succeeded,
    // then which failure it gave.
    const FernetResult<QByteArray> plain = fernet::decrypt(secret, token);
    QCOMPARE(plain.ok(), decrypts);
    // Bad padding included: every flaw of the token itself is one failure.
    if (!decrypts)
        QCOMPARE(plain.failure(), FernetFailure::InvalidToken);
}

void TestFernet::interoperatesWithPython_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("passphrase");
    QTest::newRow("empty") << QString() << Passphrase;
    QTest::newRow("ascii") << QStringLiteral("Pa$$w0rd with blanks ") << Passphrase;
    QTest::newRow("non-ascii") << QStringLiteral("Pässwörd ключ 密码 😀") << Passphrase;
    // Exactly 16 bytes, the case where the padding adds a whole further block. A peer that left it
    // out would disagree.
    QTest::newRow("one block") << QStringLiteral("0123456789abcdef") << Passphrase;
    // Fills the key exactly, so no blanks are added.
    QTest::newRow("32-char passphrase")
        << QStringLiteral("secret") << QStringLiteral("0123456789abcdefghijklmnopqrstuv");
    QTest::newRow("symbols in passphrase")
        << QStringLiteral("secret") << QStringLiteral("p@ss w/ $ymbols!");
}

void TestFernet::interoperatesWithPython() {
    QFETCH(QString, text);
    QFETCH(QString, passphrase);
    if (!test::platformHas(u"build machine programs"_s))
        QSKIP("Python's Fernet is a program of the build machine, which Wine cannot start");

    // Python encrypts and this code decrypts; the second half goes the other way. Both are needed,
    // since an error made alike in encrypt_string and decrypt_string would cancel out in a round
    // trip.
    const QString pythonToken =
        peer(QStringLiteral("encrypt"), passphrase, QString::fromLatin1(text.toUtf8().toHex()));
    // Stops here when the peer failed, so that its empty answer is not reported as a decryption
    // error.
    QVERIFY(!pythonToken.isEmpty());
    QCOMPARE(valueOf(decrypt_string(pythonToken, passphrase)), text);

    const FernetResult<QString> ourToken = encrypt_string(text, passphrase);
    QVERIFY(ourToken);
    QCOMPARE(peer(QStringLiteral("decrypt"), passphrase, *ourToken),
             QString::fromLatin1(text.toUtf8().toHex()));
}

void TestFernet::tokenLength_data() {
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("length");
    // Sizes on both sides of the block limits: 15 and 16, 31 and 32, where one more byte adds a
    // block.
    for (int n : {0, 1, 15, 16, 31, 32, 47, 100}) {
        // 57 bytes are fixed: version 1, time 8, IV 16, signature 32. The padded text adds n / 16
        // + 1 blocks, and Base64 rounds up to groups of three bytes. For 15 bytes: 57 + 16 = 73,
        // 25 groups, 100 characters. For 16: 57 + 32 = 89, 30 groups, 120.
        const int length = 4 * ((57 + 16 * (n / 16 + 1) + 2) / 3);
        QTest::addRow("%d bytes", n) << n << length;
    }
}

void TestFernet::tokenLength() {
    QFETCH(int, bytes);
    QFETCH(int, length);
    // Checks the formula itself against two fixed lengths, so a mistake in it cannot agree with
    // the same mistake in the code.
    if (bytes <= 15)
        QCOMPARE(length, 100);
    else if (bytes <= 31)
        QCOMPARE(length, 120);
    const FernetResult<QString> token = encrypt_string(QString(bytes, u'x'), Passphrase);
    QVERIFY(token);
    QCOMPARE(token->size(), length);
    // The version byte 0x80 is followed by the time in eight bytes, high byte first, and the upper
    // four are zero for present dates. The first six characters cover 36 bits, all of them from
    // these bytes.
    QVERIFY(token->startsWith(u"gAAAAA"));
    for (const QChar c : *token)
        QVERIFY(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'=');
}

void TestFernet::freshTokenEveryTime() {
    const FernetResult<QString> first = encrypt_string(QStringLiteral("same"), Passphrase);
    const FernetResult<QString> second = encrypt_string(QStringLiteral("same"), Passphrase);
    QVERIFY(first && second);
    // Both tokens may be made in the same second, so the difference has to come from the random IV
    // and not from the time.
    QVERIFY(*first != *second);
    QCOMPARE(valueOf(decrypt_string(*first, Passphrase)), u"same"_s);
    QCOMPARE(valueOf(decrypt_string(*second, Passphrase)), u"same"_s);
}

void TestFernet::keyRule_data() {
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<bool>("usable");
    // An empty passphrase is padded to 32 blanks and so counts as a usable key.
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("short") << Passphrase << true;
    QTest::newRow("32 ascii") << QString(32, u'k') << true;
    QTest::newRow("33 ascii") << QString(33, u'k') << false;
    // Blanks pad to 32 characters, so any non-ASCII character makes the key too long.
    QTest::newRow("one non-ascii char") << QStringLiteral("clé") << false;
    // The limit is in bytes, not characters: 16 letters of two bytes and 16 blanks make 48 bytes.
    QTest::newRow("16 two-byte chars") << QString(16, u'é') << false;
}

void TestFernet::keyRule() {
    QFETCH(QString, passphrase);
    QFETCH(bool, usable);
    const FernetResult<QByteArray> key = fernetKeyFromPassphrase(passphrase);
    QCOMPARE(key.ok(), usable);
    if (key) {
        QCOMPARE(key->size(), 32);
        // The passphrase is used as it stands with blanks after it, not hashed, so the key begins
        // with its bytes.
        QVERIFY(key->startsWith(passphrase.toUtf8()));
    }
    const FernetResult<QString> token = encrypt_string(QStringLiteral("pw"), passphrase);
    QCOMPARE(token.ok(), usable);
    // Decrypting fails on the passphrase alone, even for a token that is otherwise sound.
    const QString sound = *encrypt_string(QStringLiteral("pw"), Passphrase);
    // An unusable passphrase has no token of its own, so the sound one is used. The failure can
    // then come from nothing but the key.
    const FernetResult<QString> plain = decrypt_string(token ? *token : sound, passphrase);
    QCOMPARE(plain.ok(), usable);
    // Both say why, so the caller never has to ask the key rule again.
    if (!usable) {
        QCOMPARE(key.failure(), FernetFailure::UnusableKey);
        QCOMPARE(token.failure(), FernetFailure::UnusableKey);
        QCOMPARE(plain.failure(), FernetFailure::UnusableKey);
    }
}

void TestFernet::trailingBlanksFormTheSameKey() {
    // 11 characters and 21 blanks make 32. The last entry of the list is those 21 blanks, so it
    // tries the longest padding that still fits.
    const QString padded = Passphrase + QString(32 - Passphrase.size(), u' ');
    for (const QString &blanks : {QStringLiteral(" "), QStringLiteral("     "), padded.mid(11)}) {
        const QString other = Passphrase + blanks;
        QCOMPARE(valueOf(decrypt_string(*encrypt_string(QStringLiteral("pw"), other), Passphrase)),
                 u"pw"_s);
        QCOMPARE(valueOf(decrypt_string(*encrypt_string(QStringLiteral("pw"), Passphrase), other)),
                 u"pw"_s);
    }
    // A leading blank is part of the passphrase.
    QVERIFY(!decrypt_string(*encrypt_string(QStringLiteral("pw"), Passphrase), u' ' + Passphrase));
}

void TestFernet::otherKeyFails() {
    const QString token = *encrypt_string(QStringLiteral("pw"), Passphrase);
    // The last character changed, the case of the first letter changed, and no passphrase at all.
    // All three form usable keys, so the failure must come from the signature check.
    for (const QString &other : {u"Lumen5Q8v2c"_s, u"lumen5Q8v2b"_s, QString()}) {
        const FernetResult<QString> plain = decrypt_string(token, other);
        QVERIFY(!plain);
        // Told apart from a damaged token by nothing.
        QCOMPARE(plain.failure(), FernetFailure::InvalidToken);
    }
}

void TestFernet::anyAlteredByteFails() {
    const QByteArray key = *fernetKeyFromPassphrase(Passphrase);
    const QByteArray token = QByteArray::fromStdString(
        encrypt_string(QStringLiteral("a password of two blocks"), Passphrase)->toStdString());
    const QByteArray raw = QByteArray::fromBase64(token, QByteArray::Base64UrlEncoding);
    // Version, time, IV, encrypted text and signature. The 24 letters are padded to two blocks of
    // 16, so altering bytes also reaches a block that is not the last.
    QCOMPARE(raw.size(), 1 + 8 + 16 + 32 + 32);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // Flips the lowest and then the highest bit of each of the 89 bytes. The lowest bit of the
        // version byte counts too, so a version that is nearly right is rejected.
        for (const char flip : {char(0x01), char(0x80)}) {
            QByteArray altered = raw;
            altered[i] = char(altered[i] ^ flip);
            QVERIFY2(!fernet::decrypt(key, altered.toBase64(QByteArray::Base64UrlEncoding)),
                     qPrintable(QStringLiteral("byte %1 altered").arg(i)));
        }
    }
    // The unaltered token must still decrypt. Otherwise a wrong key would make all the checks
    // above pass for the wrong reason.
    QVERIFY(fernet::decrypt(key, token));
}

void TestFernet::malformedTokensFail_data() {
    // A token that shows the URL-safe characters, so the standard alphabet differs from it.
    QString token;
    // A new IV gives new characters on each try. Without "-" or "_" in the token, the "standard
    // alphabet" row would equal the original and decrypt.
    do
        token = *encrypt_string(QStringLiteral("pw"), Passphrase);
    while (!token.contains(u'-') && !token.contains(u'_'));
    QTest::addColumn<QString>("token");
    QTest::newRow("empty") << QString();
    QTest::newRow("not base64") << QStringLiteral("not a token!");
    QTest::newRow("standard alphabet") << QString(token).replace(u'-', u'+').replace(u'_', u'/');
    // The token of "pw" ends in "==". Its bytes could still be worked out without these signs, but
    // the token is refused.
    QTest::newRow("padding removed") << QString(token).remove(u'=');
    // Cutting a whole group leaves valid Base64 of 72 bytes instead of 73, so the signature is one
    // byte short.
    QTest::newRow("truncated") << token.left(token.size() - 4);
    QTest::newRow("version only") << QStringLiteral("gA==");
    // Replaces one character and keeps the length, so the character itself has to be noticed.
    QTest::newRow("non-ascii") << token.left(10) + u'é' + token.mid(11);
    QTest::newRow("trailing data") << token + QStringLiteral("AAAA");
    // decrypt_string does not trim. Blanks around a token in a settings file must be removed by
    // whoever reads the line.
    QTest::newRow("surrounding blanks") << u' ' + token + u' ';
}

void TestFernet::malformedTokensFail() {
    QFETCH(QString, token);
    const FernetResult<QString> plain = decrypt_string(token, Passphrase);
    QVERIFY(!plain);
    QCOMPARE(plain.failure(), FernetFailure::InvalidToken);
}

void TestFernet::oldAndFutureTimestampsDecrypt() {
    const QByteArray key = *fernetKeyFromPassphrase(Passphrase);
    const QByteArray iv(16, '\x42');
    // A timestamp of 0 and ones far apart must all decrypt, since a stored password may be read
    // long after it was saved.
    for (const quint64 timestamp : {quint64(0), quint64(499162800), quint64(4102444800)}) {
        const FernetResult<QByteArray> token = fernet::encrypt(key, "pw", timestamp, iv);
        QVERIFY(token);
        QCOMPARE(valueOf(decrypt_string(QString::fromLatin1(*token), Passphrase)), u"pw"_s);
    }
}

void TestFernet::nonUtf8ContentFails() {
    const QByteArray key = *fernetKeyFromPassphrase(Passphrase);
    // The byte 0xFF cannot occur in UTF-8. Encrypting raw bytes is the way to get such content
    // into a validly signed token, as encrypt_string starts from text.
    const FernetResult<QByteArray> token =
        fernet::encrypt(key, QByteArray("\xff\xfe pw"), 1, QByteArray(16, '\0'));
    QVERIFY(token);
    // The bytes decrypt without trouble, which leaves the conversion to text as the cause of the
    // failure below.
    QVERIFY(fernet::decrypt(key, *token));
    const FernetResult<QString> text = decrypt_string(QString::fromLatin1(*token), Passphrase);
    QVERIFY(!text);
    // Not InvalidToken: key and token were right, so the caller can tell this case from a wrong
    // passphrase.
    QCOMPARE(text.failure(), FernetFailure::NotText);
}

// Runs without a display, since nothing here needs a window. QTest calls the slots in the order
// they are declared, and each _data slot before the test it belongs to.
QTEST_GUILESS_MAIN(TestFernet)
#include "tst_fernet.moc"
