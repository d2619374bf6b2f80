// Ordering records by a text key.
#include "report/record_sort.h"

#include "common/error.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quorvel {

namespace {

// A code unit's rank such that comparing ranks unit by unit is comparing code points: surrogates
// (which stand for code points above U+FFFF) move above the rest of the basic plane.
constexpr char16_t codePointRank(char16_t unit) {
    if (unit < 0xD800)
        return unit;
    return unit >= 0xE000 ? static_cast<char16_t>(unit - 0x800)
                          : static_cast<char16_t>(unit + 0x2000);
}

QString foldCase(const QString &text) {
    // ASCII folds to its lower case; only other texts need ICU.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        QString folded = text;
        for (QChar &c : folded) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
        }
        return folded;
    }
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    QString folded(text.size() * 3 + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written =
        u_strFoldCase(reinterpret_cast<UChar *>(folded.data()), static_cast<int32_t>(folded.size()),
                      source, length, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return text;
    folded.truncate(written);
    return folded;
}

// The ranks of the first four code units, most significant first; a shorter text is padded with
// zeros, which sort before any character, as a shorter text sorts before its extensions.
std::uint64_t sortPrefix(const QString &text) {
    std::uint64_t prefix = 0;
    for (qsizetype i = 0; i < 4; ++i)
        prefix = (prefix << 16) | (i < text.size() ? codePointRank(text.at(i).unicode()) : 0u);
    return prefix;
}

} // namespace

int compareCodePoints(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t *left = a.utf16();
    const char16_t *right = b.utf16();
    // Equal runs are passed four units at a time; names often share long beginnings.
    qsizetype i = 0;
    for (; i + 4 <= common; i += 4) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, left + i, sizeof x);
        std::memcpy(&y, right + i, sizeof y);
        if (x != y)
            break;
    }
    while (i < common && left[i] == right[i])
        ++i;
    if (i == common)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    return codePointRank(left[i]) < codePointRank(right[i]) ? -1 : 1;
}

std::vector<std::size_t> textKeyOrder(const std::vector<QString> &keys) {
    struct Keyed {
        std::uint64_t prefix; // the folded text's first four code units, for quick decisions
        QString folded;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        QString folded = foldCase(keys[i]);
        keyed.push_back({sortPrefix(folded), std::move(folded), i});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&keys](const Keyed &a, const Keyed &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (const int folded = compareCodePoints(a.folded, b.folded); folded != 0)
            return folded < 0;
        return compareCodePoints(keys[a.index], keys[b.index]) < 0;
    });
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (const Keyed &key : keyed)
        order.push_back(key.index);
    return order;
}

void throwNoTextKey(std::size_t index, QLatin1StringView key) {
    throw Error(QStringLiteral("Record %1 has no text under \"%2\".").arg(index + 1).arg(key));
}

} // namespace quorvel
