// The report e-mail command: compose, pick the platform's sender, send, and word the outcome.
#include "mail/report_mail.h"

#include "common/error.h"
#include "mail/curl_mail_sender.h"
#include "mail/mail_message.h"
#include "mail/powershell_mail_sender.h"

namespace quorvel {

std::unique_ptr<MailSender> createMailSender([[maybe_unused]] ScriptShell &shell,
                                             [[maybe_unused]] std::stop_token stop) {
#ifdef Q_OS_WIN
    return std::make_unique<PowerShellMailSender>(shell);
#else
    return std::make_unique<CurlMailSender>(qEnvironmentVariable("QUORVEL_SMTP_CA_FILE"),
                                            std::move(stop));
#endif
}

QString sendReportMail(const MailFields &fields, const QString &password, const QString &reportPath,
                       MailSender &sender) {
    const MailMessage message = MailMessage::compose(fields, password, reportPath);
    sender.send(message);
    return QStringLiteral("Email sent: [ %1 ]").arg(message.recipients.join(QStringLiteral(", ")));
}

QString sendReportMail(const MailFields &fields, const QString &password, const QString &reportPath,
                       ScriptShell &shell) {
    const std::unique_ptr<MailSender> sender = createMailSender(shell);
    return sendReportMail(fields, password, reportPath, *sender);
}

QString TestEmail(const MailFields &fields, const QString &EmailPwd, const QString &reportPath,
                  MailSender &sender) {
    try {
        return sendReportMail(fields, EmailPwd, reportPath, sender);
    } catch (const std::exception &failure) {
        QString reason = failureReason(failure);
        // A reason quoted back from a server or the platform must not carry the password.
        if (!EmailPwd.isEmpty())
            reason.replace(EmailPwd, QStringLiteral("********"));
        return QStringLiteral("Email failed: %1").arg(reason);
    }
}

QString TestEmail(const MailFields &fields, const QString &EmailPwd, const QString &reportPath,
                  ScriptShell &shell) {
    const std::unique_ptr<MailSender> sender = createMailSender(shell);
    return TestEmail(fields, EmailPwd, reportPath, *sender);
}

} // namespace quorvel
