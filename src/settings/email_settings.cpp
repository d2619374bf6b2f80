// The e-mail settings file: seven lines, the fifth the encrypted mail password.
#include "settings/email_settings.h"

#include "common/error.h"
#include "settings/fernet.h"
#include "settings/only_numbers.h"
#include "settings/settings_file.h"

#include <cstdio>

namespace quorvel {

namespace {

Error unusablePassphrase() {
    return Error(QStringLiteral(
        "The settings passphrase is unusable: it must be at most 32 characters, all of them "
        "ASCII. Set QUORVEL_SETTINGS_PASSPHRASE or the installation's passphrase file "
        "to the passphrase the e-mail settings were saved under."));
}

} // namespace

void loadEmailSettings(EmailSettings &settings, QString &EmailPwd, const QString &passphrase,
                       const QString &folder) {
    const auto lines =
        settings_file::readLines(settings_file::pathIn(folder, EmailSettingsFileName));
    if (!lines)
        return;
    bool passwordUnreadable = false;
    for (qsizetype i = 0; i < lines->size() && i < 7; ++i) {
        const QString &line = lines->at(i);
        switch (i) {
        case 0:
            settings.server = line;
            break;
        case 1:
            // The field is emptied first, then the line is offered to the port check as one
            // insertion: a line with any non-digit leaves the field empty.
            settings.port = only_numbers(line) ? line : QString();
            break;
        case 2:
            settings.tls = line == u"True";
            break;
        case 3:
            settings.user = line;
            break;
        case 4:
            if (const std::optional<QString> password = decrypt_string(line, passphrase)) {
                EmailPwd = *password;
            } else {
                EmailPwd.clear();
                passwordUnreadable = true;
            }
            break;
        case 5:
            settings.recipients = line;
            break;
        case 6:
            settings.sender = line;
            break;
        }
    }
    if (!passwordUnreadable)
        return;
    if (!fernetKeyFromPassphrase(passphrase))
        throw unusablePassphrase();
    throw Error(QStringLiteral(
        "The stored e-mail password could not be read (wrong settings passphrase or damaged "
        "file). Enter the password again and save the e-mail settings."));
}

void saveEmailSettings(const EmailSettings &settings, QString &EmailPwd,
                       const QString &passwordField, const QString &passphrase,
                       const QString &folder) {
    const QString path = settings_file::pathIn(folder, EmailSettingsFileName);
    // The password goes into the file as a token, so it may hold anything.
    settings_file::refuseLineBreaks(path,
                                    {{QLatin1StringView("Email Server"), settings.server},
                                     {QLatin1StringView("Port"), settings.port},
                                     {QLatin1StringView("Username"), settings.user},
                                     {QLatin1StringView("Email Addresses"), settings.recipients},
                                     {QLatin1StringView("Email From"), settings.sender}});
    const QString &password = passwordField.isEmpty() ? EmailPwd : passwordField;
    const std::optional<QString> token = encrypt_string(password, passphrase);
    if (!token) {
        if (!fernetKeyFromPassphrase(passphrase))
            throw unusablePassphrase();
        throw Error(QStringLiteral("Could not encrypt the e-mail password: the system's random "
                                   "number source failed. The settings were not saved."));
    }
    settings_file::writeLines(path,
                              {settings.server, settings.port,
                               settings.tls ? QStringLiteral("True") : QStringLiteral("False"),
                               settings.user, *token, settings.recipients, settings.sender},
                              true);
    if (!passwordField.isEmpty())
        EmailPwd = passwordField;
    std::fputs("Email Config File Created.\n", stdout);
    std::fflush(stdout);
}

} // namespace quorvel
