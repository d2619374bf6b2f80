// The e-mail fields a send reads, as they stand on the "Email Configurations" tab (or in the
// e-mail settings file for the command line). The password travels separately: it is `EmailPwd`.
#pragma once

#include <QString>

namespace quorvel {

struct MailFields {
    QString server;     // "Email Server"
    QString port;       // "Port": digits as typed, possibly empty
    bool tls = false;   // "Enable TLS": kept for completeness; sending always uses STARTTLS
    QString user;       // "Username"
    QString recipients; // "Email Addresses": one or more addresses separated by commas
    QString sender;     // "Email From"
};

} // namespace quorvel
