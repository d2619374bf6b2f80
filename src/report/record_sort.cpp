// Ordering records by a text key.
#include "report/record_sort.h"

#include "common/background_task.h"
#include "common/error.h"
#include "common/thread_count.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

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

namespace {
// Fewer keys than this are sorted on one thread: starting threads would cost more than it saves.
constexpr std::size_t kKeysWorthThreads = 20'000;

// Calls work(piece) for each of `pieces` pieces, each but the first on a thread of its own.
void eachPieceSideBySide(std::size_t pieces, const std::function<void(std::size_t)> &work) {
    std::vector<std::unique_ptr<BackgroundTask<bool>>> others;
    for (std::size_t piece = 1; piece < pieces; ++piece)
        others.push_back(std::make_unique<BackgroundTask<bool>>(
            [&work, piece] {
                work(piece);
                return true;
            },
            true));
    work(0);
    for (const std::unique_ptr<BackgroundTask<bool>> &other : others)
        (void)other->take();
}
} // namespace

std::vector<std::size_t> textKeyOrder(const std::vector<QString> &keys) {
    struct Keyed {
        std::uint64_t prefix; // the folded text's first four code units, for quick decisions
        QString folded;
        std::size_t index;
    };
    // Large sets are folded and sorted in two or four pieces side by side, and the sorted pieces
    // merged: a stable merge of stably sorted pieces is the one stable sort of the whole.
    const std::size_t pieces = keys.size() < kKeysWorthThreads ? 1
                                                               : (threadsSetting() >= 4   ? 4
                                                                  : threadsSetting() >= 2 ? 2
                                                                                          : 1);
    const auto bound = [&](std::size_t piece) { return keys.size() * piece / pieces; };
    std::vector<Keyed> keyed(keys.size());
    const auto before = [&keys](const Keyed &a, const Keyed &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (const int folded = compareCodePoints(a.folded, b.folded); folded != 0)
            return folded < 0;
        return compareCodePoints(keys[a.index], keys[b.index]) < 0;
    };
    eachPieceSideBySide(pieces, [&](std::size_t piece) {
        for (std::size_t i = bound(piece); i < bound(piece + 1); ++i) {
            QString folded = foldCase(keys[i]);
            keyed[i] = {sortPrefix(folded), std::move(folded), i};
        }
        std::stable_sort(keyed.begin() + static_cast<std::ptrdiff_t>(bound(piece)),
                         keyed.begin() + static_cast<std::ptrdiff_t>(bound(piece + 1)), before);
    });
    const auto at = [&](std::size_t piece) {
        return keyed.begin() + static_cast<std::ptrdiff_t>(bound(piece));
    };
    for (std::size_t width = 1; width < pieces; width *= 2) {
        eachPieceSideBySide(pieces / (2 * width), [&](std::size_t pair) {
            const std::size_t first = 2 * width * pair;
            std::inplace_merge(at(first), at(first + width), at(first + 2 * width), before);
        });
    }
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
