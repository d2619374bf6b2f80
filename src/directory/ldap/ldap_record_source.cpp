// Collecting over LDAP, set by set.
#include "directory/ldap/ldap_record_source.h"

#include "common/clock.h"
#include "directory/ldap/ldap_collector.h"
#include "directory/ldap/ldap_connection.h"
#include "directory/logon_hours.h"
#include "directory/record_reader.h"

namespace quorvel {

// Each call builds its own connection and collector, which serve all three reads and go away on
// return. The observer hears a set's name before that set is read, and an exception from any step
// leaves the caller without partial sets.
RecordSets LdapRecordSource::collect(CollectionObserver &observer) {
    LdapConnection connection(m_settings);
    LdapCollector collector(connection, systemClock(), biasHours(hostStandardBiasMinutes()));
    RecordSets sets;
    observer.collecting(QLatin1StringView("users"));
    sets.users = readUsers(collector.users());
    observer.collecting(QLatin1StringView("groups"));
    sets.groups = readGroupMembers(collector.groups());
    observer.collecting(QLatin1StringView("computers"));
    sets.computers = readComputers(collector.computers());
    return sets;
}

} // namespace quorvel
