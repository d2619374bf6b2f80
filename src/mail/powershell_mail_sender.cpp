// Running the e-mail script with the values of one send in its environment, and reading its
// verdict from its standard output (a script run does not look at the exit status).
#include "mail/powershell_mail_sender.h"

#include "common/error.h"
#include "common/excerpt.h"
#include "common/seconds_setting.h"
#include "job/script_shell.h"
#include "mail/email_script.h"

namespace quorvel {

namespace {
const QString SentLine = QStringLiteral("Quorvel-Mail: sent");
const QString FailedPrefix = QStringLiteral("Quorvel-Mail: failed: ");
const QString ScriptName = QStringLiteral("The e-mail script");
} // namespace

PowerShellMailSender::PowerShellMailSender(ScriptShell &shell)
    : m_shell(shell) {}

QString PowerShellMailSender::script() {
    return QString::fromUtf16(EmailScriptText);
}

QMap<QString, QString> PowerShellMailSender::environmentFor(const MailMessage &message,
                                                            std::chrono::seconds timeout) {
    QStringList to;
    for (const Mailbox &recipient : message.to())
        to.append(mailboxText(recipient));
    return {
        {QStringLiteral("QUORVEL_MAIL_SERVER"), message.server},
        {QStringLiteral("QUORVEL_MAIL_PORT"), QString::number(message.port)},
        {QStringLiteral("QUORVEL_MAIL_USER"), message.user},
        {QStringLiteral("QUORVEL_MAIL_PASSWORD"), message.password},
        // The platform's parser reads the names as written here: quoted where they hold
        // commas, "@" or other specials, so no name is taken for another address.
        {QStringLiteral("QUORVEL_MAIL_FROM"), mailboxText(message.from())},
        {QStringLiteral("QUORVEL_MAIL_TO"), to.join(u',')},
        {QStringLiteral("QUORVEL_MAIL_ATTACHMENT"), message.attachmentPath},
        {QStringLiteral("QUORVEL_MAIL_TIMEOUT"), QString::number(timeout.count())},
    };
}

void PowerShellMailSender::send(const MailMessage &message) {
    const std::chrono::seconds timeout = secondsSetting(MailTimeoutVariable, DefaultMailTimeout);
    const ScriptOutput output = m_shell.runScriptCapturing(
        script(), {ScriptName, timeout + StartAllowance}, environmentFor(message, timeout));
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
