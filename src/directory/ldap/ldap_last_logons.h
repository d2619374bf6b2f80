// The lastLogon of every user as the other domain controllers hold it: the attribute is not
// replicated, so each controller is asked itself. The controllers are read side by side, each on
// its own connection with its own time-out, so a domain with many controllers (or many that do
// not answer) costs about as long as its slowest one.
#pragma once

#include "directory/ldap/ldap_settings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace quorvel {

// What one controller delivered: its stamps, or why it could not be read to the end.
struct ControllerLastLogons {
    QString hostName;
    QHash<QByteArray, qint64> newestByGuid; // objectGUID -> lastLogon, only stamps above 0
    QString failure;                        // empty when the controller was read to the end
};

// At most this many controllers are read at the same time.
inline constexpr int MaxControllersAtOnce = 8;

// Reads (&(objectClass=user)(lastLogon>=1)) below `namingContext` from each host in
// `hostNames`, connecting as `settings` says with the host in place of the URI's. The results
// come back in the order of `hostNames`. An Error of one controller becomes its failure;
// anything else (out of memory) is thrown once every reader has stopped.
[[nodiscard]] QList<ControllerLastLogons> readLastLogons(const LdapSettings &settings,
                                                         const QString &namingContext,
                                                         const QStringList &hostNames);

} // namespace quorvel
