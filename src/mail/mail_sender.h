// The mail sender seam: hands one checked message to an SMTP client. On Windows that is the
// platform's client driven by the e-mail script, elsewhere libcurl.
#pragma once

#include "mail/mail_message.h"

namespace quorvel {

class MailSender {
public:
    virtual ~MailSender() = default;

    // Returns when the server has accepted the message. Throws Error with the reason when it
    // was not sent; the reason never contains the password.
    virtual void send(const MailMessage &message) = 0;
};

} // namespace quorvel
