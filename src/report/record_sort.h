// Ordering records by a text key, case-folded first, and the code-point order of texts that every
// sort of the report uses.
#pragma once

#include "directory/record_sets.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace quorvel {

// Negative, zero or positive as `a` comes before, with or after `b` in code-point order. UTF-16
// code-unit order differs from it beyond U+FFFF: U+FF21 comes before U+1F600.
[[nodiscard]] int compareCodePoints(QStringView a, QStringView b);

// The positions of `keys` in ascending order of the texts, compared after Unicode full case
// folding, ties broken by code points, equal texts in input order.
[[nodiscard]] std::vector<std::size_t> textKeyOrder(const std::vector<QString> &keys);

// Throws Error: "Record <number> has no text under "<key>"."
[[noreturn]] void throwNoTextKey(std::size_t index, QLatin1StringView key);

// The records in ascending order of their texts under `sort_key` (see textKeyOrder). A record
// whose value there is not a text fails.
template <typename Record>
[[nodiscard]] RecordList<Record> sort_json_by_key(const std::vector<Record> &json_data,
                                                  RecordValue Record::*sort_key) {
    std::vector<QString> keys;
    keys.reserve(json_data.size());
    for (std::size_t i = 0; i < json_data.size(); ++i) {
        const RecordValue &key = json_data[i].*sort_key;
        if (!key.isText())
            throwNoTextKey(i, keyOf(sort_key));
        keys.push_back(key.text());
    }
    RecordList<Record> sorted;
    sorted.reserve(json_data.size());
    for (const std::size_t i : textKeyOrder(keys))
        sorted.push_back(&json_data[i]);
    return sorted;
}

} // namespace quorvel
