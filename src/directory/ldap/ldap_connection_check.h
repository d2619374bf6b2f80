// Whether the LDAP settings reach a domain: the window's "Test Connection", which binds as the
// report would and counts the accounts the report would list.
#pragma once

#include "directory/ldap/ldap_settings.h"

#include <QString>

namespace quorvel {

struct LdapConnectionCheck {
    QString server; // as the settings name it
    QString domain; // the domain's naming context, "DC=example,DC=com"
    qsizetype accounts = 0;
};

// Connects, secures, binds and counts the user accounts under the domain's naming context.
// Throws Error (LdapError for the network and the server) naming the step that failed.
[[nodiscard]] LdapConnectionCheck checkLdapConnection(const LdapSettings &settings);

// "Connected to ldaps://dc1.example.com: 1,204 accounts in DC=example,DC=com".
[[nodiscard]] QString connectionCheckText(const LdapConnectionCheck &check);

} // namespace quorvel
