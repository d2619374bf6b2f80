// One address of the report e-mail with its display name: read from what the user typed, and
// written for a header so that every reader finds the addresses that were meant and no others.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

struct Mailbox {
    QString name;    // the display name as a reader shows it, without quotes; may be empty
    QString address; // the bare address
};

// Reads "address", "<address>", "Name <address>" or "\"Quoted, name\" <address>". A name in
// double quotes loses its quotes and escapes; any other name is taken as it stands. Nothing
// when the text is not one address.
[[nodiscard]] std::optional<Mailbox> parseMailbox(const QString &text);

// Splits an address list at the commas that stand outside double quotes.
[[nodiscard]] QStringList splitAddressList(const QString &text);

// The mailbox as RFC 5322 text for a client that encodes names itself: the name in double
// quotes where it holds anything but letters, digits and the other atom characters.
[[nodiscard]] QString mailboxText(const Mailbox &mailbox);

// The address header field `fieldName` ("From", "To") naming `mailboxes`, each as RFC 5322
// requires: names quoted where needed, and as RFC 2047 encoded words where they hold letters
// beyond ASCII (or text a reader would take for encoded words, or are too long for one line).
// Folded between words so that lines stay within 78 characters; no final line end.
[[nodiscard]] QByteArray mailboxHeader(const QList<Mailbox> &mailboxes,
                                       const QByteArray &fieldName);

// A header field that carries no address (the subject): plain ASCII as it is, anything else as
// encoded words.
[[nodiscard]] QByteArray unstructuredHeader(const QString &text, const QByteArray &fieldName);

// True when the address is plain ASCII, local part and domain alike.
[[nodiscard]] bool isAsciiAddress(const QString &address);

} // namespace quorvel
