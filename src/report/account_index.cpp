// Matching group members to the accounts of the users set.
#include "report/account_index.h"

namespace quorvel {

namespace {
// The first of two accounts with one name counts.
void insertFirst(QHash<QString, const UserRecord *> &index, const QString &key,
                 const UserRecord *user) {
    if (!index.contains(key))
        index.insert(key, user);
}
} // namespace

AccountIndex::AccountIndex(const std::vector<UserRecord> &users) {
    m_byAccount.reserve(static_cast<qsizetype>(users.size()));
    for (const UserRecord &user : users) {
        insertFirst(m_byAccount, user.account.text().toCaseFolded(), &user);
        if (user.displayName.isText())
            insertFirst(m_byDisplayName, user.displayName.text().toCaseFolded(), &user);
    }
}

const UserRecord *AccountIndex::find(const GroupMemberRecord &member) const {
    if (member.account.isText())
        return m_byAccount.value(member.account.text().toCaseFolded());
    const QString name = member.accountName.text().toCaseFolded();
    if (const UserRecord *user = m_byAccount.value(name))
        return user;
    return m_byDisplayName.value(name);
}

} // namespace quorvel
