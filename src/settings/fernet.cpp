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

namespace quorvel {

namespace {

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
    ~KeyGuard() {
        if (!m_key.isEmpty())
            OPENSSL_cleanse(m_key.data(), size_t(m_key.size()));
    }
    KeyGuard(const KeyGuard &) = delete;
    KeyGuard &operator=(const KeyGuard &) = delete;

private:
    QByteArray &m_key;
};

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

const unsigned char *bytes(const QByteArray &data) {
    return reinterpret_cast<const unsigned char *>(data.constData());
}

std::optional<QByteArray> hmacSha256(const QByteArray &key, const QByteArray &data) {
    QByteArray mac(MacSize, Qt::Uninitialized);
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()), bytes(data), size_t(data.size()),
              reinterpret_cast<unsigned char *>(mac.data()), &length) ||
        length != MacSize)
        return std::nullopt;
    return mac;
}

// AES-128-CBC with PKCS#7 padding in either direction; nothing on any failure, bad padding
// included.
std::optional<QByteArray> aes128Cbc(bool encrypt, const QByteArray &key, const QByteArray &iv,
                                    const QByteArray &input) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, bytes(key), bytes(iv),
                                  encrypt ? 1 : 0) != 1)
        return std::nullopt;
    QByteArray output(input.size() + BlockSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    int written = 0;
    int final = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &written, bytes(input), int(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out + written, &final) != 1)
        return std::nullopt;
    output.truncate(written + final);
    return output;
}

} // namespace

std::optional<QByteArray> fernetKeyFromPassphrase(const QString &passphrase) {
    QString padded = passphrase;
    if (padded.size() < fernet::KeySize)
        padded.append(QString(fernet::KeySize - padded.size(), u' '));
    QByteArray key = padded.toUtf8();
    if (key.size() != fernet::KeySize)
        return std::nullopt;
    return key;
}

std::optional<QString> encrypt_string(const QString &text, const QString &passphrase) {
    std::optional<QByteArray> key = fernetKeyFromPassphrase(passphrase);
    if (!key)
        return std::nullopt;
    KeyGuard guard(*key);
    QByteArray iv(fernet::IvSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(iv.data()), int(iv.size())) != 1)
        return std::nullopt;
    const auto now = quint64(QDateTime::currentSecsSinceEpoch());
    const std::optional<QByteArray> token = fernet::encrypt(*key, text.toUtf8(), now, iv);
    if (!token)
        return std::nullopt;
    return QString::fromLatin1(*token);
}

std::optional<QString> decrypt_string(const QString &token, const QString &passphrase) {
    std::optional<QByteArray> key = fernetKeyFromPassphrase(passphrase);
    if (!key)
        return std::nullopt;
    KeyGuard guard(*key);
    const std::optional<QByteArray> plain = fernet::decrypt(*key, token.toUtf8());
    if (!plain)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(*plain);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

namespace fernet {

std::optional<QByteArray> encrypt(const QByteArray &key, const QByteArray &plain, quint64 timestamp,
                                  const QByteArray &iv) {
    if (key.size() != KeySize || iv.size() != IvSize)
        return std::nullopt;
    const std::optional<QByteArray> ciphertext = aes128Cbc(true, key.mid(16), iv, plain);
    if (!ciphertext)
        return std::nullopt;
    QByteArray body;
    body.reserve(HeaderSize + ciphertext->size() + MacSize);
    body.append(Version);
    for (int shift = 56; shift >= 0; shift -= 8)
        body.append(char((timestamp >> shift) & 0xff));
    body.append(iv);
    body.append(*ciphertext);
    const std::optional<QByteArray> mac = hmacSha256(key.left(16), body);
    if (!mac)
        return std::nullopt;
    body.append(*mac);
    return body.toBase64(QByteArray::Base64UrlEncoding);
}

std::optional<QByteArray> decrypt(const QByteArray &key, const QByteArray &token) {
    if (key.size() != KeySize)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(token, Base64Options);
    // Only the canonical padded form is a token: this also rejects missing padding and stray
    // bits that a lenient decoder would quietly drop.
    if (!decoded || decoded.decoded.toBase64(QByteArray::Base64UrlEncoding) != token)
        return std::nullopt;
    const QByteArray &data = decoded.decoded;
    const qsizetype cipherSize = data.size() - HeaderSize - MacSize;
    if (cipherSize < BlockSize || cipherSize % BlockSize != 0 || data.at(0) != Version)
        return std::nullopt;
    const QByteArray signedPart = data.left(data.size() - MacSize);
    const std::optional<QByteArray> mac = hmacSha256(key.left(16), signedPart);
    if (!mac ||
        CRYPTO_memcmp(mac->constData(), data.constData() + signedPart.size(), size_t(MacSize)) != 0)
        return std::nullopt;
    return aes128Cbc(false, key.mid(16), data.mid(1 + 8, IvSize), data.mid(HeaderSize, cipherSize));
}

} // namespace fernet

} // namespace quorvel
