// The directory settings file: five lines, the third the encrypted bind password.
#include "settings/directory_settings.h"

#include "settings/settings_file.h"
#include "settings/stored_password.h"

namespace quorvel {

namespace {

// Maps the directory settings onto lines by position and hands the password line to a shared
// StoredPassword object. Reading gives the token back still encrypted, so a caller can fill the
// plain settings without a passphrase and decrypt in a second step. Saving first checks the plain
// values for line breaks, then passes them on with a callback that rereads the file for its
// present token.
constexpr StoredPassword BindPassword(QLatin1StringView("directory"),
                                      StoredPassword::Blank::EmptyLine);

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
    // An empty third line counts as no token, just like a file of only two lines.
    if (line.size() > 2 && !line[2].isEmpty())
        token = line[2];
    if (line.size() > 3)
        settings.caFile = line[3];
    if (line.size() > 4)
        settings.singleDc = line[4] == u"True";
    return token;
}

Result<QString> decryptDirectoryPassword(const QString &token, const QString &passphrase) {
    return BindPassword.decrypt(token, passphrase);
}

Result<void> saveDirectorySettings(const DirectorySettings &settings, QString &password,
                                   const QString &passwordField, const QString &passphrase,
                                   const QString &folder) {
    const QString path = settings_file::pathIn(folder, DirectorySettingsFileName);
    // Lines are found by position alone, so a break inside the user would push its tail into the
    // token's place and shift the CA file and single-DC lines.
    if (const Result<void> single = settings_file::refuseLineBreaks(
            path, {{QLatin1StringView("LDAP Server"), settings.uri},
                   {QLatin1StringView("Bind User"), settings.user},
                   {QLatin1StringView("CA File"), settings.caFile}});
        !single)
        return single;
    // The 2 is the password's index among the written lines: server and user stay at 0 and 1, CA
    // file and choice move to 3 and 4.
    return BindPassword.save(path,
                             {settings.uri, settings.user, settings.caFile,
                              settings.singleDc ? QStringLiteral("True") : QStringLiteral("False")},
                             2, password, passwordField, passphrase, [&folder] {
                                 // Reads into a throwaway object, as only the token is wanted
                                 // here.
                                 DirectorySettings stored;
                                 return readDirectorySettings(stored, folder);
                             });
}

} // namespace quorvel
