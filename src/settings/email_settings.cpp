// The e-mail settings file: seven lines, the fifth the encrypted mail password.
#include "settings/email_settings.h"

#include "settings/fernet.h"
#include "settings/only_numbers.h"
#include "settings/settings_file.h"
#include "settings/stored_password.h"

#include <cstdio>

namespace quorvel {

namespace {

constexpr StoredPassword MailPassword(QLatin1StringView("e-mail"), StoredPassword::Blank::Token);

// What the window says when the stored token does not open: why, and that nothing is lost.
Failure unreadableStoredPassword(FernetFailure failure) {
    QString reason = failure == FernetFailure::UnusableKey
                         ? MailPassword.failure(failure).message
                         : QStringLiteral("The stored e-mail password cannot be read with this "
                                          "settings passphrase (or the file is damaged).");
    return {reason + QStringLiteral(" A Save keeps it as it is; type the password and save to "
                                    "replace it.")};
}

} // namespace

// The whole file is read before the first field is touched, so a read failure leaves `fields` as
// it was. The optional tells a file without a fifth line from one whose fifth line is empty.
Result<std::optional<QString>> readEmailSettings(MailFields &fields, const QString &folder) {
    const Result<QStringList> lines =
        settings_file::readLines(settings_file::pathIn(folder, EmailSettingsFileName));
    if (!lines)
        return lines.failure();
    std::optional<QString> token;
    // A line's position alone decides its field. A file of three lines sets server, port and TLS,
    // keeps the other fields and returns no token; lines after the seventh are ignored.
    for (qsizetype i = 0; i < lines->size() && i < 7; ++i) {
        const QString &line = lines->at(i);
        switch (i) {
        case 0:
            fields.server = line;
            break;
        case 1:
            // The field is emptied first, then the line is offered to the port check as one
            // insertion: a line with any non-digit leaves the field empty.
            fields.port = only_numbers(line) ? line : QString();
            break;
        case 2:
            // Anything but the exact text "True", "true" included, turns TLS off.
            fields.tls = line == u"True";
            break;
        case 3:
            fields.user = line;
            break;
        case 4:
            token = line;
            break;
        case 5:
            fields.recipients = line;
            break;
        case 6:
            fields.sender = line;
            break;
        }
    }
    return token;
}

Result<QString> decryptEmailPassword(const QString &token, const QString &passphrase) {
    return MailPassword.decrypt(token, passphrase);
}

Result<void> loadEmailSettings(MailFields &fields, QString &EmailPwd, const QString &passphrase,
                               const QString &folder) {
    const Result<std::optional<QString>> token = readEmailSettings(fields, folder);
    if (!token)
        return token.failure();
    if (!token->has_value())
        return {};
    // The other lines are applied even when the password cannot be read.
    const FernetResult<QString> password = decrypt_string(**token, passphrase);
    if (!password) {
        EmailPwd.clear();
        return unreadableStoredPassword(password.failure());
    }
    EmailPwd = *password;
    return {};
}

Result<void> saveEmailSettings(const MailFields &fields, QString &EmailPwd,
                               const QString &passwordField, const QString &passphrase,
                               const QString &folder) {
    const QString path = settings_file::pathIn(folder, EmailSettingsFileName);
    // The password goes into the file as a token, so it may hold anything.
    if (const Result<void> single = settings_file::refuseLineBreaks(
            path, {{QLatin1StringView("Email Server"), fields.server},
                   {QLatin1StringView("Port"), fields.port},
                   {QLatin1StringView("Username"), fields.user},
                   {QLatin1StringView("Email Addresses"), fields.recipients},
                   {QLatin1StringView("Email From"), fields.sender}});
        !single)
        return single;
    const Result<void> saved = MailPassword.save(
        path,
        {fields.server, fields.port, fields.tls ? QStringLiteral("True") : QStringLiteral("False"),
         fields.user, fields.recipients, fields.sender},
        4, EmailPwd, passwordField, passphrase, [&folder] {
            MailFields stored;
            return readEmailSettings(stored, folder);
        });
    if (!saved)
        return saved;
    std::fputs("Email Config File Created.\n", stdout);
    std::fflush(stdout);
    return {};
}

} // namespace quorvel
