// The sample data set handed out as one collection.
#include "directory/sample_record_source.h"

#include "directory/sample_data_set.h"

namespace quorvel {

RecordSets SampleRecordSource::collect(CollectionObserver &observer) {
    observer.usingSampleData(m_forWantOfADomain);
    // The three sets are there at once: one step.
    observer.collecting(QLatin1StringView("users"));
    return sampleRecordSets();
}

} // namespace quorvel
