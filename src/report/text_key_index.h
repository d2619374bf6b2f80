// Records of one set looked up by a text key made from their fields. The index holds a hash of
// each key and the record's place, not the key itself: sixteen bytes a record, so that comparing
// two runs of a million accounts does not hold every name twice more. A lookup makes the keys of
// the few records under the hash again to tell them apart.
#pragma once

#include <QHashFunctions>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorvel {

// Which of two records with one key answers to it.
enum class RepeatedKey { FirstCounts, LastCounts };

template <typename Record> class TextKeyIndex {
public:
    using KeyOf = QString (*)(const Record &);
    using Counts = bool (*)(const Record &);

    // Indexes the records of `records` for which `counts` holds (every one without it). Holds
    // pointers into `records`, which must outlive the index.
    TextKeyIndex(const std::vector<Record> &records, KeyOf keyOf,
                 RepeatedKey repeated = RepeatedKey::FirstCounts, Counts counts = nullptr)
        : m_records(&records)
        , m_keyOf(keyOf)
        , m_repeated(repeated) {
        m_entries.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (!counts || counts(records[i]))
                m_entries.push_back({hashOf(keyOf(records[i])), static_cast<std::uint32_t>(i)});
        }
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
            return a.hash != b.hash ? a.hash < b.hash : a.place < b.place;
        });
    }

    // The record that answers to `key`; null when none does.
    [[nodiscard]] const Record *find(const QString &key) const {
        const std::size_t hash = hashOf(key);
        auto [first, last] =
            std::equal_range(m_entries.begin(), m_entries.end(), Entry{hash, 0},
                             [](const Entry &a, const Entry &b) { return a.hash < b.hash; });
        const Record *found = nullptr;
        for (auto it = first; it != last; ++it) {
            const Record &record = (*m_records)[it->place];
            if (m_keyOf(record) == key) {
                found = &record;
                if (m_repeated == RepeatedKey::FirstCounts)
                    break;
            }
        }
        return found;
    }

    // Calls `visit` with each record that answers to its key, in no particular order.
    template <typename Visit> void forEach(Visit visit) const {
        for (auto run = m_entries.begin(); run != m_entries.end();) {
            auto end = std::find_if(run, m_entries.end(),
                                    [&](const Entry &entry) { return entry.hash != run->hash; });
            if (end - run == 1) {
                visit((*m_records)[run->place]);
            } else {
                // Keys that share a hash: each key once, by the record that answers to it.
                for (auto it = run; it != end; ++it) {
                    const Record &record = (*m_records)[it->place];
                    if (find(m_keyOf(record)) == &record)
                        visit(record);
                }
            }
            run = end;
        }
    }

private:
    struct Entry {
        std::size_t hash;
        std::uint32_t place;
    };

    static std::size_t hashOf(const QString &key) { return qHash(key, QHashSeed::globalSeed()); }

    const std::vector<Record> *m_records;
    KeyOf m_keyOf;
    RepeatedKey m_repeated;
    std::vector<Entry> m_entries;
};

} // namespace quorvel
