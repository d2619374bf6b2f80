// Fernet tokens for the stored mail password, built on OpenSSL's AES-128-CBC, HMAC-SHA256,
// random bytes and constant-time comparison.
#include "settings/fernet.h"

#include <QDateTime>
#include <QStringDecoder>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>
#include <optional>

namespace quorvel {

namespace {

// Kept as a `char` because 0x80 may be negative in that type; comparing it with a byte of a
// `QByteArray` then works whether `char` is signed or not.
constexpr char Version = char(0x80);
// 1 + 8 + 16 = 25 bytes come before the ciphertext.
constexpr qsizetype HeaderSize = 1 + 8 + fernet::IvSize; // version, timestamp, IV
constexpr qsizetype MacSize = 32;
constexpr qsizetype BlockSize = 16;
constexpr auto Base64Options =
    QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors;

// Wipes a copy of key material when it goes out of scope.
class KeyGuard {
public:
    // Holds a reference, so the key must outlive the guard: declare the guard after the key, and
    // it is destroyed first.
    explicit KeyGuard(QByteArray &key)
        : m_key(key) {}
    ~KeyGuard() {
        if (!m_key.isEmpty())
            OPENSSL_cleanse(m_key.data(), size_t(m_key.size()));
    }
    // A copy would wipe the same key when it ended, perhaps while the key was still in use.
    KeyGuard(const KeyGuard &) = delete;
    KeyGuard &operator=(const KeyGuard &) = delete;

private:
    QByteArray &m_key;
};

// Lets the `unique_ptr` free the context on each return path of `aes128Cbc`.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

const unsigned char *bytes(const QByteArray &data) {
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// Gives nothing when the library fails or the length is not 32, so callers can compare or append a
// full `MacSize` bytes.
std::optional<QByteArray> hmacSha256(const QByteArray &key, const QByteArray &data) {
    QByteArray mac(MacSize, Qt::Uninitialized);
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()), bytes(data), size_t(data.size()),
              reinterpret_cast<unsigned char *>(mac.data()), &length) ||
        length != MacSize)
        return std::nullopt;
    return mac;
}

// AES-128-CBC with PKCS#7 padding in either direction. Decrypting, a failure of the last block
// is bad padding, so the token is not sound; every other failure is the library's.
FernetResult<QByteArray> aes128Cbc(bool encrypt, const QByteArray &key, const QByteArray &iv,
                                   const QByteArray &input) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, bytes(key), bytes(iv),
                                  encrypt ? 1 : 0) != 1)
        return FernetFailure::CipherFailed;
    // Padding adds 1 to 16 bytes: 5 bytes become 16, and 16 become 32. One extra block is
    // therefore enough room.
    QByteArray output(input.size() + BlockSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    int written = 0;
    int final = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &written, bytes(input), int(input.size())) != 1)
        return FernetFailure::CipherFailed;
    if (EVP_CipherFinal_ex(ctx.get(), out + written, &final) != 1)
        return encrypt ? FernetFailure::CipherFailed : FernetFailure::InvalidToken;
    // Cuts the buffer to what was really written; a decrypted block that held 5 bytes of text
    // shrinks to 5.
    output.truncate(written + final);
    return output;
}

} // namespace

// Padding counts UTF-16 units but the check counts bytes. Five ASCII characters get 27 blanks and
// fit; a single "é" gets 31 blanks, takes 33 bytes in UTF-8 and is refused, as is anything longer
// than 32 bytes.
FernetResult<QByteArray> fernetKeyFromPassphrase(const QString &passphrase) {
    QString padded = passphrase;
    if (padded.size() < fernet::KeySize)
        padded.append(QString(fernet::KeySize - padded.size(), u' '));
    QByteArray key = padded.toUtf8();
    if (key.size() != fernet::KeySize)
        return FernetFailure::UnusableKey;
    return key;
}

FernetResult<QString> encrypt_string(const QString &text, const QString &passphrase) {
    FernetResult<QByteArray> key = fernetKeyFromPassphrase(passphrase);
    if (!key)
        return key.failure();
    KeyGuard guard(*key);
    QByteArray iv(fernet::IvSize, Qt::Uninitialized);
    // A new IV for each call makes the same password give a different token each time it is saved.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(iv.data()), int(iv.size())) != 1)
        return FernetFailure::NoRandomIv;
    const auto now = quint64(QDateTime::currentSecsSinceEpoch());
    const FernetResult<QByteArray> token = fernet::encrypt(*key, text.toUtf8(), now, iv);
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
    // Stateless makes a sequence cut off at the end an error, instead of holding it back for a
    // next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(*plain);
    // The decoding happens when the result is converted to `QString` above, so the error flag
    // means something only from here on.
    if (utf8.hasError())
        return FernetFailure::NotText;
    return text;
}

namespace fernet {

// Builds version, timestamp, IV, ciphertext and MAC in that order, then encodes the whole.
// `decrypt` finds the parts by these fixed sizes, so both must change together.
FernetResult<QByteArray> encrypt(const QByteArray &key, const QByteArray &plain, quint64 timestamp,
                                 const QByteArray &iv) {
    if (key.size() != KeySize)
        return FernetFailure::UnusableKey;
    // The cipher reads 16 bytes from the IV pointer whatever the array's size, so a shorter one
    // must not get that far.
    if (iv.size() != IvSize)
        return FernetFailure::CipherFailed;
    const FernetResult<QByteArray> ciphertext = aes128Cbc(true, key.mid(16), iv, plain);
    if (!ciphertext)
        return ciphertext.failure();
    QByteArray body;
    body.reserve(HeaderSize + ciphertext->size() + MacSize);
    body.append(Version);
    // Writes the timestamp with the highest byte first: 0x0102 becomes six zero bytes, then 01 and
    // 02.
    for (int shift = 56; shift >= 0; shift -= 8)
        body.append(char((timestamp >> shift) & 0xff));
    body.append(iv);
    body.append(*ciphertext);
    // The MAC covers everything appended so far, so it has to be made after the ciphertext is in
    // and before the MAC itself is added.
    const std::optional<QByteArray> mac = hmacSha256(key.left(16), body);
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
    // Negative for data shorter than 57 bytes. The first test below rejects that before
    // `data.at(0)` is read, so empty data is never indexed. The smallest accepted token decodes to
    // 25 + 16 + 32 = 73 bytes.
    const qsizetype cipherSize = data.size() - HeaderSize - MacSize;
    if (cipherSize < BlockSize || cipherSize % BlockSize != 0 || data.at(0) != Version)
        return FernetFailure::InvalidToken;
    const QByteArray signedPart = data.left(data.size() - MacSize);
    const std::optional<QByteArray> mac = hmacSha256(key.left(16), signedPart);
    if (!mac)
        return FernetFailure::CipherFailed;
    // The comparison takes the same time wherever the bytes differ. It must stay ahead of the
    // decryption, so that altered data is turned away before its padding is examined.
    if (CRYPTO_memcmp(mac->constData(), data.constData() + signedPart.size(), size_t(MacSize)) != 0)
        return FernetFailure::InvalidToken;
    // The IV starts at byte 9, after version and timestamp, and the ciphertext at byte 25; the MAC
    // at the end is left out.
    return aes128Cbc(false, key.mid(16), data.mid(1 + 8, IvSize), data.mid(HeaderSize, cipherSize));
}

} // namespace fernet

} // namespace quorvel
