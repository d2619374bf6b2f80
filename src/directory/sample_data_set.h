// The built-in sample data set: the three record sets a workstation's report is built from, as
// records and as compact JSON texts in exactly the form the collection scripts print.
#pragma once

#include "directory/record_sets.h"

#include <QString>

namespace quorvel {

// The three sets as records: the same value on every call.
[[nodiscard]] const RecordSets &sampleRecordSets();

// The users set: 22 UserRecords (14 enabled, 8 disabled). The same text on every call.
[[nodiscard]] const QString &LoadData();

// The groups set: 180 GroupMemberRecords in six blocks. The same text on every call.
[[nodiscard]] const QString &LoadGroups();

// The computers set: 15 ComputerRecords. The same text on every call.
[[nodiscard]] const QString &LoadComputers();

} // namespace quorvel
