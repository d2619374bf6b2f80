// A verified, authenticated LDAP session with a domain controller: TLS (LDAPS or StartTLS) with
// the server's certificate checked, simple or GSSAPI bind, paged subtree searches.
#pragma once

#include "directory/ldap/ldap_entry.h"
#include "directory/ldap/ldap_settings.h"

#include <QString>
#include <QStringList>

#include <functional>

struct ldap;

namespace quorvel {

class LdapConnection {
public:
    static constexpr int PageSize = 1000;

    // Connects, secures and binds; throws Error naming the server and the step that failed.
    explicit LdapConnection(const LdapSettings &settings);
    ~LdapConnection();
    LdapConnection(const LdapConnection &) = delete;
    LdapConnection &operator=(const LdapConnection &) = delete;

    [[nodiscard]] const QString &server() const { return m_server; }

    // The one object at `dn` ("" for the root DSE); throws Error when it cannot be read.
    [[nodiscard]] LdapEntry readEntry(const QString &dn, const QStringList &attributes);

    // Every object under `base` matching `filter`, in pages of PageSize, handed to `onEntry` in
    // the order the server returns them. Ranged attributes are completed before an entry is
    // handed on. Throws Error on failure.
    void search(const QString &base, const QString &filter, const QStringList &attributes,
                const std::function<void(const LdapEntry &)> &onEntry);

    // `value` escaped for use inside a search filter.
    [[nodiscard]] static QString escapeFilterValue(const QString &value);

private:
    [[noreturn]] void fail(const QString &step, int code) const;
    void completeRanges(LdapEntry &entry, const QStringList &rangedAttributes);

    ldap *m_ldap = nullptr;
    QString m_server;
    int m_timeoutSeconds;
};

} // namespace quorvel
