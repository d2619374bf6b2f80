// Directory objects read over LDAP as user, group member and computer records, with the same
// fields, sentinels and text forms as the collection scripts print them.
#pragma once

#include "directory/ldap/ldap_entry.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// userAccountControl and msDS-User-Account-Control-Computed bits that the records read.
namespace AccountControl {
constexpr qint64 AccountDisabled = 0x2;
constexpr qint64 PasswordNotRequired = 0x20;
constexpr qint64 PasswordNeverExpires = 0x10000;
constexpr qint64 SmartcardRequired = 0x40000;
constexpr qint64 PasswordExpired = 0x800000;
} // namespace AccountControl

// What every user record of one collection shares.
struct UserRecordContext {
    QString timeCreated;    // start of the collection, "yyyy-MM-dd HH:mm:ss"
    QDate today;            // local date the day counts end on
    int bias = 0;           // whole hours of the host's standard-time bias
    QString domainAdminsDn; // the group whose SID is the domain SID + 512
};

// The attributes userRecord reads, and those the collector needs of each user besides:
// cn, primaryGroupID and objectGUID. Every lastLogon value counts, so the lastLogon of other
// domain controllers may be added to the entry.
[[nodiscard]] QStringList userAttributes();
// A UserRecord as one compact JSON object.
[[nodiscard]] QString userRecord(const LdapEntry &user, const UserRecordContext &context);

// The attributes groupMemberRecord reads.
[[nodiscard]] QStringList memberAttributes();
[[nodiscard]] QString groupMemberRecord(const LdapEntry &member, const QString &group);
// The one record of a group whose members could not be read.
[[nodiscard]] QString groupErrorRecord(const QString &group);

// The attributes computerRecord reads, and objectGUID; lastLogon as for users.
[[nodiscard]] QStringList computerAttributes();
[[nodiscard]] QString computerRecord(const LdapEntry &computer, const QString &timeCreated,
                                     const std::optional<QString> &ipv4Address);

// Records joined into one compact JSON array, also for one record or none.
[[nodiscard]] QString recordArray(const QStringList &records);

// A binary objectSid in its text form "S-1-5-21-...", empty when it is not a SID.
[[nodiscard]] QString sidText(const QByteArray &sid);

} // namespace quorvel
