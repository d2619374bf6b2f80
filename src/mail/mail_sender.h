// The mail sender seam: hands one checked message to an SMTP client. On Windows that is the
// platform's client driven by the e-mail script, elsewhere libcurl.
#pragma once

#include "mail/mail_message.h"

#include <chrono>

namespace quorvel {

// How long one send may take, from the connection to the disconnect: QUORVEL_SMTP_TIMEOUT
// seconds when set, else the 100 s of the platform's SMTP client.
inline constexpr const char *MailTimeoutVariable = "QUORVEL_SMTP_TIMEOUT";
inline constexpr std::chrono::seconds DefaultMailTimeout{100};

class MailSender {
public:
    virtual ~MailSender() = default;

    // Returns when the server has accepted the message. Throws Error with the reason when it
    // was not sent; the reason never contains the password.
    virtual void send(const MailMessage &message) = 0;
};

} // namespace quorvel
