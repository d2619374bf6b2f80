// Where a report's record sets come from: the built-in sample, the Windows collection scripts, an
// LDAP server or sets saved by an earlier run. The front end chooses one; the report job asks it
// for the three sets and tells it nothing else.
#pragma once

#include "directory/record_sets.h"

#include <QLatin1StringView>

namespace quorvel {

// What a source tells the run while it collects.
class CollectionObserver {
public:
    virtual ~CollectionObserver() = default;

    // The sets will be the built-in sample data, not a domain's. `forWantOfADomain` when the
    // source fell back to them because this host has no domain to read (a workstation), not
    // because they were asked for.
    virtual void usingSampleData(bool forWantOfADomain) = 0;

    // A set is about to be obtained: "users", "groups" or "computers". Throws Error when the run
    // was stopped, which ends the collection there.
    virtual void collecting(QLatin1StringView set) = 0;
};

class RecordSource {
public:
    virtual ~RecordSource() = default;

    // The three sets, each read into its records as it arrives. Throws Error naming what failed.
    [[nodiscard]] virtual RecordSets collect(CollectionObserver &observer) = 0;

    // What the run is doing while it collects, as a failure for want of memory names it.
    [[nodiscard]] virtual const char *collectionStep() const { return "collecting the domain"; }
};

} // namespace quorvel
