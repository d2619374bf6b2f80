// The users set looked up the way a group's members name their accounts.
#pragma once

#include "directory/record_forms.h"

#include "report/text_key_index.h"

#include <QString>

#include <vector>

namespace quorvel {

// By the logon name when the member carries it, else by the member's common name taken as a
// logon name or as a display name; letter case does not count. Holds pointers into `users`,
// which must outlive it.
class AccountIndex {
public:
    explicit AccountIndex(const std::vector<UserRecord> &users);

    // The member's account; null when no account of the set answers to it.
    [[nodiscard]] const UserRecord *find(const GroupMemberRecord &member) const;

private:
    TextKeyIndex<UserRecord> m_byAccount;
    TextKeyIndex<UserRecord> m_byDisplayName;
};

} // namespace quorvel
