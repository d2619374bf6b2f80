// Fernet's primitives on OpenSSL's libcrypto.
#include "settings/fernet_crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>

namespace quorvel::fernet_crypto {

namespace {

// Fits OpenSSL calls to the interface the token code uses, turning the library's status codes into
// an empty optional or a FernetFailure. The functions share no state, and each cipher run has its
// own context. Key and IV go to the cipher as bare pointers without a length, so callers must pass
// 16 bytes of each.
constexpr qsizetype MacSize = 32;
constexpr qsizetype BlockSize = 16;

// Lets the unique_ptr free the context on every return path, the early failures included.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

const unsigned char *bytes(const QByteArray &data) {
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

std::optional<QByteArray> randomBytes(qsizetype count) {
    QByteArray random(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(random.data()), int(random.size())) != 1)
        return std::nullopt;
    return random;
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

FernetResult<QByteArray> aes128Cbc(bool encrypt, const QByteArray &key, const QByteArray &iv,
                                   const QByteArray &input) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, bytes(key), bytes(iv),
                                  encrypt ? 1 : 0) != 1)
        return FernetFailure::CipherFailed;
    // Padding adds 1 to 16 bytes, so a 16-byte input encrypts to 32; the extra block leaves room
    // for that.
    QByteArray output(input.size() + BlockSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    int written = 0;
    int final = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &written, bytes(input), int(input.size())) != 1)
        return FernetFailure::CipherFailed;
    if (EVP_CipherFinal_ex(ctx.get(), out + written, &final) != 1)
        return encrypt ? FernetFailure::CipherFailed : FernetFailure::InvalidToken;
    // Five bytes of input get a 21-byte buffer; the update writes 0 bytes, the final step 16, and
    // the rest is cut off.
    output.truncate(written + final);
    return output;
}

bool equalInConstantTime(const char *a, const char *b, qsizetype size) {
    return CRYPTO_memcmp(a, b, size_t(size)) == 0;
}

void wipe(QByteArray &bytes) {
    // data() detaches a shared array first, so only this array's own bytes are overwritten.
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
}

} // namespace quorvel::fernet_crypto
