// Matching group members to the accounts of the users set.
#include "report/account_index.h"

namespace quorvel {

namespace {
QString foldedAccount(const UserRecord &user) {
    return user.account.text().toCaseFolded();
}
QString foldedDisplayName(const UserRecord &user) {
    return user.displayName.text().toCaseFolded();
}
bool hasDisplayName(const UserRecord &user) {
    return user.displayName.isText();
}
} // namespace

// Of two accounts with one name the first counts.
AccountIndex::AccountIndex(const std::vector<UserRecord> &users)
    : m_byAccount(users, foldedAccount)
    , m_byDisplayName(users, foldedDisplayName, RepeatedKey::FirstCounts, hasDisplayName) {}

const UserRecord *AccountIndex::find(const GroupMemberRecord &member) const {
    if (member.account.isText())
        return m_byAccount.find(member.account.text().toCaseFolded());
    const QString name = member.accountName.text().toCaseFolded();
    if (const UserRecord *user = m_byAccount.find(name))
        return user;
    return m_byDisplayName.find(name);
}

} // namespace quorvel
