// A verified, authenticated LDAP session with a domain controller: TLS (LDAPS or StartTLS) with
// the server's certificate checked, simple or GSSAPI bind, paged subtree searches; every network
// wait bounded by the settings' time-out.
#pragma once

#include "common/error.h"
#include "directory/ldap/ldap_entry.h"
#include "directory/ldap/ldap_settings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct ldap;
struct ldapcontrol;
struct ldapmsg;

namespace quorvel {

class LdapWatchdog;

// An LDAP failure, with what kind of failure it was: the callers treat a server that refused
// one request differently from one that stopped answering or went away.
class LdapError : public Error {
public:
    enum class Kind {
        Refused,        // the server answered with an error result (`code`)
        TimedOut,       // no answer within the time-out
        ConnectionLost, // the connection broke or could not be made
    };
    LdapError(QString message, Kind kind, int code);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The LDAP result code as the library gave it.
    [[nodiscard]] int code() const { return m_code; }
    // The server refused for want of rights, or the object does not exist.
    [[nodiscard]] bool isNotFoundOrDenied() const;

private:
    Kind m_kind;
    int m_code;
};

class LdapConnection {
public:
    static constexpr int PageSize = 1000;

    // Connects, secures and binds; throws LdapError (or Error for unusable settings) naming
    // the server and the step that failed.
    explicit LdapConnection(const LdapSettings &settings);
    ~LdapConnection();
    LdapConnection(const LdapConnection &) = delete;
    LdapConnection &operator=(const LdapConnection &) = delete;

    [[nodiscard]] const QString &server() const { return m_server; }

    // The one object at `dn` ("" for the root DSE); throws LdapError when it cannot be read.
    [[nodiscard]] LdapEntry readEntry(const QString &dn, const QStringList &attributes);

    // The owner, group and DACL of the object at `dn` in their binary form, asked for with the
    // SD flags control so that a user without the right to read the SACL gets them; empty when
    // the server returns none to this user. Throws LdapError as readEntry.
    [[nodiscard]] QByteArray readSecurityDescriptor(const QString &dn);

    // Every object under `base` matching `filter`, in pages of PageSize, handed to `onEntry` in
    // the order the server returns them. Ranged attributes are completed before an entry is
    // handed on. Throws LdapError on failure; once the server has timed out or the connection
    // is lost, every later request fails at once without asking the server again.
    void search(const QString &base, const QString &filter, const QStringList &attributes,
                const std::function<void(const LdapEntry &)> &onEntry);

    // `value` escaped for use inside a search filter.
    [[nodiscard]] static QString escapeFilterValue(const QString &value);

private:
    struct ConnectCallback;
    struct MessageFree {
        void operator()(ldapmsg *message) const;
    };
    using Message = std::unique_ptr<ldapmsg, MessageFree>;

    // The server's answer to a search for the object at `dn` alone, asked for as the step
    // `step`. Throws LdapError as readEntry.
    [[nodiscard]] Message searchBase(const QString &dn, const QStringList &attributes,
                                     ldapcontrol **serverControls, const QString &step);
    [[nodiscard]] LdapEntry readEntryWith(const QString &dn, const QStringList &attributes,
                                          ldapcontrol **serverControls);
    [[noreturn]] void fail(const QString &step, int code);
    [[noreturn]] void timedOut(const QString &step);
    // Runs one library call that waits on the network as the step `step`, bounded by the
    // time-out; returns the call's result code, throws when it timed out or lost the server.
    int bounded(const QString &step, const std::function<int()> &call);
    void completeRanges(LdapEntry &entry, const QStringList &rangedAttributes);

    QString m_server;
    int m_timeoutSeconds;
    std::unique_ptr<LdapWatchdog> m_watchdog;
    std::unique_ptr<ConnectCallback> m_connectCallback;
    // Declared after the watchdog and the callback it uses: unbound before they go, also when
    // the constructor throws.
    struct Handle {
        ldap *ld = nullptr;
        Handle() = default;
        Handle(const Handle &) = delete;
        Handle &operator=(const Handle &) = delete;
        ~Handle();
    };
    Handle m_handle;
    ldap *&m_ldap = m_handle.ld;
    // Why the server is not asked again; empty while it answers.
    QString m_gone;
    LdapError::Kind m_goneKind = LdapError::Kind::ConnectionLost;
};

} // namespace quorvel
