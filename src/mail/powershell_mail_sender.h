// The mail sender of Windows: the fixed e-mail script, run by a script run, drives the
// platform's SMTP client. The values of the send reach it only through its environment.
#pragma once

#include "mail/mail_sender.h"

#include <QMap>
#include <QString>

namespace quorvel {

class ScriptShell;

class PowerShellMailSender : public MailSender {
public:
    explicit PowerShellMailSender(ScriptShell &shell);

    void send(const MailMessage &message) override;

    // The script's text, exactly as it is run; it holds none of the values of a send.
    [[nodiscard]] static QString script();
    // The environment of one send: variable name to value. `timeout` bounds the SMTP client.
    [[nodiscard]] static QMap<QString, QString>
    environmentFor(const MailMessage &message, std::chrono::seconds timeout = DefaultMailTimeout);

    // What the start of Windows PowerShell may take on top of the send itself.
    static constexpr std::chrono::seconds StartAllowance{30};

private:
    ScriptShell &m_shell;
};

} // namespace quorvel
