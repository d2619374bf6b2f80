// Sending the report e-mail from a front end: "Send Report by Email", "Send Test Email" and
// `quorvel-report --mail` all come here with the e-mail fields, `EmailPwd` and the report path.
#pragma once

#include "mail/mail_fields.h"
#include "mail/mail_sender.h"

#include <QString>

#include <memory>
#include <stop_token>

namespace quorvel {

class ScriptShell;

// The sender of this platform: the e-mail script on Windows, libcurl elsewhere. libcurl trusts
// the system's certificate authorities, or only those of the PEM file named by the environment
// variable QUORVEL_SMTP_CA_FILE when it is set. Once `stop` is stopped a send in progress gives
// up (the e-mail script through the shell's own stop).
[[nodiscard]] std::unique_ptr<MailSender> createMailSender(ScriptShell &shell,
                                                           std::stop_token stop = {});

// Sends the report file at `reportPath` (the "Output Report" folder followed by "/Quorvel.pdf")
// and returns "Email sent: [ <recipients> ]". Throws Error when nothing was sent, also when the
// report does not exist yet.
[[nodiscard]] QString sendReportMail(const MailFields &fields, const QString &password,
                                     const QString &reportPath, MailSender &sender);
[[nodiscard]] QString sendReportMail(const MailFields &fields, const QString &password,
                                     const QString &reportPath, ScriptShell &shell);

// The send of both mail buttons: the outcome for the window to show, "Email sent: [ ... ]" or
// "Email failed: <reason>". Never throws for a failed send and never shows the password.
[[nodiscard]] QString TestEmail(const MailFields &fields, const QString &EmailPwd,
                                const QString &reportPath, MailSender &sender);
[[nodiscard]] QString TestEmail(const MailFields &fields, const QString &EmailPwd,
                                const QString &reportPath, ScriptShell &shell);

} // namespace quorvel
