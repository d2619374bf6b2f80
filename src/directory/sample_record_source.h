// The built-in sample data set as a record source: the report of a workstation, or of a run that
// asks for the sample.
#pragma once

#include "directory/record_source.h"

namespace quorvel {

class SampleRecordSource : public RecordSource {
public:
    // `forWantOfADomain` when a host with no domain to read falls back to the sample, so that the
    // run says so.
    explicit SampleRecordSource(bool forWantOfADomain = false)
        : m_forWantOfADomain(forWantOfADomain) {}

    [[nodiscard]] RecordSets collect(CollectionObserver &observer) override;

private:
    bool m_forWantOfADomain;
};

} // namespace quorvel
