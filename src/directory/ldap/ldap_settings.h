// Where and as whom the LDAP collector reads the directory.
#pragma once

#include <QString>

#include <optional>

namespace quorvel {

struct LdapSettings {
    // ldaps://host[:port] or ldap://host[:port] (then StartTLS is required).
    QString uri;
    // Simple bind as this user (a UPN, DOMAIN\user or a DN); empty means SASL GSSAPI with the
    // caller's Kerberos ticket.
    QString user;
    QString password;
    // PEM file of the CA that signed the server's certificate; empty trusts the system's CAs.
    QString caFile;
    // Limit for connecting and for each request.
    int timeoutSeconds = 60;
};

// QUORVEL_LDAP_URI, QUORVEL_LDAP_USER, QUORVEL_LDAP_PASSWORD and QUORVEL_LDAP_CA_FILE as they
// are set, the URI possibly empty: the one place that reads them.
[[nodiscard]] LdapSettings ldapSettingsOfEnvironment();

// The same, but nothing when QUORVEL_LDAP_URI is unset or empty.
[[nodiscard]] std::optional<LdapSettings> ldapSettingsFromEnvironment();

} // namespace quorvel
