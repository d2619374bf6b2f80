// Reading the three set texts (as the collection scripts print them and --save-data keeps them)
// into one RecordSets value, every field by the keys its form declares.
#pragma once

#include "directory/record_sets.h"

#include <QString>

namespace quorvel {

// Each text is a JSON array of objects, or a single object for a set of one record. A key a
// record lacks reads as a missing value. Throws Error naming the set that is not JSON or holds
// anything but objects.
[[nodiscard]] RecordSets readRecordSets(const QString &users, const QString &groups,
                                        const QString &computers);

} // namespace quorvel
