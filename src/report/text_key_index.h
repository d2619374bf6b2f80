// Records of one set looked up by a text key made from their fields. The index holds part of a
// hash of each key and the record's place, not the key itself: ten to twenty bytes a record, so
// that comparing two runs of a million accounts does not hold every name twice more. A lookup
// makes the key of a record whose hash matches again to tell them apart.
#pragma once

#include "directory/record_value.h"

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <vector>

namespace quorvel {

// A key of one or two fields as the record keeps them, compared and hashed by their text forms
// without making a text: what a key that is a field's text as it stands needs.
struct FieldKey {
    const RecordValue *first;
    const RecordValue *second = nullptr;

    friend bool operator==(const FieldKey &a, const FieldKey &b) {
        return a.first->sameText(*b.first) &&
               (a.second == nullptr ? b.second == nullptr
                                    : b.second != nullptr && a.second->sameText(*b.second));
    }
    friend std::size_t qHash(const FieldKey &key, std::size_t seed) {
        const std::size_t first = key.first->textHash(seed);
        return key.second == nullptr ? first : key.second->textHash(first);
    }
};

// Which of two records with one key answers to it.
enum class RepeatedKey { FirstCounts, LastCounts };

// `Key` is a QString or a FieldKey: anything with qHash() and ==.
template <typename Record, typename Key = QString> class TextKeyIndex {
public:
    using KeyOf = Key (*)(const Record &);
    using Counts = bool (*)(const Record &);

    // Indexes the records of `records` for which `counts` holds (every one without it). Holds
    // pointers into `records`, which must outlive the index.
    TextKeyIndex(const std::vector<Record> &records, KeyOf keyOf,
                 RepeatedKey repeated = RepeatedKey::FirstCounts, Counts counts = nullptr)
        : m_records(&records)
        , m_keyOf(keyOf) {
        // At most four slots in five taken, so that a probe meets an empty slot soon.
        std::size_t capacity = 16;
        while (capacity < records.size() + records.size() / 4)
            capacity *= 2;
        m_slots.assign(capacity, Slot{});
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (counts && !counts(records[i]))
                continue;
            const Key key = keyOf(records[i]);
            const std::size_t hash = hashOf(key);
            Slot &slot = m_slots[slotOf(key, hash)];
            if (slot.place == kEmpty)
                slot = {check(hash), static_cast<std::uint32_t>(i)};
            else if (repeated == RepeatedKey::LastCounts)
                slot.place = static_cast<std::uint32_t>(i);
        }
    }

    // The record that answers to `key`; null when none does.
    [[nodiscard]] const Record *find(const Key &key) const {
        const Slot &slot = m_slots[slotOf(key, hashOf(key))];
        return slot.place == kEmpty ? nullptr : &(*m_records)[slot.place];
    }

    // Calls `visit` with each record that answers to its key, in no particular order.
    template <typename Visit> void forEach(Visit visit) const {
        for (const Slot &slot : m_slots) {
            if (slot.place != kEmpty)
                visit((*m_records)[slot.place]);
        }
    }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFU;
    // A record's place and the high bits of its key's hash, which tell most keys apart without
    // making them again.
    struct Slot {
        std::uint32_t check = 0;
        std::uint32_t place = kEmpty;
    };

    static std::size_t hashOf(const Key &key) { return qHash(key, QHashSeed::globalSeed()); }
    static std::uint32_t check(std::size_t hash) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
    }

    // The slot of the record with `key`, else the empty slot where it belongs.
    [[nodiscard]] std::size_t slotOf(const Key &key, std::size_t hash) const {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.place == kEmpty ||
                (slot.check == check(hash) && m_keyOf((*m_records)[slot.place]) == key))
                return i;
        }
    }

    const std::vector<Record> *m_records;
    KeyOf m_keyOf;
    std::vector<Slot> m_slots;
};

} // namespace quorvel
