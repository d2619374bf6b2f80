// The mail sender of hosts without the Windows mail client: libcurl over SMTP, the connection
// always secured with STARTTLS and the server's certificate checked before anyone signs in.
#pragma once

#include "mail/mail_sender.h"

#include <QString>

#include <stop_token>

namespace quorvel {

class CurlMailSender : public MailSender {
public:
    // `caFile` names a PEM file of certificate authorities to trust instead of the system's
    // (for a mail server with a certificate from a private CA); empty means the system's.
    // Once `stop` is stopped (the window closing) a send in progress gives up within a second.
    explicit CurlMailSender(QString caFile = {}, std::stop_token stop = {});

    void send(const MailMessage &message) override;
    // The whole send, from the connection to the disconnect, gives up after the seconds of
    // QUORVEL_SMTP_TIMEOUT (default 100). An address that is not plain ASCII is sent only to a
    // server that offers SMTPUTF8; otherwise the send stops before MAIL FROM.

private:
    QString m_caFile;
    std::stop_token m_stop;
};

} // namespace quorvel
