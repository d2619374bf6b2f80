// Record building for the LDAP collector. The records are written by the record set writer, so
// LDAP sets and sample sets look alike; readers look fields up by name anyway.
#include "directory/ldap/ldap_records.h"

#include "directory/file_time.h"
#include "directory/json_text.h"
#include "directory/logon_hours.h"

namespace quorvel {

namespace {

using V = RecordValue;

// An entry without the attribute counts as having no bit set, so a user or computer lacking
// userAccountControl comes out as enabled, with its other flags false.
bool hasBit(const std::optional<qint64> &flags, qint64 bit) {
    return flags && (*flags & bit) != 0;
}

// The newest last-logon stamp the entry holds: the replicated lastLogonTimestamp and the
// lastLogon of each domain controller that was read. 0 is how a DC or a tool says "never".
std::optional<qint64> lastLogonStamp(const LdapEntry &entry) {
    // Stamps from both attributes compete in one maximum: a lastLogonTimestamp of 500 with
    // lastLogon values 0 and 700 gives 700. Text that is no number is skipped like 0 and
    // negatives, and nothing is returned when no value is left.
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

// Keep this in step with userRecord. An attribute that was not fetched looks just like one the
// directory does not set, which raises no error: without logonHours, for example, every enabled
// user would seem allowed at all hours.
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
    // With no group DN known, nobody is marked as domain admin.
    if (!context.domainAdminsDn.isEmpty()) {
        for (const QByteArray &group : user.values(QStringLiteral("memberOf"))) {
            // The DNs are compared as whole strings with only case ignored, so both have to use
            // the same spelling of spaces and escapes.
            if (QString::fromUtf8(group).compare(context.domainAdminsDn, Qt::CaseInsensitive) ==
                0) {
                domainAdmin = true;
                break;
            }
        }
    }

    const std::optional<qint64> stamp = lastLogonStamp(user);
    // Both sentinels stay in place unless a stamp is found, and neverLoggedIn below follows the
    // same test, so the three fields agree.
    V lastLogon = V::text(QStringLiteral("1900-01-01 00:00:00"));
    V daysAgo = V::text(QStringLiteral("-1"));
    if (stamp) {
        const QDateTime local = fromFileTime(*stamp);
        lastLogon = V::text(timestampText(local));
        // Calendar dates are counted, not spans of 24 hours: a logon at 23:50 yesterday is 1 day
        // ago just after midnight. A logon dated after today gives a negative number, which
        // differs from the never sentinel by being a number and not text.
        daysAgo = V::number(local.date().daysTo(context.today));
    }

    QString hours = QStringLiteral("N/A");
    if (enabled) {
        // Only an absent attribute means all hours; a value that is present but short is padded
        // with denied hours by OctetToHours. With a bias of 5, bit 0 of byte 0 lands in slot (0 -
        // 5) mod 168 = 163, so the week wraps around.
        const QByteArray octets = user.has(QStringLiteral("logonHours"))
                                      ? user.value(QStringLiteral("logonHours"))
                                      : defaultLogonHours();
        hours = OctetToHours(octets, context.bias);
    }

    UserRecord record;
    record.passwordNeverExpires = V::boolean(hasBit(control, AccountControl::PasswordNeverExpires));
    record.enabled = V::boolean(enabled);
    record.givenName = V::textOrNull(user.text(QStringLiteral("givenName")));
    record.lastLogonDate = lastLogon;
    record.surname = V::textOrNull(user.text(QStringLiteral("sn")));
    record.neverLoggedIn = V::boolean(!stamp);
    record.pwdRequired = V::boolean(hasBit(control, AccountControl::PasswordNotRequired));
    record.domainAdmin = V::boolean(domainAdmin);
    record.smartcard = V::boolean(hasBit(control, AccountControl::SmartcardRequired));
    record.daysAgo = daysAgo;
    record.clientId = V::number(1);
    // Expiry is taken from the computed attribute, while the other flags come from
    // userAccountControl.
    record.passwordExpired = V::boolean(hasBit(computed, AccountControl::PasswordExpired));
    record.displayName = V::textOrNull(user.text(QStringLiteral("displayName")));
    record.emailAddress = V::textOrNull(user.text(QStringLiteral("mail")));
    record.timeCreated = V::text(context.timeCreated);
    // A missing logon name becomes an empty text, not null as for the optional fields above.
    record.account = V::text(user.text(QStringLiteral("sAMAccountName")).value_or(QString()));
    record.logonHours = V::text(hours);
    return json_text::recordText(record);
}

QStringList memberAttributes() {
    return {QStringLiteral("cn"), QStringLiteral("givenName"), QStringLiteral("sn")};
}

QString groupMemberRecord(const LdapEntry &member, const QString &group) {
    GroupMemberRecord record;
    // The Windows collection drops the logon name on its way, so Account is null there too.
    record.account = V::null();
    record.group = V::text(group);
    record.givenName = V::textOrNull(member.text(QStringLiteral("givenName")));
    record.accountName = V::text(member.text(QStringLiteral("cn")).value_or(QString()));
    record.surname = V::textOrNull(member.text(QStringLiteral("sn")));
    return json_text::recordText(record);
}

// Account holds text here, where groupMemberRecord writes null, so an error row can be told from a
// real member.
QString groupErrorRecord(const QString &group) {
    GroupMemberRecord record;
    record.account = V::text(QStringLiteral("GPO-ERROR"));
    record.group = V::text(group);
    record.givenName = V::text(QStringLiteral("GivenName-ERROR"));
    record.accountName = V::text(QStringLiteral("GPO-ERROR"));
    record.surname = V::text(QStringLiteral("Surname-ERROR"));
    return json_text::recordText(record);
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
    ComputerRecord record;
    record.compEnabled = V::boolean(!hasBit(control, AccountControl::AccountDisabled));
    record.clientId = V::null();
    record.ipv4Address = V::textOrNull(ipv4Address);
    record.timeCreated = V::text(timeCreated);
    // A computer record has no separate never-logged-in field, so the origin date itself carries
    // that meaning; isNeverLogon recognises it by the years 1600 and 1601.
    record.lastlogon = V::text(fileTimeText(stamp));
    record.computerName = V::text(computer.text(QStringLiteral("cn")).value_or(QString()));
    record.operatingSystem = V::textOrNull(computer.text(QStringLiteral("operatingSystem")));
    return json_text::recordText(record);
}

QString recordArray(const QStringList &records) {
    return json_text::array(records);
}

// Byte 0 is the revision, byte 1 the number of parts, bytes 2 to 7 the authority, then four bytes
// for each part. The 16 bytes 01 02 00 00 00 00 00 05 20 00 00 00 20 02 00 00 give "S-1-5-32-544".
QString sidText(const QByteArray &sid) {
    if (sid.size() < 8)
        return {};
    // Plain char may be signed, so without the cast a byte of 0x80 or more could turn negative and
    // spoil the sums below.
    const auto byte = [&sid](qsizetype i) { return static_cast<unsigned char>(sid.at(i)); };
    const int count = byte(1);
    // The exact length is required, which also keeps the reads in the loop below within the array.
    if (sid.size() != 8 + 4 * count)
        return {};
    // The authority has its highest byte first, unlike the parts, which have their lowest byte
    // first.
    quint64 authority = 0;
    for (int i = 2; i < 8; ++i)
        authority = (authority << 8) | byte(i);
    QString text = QStringLiteral("S-%1-%2").arg(byte(0)).arg(authority);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 8 + 4 * i;
        // Each byte is widened to 32 unsigned bits before shifting, so a top byte of 0x80 or more
        // does not reach the sign bit of an int.
        const quint32 part =
            static_cast<quint32>(byte(at)) | (static_cast<quint32>(byte(at + 1)) << 8) |
            (static_cast<quint32>(byte(at + 2)) << 16) | (static_cast<quint32>(byte(at + 3)) << 24);
        text += QStringLiteral("-%1").arg(part);
    }
    return text;
}

} // namespace quorvel
