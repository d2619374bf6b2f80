// The e-mail settings file "email-configurations.cnf": the mail fields, with the mail password
// on the fifth line as a Fernet token under the settings passphrase.
#pragma once

#include "common/result.h"
#include "mail/mail_fields.h"

#include <QString>

#include <optional>

namespace quorvel {

inline constexpr QLatin1StringView EmailSettingsFileName("email-configurations.cnf");

// Reads "email-configurations.cnf" in `folder` (empty: the current working directory) over
// `fields` and `EmailPwd`, line by line in file order: server, port (kept only when
// only_numbers accepts it, else emptied), TLS ("True" exactly), user, password token,
// recipients, sender. Missing lines and a missing file change nothing.
// Fails when the file exists but cannot be read (nothing changed), and when the password line
// does not decrypt under `passphrase`: then every other line has been applied, `EmailPwd` is
// empty and the message says that a save keeps the stored token.
[[nodiscard]] Result<void> loadEmailSettings(MailFields &fields, QString &EmailPwd,
                                             const QString &passphrase,
                                             const QString &folder = QString());

// The same reading without the password: every line but the fifth over `fields`, and the fifth
// (the token) handed back undecrypted, nothing when the file has no fifth line. For a caller
// that may have the password from elsewhere and must not need the passphrase then.
[[nodiscard]] Result<std::optional<QString>> readEmailSettings(MailFields &fields,
                                                               const QString &folder = QString());

// The password of a stored token, or why it cannot be read under `passphrase`.
[[nodiscard]] Result<QString> decryptEmailPassword(const QString &token, const QString &passphrase);

// Replaces "email-configurations.cnf" in `folder` (owner-only permissions) with the seven lines
// and prints "Email Config File Created." on standard output. The stored password is
// `passwordField` when it is not empty, else `EmailPwd`, freshly encrypted under `passphrase`;
// `EmailPwd` takes a non-empty `passwordField` once the file is saved. With an empty
// `passwordField`, a token already in the file that `passphrase` cannot open is written back
// byte for byte instead. On failure (the earlier file cannot be read included) nothing is
// printed and the earlier file and `EmailPwd` stay as they were.
[[nodiscard]] Result<void> saveEmailSettings(const MailFields &fields, QString &EmailPwd,
                                             const QString &passwordField,
                                             const QString &passphrase,
                                             const QString &folder = QString());

} // namespace quorvel
