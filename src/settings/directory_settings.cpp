// The directory settings file: five lines, the third the encrypted bind password.
#include "settings/directory_settings.h"

#include "settings/fernet.h"
#include "settings/settings_file.h"
#include "settings/stored_password.h"

namespace quorvel {

namespace {

Failure passwordFailure(FernetFailure failure) {
    return storedPasswordFailure(failure, QLatin1StringView("directory"),
                                 QLatin1StringView("directory"));
}

} // namespace

Result<std::optional<QString>> readDirectorySettings(DirectorySettings &settings,
                                                     const QString &folder) {
    const Result<QStringList> lines =
        settings_file::readLines(settings_file::pathIn(folder, DirectorySettingsFileName));
    if (!lines)
        return lines.failure();
    std::optional<QString> token;
    const QStringList &line = *lines;
    if (line.size() > 0)
        settings.uri = line[0];
    if (line.size() > 1)
        settings.user = line[1];
    if (line.size() > 2 && !line[2].isEmpty())
        token = line[2];
    if (line.size() > 3)
        settings.caFile = line[3];
    if (line.size() > 4)
        settings.singleDc = line[4] == u"True";
    return token;
}

Result<QString> decryptDirectoryPassword(const QString &token, const QString &passphrase) {
    const FernetResult<QString> decrypted = decrypt_string(token, passphrase);
    if (!decrypted)
        return passwordFailure(decrypted.failure());
    return *decrypted;
}

Result<void> saveDirectorySettings(const DirectorySettings &settings, QString &password,
                                   const QString &passwordField, const QString &passphrase,
                                   const QString &folder) {
    const QString path = settings_file::pathIn(folder, DirectorySettingsFileName);
    if (const Result<void> single = settings_file::refuseLineBreaks(
            path, {{QLatin1StringView("LDAP Server"), settings.uri},
                   {QLatin1StringView("Bind User"), settings.user},
                   {QLatin1StringView("CA File"), settings.caFile}});
        !single)
        return single;
    const QString &stored = passwordField.isEmpty() ? password : passwordField;
    QString token;
    if (!stored.isEmpty()) {
        const FernetResult<QString> encrypted = encrypt_string(stored, passphrase);
        if (!encrypted)
            return passwordFailure(encrypted.failure());
        token = *encrypted;
    }
    const Result<void> written = settings_file::writeLines(
        path,
        {settings.uri, settings.user, token, settings.caFile,
         settings.singleDc ? QStringLiteral("True") : QStringLiteral("False")},
        true);
    if (!written)
        return written;
    if (!passwordField.isEmpty())
        password = passwordField;
    return {};
}

} // namespace quorvel
