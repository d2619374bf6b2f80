// The record sets of one domain as one value: the users, the members of the six groups and the
// computers, each record in the order it was collected, and what the security checks read, when
// it was collected. Every source fills one, the report is drawn from one, and --save-data writes
// one.
#pragma once

#include "directory/record_forms.h"

#include <optional>
#include <vector>

namespace quorvel {

struct RecordSets {
    std::vector<UserRecord> users;
    std::vector<GroupMemberRecord> groups;
    std::vector<ComputerRecord> computers;
    // Nothing when the source did not collect it (the sample, sets saved without it).
    std::optional<std::vector<SecurityRecord>> security;

    friend bool operator==(const RecordSets &, const RecordSets &) = default;
};

// Records of one set in the order a section lists them. They point into a set that outlives the
// list, so that sorting and splitting copy no record.
template <typename Record> using RecordList = std::vector<const Record *>;

// The records of `records` in their own order.
template <typename Record>
[[nodiscard]] RecordList<Record> inOrder(const std::vector<Record> &records) {
    RecordList<Record> list;
    list.reserve(records.size());
    for (const Record &record : records)
        list.push_back(&record);
    return list;
}

} // namespace quorvel
