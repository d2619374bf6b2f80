// Gathering the mail fields of a command-line run and sending the report.
#include "cli/command_line_mail.h"

#include "settings/email_settings.h"
#include "settings/settings_passphrase.h"

namespace quorvel {

namespace {

// What no source gave, worded for someone at a shell rather than at the window's tab.
std::optional<QString> missingSetting(const MailFields &fields) {
    // A value of nothing but spaces counts as missing too; the fields themselves are not trimmed.
    const auto missing = [](const QString &value) { return value.trimmed().isEmpty(); };
    const QString saved =
        QStringLiteral(", or save it in the e-mail settings (%1)").arg(EmailSettingsFileName);
    // The first gap found is the one reported, in the order server, port, sender, recipients. The
    // user, the password and the TLS choice are not checked here.
    if (missing(fields.server))
        return QStringLiteral("No mail server is set: set QUORVEL_SMTP_SERVER") + saved + u'.';
    if (missing(fields.port))
        return QStringLiteral("No port is set for the mail server: set QUORVEL_SMTP_PORT") + saved +
               u'.';
    if (missing(fields.sender))
        return QStringLiteral("No sender is set: set QUORVEL_SMTP_FROM") + saved + u'.';
    if (missing(fields.recipients))
        return QStringLiteral("No recipient is set: give --mail-to or set QUORVEL_SMTP_TO") +
               saved + u'.';
    return std::nullopt;
}

} // namespace

MailOutcome mailFromCommandLine(const QString &reportPath, const MailEnvironment &environment,
                                const QString &mailTo, MailSender &sender) {
    MailFields fields;
    // Two levels of answer: a failed Result means the settings could not be read, while a good
    // Result holding an empty optional means that no password is stored.
    const Result<std::optional<QString>> token = readEmailSettings(fields);
    if (!token)
        return MailOutcome::failed(token.failure().message);
    // Later layers overwrite earlier ones, so this order is the precedence: with recipients a in
    // the file, b in the environment and c in --mail-to, the mail goes to c. An empty --mail-to
    // leaves b.
    environment.applyTo(fields);
    if (!mailTo.isEmpty())
        fields.recipients = mailTo;
    // Checked once all three layers are in, so a gap in the file that the environment fills is no
    // failure, and before the password is dealt with, so an incomplete setup never reaches the
    // passphrase.
    if (const std::optional<QString> missing = missingSetting(fields))
        return MailOutcome::failed(*missing);

    QString EmailPwd;
    // The presence of an environment password decides, not its content. When neither source has
    // one, EmailPwd stays empty and is handed on like that.
    if (environment.password) {
        EmailPwd = *environment.password;
    } else if (token->has_value()) {
        const Result<QString> passphrase = settingsPassphrase();
        if (!passphrase)
            return MailOutcome::failed(passphrase.failure().message);
        // The first star opens the Result, the second the optional inside it; both were tested
        // above.
        const Result<QString> password = decryptEmailPassword(**token, *passphrase);
        if (!password)
            return MailOutcome::failed(password.failure().message);
        EmailPwd = *password;
    }
    return sendReportMail(fields, EmailPwd, reportPath, sender);
}

} // namespace quorvel
