// Reading mailboxes as typed, and writing them into header fields with the quoting and the
// encoded words that RFC 5322 and RFC 2047 ask for.
#include "mail/mailbox.h"

#include <QRegularExpression>

namespace quorvel {

namespace {

constexpr qsizetype LineLimit = 78;
// 45 bytes are 60 Base64 characters: with "=?UTF-8?B?" and "?=" a word of 72, under RFC 2047's 75.
constexpr qsizetype EncodedWordBytes = 45;

bool isAtomCharacter(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    return u < 0x80 && QStringView(u"!#$%&'*+-/=?^_`{|}~").contains(c);
}

bool isPrintableAscii(QChar c) {
    return c.unicode() >= 0x20 && c.unicode() < 0x7f;
}

// Whether `name` may stand as it is in a phrase: atoms separated by single spaces.
bool isPlainPhrase(const QString &name, bool nonAsciiIsAtom) {
    if (name.isEmpty() || name.startsWith(u' ') || name.endsWith(u' ') ||
        name.contains(QStringLiteral("  ")))
        return false;
    for (const QChar c : name) {
        if (c != u' ' && !isAtomCharacter(c) && !(nonAsciiIsAtom && c.unicode() >= 0x80))
            return false;
    }
    return true;
}

QString quotedString(const QString &name) {
    QString text = QStringLiteral("\"");
    for (const QChar c : name) {
        if (c == u'"' || c == u'\\')
            text += u'\\';
        text += c;
    }
    return text + u'"';
}

// The display name of a typed mailbox: a name wholly in double quotes is unquoted.
QString typedName(const QString &raw) {
    if (raw.size() < 2 || !raw.startsWith(u'"') || !raw.endsWith(u'"'))
        return raw;
    QString name;
    for (qsizetype i = 1; i < raw.size() - 1; ++i) {
        const QChar c = raw.at(i);
        if (c == u'\\' && i + 1 < raw.size() - 1) {
            name += raw.at(++i);
        } else if (c == u'"' || c == u'\\') {
            return raw; // quotes inside, or the last quote escaped: not one quoted string
        } else {
            name += c;
        }
    }
    return name;
}

bool isPlausibleAddress(const QString &address) {
    static const QRegularExpression pattern(
        QStringLiteral("^[^\\s<>()\\[\\]\\\\,;:\"@]+@[^\\s<>()\\[\\]\\\\,;:\"@]+$"));
    return pattern.match(address).hasMatch();
}

// The text as encoded words of whole characters.
QByteArrayList encodedWords(const QString &text) {
    QByteArrayList words;
    QByteArray chunk;
    const auto flush = [&] {
        if (!chunk.isEmpty())
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        const QByteArray bytes = QStringView(text).mid(i, length).toUtf8();
        if (chunk.size() + bytes.size() > EncodedWordBytes)
            flush();
        chunk += bytes;
        i += length - 1;
    }
    flush();
    return words;
}

// The words of a display name in a header: as it is, quoted, or encoded.
QByteArrayList nameWords(const QString &name) {
    if (name.isEmpty())
        return {};
    bool ascii = true;
    for (const QChar c : name)
        ascii = ascii && isPrintableAscii(c);
    if (ascii && !name.contains(QStringLiteral("=?"))) {
        const QString written = isPlainPhrase(name, false) ? name : quotedString(name);
        if (written.size() <= LineLimit - 2)
            return {written.toLatin1()};
    }
    return encodedWords(name);
}

// Words joined by spaces, or by a line end and a space where the line would grow too long.
QByteArray folded(const QByteArray &fieldName, const QByteArrayList &words) {
    QByteArray field = fieldName + ':';
    qsizetype lineLength = field.size();
    bool lineHasWord = false;
    for (const QByteArray &word : words) {
        if (lineHasWord && lineLength + 1 + word.size() > LineLimit) {
            field += "\r\n ";
            lineLength = 1;
        } else {
            field += ' ';
            ++lineLength;
        }
        field += word;
        lineLength += word.size();
        lineHasWord = true;
    }
    return field;
}

} // namespace

std::optional<Mailbox> parseMailbox(const QString &input) {
    const QString text = input.trimmed();
    if (!text.endsWith(u'>')) {
        if (!isPlausibleAddress(text))
            return std::nullopt;
        return Mailbox{QString(), text};
    }
    // The angle bracket that opens the address is the first one outside a quoted name.
    qsizetype open = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size() && open < 0; ++i) {
        const QChar c = text.at(i);
        if (quoted && c == u'\\')
            ++i;
        else if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'<')
            open = i;
    }
    if (open < 0)
        return std::nullopt;
    const QString address = text.mid(open + 1, text.size() - open - 2).trimmed();
    if (!isPlausibleAddress(address))
        return std::nullopt;
    return Mailbox{typedName(text.left(open).trimmed()), address};
}

QStringList splitAddressList(const QString &text) {
    QStringList pieces;
    QString piece;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted && c == u'\\' && i + 1 < text.size()) {
            piece += c;
            piece += text.at(++i);
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        if (c == u',' && !quoted) {
            pieces.append(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces.append(piece);
    return pieces;
}

QString mailboxText(const Mailbox &mailbox) {
    if (mailbox.name.isEmpty())
        return mailbox.address;
    const QString name =
        isPlainPhrase(mailbox.name, true) ? mailbox.name : quotedString(mailbox.name);
    return name + QStringLiteral(" <") + mailbox.address + u'>';
}

QByteArray mailboxHeader(const QList<Mailbox> &mailboxes, const QByteArray &fieldName) {
    QByteArrayList words;
    for (const Mailbox &mailbox : mailboxes) {
        if (!words.isEmpty())
            words.last() += ',';
        const QByteArrayList name = nameWords(mailbox.name);
        words += name;
        const QByteArray address = mailbox.address.toUtf8();
        words.append(name.isEmpty() ? address : '<' + address + '>');
    }
    return folded(fieldName, words);
}

QByteArray unstructuredHeader(const QString &text, const QByteArray &fieldName) {
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && isPrintableAscii(c);
    if (ascii && !text.contains(QStringLiteral("=?")))
        return fieldName + ": " + text.toLatin1();
    return folded(fieldName, encodedWords(text));
}

bool isAsciiAddress(const QString &address) {
    for (const QChar c : address) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace quorvel
