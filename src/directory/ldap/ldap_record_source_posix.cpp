// Collecting over LDAP, set by set.
#include "directory/ldap/ldap_record_source.h"

#include "common/clock.h"
#include "directory/ldap/ldap_collector.h"
#include "directory/ldap/ldap_connection.h"
#include "directory/logon_hours.h"
#include "directory/record_reader.h"

namespace quorvel {

// Announces the source, opens one connection, lets the collector do its searches, then reads
// users, groups, computers and, where wanted, security through collectSet. The observer hears of
// the source before the connection is tried, so it knows the server even when connecting throws.
// An exception at any step that is not caught below leaves without a partial RecordSets.
RecordSets LdapRecordSource::collect(CollectionObserver &observer) {
    DataSource source;
    source.kind = DataSource::Kind::Ldap;
    source.location = m_settings.uri;
    source.user = m_settings.user;
    observer.collectingFrom(source);
    LdapConnection connection(m_settings);
    // The collector is given the connection declared above it, and so is destroyed before that
    // connection closes.
    LdapCollector collector(connection, systemClock(), biasHours(hostStandardBiasMinutes()));
    collector.searchSideBySide(m_settings);
    if (m_settings.everyDomainController)
        collector.readEveryDomainController(
            m_settings, [&observer](const QString &line) { observer.notice(line); });
    RecordSets sets;
    sets.users = collectSet(observer, QLatin1StringView("users"),
                            [&] { return readUsers(collector.users()); });
    sets.groups = collectSet(observer, QLatin1StringView("groups"),
                             [&] { return readGroupMembers(collector.groups()); });
    sets.computers = collectSet(observer, QLatin1StringView("computers"),
                                [&] { return readComputers(collector.computers()); });
    // Without this step `sets.security` stays as it was default-constructed.
    if (collectsSecurity())
        sets.security = collectSet(observer, QLatin1StringView("security"),
                                   [&] { return collector.security(); });
    return sets;
}

QString ldapCollectorMissing() {
    return {};
}

} // namespace quorvel
