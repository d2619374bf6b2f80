// Where and as whom the LDAP collector reads the directory, and how long it waits for it.
#pragma once

#include <QString>

#include <optional>

namespace quorvel {

struct LdapSettings {
    static constexpr int DefaultTimeoutSeconds = 30;

    // ldaps://host[:port] or ldap://host[:port] (then StartTLS is required).
    QString uri;
    // Simple bind as this user (a UPN, DOMAIN\user or a DN); empty means SASL GSSAPI with the
    // caller's Kerberos ticket.
    QString user;
    QString password;
    // PEM file of the CA that signed the server's certificate; empty trusts the system's CAs.
    QString caFile;
    // The longest wait for any one network step: connecting, the TLS handshake, the bind and
    // each page or read of a search.
    int timeoutSeconds = DefaultTimeoutSeconds;
    // Reads the last logon from every domain controller of the domain; false asks only the
    // server of `uri`.
    bool everyDomainController = true;
};

// Why `uri` cannot name the LDAP server (not ldaps:// or ldap://, no host, more than one
// address), or nothing when it can.
[[nodiscard]] std::optional<QString> ldapUriProblem(const QString &uri);

// QUORVEL_LDAP_URI, QUORVEL_LDAP_USER, QUORVEL_LDAP_PASSWORD (or its file or credential),
// QUORVEL_LDAP_CA_FILE and QUORVEL_LDAP_TIMEOUT as they are set, the URI possibly empty. Throws
// Error when QUORVEL_LDAP_TIMEOUT is set but is not a whole number of seconds from 1 up, and
// when the password's file cannot be used.
[[nodiscard]] LdapSettings ldapSettingsOfEnvironment();

// `configured` (the window's directory settings) with every QUORVEL_LDAP_* variable that is set
// in place of its value: the environment wins, as it does over the whole settings when
// QUORVEL_LDAP_URI is set. Throws as ldapSettingsOfEnvironment() does.
[[nodiscard]] LdapSettings environmentOver(LdapSettings configured);

// The same, but nothing when QUORVEL_LDAP_URI is unset or empty.
[[nodiscard]] std::optional<LdapSettings> ldapSettingsFromEnvironment();

} // namespace quorvel
