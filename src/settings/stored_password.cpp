// A stored password's token: read back, made for a save or kept as it is, and the reasons when
// it cannot be.
#include "settings/stored_password.h"

#include "settings/settings_file.h"

namespace quorvel {

Result<QString> StoredPassword::decrypt(const QString &token, const QString &passphrase) const {
    // The token is opened afresh on each call; a Fernet failure is turned into the user's text by
    // failure().
    const FernetResult<QString> password = decrypt_string(token, passphrase);
    if (!password)
        return failure(password.failure());
    return *password;
}

Result<QString> StoredPassword::tokenToSave(
    const QString &password, const QString &typed, const QString &passphrase,
    const std::function<Result<std::optional<QString>>()> &readStored) const {
    // With nothing typed, the stored token is looked at before the password in memory. A failure
    // to read it ends the save before anything is written.
    if (typed.isEmpty()) {
        const Result<std::optional<QString>> stored = readStored();
        if (!stored)
            return stored.failure();
        // Any decryption failure keeps the old token, an unusable passphrase included, so other
        // settings can still be saved. A token that does open, or none at all, leads on to
        // encrypting `password`.
        if (stored->has_value() && !decrypt_string(**stored, passphrase))
            return **stored;
    }
    const QString &clear = typed.isEmpty() ? password : typed;
    // Returns before the encryption, so a blank password saves even under an unusable passphrase.
    // With Blank::Token the empty text goes on to be encrypted.
    if (clear.isEmpty() && m_blank == Blank::EmptyLine)
        return QString();
    const FernetResult<QString> token = encrypt_string(clear, passphrase);
    if (!token)
        return failure(token.failure());
    return *token;
}

Result<void>
StoredPassword::save(const QString &path, QStringList lines, qsizetype tokenLine, QString &password,
                     const QString &typed, const QString &passphrase,
                     const std::function<Result<std::optional<QString>>()> &readStored) const {
    // The token comes first, so a failure here leaves the file untouched.
    const Result<QString> token = tokenToSave(password, typed, passphrase, readStored);
    if (!token)
        return token.failure();
    // `lines` is this function's own copy. `tokenLine` must lie between 0 and its size: 2 in a, b,
    // c gives a, b, token, c, and 3 appends the token.
    lines.insert(tokenLine, *token);
    if (const Result<void> written = settings_file::writeLines(path, lines, true); !written)
        return written;
    // Only after the write succeeded, so a failed save does not leave memory ahead of the file.
    if (!typed.isEmpty())
        password = typed;
    return {};
}

// Shared by reading and saving, so each text must fit the operation that can cause it.
// CipherFailed leaves the switch for the text at the end.
Failure StoredPassword::failure(FernetFailure failure) const {
    switch (failure) {
    case FernetFailure::UnusableKey:
        return {QStringLiteral(
                    "The settings passphrase is unusable: it must be at most 32 characters, all "
                    "of them ASCII. Set QUORVEL_SETTINGS_PASSPHRASE or the installation's "
                    "passphrase file to the passphrase the %1 settings were saved under.")
                    .arg(m_name)};
    case FernetFailure::InvalidToken:
    case FernetFailure::NotText:
        return {QStringLiteral("The stored %1 password could not be read (wrong settings "
                               "passphrase or damaged file). Enter the password again and save "
                               "the %1 settings.")
                    .arg(m_name)};
    case FernetFailure::NoRandomIv:
        return {QStringLiteral("Could not encrypt the %1 password: the system's random number "
                               "source failed. The settings were not saved.")
                    .arg(m_name)};
    case FernetFailure::CipherFailed:
        break;
    }
    return {QStringLiteral("Could not encrypt the %1 password: the cryptographic library failed. "
                           "The settings were not saved.")
                .arg(m_name)};
}

} // namespace quorvel
