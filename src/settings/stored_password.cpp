// The reasons a stored password cannot be encrypted or decrypted, and what to do about them.
#include "settings/stored_password.h"

namespace quorvel {

Failure storedPasswordFailure(FernetFailure failure, QLatin1StringView password,
                              QLatin1StringView page) {
    switch (failure) {
    case FernetFailure::UnusableKey:
        return {QStringLiteral(
                    "The settings passphrase is unusable: it must be at most 32 characters, all "
                    "of them ASCII. Set QUORVEL_SETTINGS_PASSPHRASE or the installation's "
                    "passphrase file to the passphrase the %1 settings were saved under.")
                    .arg(page)};
    case FernetFailure::InvalidToken:
    case FernetFailure::NotText:
        return {QStringLiteral("The stored %1 password could not be read (wrong settings "
                               "passphrase or damaged file). Enter the password again and save "
                               "the %2 settings.")
                    .arg(password, page)};
    case FernetFailure::NoRandomIv:
        return {QStringLiteral("Could not encrypt the %1 password: the system's random number "
                               "source failed. The settings were not saved.")
                    .arg(password)};
    case FernetFailure::CipherFailed:
        break;
    }
    return {QStringLiteral("Could not encrypt the %1 password: the cryptographic library failed. "
                           "The settings were not saved.")
                .arg(password)};
}

} // namespace quorvel
