// Fuzz target: composing the report e-mail from the e-mail fields. The input is the server,
// port, user, recipients, sender and password separated by NUL bytes. Refusing the fields with
// our Error is the expected answer; a message it composes must be safe to hand to a sender: no
// line break or control character in what ends up in SMTP commands and headers.
#include "common/error.h"
#include "fuzz/fuzz_input.h"
#include "mail/mail_message.h"

#include <cstdio>
#include <cstdlib>

using namespace quorvel;

namespace {

void fail(const char *what, const QString &value) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, qPrintable(value));
    std::abort();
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
    if (hasControl(message.sender))
        fail("a sender with a control character", message.sender);
    checkAddress(message.senderAddress);
    if (message.recipients.isEmpty() ||
        message.recipients.size() != message.recipientAddresses.size())
        fail("recipients and their addresses differ", message.recipients.join(u'|'));
    for (const QString &recipient : message.recipients) {
        if (hasControl(recipient))
            fail("a recipient with a control character", recipient);
    }
    for (const QString &address : message.recipientAddresses)
        checkAddress(address);
    return 0;
}
