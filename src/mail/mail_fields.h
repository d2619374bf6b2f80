// The e-mail fields: what the "Email Configurations" tab shows, the e-mail settings file stores
// and a send reads. The password travels separately: it is `EmailPwd`, in memory only.
#pragma once

#include <QString>

namespace quorvel {

struct MailFields {
    QString server;     // "Email Server"
    QString port;       // "Port": digits as typed, possibly empty
    bool tls = false;   // "Enable TLS": stored and shown; sending always uses STARTTLS
    QString user;       // "Username"
    QString recipients; // "Email Addresses": one or more addresses separated by commas
    QString sender;     // "Email From"

    friend bool operator==(const MailFields &, const MailFields &) = default;
};

} // namespace quorvel
