// Fuzz target: composing the report e-mail from the e-mail fields. The input is the server,
// port, user, recipients, sender and password separated by NUL bytes. Refusing the fields with
// our Error is the expected answer; a message it composes must be safe to hand to a sender: no
// line break or control character in what ends up in SMTP commands, and none in the address
// headers but the folding of a line.
#include "common/error.h"
#include "fuzz/fuzz_input.h"
#include "mail/mail_message.h"
#include "mail/mailbox.h"

#include <cstdio>
#include <cstdlib>

using namespace quorvel;

namespace {

void fail(const char *what, const QString &value) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, qPrintable(value));
    std::abort();
}

// A header field may break its line only where it folds: CR LF and then a space.
void checkHeader(const QByteArray &header) {
    for (qsizetype i = 0; i < header.size(); ++i) {
        const char c = header.at(i);
        if (c == '\n' || (c == '\r' && !header.sliced(i).startsWith("\r\n ")))
            fail("a header with a line break that does not fold", QString::fromUtf8(header));
        if (c == '\r')
            i += 2;
    }
}

bool hasControl(const QString &text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

void checkAddress(const QString &address) {
    if (address.count(u'@') != 1 || address.startsWith(u'@') || address.endsWith(u'@') ||
        hasControl(address) || address.contains(u' ') || address.contains(u'<') ||
        address.contains(u'>') || address.contains(u','))
        fail("an address that is not one", address);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const QString report =
        fuzz::scratchFile(QStringLiteral("Quorvel.pdf"), QByteArrayLiteral("%PDF-1.4\n%%EOF\n"));
    const QList<QByteArray> parts = fuzz::pieces(data, size, 6);
    const auto part = [&parts](int i) {
        return i < parts.size() ? QString::fromUtf8(parts.at(i)) : QString();
    };
    MailFields fields;
    fields.server = part(0);
    fields.port = part(1);
    fields.user = part(2);
    fields.recipients = part(3);
    fields.sender = part(4);
    MailMessage message;
    try {
        message = MailMessage::compose(fields, part(5), report);
    } catch (const Error &) {
        return 0;
    }
    if (message.server.isEmpty() || hasControl(message.server) || message.server.contains(u'/') ||
        message.server.contains(u'@'))
        fail("a server that is not a host", message.server);
    if (message.port < 1 || message.port > 65535)
        fail("a port out of range", QString::number(message.port));
    if (hasControl(message.sender) || hasControl(message.senderName))
        fail("a sender with a control character", message.sender);
    checkAddress(message.senderAddress);
    if (message.recipients.isEmpty() ||
        message.recipients.size() != message.recipientAddresses.size() ||
        message.recipients.size() != message.recipientNames.size())
        fail("recipients and their addresses differ", message.recipients.join(u'|'));
    for (const QString &recipient : message.recipients) {
        if (hasControl(recipient))
            fail("a recipient with a control character", recipient);
    }
    for (const QString &name : message.recipientNames) {
        if (hasControl(name))
            fail("a recipient name with a control character", name);
    }
    for (const QString &address : message.recipientAddresses)
        checkAddress(address);
    checkHeader(mailboxHeader({message.from()}, "From"));
    checkHeader(mailboxHeader(message.to(), "To"));
    return 0;
}
