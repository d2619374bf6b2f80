// The record sets as the report reads them: the accounts sorted, the members grouped and sorted,
// the computers sorted and the accounts indexed as members name them. Each is made once, when it
// is first asked for, so that the report, the summary, the changes and the CSV files share one
// sort and one index instead of making their own; any thread may ask.
#pragma once

#include "directory/record_sets.h"
#include "report/account_index.h"
#include "report/report_document.h"

#include <mutex>
#include <optional>

namespace quorvel {

class PreparedSets {
public:
    // `sets` must outlive this.
    explicit PreparedSets(const RecordSets &sets)
        : m_sets(sets) {}
    PreparedSets(const PreparedSets &) = delete;
    PreparedSets &operator=(const PreparedSets &) = delete;

    [[nodiscard]] const RecordSets &sets() const { return m_sets; }

    // Each throws Error as the sort or index it holds does, again on every call until one succeeds.
    // The accounts by account name (sort_json_by_key).
    [[nodiscard]] const RecordList<UserRecord> &accounts() const;
    // The members of each group by account name (ReportDocument::groupMembers).
    [[nodiscard]] const ReportDocument::GroupMembers &groupMembers() const;
    // Enabled computers first, then by name (ReportDocument::sortComputers).
    [[nodiscard]] const RecordList<ComputerRecord> &computers() const;
    [[nodiscard]] const AccountIndex &accountIndex() const;

private:
    // A value made on first use; a failed making leaves it unmade. A mutex rather than
    // std::call_once: MinGW's call_once stays locked when its function throws, and a sort that
    // meets a bad record throws.
    template <typename Value> struct Made {
        std::mutex making;
        std::optional<Value> value;
    };
    template <typename Value, typename Make>
    static const Value &madeOnce(Made<Value> &made, const Make &make) {
        const std::lock_guard lock(made.making);
        if (!made.value)
            made.value.emplace(make());
        return *made.value;
    }

    const RecordSets &m_sets;
    mutable Made<RecordList<UserRecord>> m_accounts;
    mutable Made<ReportDocument::GroupMembers> m_groupMembers;
    mutable Made<RecordList<ComputerRecord>> m_computers;
    mutable Made<AccountIndex> m_accountIndex;
};

} // namespace quorvel
