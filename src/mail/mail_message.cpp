// Checking the e-mail fields and the report file, and composing the report e-mail from them.
#include "mail/mail_message.h"

#include "common/error.h"
#include "common/excerpt.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace quorvel {

namespace {

// Covers CR, LF, tab and the other control characters, and also U+2028 and U+2029, which Unicode
// puts in categories of their own. Callers trim first, so a line break at either end is dropped
// and one inside is refused.
bool hasLineBreakOrControl(const QString &text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

// The port field holds Unicode digits; any decimal digit counts, so "２５" is port 25.
int parsePort(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw Error(QStringLiteral("No port is set for the mail server. Enter it under "
                                   "\"Port\" and save the e-mail settings."));
    // Leading zeros do no harm: "0025" gives 25. A sign has no digit value, so "-25" is refused as
    // not a number.
    qint64 port = 0;
    for (const QChar c : trimmed) {
        const int digit = c.digitValue();
        if (digit < 0)
            throw Error(QStringLiteral("The port \"%1\" is not a number.").arg(excerpt(trimmed)));
        port = port * 10 + digit;
        // Stops at the first value out of range, so a long run of digits cannot overflow:
        // "99999999999" ends at 99999, after five digits.
        if (port > 65535)
            break;
    }
    if (port < 1 || port > 65535)
        throw Error(QStringLiteral("The port %1 is out of range: use a number from 1 to 65535.")
                        .arg(excerpt(trimmed)));
    return static_cast<int>(port);
}

// A host name (international names allowed) or an IP address; nothing that could add a path,
// a user or another option to the address the client connects to.
QString checkServer(const QString &text) {
    const QString server = text.trimmed();
    if (server.isEmpty())
        throw Error(QStringLiteral("No mail server is set. Enter it under \"Email Server\" and "
                                   "save the e-mail settings."));
    // An IPv6 literal, with or without brackets; senders add the brackets they need.
    static const QRegularExpression ipv6(QStringLiteral("^\\[?([0-9A-Fa-f]*:[0-9A-Fa-f:.]*)\\]?$"));
    const QRegularExpressionMatch literal = ipv6.match(server);
    if (literal.hasMatch())
        return literal.captured(1);
    static const QRegularExpression hostName(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*\\.?$"));
    // International names are turned into their ASCII form first, so the pattern has only ASCII to
    // judge; `toAce` returns an empty result for a name it cannot convert. "mail.example/path" is
    // refused at this step.
    const QString ace = QString::fromLatin1(QUrl::toAce(server));
    if (ace.isEmpty() || !hostName.match(ace).hasMatch())
        throw Error(QStringLiteral("The mail server \"%1\" is not a host name or an IP address.")
                        .arg(excerpt(server)));
    // Returns the name as typed, not its ASCII form; a sender that needs that form has to convert
    // it again.
    return server;
}

} // namespace

// Pairs names and addresses by index. The addresses set the count; `value(i)` gives an empty name
// where the list of names is shorter.
QList<Mailbox> MailMessage::to() const {
    QList<Mailbox> mailboxes;
    for (qsizetype i = 0; i < recipientAddresses.size(); ++i)
        mailboxes.append({recipientNames.value(i), recipientAddresses.at(i)});
    return mailboxes;
}

// Checks the report, server, port, sender and recipients in that order and throws at the first
// problem, so a caller gets either a complete message or none.
MailMessage MailMessage::compose(const MailFields &fields, const QString &password,
                                 const QString &reportPath) {
    const QFileInfo report(reportPath);
    if (!report.isFile())
        throw Error(QStringLiteral("There is no report at %1 to attach. Create the report "
                                   "first, then send it.")
                        .arg(QDir::toNativeSeparators(reportPath)));

    MailMessage message;
    message.server = checkServer(fields.server);
    message.port = parsePort(fields.port);
    message.user = fields.user;
    message.password = password;

    message.sender = fields.sender.trimmed();
    if (message.sender.isEmpty())
        throw Error(QStringLiteral("No sender is set. Enter an address under \"Email From\"."));
    // The control character test comes before the parsing, so a line break inside a display name
    // is refused too. The error text uses `simplified()` to show such input on one line.
    const std::optional<Mailbox> sender =
        hasLineBreakOrControl(message.sender) ? std::nullopt : parseMailbox(message.sender);
    if (!sender)
        throw Error(QStringLiteral("The sender \"%1\" is not an e-mail address.")
                        .arg(excerpt(message.sender.simplified())));
    message.senderName = sender->name;
    message.senderAddress = sender->address;

    for (const QString &piece : splitAddressList(fields.recipients)) {
        const QString recipient = piece.trimmed();
        if (recipient.isEmpty())
            continue;
        const std::optional<Mailbox> mailbox =
            hasLineBreakOrControl(recipient) ? std::nullopt : parseMailbox(recipient);
        // One unusable address refuses the whole message; the mail is not sent to the remaining
        // recipients alone.
        if (!mailbox)
            throw Error(QStringLiteral("The recipient \"%1\" is not an e-mail address. Separate "
                                       "several addresses with commas, and put a name that "
                                       "holds a comma in double quotes.")
                            .arg(excerpt(recipient.simplified())));
        // The three lists grow together, so that one index means the same recipient in each;
        // `to()` relies on this.
        message.recipients.append(recipient);
        message.recipientNames.append(mailbox->name);
        message.recipientAddresses.append(mailbox->address);
    }
    if (message.recipients.isEmpty())
        throw Error(QStringLiteral("No recipient is set. Enter one or more addresses, separated "
                                   "by commas, under \"Email Addresses\"."));

    message.subject = Subject;
    message.body = Body;
    // Only the path is stored, so the file has to stay in place until the send has read it. The
    // recipient sees `AttachmentName`, whatever the file is called on disk.
    message.attachmentPath = reportPath;
    message.attachmentName = AttachmentName;
    return message;
}

} // namespace quorvel
