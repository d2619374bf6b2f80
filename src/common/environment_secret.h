// Secrets a run is given from outside: a variable itself, a file a variable names, or one of the
// credentials systemd hands a service in $CREDENTIALS_DIRECTORY (LoadCredential=).
#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// One secret: the variable that holds it (NAME; NAME_FILE names a file that holds it) and the
// name of its credential.
struct EnvironmentSecret {
    const char *variable;
    const char *credential;

    [[nodiscard]] QString variableName() const { return QLatin1String(variable); }
    [[nodiscard]] QString fileVariableName() const {
        return variableName() + QStringLiteral("_FILE");
    }
};

inline constexpr EnvironmentSecret kLdapPasswordSecret{"QUORVEL_LDAP_PASSWORD", "ldap-password"};
inline constexpr EnvironmentSecret kSmtpPasswordSecret{"QUORVEL_SMTP_PASSWORD", "smtp-password"};
inline constexpr EnvironmentSecret kSettingsPassphraseSecret{"QUORVEL_SETTINGS_PASSPHRASE",
                                                             "settings-passphrase"};

// The secret from the first of: NAME when not empty; the first line of the file NAME_FILE names;
// the first line of the credential file $CREDENTIALS_DIRECTORY/<credential> when there is one.
// Nothing when none is set. Throws Error when NAME and NAME_FILE are both set, and when the file
// is missing, unreadable, empty, or readable or writable by anyone but its owner.
[[nodiscard]] std::optional<QString> readEnvironmentSecret(const EnvironmentSecret &secret);

// The message for the first secret that is given both as a value and as a file, else nothing.
[[nodiscard]] std::optional<QString> environmentSecretConflict();

} // namespace quorvel
