// The e-mail settings and their file "email-configurations.cnf", whose fifth line holds the mail
// password as a Fernet token under the settings passphrase.
#pragma once

#include <QString>

namespace quorvel {

// What the "Email Configurations" page edits, apart from the password, which lives in clear
// only in memory (the caller's `EmailPwd`).
struct EmailSettings {
    QString server;
    QString port; // digits only, or empty
    bool tls = false;
    QString user;
    QString recipients;
    QString sender;

    friend bool operator==(const EmailSettings &, const EmailSettings &) = default;
};

inline constexpr QLatin1StringView EmailSettingsFileName("email-configurations.cnf");

// Reads "email-configurations.cnf" in `folder` (empty: the current working directory) over
// `settings` and `EmailPwd`, line by line in file order: server, port (kept only when
// only_numbers accepts it, else emptied), TLS ("True" exactly), user, password token,
// recipients, sender. Missing lines and a missing file change nothing.
// Throws Error when the file exists but cannot be read (nothing changed), and when the password
// line does not decrypt under `passphrase`: then every other line has been applied and
// `EmailPwd` is empty.
void loadEmailSettings(EmailSettings &settings, QString &EmailPwd, const QString &passphrase,
                       const QString &folder = QString());

// Replaces "email-configurations.cnf" in `folder` (owner-only permissions) with the seven lines
// and prints "Email Config File Created." on standard output. The stored password is
// `passwordField` when it is not empty, else `EmailPwd`, freshly encrypted under `passphrase`;
// `EmailPwd` takes a non-empty `passwordField` once the file is saved. Throws Error on failure,
// leaving the earlier file and `EmailPwd` as they were.
void saveEmailSettings(const EmailSettings &settings, QString &EmailPwd,
                       const QString &passwordField, const QString &passphrase,
                       const QString &folder = QString());

} // namespace quorvel
