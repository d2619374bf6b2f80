// The report e-mail command: compose, send through the front end's sender, word the outcome.
#include "mail/report_mail.h"

#include "common/error.h"
#include "mail/mail_message.h"

namespace quorvel {

MailOutcome MailOutcome::sentTo(const QStringList &recipients) {
    return {true, QStringLiteral("Email sent: [ %1 ]").arg(recipients.join(QStringLiteral(", ")))};
}

MailOutcome MailOutcome::failed(const QString &reason) {
    return {false, QStringLiteral("Email failed: %1").arg(reason)};
}

MailOutcome sendReportMail(const MailFields &fields, const QString &EmailPwd,
                           const QString &reportPath, MailSender &sender) {
    try {
        const MailMessage message = MailMessage::compose(fields, EmailPwd, reportPath);
        sender.send(message);
        return MailOutcome::sentTo(message.recipients);
    } catch (const std::exception &failure) {
        QString reason = failureReason(failure);
        // A reason quoted back from a server or the platform must not carry the password.
        if (!EmailPwd.isEmpty())
            reason.replace(EmailPwd, QStringLiteral("********"));
        return MailOutcome::failed(reason);
    }
}

} // namespace quorvel
