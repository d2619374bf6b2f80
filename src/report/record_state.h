// How the report reads a record's states: a flag is set when its text is "True", a computer's
// CompEnabled may come as a boolean or, from some collectors, as a number, and a group whose
// member query failed holds one error row.
#pragma once

#include "directory/record_forms.h"
#include "directory/record_value.h"

namespace quorvel {

[[nodiscard]] inline bool isTrue(const RecordValue &value) {
    return value.text() == u"True";
}

[[nodiscard]] inline bool isEnabledComputer(const RecordValue &value) {
    if (value.kind() == RecordValue::Kind::Number)
        return value.text() != u"0";
    return isTrue(value);
}

// The days of a DaysAgo value; -1 when the account never logged on (or the value is no count).
[[nodiscard]] inline qint64 daysSinceLastLogon(const RecordValue &value) {
    bool ok = false;
    const qint64 days = value.text().toLongLong(&ok);
    return ok && days >= 0 ? days : -1;
}

[[nodiscard]] inline bool isErrorRow(const GroupMemberRecord &member) {
    return member.account.text() == u"GPO-ERROR";
}

} // namespace quorvel
