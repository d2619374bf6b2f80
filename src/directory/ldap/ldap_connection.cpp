// The LDAP session on the OpenLDAP client library. Nothing is sent before TLS is up and the
// server's certificate has been verified, so a password never travels in clear text.
#include "directory/ldap/ldap_connection.h"

#include "common/error.h"

#include <ldap.h>

#include <QRegularExpression>

#include <memory>
#include <vector>

namespace quorvel {

namespace {

// Attribute names as the C array the library wants, kept alive by the vector of bytes.
class AttributeList {
public:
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

struct MessageFree {
    void operator()(LDAPMessage *message) const { ldap_msgfree(message); }
};
using Message = std::unique_ptr<LDAPMessage, MessageFree>;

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

RangeOption parseRange(const QString &name) {
    static const QRegularExpression pattern(QStringLiteral("^([^;]+);range=(\\d+)-(\\d+|\\*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return {name, -1, false};
    const QString last = match.captured(3);
    return {match.captured(1), last == u'*' ? -1 : last.toLongLong(), true};
}

} // namespace

LdapConnection::LdapConnection(const LdapSettings &settings)
    : m_server(settings.uri)
    , m_timeoutSeconds(settings.timeoutSeconds) {
    const bool ldaps = settings.uri.startsWith(QLatin1String("ldaps://"), Qt::CaseInsensitive);
    const bool startTls = settings.uri.startsWith(QLatin1String("ldap://"), Qt::CaseInsensitive);
    if (!ldaps && !startTls)
        throw Error(QStringLiteral("LDAP server \"%1\": the address must begin with ldaps:// or "
                                   "ldap:// (which is then secured with StartTLS)")
                        .arg(settings.uri));
    if (settings.uri.contains(u' '))
        throw Error(
            QStringLiteral("LDAP server \"%1\": give one server address").arg(settings.uri));
    if (!settings.user.isEmpty() && settings.password.isEmpty())
        throw Error(QStringLiteral("LDAP server %1: no password given for %2 (set "
                                   "QUORVEL_LDAP_PASSWORD)")
                        .arg(m_server, settings.user));

    const int initialized = ldap_initialize(&m_ldap, settings.uri.toUtf8().constData());
    if (initialized != LDAP_SUCCESS || m_ldap == nullptr)
        fail(QStringLiteral("reading the server address"), initialized);

    const int version = LDAP_VERSION3;
    ldap_set_option(m_ldap, LDAP_OPT_PROTOCOL_VERSION, &version);
    // Referrals would take the session, and its credentials, to servers nobody named.
    ldap_set_option(m_ldap, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    timeval timeout{m_timeoutSeconds, 0};
    ldap_set_option(m_ldap, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(m_ldap, LDAP_OPT_TIMEOUT, &timeout);
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    ldap_set_option(m_ldap, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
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
    // bind.
    const int connected = ldap_connect(m_ldap);
    if (connected != LDAP_SUCCESS)
        fail(ldaps ? QStringLiteral("connecting (is the server reachable, is its certificate "
                                    "made for this name and signed by a trusted CA or the CA "
                                    "file QUORVEL_LDAP_CA_FILE?)")
                   : QStringLiteral("connecting (is the server reachable?)"),
             connected);
    if (startTls) {
        const int started = ldap_start_tls_s(m_ldap, nullptr, nullptr);
        if (started != LDAP_SUCCESS)
            fail(QStringLiteral("StartTLS (is the server's certificate made for this name and "
                                "signed by a trusted CA or the CA file QUORVEL_LDAP_CA_FILE?)"),
                 started);
    }

    if (!settings.user.isEmpty()) {
        QByteArray password = settings.password.toUtf8();
        berval credentials{static_cast<ber_len_t>(password.size()), password.data()};
        const int bound =
            ldap_sasl_bind_s(m_ldap, settings.user.toUtf8().constData(), LDAP_SASL_SIMPLE,
                             &credentials, nullptr, nullptr, nullptr);
        password.fill('\0');
        if (bound != LDAP_SUCCESS)
            fail(QStringLiteral("bind as %1").arg(settings.user), bound);
    } else {
        // The session is already inside TLS; Active Directory refuses a second security layer.
        ldap_set_option(m_ldap, LDAP_OPT_X_SASL_SECPROPS, "maxssf=0");
        const int bound = ldap_sasl_interactive_bind_s(m_ldap, nullptr, "GSSAPI", nullptr, nullptr,
                                                       LDAP_SASL_QUIET, saslNoInteraction, nullptr);
        if (bound != LDAP_SUCCESS)
            fail(QStringLiteral("Kerberos (GSSAPI) bind; without a Kerberos ticket give a bind "
                                "user and password"),
                 bound);
    }
}

LdapConnection::~LdapConnection() {
    if (m_ldap != nullptr)
        ldap_unbind_ext_s(m_ldap, nullptr, nullptr);
}

void LdapConnection::fail(const QString &step, int code) const {
    QString message = QStringLiteral("LDAP server %1: %2 failed: %3")
                          .arg(m_server, step, QString::fromUtf8(ldap_err2string(code)));
    char *diagnostic = nullptr;
    if (m_ldap != nullptr &&
        ldap_get_option(m_ldap, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diagnostic) == LDAP_SUCCESS &&
        diagnostic != nullptr) {
        const QString text = QString::fromUtf8(diagnostic).trimmed();
        ldap_memfree(diagnostic);
        // The library says "(unknown error code)" when it has nothing to add.
        if (!text.isEmpty() && !text.startsWith(u'('))
            message += QStringLiteral(" (") + text + u')';
    }
    throw Error(message);
}

QString LdapConnection::escapeFilterValue(const QString &value) {
    QString escaped;
    const QByteArray bytes = value.toUtf8();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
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
        const RangeOption range = parseRange(QString::fromUtf8(name));
        berval **values = ldap_get_values_len(ld, message, name);
        if (values != nullptr) {
            for (berval **value = values; *value != nullptr; ++value)
                entry.add(range.attribute,
                          QByteArray((*value)->bv_val, static_cast<qsizetype>((*value)->bv_len)));
            ldap_value_free_len(values);
        }
        if (range.ranged && range.last >= 0)
            unfinished << QStringLiteral("%1;range=%2-*").arg(range.attribute).arg(range.last + 1);
        ldap_memfree(name);
    }
    if (ber != nullptr)
        ber_free(ber, 0);
    return unfinished;
}

} // namespace

void LdapConnection::completeRanges(LdapEntry &entry, const QStringList &rangedAttributes) {
    QStringList next = rangedAttributes;
    while (!next.isEmpty()) {
        const QString request = next.takeFirst();
        AttributeList attributes({request});
        timeval timeout{m_timeoutSeconds, 0};
        LDAPMessage *raw = nullptr;
        const int code = ldap_search_ext_s(m_ldap, entry.dn.toUtf8().constData(), LDAP_SCOPE_BASE,
                                           "(objectClass=*)", attributes.data(), 0, nullptr,
                                           nullptr, &timeout, 0, &raw);
        Message result(raw);
        if (code != LDAP_SUCCESS)
            fail(QStringLiteral("reading %1 of %2").arg(request, entry.dn), code);
        LDAPMessage *message = ldap_first_entry(m_ldap, result.get());
        if (message == nullptr)
            break;
        next << readAttributes(m_ldap, message, entry);
    }
}

LdapEntry LdapConnection::readEntry(const QString &dn, const QStringList &attributes) {
    AttributeList names(attributes);
    timeval timeout{m_timeoutSeconds, 0};
    LDAPMessage *raw = nullptr;
    const int code =
        ldap_search_ext_s(m_ldap, dn.toUtf8().constData(), LDAP_SCOPE_BASE, "(objectClass=*)",
                          names.data(), 0, nullptr, nullptr, &timeout, 0, &raw);
    Message result(raw);
    const QString what = dn.isEmpty() ? QStringLiteral("the root DSE") : dn;
    if (code != LDAP_SUCCESS)
        fail(QStringLiteral("reading %1").arg(what), code);
    LDAPMessage *message = ldap_first_entry(m_ldap, result.get());
    if (message == nullptr)
        throw Error(QStringLiteral("LDAP server %1: %2 was not returned").arg(m_server, what));
    LdapEntry entry;
    entry.dn = dn;
    completeRanges(entry, readAttributes(m_ldap, message, entry));
    return entry;
}

void LdapConnection::search(const QString &base, const QString &filter,
                            const QStringList &attributes,
                            const std::function<void(const LdapEntry &)> &onEntry) {
    AttributeList names(attributes);
    const QByteArray baseBytes = base.toUtf8();
    const QByteArray filterBytes = filter.toUtf8();
    const QString step = QStringLiteral("searching %1 for %2").arg(base, filter);
    berval *cookie = nullptr;
    do {
        LDAPControl *pageControl = nullptr;
        int code = ldap_create_page_control(m_ldap, PageSize, cookie, 1, &pageControl);
        if (cookie != nullptr) {
            ber_bvfree(cookie);
            cookie = nullptr;
        }
        if (code != LDAP_SUCCESS)
            fail(step, code);
        LDAPControl *serverControls[] = {pageControl, nullptr};
        timeval timeout{m_timeoutSeconds, 0};
        LDAPMessage *raw = nullptr;
        code = ldap_search_ext_s(m_ldap, baseBytes.constData(), LDAP_SCOPE_SUBTREE,
                                 filterBytes.constData(), names.data(), 0, serverControls, nullptr,
                                 &timeout, 0, &raw);
        ldap_control_free(pageControl);
        Message result(raw);
        if (code != LDAP_SUCCESS)
            fail(step, code);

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

        int resultCode = LDAP_SUCCESS;
        LDAPControl **controls = nullptr;
        code = ldap_parse_result(m_ldap, result.get(), &resultCode, nullptr, nullptr, nullptr,
                                 &controls, 0);
        if (code != LDAP_SUCCESS)
            fail(step, code);
        if (resultCode != LDAP_SUCCESS) {
            ldap_controls_free(controls);
            fail(step, resultCode);
        }
        LDAPControl *response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, controls, nullptr);
        if (response != nullptr) {
            ber_int_t estimate = 0;
            berval next{0, nullptr};
            if (ldap_parse_pageresponse_control(m_ldap, response, &estimate, &next) ==
                    LDAP_SUCCESS &&
                next.bv_len > 0)
                cookie = ber_bvdup(&next);
            ber_memfree(next.bv_val);
        }
        ldap_controls_free(controls);
    } while (cookie != nullptr);
}

} // namespace quorvel
