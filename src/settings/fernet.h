// Fernet tokens (version 0x80) for the stored mail password: AES-128-CBC with PKCS#7 padding,
// HMAC-SHA256, URL-safe Base64 with padding, no time-to-live.
#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QString>

namespace quorvel {

// Why no token or no text came out. The caller words it for the user; nothing here is shown,
// printed or logged.
enum class FernetFailure {
    UnusableKey,  // the passphrase forms no 32-byte key (or a raw key is not 32 bytes)
    InvalidToken, // not a token, an altered one, or one made under another key: never told apart
    NotText,      // a sound token whose content is not UTF-8
    NoRandomIv,   // the system's random number source gave no IV
    CipherFailed, // the cryptographic library failed
};

template <typename T> using FernetResult = Result<T, FernetFailure>;

// The 32-byte key of a passphrase: blanks appended up to 32 characters, then UTF-8, used as is
// (first half signs, second half encrypts). A passphrase whose form is not exactly 32 bytes
// gives no key.
[[nodiscard]] FernetResult<QByteArray> fernetKeyFromPassphrase(const QString &passphrase);

// The token of the UTF-8 form of `text` under the key of `passphrase`, stamped with the current
// time and a fresh random IV.
[[nodiscard]] FernetResult<QString> encrypt_string(const QString &text, const QString &passphrase);

// The text inside `token`; fails when the passphrase gives no key, the token is damaged or made
// under another key, or its content is not UTF-8. Tokens of any age are accepted.
[[nodiscard]] FernetResult<QString> decrypt_string(const QString &token, const QString &passphrase);

namespace fernet {

inline constexpr qsizetype KeySize = 32;
inline constexpr qsizetype IvSize = 16;

// The token of `plain` under a raw 32-byte key with the given timestamp and 16-byte IV.
[[nodiscard]] FernetResult<QByteArray> encrypt(const QByteArray &key, const QByteArray &plain,
                                               quint64 timestamp, const QByteArray &iv);

// The clear bytes of `token` under a raw 32-byte key.
[[nodiscard]] FernetResult<QByteArray> decrypt(const QByteArray &key, const QByteArray &token);

} // namespace fernet

} // namespace quorvel
