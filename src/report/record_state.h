// How the report reads a record's states: a flag is set when its text is "True", a computer's
// CompEnabled may come as a boolean or, from some collectors, as a number, and a group whose
// member query failed holds one error row.
#pragma once

#include "directory/record_forms.h"
#include "directory/record_value.h"

namespace quorvel {

// These are read for every record of large sets: none of them makes the value's text.
[[nodiscard]] inline bool isTrue(const RecordValue &value) {
    return value.textIs(QLatin1StringView("True"));
}

[[nodiscard]] inline bool isEnabledComputer(const RecordValue &value) {
    if (value.kind() == RecordValue::Kind::Number)
        return !value.textIs(QLatin1StringView("0"));
    return isTrue(value);
}

// The days of a DaysAgo value; -1 when the account never logged on (or the value is no count).
[[nodiscard]] qint64 daysSinceLastLogon(const RecordValue &value);

[[nodiscard]] inline bool isErrorRow(const GroupMemberRecord &member) {
    return member.account.textIs(QLatin1StringView("GPO-ERROR"));
}

} // namespace quorvel
