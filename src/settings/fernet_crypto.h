// The cryptographic primitives under Fernet tokens and the settings passphrase, from the
// platform's own library (fernet_crypto_posix.cpp: OpenSSL's libcrypto; fernet_crypto_win.cpp:
// Windows' BCrypt): AES-128-CBC, HMAC-SHA256, random bytes and a constant-time compare.
#pragma once

#include "settings/fernet.h"

#include <QByteArray>

#include <optional>

namespace quorvel::fernet_crypto {

// `count` bytes from the system's cryptographic random source; nothing when it fails.
[[nodiscard]] std::optional<QByteArray> randomBytes(qsizetype count);

// The 32-byte HMAC-SHA256 of `data` under `key`; nothing when the library fails.
[[nodiscard]] std::optional<QByteArray> hmacSha256(const QByteArray &key, const QByteArray &data);

// AES-128-CBC with PKCS#7 padding in either direction. Decrypting, a failure of the last block
// is bad padding, so the token is not sound (InvalidToken); every other failure is the
// library's (CipherFailed).
[[nodiscard]] FernetResult<QByteArray> aes128Cbc(bool encrypt, const QByteArray &key,
                                                 const QByteArray &iv, const QByteArray &input);

// Whether the `size` bytes at `a` and `b` are equal, in a time that does not depend on where
// they differ.
[[nodiscard]] bool equalInConstantTime(const char *a, const char *b, qsizetype size);

// Overwrites `bytes` in a way the compiler keeps.
void wipe(QByteArray &bytes);

} // namespace quorvel::fernet_crypto
