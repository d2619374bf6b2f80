// Windows-1252 encoding of report texts, with transliteration for what it cannot hold.
#include "pdf/win_ansi.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace quorvel {

namespace {

// The characters of bytes 0x80–0x9F in Windows-1252; 0 where the byte is undefined.
constexpr char16_t kHighBytes[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::optional<char> windows1252Byte(char32_t codePoint) {
    if (codePoint <= 0xFF)
        return static_cast<char>(codePoint);
    for (int i = 0; i < 32; ++i) {
        if (kHighBytes[i] != 0 && kHighBytes[i] == codePoint)
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

QString transliterate(const QString &run) {
    static const std::unique_ptr<icu::Transliterator> toLatin = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(t) : nullptr;
    }();
    if (!toLatin)
        return QString(run.size(), u'?');
    icu::UnicodeString text(reinterpret_cast<const UChar *>(run.utf16()),
                            static_cast<int32_t>(run.size()));
    toLatin->transliterate(text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Calls `visit` with each code point of `text` (a lone surrogate counts as itself).
template <typename Visit> void forEachCodePoint(const QString &text, Visit visit) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(c, text.at(i + 1)), QStringView(text).mid(i, 2));
            ++i;
        } else {
            visit(char32_t(c.unicode()), QStringView(text).mid(i, 1));
        }
    }
}

void appendMappedOrQuestionMark(std::string &out, const QString &text) {
    forEachCodePoint(text, [&](char32_t codePoint, QStringView) {
        const std::optional<char> byte = windows1252Byte(codePoint);
        out.push_back(byte ? *byte : '?');
    });
}

} // namespace

std::string toWinAnsi(const QString &text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    const bool latin1 =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    if (latin1) {
        for (const QChar c : text)
            out.push_back(static_cast<char>(c.unicode()));
        return out;
    }
    QString unmappable; // a run of characters transliterated together, for their context
    forEachCodePoint(text, [&](char32_t codePoint, QStringView original) {
        const std::optional<char> byte = windows1252Byte(codePoint);
        if (!byte) {
            unmappable.append(original);
            return;
        }
        if (!unmappable.isEmpty()) {
            appendMappedOrQuestionMark(out, transliterate(unmappable));
            unmappable.clear();
        }
        out.push_back(*byte);
    });
    if (!unmappable.isEmpty())
        appendMappedOrQuestionMark(out, transliterate(unmappable));
    return out;
}

} // namespace quorvel
