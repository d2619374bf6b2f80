// Sending the report e-mail from a front end: "Send Report by Email", "Send Test Email" and
// `quorvel-report --mail` all come here with the mail fields, `EmailPwd`, the report path and
// the sender their front end chose.
#pragma once

#include "mail/mail_fields.h"
#include "mail/mail_sender.h"

#include <QString>
#include <QStringList>

namespace quorvel {

// What became of one send, worded as every front end shows it.
struct MailOutcome {
    bool sent = false; // the server accepted the message
    QString text;      // "Email sent: [ <recipients> ]" or "Email failed: <reason>"

    [[nodiscard]] static MailOutcome sentTo(const QStringList &recipients);
    [[nodiscard]] static MailOutcome failed(const QString &reason);

    friend bool operator==(const MailOutcome &, const MailOutcome &) = default;
};

// Sends the report file at `reportPath` (the "Output Report" folder followed by "/Quorvel.pdf")
// to the recipients as typed. Nothing is sent when the fields or the report are unusable (the
// report does not exist yet, say); the outcome then says why. Never throws for a failed send,
// and the password never appears in the outcome, not even where a server quoted it back.
[[nodiscard]] MailOutcome sendReportMail(const MailFields &fields, const QString &EmailPwd,
                                         const QString &reportPath, MailSender &sender);

} // namespace quorvel
