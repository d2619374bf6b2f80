// The sets' orders and index, each made once.
#include "report/prepared_sets.h"

#include "report/record_sort.h"

namespace quorvel {

// Each getter hands madeOnce its own slot and the work that fills it, so the sort or index runs
// under that slot's mutex on the first successful call, and later calls return a reference to the
// same stored value.
const RecordList<UserRecord> &PreparedSets::accounts() const {
    return madeOnce(m_accounts,
                    [this] { return sort_json_by_key(m_sets.users, &UserRecord::account); });
}

const ReportDocument::GroupMembers &PreparedSets::groupMembers() const {
    return madeOnce(m_groupMembers, [this] { return ReportDocument::groupMembers(m_sets.groups); });
}

const RecordList<ComputerRecord> &PreparedSets::computers() const {
    return madeOnce(m_computers,
                    [this] { return ReportDocument::sortComputers(m_sets.computers); });
}

const AccountIndex &PreparedSets::accountIndex() const {
    return madeOnce(m_accountIndex, [this] { return AccountIndex(m_sets.users); });
}

} // namespace quorvel
