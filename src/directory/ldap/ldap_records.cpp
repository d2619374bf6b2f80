// Record building for the LDAP collector. Keys are written in the order the sample data set
// uses, so that LDAP sets and sample sets look alike; readers look fields up by name anyway.
#include "directory/ldap/ldap_records.h"

#include "directory/file_time.h"
#include "directory/json_text.h"
#include "directory/logon_hours.h"

#include <initializer_list>
#include <utility>

namespace quorvel {

namespace {

using namespace json_text;

bool hasBit(const std::optional<qint64> &flags, qint64 bit) {
    return flags && (*flags & bit) != 0;
}

// The newest last-logon stamp the entry holds: the replicated lastLogonTimestamp and the
// lastLogon of each domain controller that was read. 0 is how a DC or a tool says "never".
std::optional<qint64> lastLogonStamp(const LdapEntry &entry) {
    std::optional<qint64> newest;
    for (const QString &attribute :
         {QStringLiteral("lastLogonTimestamp"), QStringLiteral("lastLogon")}) {
        for (const QByteArray &value : entry.values(attribute)) {
            bool ok = false;
            const qint64 stamp = value.trimmed().toLongLong(&ok);
            if (ok && stamp > 0 && (!newest || stamp > *newest))
                newest = stamp;
        }
    }
    return newest;
}

} // namespace

QStringList userAttributes() {
    return {QStringLiteral("sAMAccountName"),
            QStringLiteral("userAccountControl"),
            QStringLiteral("msDS-User-Account-Control-Computed"),
            QStringLiteral("mail"),
            QStringLiteral("lastLogonTimestamp"),
            QStringLiteral("lastLogon"),
            QStringLiteral("logonHours"),
            QStringLiteral("displayName"),
            QStringLiteral("givenName"),
            QStringLiteral("sn"),
            QStringLiteral("memberOf"),
            QStringLiteral("cn"),
            QStringLiteral("primaryGroupID"),
            QStringLiteral("objectGUID")};
}

QString userRecord(const LdapEntry &user, const UserRecordContext &context) {
    const std::optional<qint64> control = user.number(QStringLiteral("userAccountControl"));
    const std::optional<qint64> computed =
        user.number(QStringLiteral("msDS-User-Account-Control-Computed"));
    const bool enabled = !hasBit(control, AccountControl::AccountDisabled);

    // Direct memberships only: neither nesting nor the primary group counts.
    bool domainAdmin = false;
    if (!context.domainAdminsDn.isEmpty()) {
        for (const QByteArray &group : user.values(QStringLiteral("memberOf"))) {
            if (QString::fromUtf8(group).compare(context.domainAdminsDn, Qt::CaseInsensitive) ==
                0) {
                domainAdmin = true;
                break;
            }
        }
    }

    const std::optional<qint64> stamp = lastLogonStamp(user);
    QString lastLogon = str(QStringLiteral("1900-01-01 00:00:00"));
    QString daysAgo = str(QStringLiteral("-1"));
    if (stamp) {
        const QDateTime local = fromFileTime(*stamp);
        lastLogon = str(timestampText(local));
        daysAgo = QString::number(local.date().daysTo(context.today));
    }

    QString hours = QStringLiteral("N/A");
    if (enabled) {
        const QByteArray octets = user.has(QStringLiteral("logonHours"))
                                      ? user.value(QStringLiteral("logonHours"))
                                      : defaultLogonHours();
        hours = OctetToHours(octets, context.bias);
    }

    const std::optional<QString> account = user.text(QStringLiteral("sAMAccountName"));
    return object({
        {"PasswordNeverExpires", boolean(hasBit(control, AccountControl::PasswordNeverExpires))},
        {"Enabled", boolean(enabled)},
        {"GivenName", strOrNull(user.text(QStringLiteral("givenName")))},
        {"LastLogonDate", lastLogon},
        {"Surname", strOrNull(user.text(QStringLiteral("sn")))},
        {"NeverLoggedIn", boolean(!stamp)},
        {"PwdRequired", boolean(hasBit(control, AccountControl::PasswordNotRequired))},
        {"DomainAdmin", boolean(domainAdmin)},
        {"Smartcard", boolean(hasBit(control, AccountControl::SmartcardRequired))},
        {"DaysAgo", daysAgo},
        {"ClientID", QStringLiteral("1")},
        {"PasswordExpired", boolean(hasBit(computed, AccountControl::PasswordExpired))},
        {"DisplayName", strOrNull(user.text(QStringLiteral("displayName")))},
        {"EmailAddress", strOrNull(user.text(QStringLiteral("mail")))},
        {"TimeCreated", str(context.timeCreated)},
        {"Account", str(account.value_or(QString()))},
        {"LogonHours", str(hours)},
    });
}

QStringList memberAttributes() {
    return {QStringLiteral("cn"), QStringLiteral("givenName"), QStringLiteral("sn")};
}

QString groupMemberRecord(const LdapEntry &member, const QString &group) {
    // The Windows collection drops the logon name on its way, so Account is null there too.
    return object({
        {"Account", nullToken()},
        {"Group", str(group)},
        {"GivenName", strOrNull(member.text(QStringLiteral("givenName")))},
        {"AccountName", str(member.text(QStringLiteral("cn")).value_or(QString()))},
        {"Surname", strOrNull(member.text(QStringLiteral("sn")))},
    });
}

QString groupErrorRecord(const QString &group) {
    return object({
        {"Account", str(QStringLiteral("GPO-ERROR"))},
        {"Group", str(group)},
        {"GivenName", str(QStringLiteral("GivenName-ERROR"))},
        {"AccountName", str(QStringLiteral("GPO-ERROR"))},
        {"Surname", str(QStringLiteral("Surname-ERROR"))},
    });
}

QStringList computerAttributes() {
    return {QStringLiteral("cn"),
            QStringLiteral("userAccountControl"),
            QStringLiteral("lastLogonTimestamp"),
            QStringLiteral("lastLogon"),
            QStringLiteral("operatingSystem"),
            QStringLiteral("dNSHostName"),
            QStringLiteral("objectGUID")};
}

QString computerRecord(const LdapEntry &computer, const QString &timeCreated,
                       const std::optional<QString> &ipv4Address) {
    const std::optional<qint64> control = computer.number(QStringLiteral("userAccountControl"));
    // Without a stamp the file-time origin stands for "never", as in the Windows collection.
    const qint64 stamp = lastLogonStamp(computer).value_or(0);
    return object({
        {"CompEnabled", boolean(!hasBit(control, AccountControl::AccountDisabled))},
        {"ClientID", nullToken()},
        {"IPv4Address", strOrNull(ipv4Address)},
        {"TimeCreated", str(timeCreated)},
        {"Lastlogon", str(fileTimeText(stamp))},
        {"ComputerName", str(computer.text(QStringLiteral("cn")).value_or(QString()))},
        {"OperatingSystem", strOrNull(computer.text(QStringLiteral("operatingSystem")))},
    });
}

QString recordArray(const QStringList &records) {
    return json_text::array(records);
}

QString sidText(const QByteArray &sid) {
    if (sid.size() < 8)
        return {};
    const auto byte = [&sid](qsizetype i) { return static_cast<unsigned char>(sid.at(i)); };
    const int count = byte(1);
    if (sid.size() != 8 + 4 * count)
        return {};
    quint64 authority = 0;
    for (int i = 2; i < 8; ++i)
        authority = (authority << 8) | byte(i);
    QString text = QStringLiteral("S-%1-%2").arg(byte(0)).arg(authority);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 8 + 4 * i;
        const quint32 part =
            static_cast<quint32>(byte(at)) | (static_cast<quint32>(byte(at + 1)) << 8) |
            (static_cast<quint32>(byte(at + 2)) << 16) | (static_cast<quint32>(byte(at + 3)) << 24);
        text += QStringLiteral("-%1").arg(part);
    }
    return text;
}

} // namespace quorvel
