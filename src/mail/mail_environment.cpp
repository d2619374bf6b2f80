// Reading the QUORVEL_SMTP_* variables.
#include "mail/mail_environment.h"

#include "common/environment_secret.h"

#include <algorithm>

namespace quorvel {

namespace {

// `qEnvironmentVariable` returns an empty string for an unset variable as well, so unset and set
// to nothing both become `nullopt`.
std::optional<QString> variable(const char *name) {
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

Result<MailEnvironment> MailEnvironment::read() {
    MailEnvironment environment;
    environment.server = variable("QUORVEL_SMTP_SERVER");
    environment.port = variable("QUORVEL_SMTP_PORT");
    environment.user = variable("QUORVEL_SMTP_USER");
    try {
        environment.password = readEnvironmentSecret(kSmtpPasswordSecret);
    } catch (const Error &error) {
        return Failure{error.message()};
    }
    environment.sender = variable("QUORVEL_SMTP_FROM");
    environment.recipients = variable("QUORVEL_SMTP_TO");
    if (environment.port) {
        bool number = false;
        const int port = environment.port->toInt(&number);
        // toInt takes a sign and blanks; a port is plain digits.
        const bool digits = std::all_of(environment.port->cbegin(), environment.port->cend(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!number || !digits || port < 1 || port > 65535)
            return Failure{QStringLiteral("QUORVEL_SMTP_PORT is \"%1\", not a port number from 1 "
                                          "to 65535")
                               .arg(*environment.port)};
    }
    return environment;
}

// The password is not applied, since `MailFields` has no place for it: it stays in this struct.
// `fields.tls` has no variable and keeps its value.
void MailEnvironment::applyTo(MailFields &fields) const {
    const auto apply = [](const std::optional<QString> &value, QString &field) {
        if (value)
            field = *value;
    };
    apply(server, fields.server);
    apply(port, fields.port);
    apply(user, fields.user);
    apply(sender, fields.sender);
    apply(recipients, fields.recipients);
}

} // namespace quorvel
