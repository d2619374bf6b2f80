// The sample data set handed out as one collection.
#include "directory/sample_record_source.h"

#include "directory/sample_data_set.h"

namespace quorvel {

RecordSets SampleRecordSource::collect(CollectionObserver &observer) {
    DataSource source;
    source.kind = DataSource::Kind::SampleData;
    source.requested = !m_forWantOfADomain;
    observer.collectingFrom(source);
    const RecordSets &sample = sampleRecordSets();
    RecordSets sets;
    sets.users = collectSet(observer, QLatin1StringView("users"), [&] { return sample.users; });
    sets.groups = collectSet(observer, QLatin1StringView("groups"), [&] { return sample.groups; });
    sets.computers =
        collectSet(observer, QLatin1StringView("computers"), [&] { return sample.computers; });
    return sets;
}

} // namespace quorvel
