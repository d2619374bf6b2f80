// Running the e-mail script with the values of one send in its environment, and reading its
// verdict from its standard output (a script run does not look at the exit status).
#include "mail/powershell_mail_sender.h"

#include "common/error.h"
#include "common/excerpt.h"
#include "job/script_shell.h"
#include "mail/email_script.h"

namespace quorvel {

namespace {
const QString SentLine = QStringLiteral("Quorvel-Mail: sent");
const QString FailedPrefix = QStringLiteral("Quorvel-Mail: failed: ");
} // namespace

PowerShellMailSender::PowerShellMailSender(ScriptShell &shell)
    : m_shell(shell) {}

QString PowerShellMailSender::script() {
    return QString::fromUtf16(EmailScriptText);
}

QMap<QString, QString> PowerShellMailSender::environmentFor(const MailMessage &message) {
    return {
        {QStringLiteral("QUORVEL_MAIL_SERVER"), message.server},
        {QStringLiteral("QUORVEL_MAIL_PORT"), QString::number(message.port)},
        {QStringLiteral("QUORVEL_MAIL_USER"), message.user},
        {QStringLiteral("QUORVEL_MAIL_PASSWORD"), message.password},
        {QStringLiteral("QUORVEL_MAIL_FROM"), message.sender},
        {QStringLiteral("QUORVEL_MAIL_TO"), message.recipients.join(u',')},
        {QStringLiteral("QUORVEL_MAIL_ATTACHMENT"), message.attachmentPath},
    };
}

void PowerShellMailSender::send(const MailMessage &message) {
    const ScriptOutput output = m_shell.runScriptCapturing(script(), environmentFor(message));
    for (const QString &line : output.standardOutput.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed == SentLine)
            return;
        if (trimmed.startsWith(FailedPrefix))
            throw Error(excerpt(QStringView(trimmed).sliced(FailedPrefix.size())));
    }
    // No verdict: the script did not get to run its own error handling at all.
    const QString error = output.standardError.simplified();
    if (!error.isEmpty())
        throw Error(QStringLiteral("The e-mail script could not run: %1").arg(excerpt(error)));
    throw Error(QStringLiteral("The e-mail script ended without sending the message. Check that "
                               "Windows PowerShell runs on this computer."));
}

} // namespace quorvel
