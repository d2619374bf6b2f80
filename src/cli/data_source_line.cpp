// The words of the data source line.
#include "cli/data_source_line.h"

namespace quorvel {

QString dataSourceLine(const DataSource &source) {
    switch (source.kind) {
    case DataSource::Kind::SavedRecordSets:
        return QStringLiteral("Reading the saved record sets in %1").arg(source.location);
    case DataSource::Kind::Ldap:
        if (source.user.isEmpty())
            return QStringLiteral("Collecting from %1 with the Kerberos ticket of this user")
                .arg(source.location);
        return QStringLiteral("Collecting from %1 as %2").arg(source.location, source.user);
    case DataSource::Kind::PowerShell:
        if (source.hostReply == u"2")
            return QStringLiteral("Collecting with Windows PowerShell on this domain controller");
        if (source.hostReply == u"3")
            return QStringLiteral("Collecting with Windows PowerShell on this server");
        return QStringLiteral("Collecting with Windows PowerShell on this host");
    case DataSource::Kind::SampleData:
        break;
    }
    // The command line shows the sample only when asked: without a source a workstation stops.
    return QStringLiteral("The report shows the built-in sample data (--sample)");
}

} // namespace quorvel
