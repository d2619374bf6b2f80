// Texts appended to UTF-8 bytes exactly as QString::toUtf8() encodes them, a Latin-1 text without
// a QString made of it: what the writers of large files use.
#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>

namespace quorvel {

// ASCII as it is, the other Latin-1 characters in two bytes each.
inline void appendUtf8(QByteArray &out, QLatin1StringView text) {
    const char *latin1 = text.data();
    qsizetype asciiFrom = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(latin1[i]);
        if (c < 0x80)
            continue;
        out.append(latin1 + asciiFrom, i - asciiFrom);
        out.append(static_cast<char>(0xC0 | (c >> 6)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
        asciiFrom = i + 1;
    }
    out.append(latin1 + asciiFrom, text.size() - asciiFrom);
}

// Texts beyond Latin-1 are few in a domain: they take Qt's own way.
inline void appendUtf8(QByteArray &out, QStringView text) {
    out += text.toUtf8();
}

} // namespace quorvel
