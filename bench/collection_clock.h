// The clock of a benchmark run: it always tells the synthetic domain's collection time, so the
// day counts of the report are the same on every run.
#pragma once

#include "bench/synthetic_domain.h"
#include "common/clock.h"

namespace quorvel::bench {

class CollectionClock final : public Clock {
public:
    [[nodiscard]] QDateTime now() const override { return syntheticCollectionTime(); }
};

} // namespace quorvel::bench
