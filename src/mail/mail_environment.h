// The mail settings of a run without the window, from its environment: QUORVEL_SMTP_SERVER,
// _PORT, _USER, _PASSWORD, _FROM and _TO, each over the e-mail settings file's own field, so that
// a server needs no settings file and no passphrase to mail the report.
#pragma once

#include "common/result.h"
#include "mail/mail_fields.h"

#include <QString>

#include <optional>

namespace quorvel {

struct MailEnvironment {
    // Each is the variable's value when it is set and not empty.
    std::optional<QString> server;
    std::optional<QString> port;
    std::optional<QString> user;
    std::optional<QString> password;
    std::optional<QString> sender;
    std::optional<QString> recipients; // separated by commas, as the recipients field

    // The variables as they are now. Fails when QUORVEL_SMTP_PORT is no port number, before
    // anything is sent.
    [[nodiscard]] static Result<MailEnvironment> read();

    // Each variable that is set replaces its field; the others keep the file's.
    void applyTo(MailFields &fields) const;
};

} // namespace quorvel
