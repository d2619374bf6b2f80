// Fernet tokens for the stored mail password, built on the platform's AES-128-CBC, HMAC-SHA256,
// random bytes and constant-time comparison (settings/fernet_crypto.h).
#include "settings/fernet.h"

#include "settings/fernet_crypto.h"

#include <QDateTime>
#include <QStringDecoder>

#include <optional>

namespace quorvel {

namespace {

// Turns text into Fernet tokens and back in two layers. The outer functions take a passphrase,
// derive the key, wipe it on the way out and convert between QString and UTF-8. The inner ones in
// the fernet namespace work on raw bytes, and encryption there takes its time and IV as arguments,
// so equal inputs give equal tokens. Encryption signs the finished ciphertext, and decryption
// checks that signature before it runs the cipher.
constexpr char Version = char(0x80);
constexpr qsizetype HeaderSize = 1 + 8 + fernet::IvSize; // version, timestamp, IV
constexpr qsizetype MacSize = 32;
constexpr qsizetype BlockSize = 16;
constexpr auto Base64Options =
    QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors;

// Wipes a copy of key material when it goes out of scope.
class KeyGuard {
public:
    explicit KeyGuard(QByteArray &key)
        : m_key(key) {}
    ~KeyGuard() { fernet_crypto::wipe(m_key); }
    KeyGuard(const KeyGuard &) = delete;
    KeyGuard &operator=(const KeyGuard &) = delete;

private:
    // A reference, not a copy, so the array must outlive the guard; both callers declare the guard
    // after the key, and it is therefore destroyed first.
    QByteArray &m_key;
};

} // namespace

FernetResult<QByteArray> fernetKeyFromPassphrase(const QString &passphrase) {
    QString padded = passphrase;
    // Sizes here count UTF-16 units: a passphrase of 10 gets 22 blanks, while one of 32 or more is
    // left as it is.
    if (padded.size() < fernet::KeySize)
        padded.append(QString(fernet::KeySize - padded.size(), u' '));
    QByteArray key = padded.toUtf8();
    // Bytes count now, not characters: ten letters with one é among them pad to 32 units but give
    // 33 bytes, and are refused. Longer passphrases are refused too, never cut.
    if (key.size() != fernet::KeySize)
        return FernetFailure::UnusableKey;
    return key;
}

FernetResult<QString> encrypt_string(const QString &text, const QString &passphrase) {
    FernetResult<QByteArray> key = fernetKeyFromPassphrase(passphrase);
    if (!key)
        return key.failure();
    KeyGuard guard(*key);
    const std::optional<QByteArray> iv = fernet_crypto::randomBytes(fernet::IvSize);
    if (!iv)
        return FernetFailure::NoRandomIv;
    const auto now = quint64(QDateTime::currentSecsSinceEpoch());
    const FernetResult<QByteArray> token = fernet::encrypt(*key, text.toUtf8(), now, *iv);
    if (!token)
        return token.failure();
    return QString::fromLatin1(*token);
}

FernetResult<QString> decrypt_string(const QString &token, const QString &passphrase) {
    FernetResult<QByteArray> key = fernetKeyFromPassphrase(passphrase);
    if (!key)
        return key.failure();
    KeyGuard guard(*key);
    const FernetResult<QByteArray> plain = fernet::decrypt(*key, token.toUtf8());
    if (!plain)
        return plain.failure();
    // Stateless makes a character cut off at the end of the data an error instead of input held
    // for a later call. Conversion runs when the result is assigned to the QString, so hasError()
    // must be asked after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(*plain);
    if (utf8.hasError())
        return FernetFailure::NotText;
    return text;
}

namespace fernet {

FernetResult<QByteArray> encrypt(const QByteArray &key, const QByteArray &plain, quint64 timestamp,
                                 const QByteArray &iv) {
    if (key.size() != KeySize)
        return FernetFailure::UnusableKey;
    if (iv.size() != IvSize)
        return FernetFailure::CipherFailed;
    const FernetResult<QByteArray> ciphertext =
        fernet_crypto::aes128Cbc(true, key.mid(16), iv, plain);
    if (!ciphertext)
        return ciphertext.failure();
    QByteArray body;
    body.reserve(HeaderSize + ciphertext->size() + MacSize);
    body.append(Version);
    // Writes the timestamp as eight bytes, highest first: 0x01020304 becomes 0, 0, 0, 0, 1, 2, 3,
    // 4.
    for (int shift = 56; shift >= 0; shift -= 8)
        body.append(char((timestamp >> shift) & 0xff));
    body.append(iv);
    body.append(*ciphertext);
    // The signature covers version, timestamp, IV and ciphertext, so a change to any of them is
    // noticed.
    const std::optional<QByteArray> mac = fernet_crypto::hmacSha256(key.left(16), body);
    if (!mac)
        return FernetFailure::CipherFailed;
    body.append(*mac);
    return body.toBase64(QByteArray::Base64UrlEncoding);
}

FernetResult<QByteArray> decrypt(const QByteArray &key, const QByteArray &token) {
    if (key.size() != KeySize)
        return FernetFailure::UnusableKey;
    const auto decoded = QByteArray::fromBase64Encoding(token, Base64Options);
    // Only the canonical padded form is a token: this also rejects missing padding and stray
    // bits that a lenient decoder would quietly drop.
    if (!decoded || decoded.decoded.toBase64(QByteArray::Base64UrlEncoding) != token)
        return FernetFailure::InvalidToken;
    const QByteArray &data = decoded.decoded;
    // Five bytes of text make one 16-byte block and a token of 25 + 16 + 32 = 73 bytes, which
    // gives 16 here. Data too short for header and signature gives a negative size, and the next
    // check stops on it before data.at(0) is reached.
    const qsizetype cipherSize = data.size() - HeaderSize - MacSize;
    if (cipherSize < BlockSize || cipherSize % BlockSize != 0 || data.at(0) != Version)
        return FernetFailure::InvalidToken;
    const QByteArray signedPart = data.left(data.size() - MacSize);
    const std::optional<QByteArray> mac = fernet_crypto::hmacSha256(key.left(16), signedPart);
    if (!mac)
        return FernetFailure::CipherFailed;
    if (!fernet_crypto::equalInConstantTime(mac->constData(), data.constData() + signedPart.size(),
                                            MacSize))
        return FernetFailure::InvalidToken;
    // The IV starts at offset 9, behind version and timestamp; the timestamp itself is signed but
    // not evaluated.
    return fernet_crypto::aes128Cbc(false, key.mid(16), data.mid(1 + 8, IvSize),
                                    data.mid(HeaderSize, cipherSize));
}

} // namespace fernet

} // namespace quorvel
