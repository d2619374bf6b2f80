// Where a report run takes its three record sets from, as its record source tells it before
// collecting: front ends say it, so that a report of invented accounts never passes for the
// domain's.
#pragma once

#include <QString>

namespace quorvel {

struct DataSource {
    enum class Kind {
        SavedRecordSets, // users.json, groups.json and computers.json of a folder
        Ldap,            // a domain controller over LDAP
        PowerShell,      // the collection scripts on this host
        SampleData,      // the built-in sample data set
    };

    Kind kind = Kind::SampleData;
    // SavedRecordSets: the folder; Ldap: the server's URI.
    QString location;
    // Ldap: the bind user; empty when the bind uses Kerberos.
    QString user;
    // PowerShell: the host check's reply ("2" a domain controller, "3" a server).
    QString hostReply;
    // SampleData: asked for by the user rather than chosen because the host has no domain.
    bool requested = false;

    friend bool operator==(const DataSource &, const DataSource &) = default;
};

} // namespace quorvel
