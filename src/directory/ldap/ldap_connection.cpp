// The LDAP session on the OpenLDAP client library. Nothing is sent before TLS is up and the
// server's certificate has been verified, so a password never travels in clear text. Every
// library call that waits on the network runs as a named step under the watchdog.
#include "directory/ldap/ldap_connection.h"

#include "common/error.h"
#include "common/excerpt.h"
#include "common/input_file.h"
#include "directory/ldap/ldap_kerberos.h"
#include "directory/ldap/ldap_watchdog.h"

#include <ldap.h>

#include <QElapsedTimer>
#include <QRegularExpression>

#include <memory>
#include <utility>
#include <vector>

#include <csignal>
#include <pthread.h>
#include <sys/socket.h>

namespace quorvel {

namespace {

// Attribute names as the C array the library wants, kept alive by the vector of bytes.
class AttributeList {
public:
    // Pointers are taken only once all the bytes are in place. The null goes last because the
    // library finds the end of the array by it.
    explicit AttributeList(const QStringList &attributes) {
        for (const QString &attribute : attributes)
            m_bytes.push_back(attribute.toUtf8());
        for (QByteArray &bytes : m_bytes)
            m_pointers.push_back(bytes.data());
        m_pointers.push_back(nullptr);
    }
    char **data() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_bytes;
    std::vector<char *> m_pointers;
};

// The library's own codes for a connection that broke, could not be made or was waited on in
// vain: the server, not the request, is the trouble.
bool connectionLost(int code) {
    return code == LDAP_SERVER_DOWN || code == LDAP_CONNECT_ERROR || code == LDAP_TIMEOUT;
}

// The library's code for the last failure on `ld`; never success.
int lastErrorCode(LDAP *ld) {
    int code = LDAP_OTHER;
    ldap_get_option(ld, LDAP_OPT_RESULT_CODE, &code);
    return code == LDAP_SUCCESS ? LDAP_OTHER : code;
}

// A write to a connection the server has closed must fail with EPIPE, not end the program:
// SIGPIPE is held back on this thread for the call, and one it raised is taken off again.
template <class Call> int withoutBrokenPipe(const Call &call) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    const int result = call();
    sigset_t pending;
    sigpending(&pending);
    // Taken off only if the caller had not blocked SIGPIPE itself; otherwise a pending one is left
    // for the caller. This has to happen before the old mask returns, because the signal would be
    // delivered at that moment.
    if (sigismember(&pending, SIGPIPE) == 1 && sigismember(&previous, SIGPIPE) == 0) {
        // A zero wait makes sigtimedwait collect the pending signal without ever blocking.
        const timespec now{0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

// GSSAPI needs no answers from the user; the ticket comes from the credential cache.
int saslNoInteraction(LDAP *, unsigned, void *, void *) {
    return LDAP_SUCCESS;
}

// "member;range=0-1499" gives the name "member" and the last index 1499, or -1 for "*".
struct RangeOption {
    QString attribute;
    qint64 last = -1;
    bool ranged = false;
};

// A name without a range comes back unchanged with `ranged` false. The flag is needed because
// `last` is -1 both there and for a range that ends in "*".
RangeOption parseRange(const QString &name) {
    static const QRegularExpression pattern(QStringLiteral("^([^;]+);range=(\\d+)-(\\d+|\\*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return {name, -1, false};
    const QString last = match.captured(3);
    return {match.captured(1), last == u'*' ? -1 : last.toLongLong(), true};
}

// The library reads the CA file itself, and would wait for ever on a named pipe or a device:
// only a regular file of a sane size is handed over.
void checkCaFile(const QString &server, const QString &path) {
    constexpr qint64 kMaxCaFileBytes = 16LL * 1024 * 1024;
    // Reading serves as the test: the content is dropped, and the library opens the path again by
    // itself.
    try {
        (void)readInputFile(path, kMaxCaFileBytes);
    } catch (const InputFileError &error) {
        throw Error(QStringLiteral("LDAP server %1: the CA file \"%2\" (QUORVEL_LDAP_CA_FILE) "
                                   "cannot be used: %3")
                        .arg(server, path, error.reason()));
    }
}

} // namespace

LdapError::LdapError(QString message, Kind kind, int code)
    : Error(std::move(message))
    , m_kind(kind)
    , m_code(code) {}

// The kind has to be Refused, so trouble with the connection is not taken for a missing or hidden
// object. Callers use this to decide between carrying on without the data and giving up.
bool LdapError::isNotFoundOrDenied() const {
    return m_kind == Kind::Refused &&
           (m_code == LDAP_NO_SUCH_OBJECT || m_code == LDAP_INSUFFICIENT_ACCESS);
}

// The library's connect callback hands the connected socket to the watchdog before any TLS
// handshake begins. It also withdraws the library's network time-out, which has bounded the TCP
// connect: with it set, the library runs the TLS handshake on a non-blocking socket and retries
// a read that would block without waiting for data, a busy loop that burns a core until the
// deadline when the server never answers. Blocking, the handshake sleeps in the kernel, and the
// watchdog's shutdown wakes it at the deadline.
struct LdapConnection::ConnectCallback {
    // The library keeps the address of this structure rather than a copy, so it has to stay in
    // place for as long as the handle may connect.
    ldap_conncb callback{};

    explicit ConnectCallback(LdapWatchdog &watchdog) {
        callback.lc_add = [](LDAP *ld, Sockbuf *sockbuf, LDAPURLDesc *, sockaddr *,
                             ldap_conncb *context) {
            ber_socket_t socket = -1;
            ber_sockbuf_ctrl(sockbuf, LBER_SB_OPT_GET_FD, &socket);
            static_cast<LdapWatchdog *>(context->lc_arg)->setSocket(socket);
            const timeval none{-1, 0};
            ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &none);
            return 0;
        };
        callback.lc_del = [](LDAP *, Sockbuf *, ldap_conncb *context) {
            static_cast<LdapWatchdog *>(context->lc_arg)->setSocket(-1);
        };
        callback.lc_arg = &watchdog;
    }
};

LdapConnection::LdapConnection(const LdapSettings &settings)
    : m_server(settings.uri)
    , m_timeoutSeconds(settings.timeoutSeconds)
    , m_watchdog(std::make_unique<LdapWatchdog>(std::chrono::seconds(settings.timeoutSeconds)))
    , m_connectCallback(std::make_unique<ConnectCallback>(*m_watchdog)) {
    if (const std::optional<QString> problem = ldapUriProblem(settings.uri))
        throw Error(*problem);
    const bool ldaps = settings.uri.startsWith(QLatin1String("ldaps://"), Qt::CaseInsensitive);
    const bool startTls = !ldaps; // ldap://, which is never read in the clear
    if (!settings.caFile.isEmpty())
        checkCaFile(m_server, settings.caFile);
    if (!settings.user.isEmpty() && settings.password.isEmpty())
        throw Error(QStringLiteral("LDAP server %1: no password given for %2 (set "
                                   "QUORVEL_LDAP_PASSWORD)")
                        .arg(m_server, settings.user));
    if (settings.user.isEmpty()) {
        const QString problem = kerberosTicketProblem();
        if (!problem.isEmpty())
            throw Error(QStringLiteral("LDAP server %1: Kerberos (GSSAPI) bind without a bind "
                                       "user: %2")
                            .arg(m_server, problem));
    }

    const int initialized = ldap_initialize(&m_ldap, settings.uri.toUtf8().constData());
    if (initialized != LDAP_SUCCESS || m_ldap == nullptr)
        fail(QStringLiteral("reading the server address"), initialized);

    const int version = LDAP_VERSION3;
    ldap_set_option(m_ldap, LDAP_OPT_PROTOCOL_VERSION, &version);
    // Referrals would take the session, and its credentials, to servers nobody named.
    ldap_set_option(m_ldap, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // The TCP connect has no socket for the watchdog yet; the library bounds it itself.
    timeval timeout{m_timeoutSeconds, 0};
    ldap_set_option(m_ldap, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(m_ldap, LDAP_OPT_CONNECT_CB, &m_connectCallback->callback);
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    ldap_set_option(m_ldap, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    // Kerberos asks for the service of the host as named, not of what a reverse look-up of its
    // address (which anyone on the path may answer) calls it.
    ldap_set_option(m_ldap, LDAP_OPT_X_SASL_NOCANON, LDAP_OPT_ON);
    if (!settings.caFile.isEmpty()) {
        const QByteArray caFile = settings.caFile.toLocal8Bit();
        ldap_set_option(m_ldap, LDAP_OPT_X_TLS_CACERTFILE, caFile.constData());
    }
    const int serverContext = 0;
    const int context = ldap_set_option(m_ldap, LDAP_OPT_X_TLS_NEWCTX, &serverContext);
    if (context != LDAP_SUCCESS)
        fail(QStringLiteral("setting up TLS with the CA file \"%1\"").arg(settings.caFile),
             context);

    // Connecting first lets a refused certificate be reported as what it is, not as a failed
    // bind. The step's name for a time-out depends on how far it got.
    m_watchdog->arm();
    QElapsedTimer connectClock;
    connectClock.start();
    const int connected = withoutBrokenPipe([this] { return ldap_connect(m_ldap); });
    const bool connectExpired = m_watchdog->disarm();
    if (connectExpired ||
        (connectionLost(connected) && connectClock.elapsed() >= m_timeoutSeconds * 1000LL))
        timedOut(ldaps && m_watchdog->wasConnected() ? QStringLiteral("TLS handshake")
                                                     : QStringLiteral("connecting"));
    if (connected != LDAP_SUCCESS)
        fail(ldaps ? QStringLiteral("connecting (is the server reachable, is its certificate "
                                    "made for this name and signed by a trusted CA or the CA "
                                    "file QUORVEL_LDAP_CA_FILE?)")
                   : QStringLiteral("connecting (is the server reachable?)"),
             connected);
    if (startTls) {
        const int started = bounded(QStringLiteral("StartTLS"),
                                    [this] { return ldap_start_tls_s(m_ldap, nullptr, nullptr); });
        if (started != LDAP_SUCCESS)
            fail(QStringLiteral("StartTLS (is the server's certificate made for this name and "
                                "signed by a trusted CA or the CA file QUORVEL_LDAP_CA_FILE?)"),
                 started);
    }

    if (!settings.user.isEmpty()) {
        QByteArray password = settings.password.toUtf8();
        berval credentials{static_cast<ber_len_t>(password.size()), password.data()};
        const QByteArray user = settings.user.toUtf8();
        const QString step = QStringLiteral("bind as %1").arg(settings.user);
        const int bound = bounded(step, [&] {
            return ldap_sasl_bind_s(m_ldap, user.constData(), LDAP_SASL_SIMPLE, &credentials,
                                    nullptr, nullptr, nullptr);
        });
        password.fill('\0');
        if (bound != LDAP_SUCCESS)
            fail(step, bound);
    } else {
        // The session is already inside TLS; Active Directory refuses a second security layer.
        ldap_set_option(m_ldap, LDAP_OPT_X_SASL_SECPROPS, "maxssf=0");
        const QString step = QStringLiteral("Kerberos (GSSAPI) bind");
        const int bound = bounded(step, [this] {
            return ldap_sasl_interactive_bind_s(m_ldap, nullptr, "GSSAPI", nullptr, nullptr,
                                                LDAP_SASL_QUIET, saslNoInteraction, nullptr);
        });
        if (bound != LDAP_SUCCESS)
            fail(step, bound);
    }
}

LdapConnection::~LdapConnection() = default;

LdapConnection::Handle::~Handle() {
    // `ld` is null when no session was created. Unbinding writes to the socket, which the server
    // may have closed already, hence the guard against SIGPIPE.
    if (ld != nullptr)
        withoutBrokenPipe([this] { return ldap_unbind_ext_s(ld, nullptr, nullptr); });
}

// Ends by throwing in every case, so the lines after a call to it can rely on the step having
// succeeded.
void LdapConnection::fail(const QString &step, int code) {
    QString message = QStringLiteral("LDAP server %1: %2 failed: %3")
                          .arg(m_server, step, QString::fromUtf8(ldap_err2string(code)));
    char *diagnostic = nullptr;
    if (m_ldap != nullptr &&
        ldap_get_option(m_ldap, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diagnostic) == LDAP_SUCCESS &&
        diagnostic != nullptr) {
        // Copied into a QString first, because the library's buffer is released on the next line.
        const QString text = QString::fromUtf8(diagnostic).trimmed();
        ldap_memfree(diagnostic);
        // The library says "(unknown error code)" when it has nothing to add.
        if (!text.isEmpty() && !text.startsWith(u'('))
            message += QStringLiteral(" (") + excerpt(text) + u')';
    }
    const bool lost = connectionLost(code);
    // A reason recorded earlier is kept, so later steps go on naming the first trouble. Once
    // m_gone is set, bounded() turns every further step away.
    if (lost && m_gone.isEmpty())
        m_gone = QStringLiteral("not asked again after the connection was lost");
    throw LdapError(message, lost ? LdapError::Kind::ConnectionLost : LdapError::Kind::Refused,
                    code);
}

// Marks the connection as gone, so that later steps fail at once instead of each waiting out the
// limit again. With 30 s and ten steps still to come, that saves five minutes.
void LdapConnection::timedOut(const QString &step) {
    m_gone = QStringLiteral("not asked again after it stopped answering");
    m_goneKind = LdapError::Kind::TimedOut;
    m_watchdog->cutOff();
    throw LdapError(QStringLiteral("LDAP server %1: %2 timed out after %3 s")
                        .arg(m_server, step)
                        .arg(m_timeoutSeconds),
                    LdapError::Kind::TimedOut, LDAP_TIMEOUT);
}

// Runs one library call under the time limit. A time-out or a lost connection throws from here,
// while other codes, such as a missing object, are returned for the caller to judge. After an
// earlier loss the call is not made at all.
int LdapConnection::bounded(const QString &step, const std::function<int()> &call) {
    if (!m_gone.isEmpty())
        throw LdapError(QStringLiteral("LDAP server %1: %2: %3").arg(m_server, step, m_gone),
                        m_goneKind, LDAP_SERVER_DOWN);
    QElapsedTimer clock;
    clock.start();
    m_watchdog->arm();
    const int code = withoutBrokenPipe(call);
    // Disarmed before anything below can throw, so the watchdog does not stay armed after the step
    // has ended.
    const bool expired = m_watchdog->disarm();
    const bool waitedOut = connectionLost(code) && clock.elapsed() >= m_timeoutSeconds * 1000LL;
    // Tested before the plain loss: a call that used up the limit also comes back with a
    // lost-connection code and would otherwise be reported as a broken connection.
    if (expired || waitedOut)
        timedOut(step);
    if (connectionLost(code))
        fail(step, code);
    return code;
}

// Works on UTF-8 bytes because filter escapes stand for single bytes: "a*b" becomes a\2ab, and "é"
// becomes \c3\a9.
QString LdapConnection::escapeFilterValue(const QString &value) {
    QString escaped;
    const QByteArray bytes = value.toUtf8();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The first four characters and the zero byte would otherwise be read as filter syntax or
        // end the C string. Escaping bytes from 0x80 up keeps the result plain ASCII, which the
        // Latin-1 append relies on.
        if (c == '*' || c == '(' || c == ')' || c == '\\' || byte == 0 || byte >= 0x80)
            escaped += QStringLiteral("\\%1").arg(byte, 2, 16, QLatin1Char('0'));
        else
            escaped += QLatin1Char(c);
    }
    return escaped;
}

namespace {

// Reads one entry's attributes; returns the names of ranged attributes that have more values.
QStringList readAttributes(LDAP *ld, LDAPMessage *message, LdapEntry &entry) {
    QStringList unfinished;
    BerElement *ber = nullptr;
    for (char *name = ldap_first_attribute(ld, message, &ber); name != nullptr;
         name = ldap_next_attribute(ld, message, ber)) {
        // Values are filed under the name without its range, so the parts of a long attribute
        // gather in one place.
        const RangeOption range = parseRange(QString::fromUtf8(name));
        berval **values = ldap_get_values_len(ld, message, name);
        if (values != nullptr) {
            // The length comes from the value itself: binary attributes such as objectSid can
            // contain zero bytes, which would cut a C string short.
            for (berval **value = values; *value != nullptr; ++value)
                entry.add(range.attribute,
                          QByteArray((*value)->bv_val, static_cast<qsizetype>((*value)->bv_len)));
            ldap_value_free_len(values);
        }
        // The next request starts one past the last index received: after member;range=0-1499 it
        // is member;range=1500-*. A part whose range ends in "*" is the last and asks for nothing
        // more.
        if (range.ranged && range.last >= 0)
            unfinished << QStringLiteral("%1;range=%2-*").arg(range.attribute).arg(range.last + 1);
        ldap_memfree(name);
    }
    // The zero leaves the underlying buffer alone, because it belongs to the message.
    if (ber != nullptr)
        ber_free(ber, 0);
    return unfinished;
}

} // namespace

void LdapConnection::MessageFree::operator()(LDAPMessage *message) const {
    ldap_msgfree(message);
}

LdapConnection::Message LdapConnection::searchBase(const QString &dn, const QStringList &attributes,
                                                   LDAPControl **serverControls,
                                                   const QString &step) {
    AttributeList names(attributes);
    const QByteArray dnBytes = dn.toUtf8();
    LDAPMessage *raw = nullptr;
    const int code = bounded(step, [&] {
        return ldap_search_ext_s(m_ldap, dnBytes.constData(), LDAP_SCOPE_BASE, "(objectClass=*)",
                                 names.data(), 0, serverControls, nullptr, nullptr, 0, &raw);
    });
    Message result(raw);
    if (code != LDAP_SUCCESS)
        fail(step, code);
    return result;
}

void LdapConnection::completeRanges(LdapEntry &entry, const QStringList &rangedAttributes) {
    QStringList next = rangedAttributes;
    while (!next.isEmpty()) {
        const QString request = next.takeFirst();
        const Message result =
            searchBase(entry.dn, {request}, nullptr,
                       QStringLiteral("reading %1 of %2").arg(request, excerpt(entry.dn)));
        LDAPMessage *message = ldap_first_entry(m_ldap, result.get());
        if (message == nullptr)
            break;
        next << readAttributes(m_ldap, message, entry);
    }
}

LdapEntry LdapConnection::readEntry(const QString &dn, const QStringList &attributes) {
    return readEntryWith(dn, attributes, nullptr);
}

LdapEntry LdapConnection::readEntryWith(const QString &dn, const QStringList &attributes,
                                        LDAPControl **serverControls) {
    const QString what = dn.isEmpty() ? QStringLiteral("the root DSE") : excerpt(dn);
    const Message result =
        searchBase(dn, attributes, serverControls, QStringLiteral("reading %1").arg(what));
    LDAPMessage *message = ldap_first_entry(m_ldap, result.get());
    if (message == nullptr)
        throw Error(QStringLiteral("LDAP server %1: %2 was not returned").arg(m_server, what));
    LdapEntry entry;
    entry.dn = dn;
    completeRanges(entry, readAttributes(m_ldap, message, entry));
    return entry;
}

QByteArray LdapConnection::readSecurityDescriptor(const QString &dn) {
    // The SD flags control asks for the owner, the group and the DACL (flags 0x7) and not the
    // SACL, which only auditors may read: BER SEQUENCE { INTEGER 7 }.
    static const char flags[] = {0x30, 0x03, 0x02, 0x01, 0x07};
    berval value{sizeof flags, const_cast<char *>(flags)};
    LDAPControl *control = nullptr;
    // Not critical: a server that does not know it still answers, with what this user may read.
    if (ldap_control_create("1.2.840.113556.1.4.801", 0, &value, 1, &control) != LDAP_SUCCESS)
        throw Error(QStringLiteral("LDAP server %1: the security descriptor control cannot be made")
                        .arg(m_server));
    const std::unique_ptr<LDAPControl, decltype(&ldap_control_free)> owner(control,
                                                                           ldap_control_free);
    LDAPControl *controls[] = {control, nullptr};
    return readEntryWith(dn, {QStringLiteral("nTSecurityDescriptor")}, controls)
        .value(QStringLiteral("nTSecurityDescriptor"));
}

void LdapConnection::search(const QString &base, const QString &filter,
                            const QStringList &attributes,
                            const std::function<void(const LdapEntry &)> &onEntry) {
    AttributeList names(attributes);
    const QByteArray baseBytes = base.toUtf8();
    const QByteArray filterBytes = filter.toUtf8();
    const QString step = QStringLiteral("searching %1 for %2").arg(excerpt(base), excerpt(filter));

    // Asks for the page after `cookie` (the first page without one) and returns at once.
    const auto requestPage = [&](berval *cookie) {
        LDAPControl *pageControl = nullptr;
        int code = ldap_create_page_control(m_ldap, PageSize, cookie, 1, &pageControl);
        if (code != LDAP_SUCCESS)
            fail(step, code);
        const std::unique_ptr<LDAPControl, decltype(&ldap_control_free)> pageOwner(
            pageControl, ldap_control_free);
        LDAPControl *serverControls[] = {pageControl, nullptr};
        int id = -1;
        code = bounded(step, [&] {
            return ldap_search_ext(m_ldap, baseBytes.constData(), LDAP_SCOPE_SUBTREE,
                                   filterBytes.constData(), names.data(), 0, serverControls,
                                   nullptr, nullptr, 0, &id);
        });
        if (code != LDAP_SUCCESS)
            fail(step, code);
        return id;
    };
    // A page asked for and not collected is abandoned when the search ends early.
    struct Pending {
        ldap *ld;
        int id = -1;
        ~Pending() {
            if (id >= 0)
                ldap_abandon_ext(ld, id, nullptr, nullptr);
        }
    } pending{m_ldap, requestPage(nullptr)};

    while (pending.id >= 0) {
        LDAPMessage *raw = nullptr;
        const int id = std::exchange(pending.id, -1);
        const int type = bounded(step, [&] {
            const int received = ldap_result(m_ldap, id, LDAP_MSG_ALL, nullptr, &raw);
            return received == -1 ? lastErrorCode(m_ldap) : received;
        });
        Message result(raw);
        if (type != LDAP_RES_SEARCH_RESULT)
            fail(step, type < 0 ? type : LDAP_OTHER);

        int resultCode = LDAP_SUCCESS;
        LDAPControl **controls = nullptr;
        int code = ldap_parse_result(m_ldap, result.get(), &resultCode, nullptr, nullptr, nullptr,
                                     &controls, 0);
        if (code != LDAP_SUCCESS)
            fail(step, code);
        const std::unique_ptr<LDAPControl *, decltype(&ldap_controls_free)> controlsOwner(
            controls, ldap_controls_free);
        if (resultCode != LDAP_SUCCESS)
            fail(step, resultCode);

        // The server prepares the next page while this one is handed on.
        if (LDAPControl *response =
                ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, controls, nullptr)) {
            ber_int_t estimate = 0;
            berval next{0, nullptr};
            if (ldap_parse_pageresponse_control(m_ldap, response, &estimate, &next) ==
                    LDAP_SUCCESS &&
                next.bv_len > 0)
                pending.id = requestPage(&next);
            ber_memfree(next.bv_val);
        }

        for (LDAPMessage *message = ldap_first_entry(m_ldap, result.get()); message != nullptr;
             message = ldap_next_entry(m_ldap, message)) {
            LdapEntry entry;
            char *dn = ldap_get_dn(m_ldap, message);
            if (dn != nullptr) {
                entry.dn = QString::fromUtf8(dn);
                ldap_memfree(dn);
            }
            completeRanges(entry, readAttributes(m_ldap, message, entry));
            onEntry(entry);
        }
    }
}

} // namespace quorvel
