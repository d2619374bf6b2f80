// Windows-1252 encoding of report texts, with transliteration for what it cannot hold.
#include "pdf/win_ansi.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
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

QString transliterate(QStringView run) {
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

// ICU spends about 10 µs on each Chinese character: a text has at most this many UTF-16 units
// transliterated, so that one hostile value cannot hold the report for seconds; its further
// unmappable characters are drawn as "?". Directory names are far shorter (a display name holds
// at most 256 characters).
constexpr qsizetype kTransliterationBudget = 1024;

// ICU rewrites its buffer in place, so one call on a long run costs time in the square of its
// length: a run longer than this many UTF-16 units is transliterated in pieces.
constexpr qsizetype kChunkUnits = 256;
// A cut is tried on this many units on either side of it ...
constexpr qsizetype kCutWindowUnits = 12;
// ... at this many places at most, before the piece is cut where it stands.
constexpr int kCutTries = 32;

// Whether `run` may be cut before `at` at all: not inside a surrogate pair, not before a
// combining mark or a character that composes with the one before it.
bool mayCutBefore(QStringView run, qsizetype at) {
    if (run.at(at).isLowSurrogate())
        return false;
    const char32_t codePoint = run.at(at).isHighSurrogate() && at + 1 < run.size()
                                   ? QChar::surrogateToUcs4(run.at(at), run.at(at + 1))
                                   : char32_t(run.at(at).unicode());
    if ((U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_M_MASK) != 0)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) && nfc->hasBoundaryBefore(static_cast<UChar32>(codePoint));
}

struct Cut {
    qsizetype at;
    QString joint; // what the whole text holds between the two sides' results, e.g. a space
};

// A place at or after `from` where the run can be cut without changing its result. The rules
// look only a few characters around; so a cut is taken where the text around it, transliterated
// whole, gives the left side's result, then at most a joint (Chinese syllables are set apart by a
// space), then the right side's.
Cut findCut(QStringView run, qsizetype from) {
    qsizetype fallback = -1;
    int tries = 0;
    for (qsizetype at = from; at < run.size() && tries < kCutTries; ++at) {
        if (!mayCutBefore(run, at))
            continue;
        if (fallback < 0)
            fallback = at;
        ++tries;
        qsizetype begin = std::max<qsizetype>(0, at - kCutWindowUnits);
        if (begin > 0 && run.at(begin).isLowSurrogate())
            --begin;
        qsizetype end = std::min(run.size(), at + kCutWindowUnits);
        if (end < run.size() && run.at(end).isLowSurrogate())
            ++end;
        const QString left = transliterate(run.sliced(begin, at - begin));
        const QString right = transliterate(run.sliced(at, end - at));
        const QString whole = transliterate(run.sliced(begin, end - begin));
        if (whole.size() >= left.size() + right.size() && whole.startsWith(left) &&
            whole.endsWith(right))
            return {at, whole.mid(left.size(), whole.size() - left.size() - right.size())};
    }
    if (fallback < 0) {
        fallback = from;
        if (fallback < run.size() && run.at(fallback).isLowSurrogate())
            ++fallback;
    }
    return {fallback, QString()};
}

// The run transliterated piece by piece, so that the work grows with its length.
QString transliterateInPieces(QStringView run) {
    QString result;
    qsizetype start = 0;
    while (run.size() - start > kChunkUnits) {
        const Cut cut = findCut(run, start + kChunkUnits);
        result += transliterate(run.sliced(start, cut.at - start));
        result += cut.joint;
        start = cut.at;
    }
    return result + transliterate(run.sliced(start));
}

// Calls `visit` with each code point of `text` (a lone surrogate counts as itself).
template <typename Visit> void forEachCodePoint(QStringView text, Visit visit) {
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
    // Nearly every text is Latin-1, which maps byte for byte: one pass, no growth.
    std::string out(static_cast<std::size_t>(text.size()), '\0');
    std::size_t latin1 = 0;
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            break;
        out[latin1++] = static_cast<char>(c.unicode());
    }
    if (latin1 == out.size())
        return out;
    out.clear();
    // A run of characters transliterated together, for their context. A text has at most
    // kTransliterationBudget units transliterated; the rest of its unmappable ones become "?".
    QString unmappable;
    qsizetype budget = kTransliterationBudget;
    const auto flush = [&] {
        qsizetype taken = std::min(budget, unmappable.size());
        if (taken < unmappable.size() && taken > 0 && unmappable.at(taken).isLowSurrogate())
            --taken;
        if (taken > 0)
            appendMappedOrQuestionMark(out,
                                       transliterateInPieces(QStringView(unmappable).first(taken)));
        forEachCodePoint(QStringView(unmappable).sliced(taken),
                         [&](char32_t, QStringView) { out.push_back('?'); });
        budget -= taken;
        unmappable.clear();
    };
    forEachCodePoint(text, [&](char32_t codePoint, QStringView original) {
        const std::optional<char> byte = windows1252Byte(codePoint);
        if (!byte) {
            unmappable.append(original);
            return;
        }
        if (!unmappable.isEmpty())
            flush();
        out.push_back(*byte);
    });
    if (!unmappable.isEmpty())
        flush();
    return out;
}

} // namespace quorvel
