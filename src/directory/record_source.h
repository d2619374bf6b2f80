// Where a report's record sets come from: the built-in sample, the Windows collection scripts, an
// LDAP server or sets saved by an earlier run. The front end chooses one; the report job asks it
// for the three sets and tells it nothing else.
#pragma once

#include "directory/data_source.h"
#include "directory/record_sets.h"

#include <QLatin1StringView>
#include <QString>

namespace quorvel {

// What a source tells the run while it collects. Each call may throw Error when the run was
// stopped, which ends the collection there.
class CollectionObserver {
public:
    virtual ~CollectionObserver() = default;

    // Where the sets come from, found before the first set is collected.
    virtual void collectingFrom(const DataSource &source) = 0;

    // A set is about to be obtained: "users", "groups" or "computers".
    virtual void collecting(QLatin1StringView set) = 0;

    // The set has been obtained and read: it holds `count` records.
    virtual void collected(QLatin1StringView set, qsizetype count) = 0;

    // Something the collection met that the report does not show (a domain controller that could
    // not be read).
    virtual void notice(const QString &line) = 0;
};

class RecordSource {
public:
    virtual ~RecordSource() = default;

    // The three sets, each read into its records as it arrives. Throws Error naming what failed.
    [[nodiscard]] virtual RecordSets collect(CollectionObserver &observer) = 0;

    // What the run is doing while it collects, as a failure for want of memory names it.
    [[nodiscard]] virtual const char *collectionStep() const { return "collecting the domain"; }

    // Whether a source that reads the domain also collects the security set. Off by default: it
    // costs more reads, and a report without the security findings has no use for it. Sources
    // that only read what was saved hand on whatever they hold.
    void setCollectSecurity(bool collect) { m_collectSecurity = collect; }
    [[nodiscard]] bool collectsSecurity() const { return m_collectSecurity; }

private:
    bool m_collectSecurity = false;
};

// One set obtained by `get` (which returns its records), the observer told before and after.
template <typename Get>
[[nodiscard]] auto collectSet(CollectionObserver &observer, QLatin1StringView set, Get get) {
    observer.collecting(set);
    auto records = get();
    observer.collected(set, static_cast<qsizetype>(records.size()));
    return records;
}

} // namespace quorvel
