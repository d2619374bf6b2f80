// Fernet's primitives on Windows' BCrypt (Cryptography API: Next Generation), which every
// supported Windows has: no library to ship.
#include "settings/fernet_crypto.h"

#include <windows.h>

#include <bcrypt.h>

namespace quorvel::fernet_crypto {

namespace {

constexpr qsizetype MacSize = 32;
constexpr qsizetype BlockSize = 16;

bool succeeded(NTSTATUS status) {
    return status >= 0;
}

PUCHAR bytes(QByteArray &data) {
    return reinterpret_cast<PUCHAR>(data.data());
}

PUCHAR bytes(const QByteArray &data) {
    return reinterpret_cast<PUCHAR>(const_cast<char *>(data.constData()));
}

// Removes the PKCS #7 padding of a decrypted whole number of blocks; false when it is not one.
// Every byte of the last block is looked at, whatever the padding's length.
bool unpad(QByteArray &plain) {
    const auto last = static_cast<unsigned char>(plain.back());
    unsigned char wrong = (last == 0 || last > BlockSize) ? 1 : 0;
    for (qsizetype i = 1; i <= BlockSize; ++i) {
        const unsigned char inPadding = i <= last ? 0xff : 0;
        wrong |= inPadding & (static_cast<unsigned char>(plain.at(plain.size() - i)) ^ last);
    }
    if (wrong != 0)
        return false;
    plain.truncate(plain.size() - last);
    return true;
}

// An algorithm provider, closed when it goes out of scope.
class Algorithm {
public:
    Algorithm(LPCWSTR name, ULONG flags) {
        if (!succeeded(BCryptOpenAlgorithmProvider(&m_handle, name, nullptr, flags)))
            m_handle = nullptr;
    }
    ~Algorithm() {
        if (m_handle != nullptr)
            BCryptCloseAlgorithmProvider(m_handle, 0);
    }
    Algorithm(const Algorithm &) = delete;
    Algorithm &operator=(const Algorithm &) = delete;

    [[nodiscard]] BCRYPT_ALG_HANDLE get() const { return m_handle; }

private:
    BCRYPT_ALG_HANDLE m_handle = nullptr;
};

class Key {
public:
    Key() = default;
    ~Key() {
        if (m_handle != nullptr)
            BCryptDestroyKey(m_handle);
    }
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;

    BCRYPT_KEY_HANDLE *out() { return &m_handle; }
    [[nodiscard]] BCRYPT_KEY_HANDLE get() const { return m_handle; }

private:
    BCRYPT_KEY_HANDLE m_handle = nullptr;
};

} // namespace

std::optional<QByteArray> randomBytes(qsizetype count) {
    QByteArray random(count, Qt::Uninitialized);
    if (!succeeded(BCryptGenRandom(nullptr, bytes(random), ULONG(random.size()),
                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return std::nullopt;
    return random;
}

std::optional<QByteArray> hmacSha256(const QByteArray &key, const QByteArray &data) {
    Algorithm sha256(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    if (sha256.get() == nullptr)
        return std::nullopt;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!succeeded(
            BCryptCreateHash(sha256.get(), &hash, nullptr, 0, bytes(key), ULONG(key.size()), 0)))
        return std::nullopt;
    QByteArray mac(MacSize, Qt::Uninitialized);
    const bool done = succeeded(BCryptHashData(hash, bytes(data), ULONG(data.size()), 0)) &&
                      succeeded(BCryptFinishHash(hash, bytes(mac), ULONG(mac.size()), 0));
    BCryptDestroyHash(hash);
    if (!done)
        return std::nullopt;
    return mac;
}

FernetResult<QByteArray> aes128Cbc(bool encrypt, const QByteArray &key, const QByteArray &iv,
                                   const QByteArray &input) {
    Algorithm aes(BCRYPT_AES_ALGORITHM, 0);
    if (aes.get() == nullptr)
        return FernetFailure::CipherFailed;
    const wchar_t mode[] = BCRYPT_CHAIN_MODE_CBC;
    if (!succeeded(BCryptSetProperty(aes.get(), BCRYPT_CHAINING_MODE,
                                     reinterpret_cast<PUCHAR>(const_cast<wchar_t *>(mode)),
                                     sizeof mode, 0)))
        return FernetFailure::CipherFailed;
    Key handle;
    if (!succeeded(BCryptGenerateSymmetricKey(aes.get(), handle.out(), nullptr, 0, bytes(key),
                                              ULONG(key.size()), 0)))
        return FernetFailure::CipherFailed;
    // BCrypt writes the chaining value back into the IV it is given.
    QByteArray chain = iv;
    QByteArray output(input.size() + BlockSize, Qt::Uninitialized);
    ULONG written = 0;
    if (encrypt) {
        const NTSTATUS status =
            BCryptEncrypt(handle.get(), bytes(input), ULONG(input.size()), nullptr, bytes(chain),
                          ULONG(chain.size()), bytes(output), ULONG(output.size()), &written,
                          BCRYPT_BLOCK_PADDING);
        wipe(chain);
        if (!succeeded(status))
            return FernetFailure::CipherFailed;
        output.truncate(qsizetype(written));
        return output;
    }
    // The padding is checked here, not left to BCrypt: not every implementation of it refuses
    // a wrong one (Wine's takes any), and a token with a wrong padding must fail.
    if (input.isEmpty() || input.size() % BlockSize != 0)
        return FernetFailure::InvalidToken;
    const NTSTATUS status =
        BCryptDecrypt(handle.get(), bytes(input), ULONG(input.size()), nullptr, bytes(chain),
                      ULONG(chain.size()), bytes(output), ULONG(output.size()), &written, 0);
    wipe(chain);
    if (!succeeded(status) || written != ULONG(input.size())) {
        wipe(output);
        return FernetFailure::InvalidToken;
    }
    output.truncate(qsizetype(written));
    if (!unpad(output)) {
        wipe(output);
        return FernetFailure::InvalidToken;
    }
    return output;
}

bool equalInConstantTime(const char *a, const char *b, qsizetype size) {
    unsigned char difference = 0;
    for (qsizetype i = 0; i < size; ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    // Read through a volatile so that the loop is never cut short at the first difference.
    const volatile unsigned char result = difference;
    return result == 0;
}

void wipe(QByteArray &bytes) {
    if (!bytes.isEmpty())
        SecureZeroMemory(bytes.data(), SIZE_T(bytes.size()));
}

} // namespace quorvel::fernet_crypto
