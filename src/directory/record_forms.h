// The four record forms the collection scripts print: the key names, declared here once, each
// form's keys in the order the scripts happen to print them (which every writer follows), and the
// records as values of those keys.
#pragma once

#include "directory/record_value.h"

#include <QString>

#include <array>

namespace quorvel {

// Every key of the three forms. Readers look fields up by these names, writers write them.
namespace RecordKey {
inline constexpr QLatin1StringView Account{"Account"};
inline constexpr QLatin1StringView AccountName{"AccountName"};
inline constexpr QLatin1StringView ClientID{"ClientID"};
inline constexpr QLatin1StringView CompEnabled{"CompEnabled"};
inline constexpr QLatin1StringView ComputerName{"ComputerName"};
inline constexpr QLatin1StringView DaysAgo{"DaysAgo"};
inline constexpr QLatin1StringView DisplayName{"DisplayName"};
inline constexpr QLatin1StringView DomainAdmin{"DomainAdmin"};
inline constexpr QLatin1StringView EmailAddress{"EmailAddress"};
inline constexpr QLatin1StringView Enabled{"Enabled"};
inline constexpr QLatin1StringView GivenName{"GivenName"};
inline constexpr QLatin1StringView Group{"Group"};
inline constexpr QLatin1StringView IPv4Address{"IPv4Address"};
inline constexpr QLatin1StringView LastLogonDate{"LastLogonDate"};
inline constexpr QLatin1StringView Lastlogon{"Lastlogon"};
inline constexpr QLatin1StringView LogonHours{"LogonHours"};
inline constexpr QLatin1StringView NeverLoggedIn{"NeverLoggedIn"};
inline constexpr QLatin1StringView OperatingSystem{"OperatingSystem"};
inline constexpr QLatin1StringView PasswordExpired{"PasswordExpired"};
inline constexpr QLatin1StringView PasswordNeverExpires{"PasswordNeverExpires"};
inline constexpr QLatin1StringView PwdRequired{"PwdRequired"};
inline constexpr QLatin1StringView Smartcard{"Smartcard"};
inline constexpr QLatin1StringView Surname{"Surname"};
inline constexpr QLatin1StringView TimeCreated{"TimeCreated"};
// The security set's keys.
inline constexpr QLatin1StringView AdminCount{"AdminCount"};
inline constexpr QLatin1StringView AllowedToActOnBehalf{"AllowedToActOnBehalf"};
inline constexpr QLatin1StringView AllowedToDelegateTo{"AllowedToDelegateTo"};
inline constexpr QLatin1StringView FunctionalLevel{"FunctionalLevel"};
inline constexpr QLatin1StringView Kind{"Kind"};
inline constexpr QLatin1StringView LapsExpiry{"LapsExpiry"};
inline constexpr QLatin1StringView LockoutThreshold{"LockoutThreshold"};
inline constexpr QLatin1StringView MachineAccountQuota{"MachineAccountQuota"};
inline constexpr QLatin1StringView MaxPwdAgeDays{"MaxPwdAgeDays"};
inline constexpr QLatin1StringView MinPwdLength{"MinPwdLength"};
inline constexpr QLatin1StringView OperatingSystemVersion{"OperatingSystemVersion"};
inline constexpr QLatin1StringView PrivilegedGroups{"PrivilegedGroups"};
inline constexpr QLatin1StringView ProtectedUser{"ProtectedUser"};
inline constexpr QLatin1StringView PwdHistoryLength{"PwdHistoryLength"};
inline constexpr QLatin1StringView PwdLastSet{"PwdLastSet"};
inline constexpr QLatin1StringView Reason{"Reason"};
inline constexpr QLatin1StringView Right{"Right"};
inline constexpr QLatin1StringView ServicePrincipalName{"ServicePrincipalName"};
inline constexpr QLatin1StringView Sid{"Sid"};
inline constexpr QLatin1StringView SIDHistory{"SIDHistory"};
inline constexpr QLatin1StringView SupportedEncryptionTypes{"SupportedEncryptionTypes"};
inline constexpr QLatin1StringView TrustAttributes{"TrustAttributes"};
inline constexpr QLatin1StringView TrustDirection{"TrustDirection"};
inline constexpr QLatin1StringView UserAccountControl{"UserAccountControl"};
} // namespace RecordKey

// The kinds of record the security set holds (its Kind key).
namespace SecurityKind {
inline constexpr QLatin1StringView User{"User"};
inline constexpr QLatin1StringView Computer{"Computer"};
inline constexpr QLatin1StringView Domain{"Domain"};
inline constexpr QLatin1StringView Trust{"Trust"};
inline constexpr QLatin1StringView ReplicationRight{"ReplicationRight"};
inline constexpr QLatin1StringView PreWindows2000Member{"PreWindows2000Member"};
// What the collection could not read: Account names the data, Reason says why.
inline constexpr QLatin1StringView NotRead{"NotRead"};
} // namespace SecurityKind

// What a NotRead record of the security set names: the pieces of data the checks read.
namespace SecurityData {
inline constexpr QLatin1StringView Accounts{"Accounts"};
inline constexpr QLatin1StringView Computers{"Computers"};
inline constexpr QLatin1StringView DomainPolicy{"DomainPolicy"};
inline constexpr QLatin1StringView Krbtgt{"Krbtgt"};
inline constexpr QLatin1StringView Guest{"Guest"};
inline constexpr QLatin1StringView PrivilegedGroups{"PrivilegedGroups"};
inline constexpr QLatin1StringView ProtectedUsers{"ProtectedUsers"};
inline constexpr QLatin1StringView PreWindows2000{"PreWindows2000"};
inline constexpr QLatin1StringView Trusts{"Trusts"};
inline constexpr QLatin1StringView ReplicationRights{"ReplicationRights"};
inline constexpr QLatin1StringView ResourceDelegation{"ResourceDelegation"};
inline constexpr QLatin1StringView Laps{"LAPS"};
} // namespace SecurityData

// One user account.
struct UserRecord {
    RecordValue passwordNeverExpires;
    RecordValue enabled;
    RecordValue givenName;
    RecordValue lastLogonDate; // "1900-01-01 00:00:00" when the account never logged on
    RecordValue surname;
    RecordValue neverLoggedIn;
    RecordValue pwdRequired; // the directory's PasswordNotRequired flag itself
    RecordValue domainAdmin;
    RecordValue smartcard;
    RecordValue daysAgo; // the text "-1" when the account never logged on
    RecordValue clientId;
    RecordValue passwordExpired;
    RecordValue displayName;
    RecordValue emailAddress;
    RecordValue timeCreated;
    RecordValue account;    // the logon name: the sort key of the account lists
    RecordValue logonHours; // 168 "0" or "1", "N/A" for a disabled account

    friend bool operator==(const UserRecord &, const UserRecord &) = default;
};

// One member of one of the six groups, or the error row of a group that could not be read.
struct GroupMemberRecord {
    RecordValue account; // null, "GPO-ERROR" in an error row
    RecordValue group;
    RecordValue givenName;
    RecordValue accountName; // the member's common name: the sort key within a block
    RecordValue surname;

    friend bool operator==(const GroupMemberRecord &, const GroupMemberRecord &) = default;
};

// One computer account.
struct ComputerRecord {
    RecordValue compEnabled;
    RecordValue clientId;
    RecordValue ipv4Address;
    RecordValue timeCreated;
    RecordValue lastlogon; // the file-time origin in local time when it never logged on
    RecordValue computerName;
    RecordValue operatingSystem;

    friend bool operator==(const ComputerRecord &, const ComputerRecord &) = default;
};

// One record of the security set: an account, a computer, the domain's policy, a trust, a holder
// of a replication right, a member of Pre-Windows 2000 Compatible Access, or a piece of data the
// collection could not read. Each kind fills the keys that apply to it; the others are missing.
struct SecurityRecord {
    RecordValue kind;
    RecordValue account; // logon name; the trust's partner; the holder's name; the unread data
    RecordValue sid;
    RecordValue userAccountControl;       // the full value
    RecordValue servicePrincipalName;     // array of texts
    RecordValue supportedEncryptionTypes; // null when the attribute is not set
    RecordValue adminCount;
    RecordValue pwdLastSet;           // "yyyy-MM-dd HH:mm:ss", null when never set or to be changed
    RecordValue sidHistory;           // array of SIDs
    RecordValue allowedToDelegateTo;  // array of SPNs
    RecordValue allowedToActOnBehalf; // whether the attribute is set
    RecordValue operatingSystem;
    RecordValue operatingSystemVersion;
    RecordValue lapsExpiry;       // whether either LAPS expiry attribute is set
    RecordValue privilegedGroups; // array of the protected groups the account is in at any depth
    RecordValue protectedUser;    // member of Protected Users
    RecordValue machineAccountQuota;
    RecordValue minPwdLength;
    RecordValue pwdHistoryLength;
    RecordValue maxPwdAgeDays; // 0 when passwords never expire
    RecordValue lockoutThreshold;
    RecordValue functionalLevel;
    RecordValue trustAttributes;
    RecordValue trustDirection;
    RecordValue right;  // the replication right's name
    RecordValue reason; // why the data of a NotRead record could not be read

    friend bool operator==(const SecurityRecord &, const SecurityRecord &) = default;
};

// A key and the member that holds its value.
template <typename Record> struct RecordField {
    QLatin1StringView key;
    RecordValue Record::*value;
};

// Each form's fields in writing order, and how messages name its set.
template <typename Record> struct RecordForm;

template <> struct RecordForm<UserRecord> {
    static constexpr QLatin1StringView setName{"users set"};
    static constexpr std::array<RecordField<UserRecord>, 17> fields{{
        {RecordKey::PasswordNeverExpires, &UserRecord::passwordNeverExpires},
        {RecordKey::Enabled, &UserRecord::enabled},
        {RecordKey::GivenName, &UserRecord::givenName},
        {RecordKey::LastLogonDate, &UserRecord::lastLogonDate},
        {RecordKey::Surname, &UserRecord::surname},
        {RecordKey::NeverLoggedIn, &UserRecord::neverLoggedIn},
        {RecordKey::PwdRequired, &UserRecord::pwdRequired},
        {RecordKey::DomainAdmin, &UserRecord::domainAdmin},
        {RecordKey::Smartcard, &UserRecord::smartcard},
        {RecordKey::DaysAgo, &UserRecord::daysAgo},
        {RecordKey::ClientID, &UserRecord::clientId},
        {RecordKey::PasswordExpired, &UserRecord::passwordExpired},
        {RecordKey::DisplayName, &UserRecord::displayName},
        {RecordKey::EmailAddress, &UserRecord::emailAddress},
        {RecordKey::TimeCreated, &UserRecord::timeCreated},
        {RecordKey::Account, &UserRecord::account},
        {RecordKey::LogonHours, &UserRecord::logonHours},
    }};
};

template <> struct RecordForm<GroupMemberRecord> {
    static constexpr QLatin1StringView setName{"groups set"};
    static constexpr std::array<RecordField<GroupMemberRecord>, 5> fields{{
        {RecordKey::Account, &GroupMemberRecord::account},
        {RecordKey::Group, &GroupMemberRecord::group},
        {RecordKey::GivenName, &GroupMemberRecord::givenName},
        {RecordKey::AccountName, &GroupMemberRecord::accountName},
        {RecordKey::Surname, &GroupMemberRecord::surname},
    }};
};

template <> struct RecordForm<ComputerRecord> {
    static constexpr QLatin1StringView setName{"computers set"};
    static constexpr std::array<RecordField<ComputerRecord>, 7> fields{{
        {RecordKey::CompEnabled, &ComputerRecord::compEnabled},
        {RecordKey::ClientID, &ComputerRecord::clientId},
        {RecordKey::IPv4Address, &ComputerRecord::ipv4Address},
        {RecordKey::TimeCreated, &ComputerRecord::timeCreated},
        {RecordKey::Lastlogon, &ComputerRecord::lastlogon},
        {RecordKey::ComputerName, &ComputerRecord::computerName},
        {RecordKey::OperatingSystem, &ComputerRecord::operatingSystem},
    }};
};

template <> struct RecordForm<SecurityRecord> {
    static constexpr QLatin1StringView setName{"security set"};
    static constexpr std::array<RecordField<SecurityRecord>, 26> fields{{
        {RecordKey::Kind, &SecurityRecord::kind},
        {RecordKey::Account, &SecurityRecord::account},
        {RecordKey::Sid, &SecurityRecord::sid},
        {RecordKey::UserAccountControl, &SecurityRecord::userAccountControl},
        {RecordKey::ServicePrincipalName, &SecurityRecord::servicePrincipalName},
        {RecordKey::SupportedEncryptionTypes, &SecurityRecord::supportedEncryptionTypes},
        {RecordKey::AdminCount, &SecurityRecord::adminCount},
        {RecordKey::PwdLastSet, &SecurityRecord::pwdLastSet},
        {RecordKey::SIDHistory, &SecurityRecord::sidHistory},
        {RecordKey::AllowedToDelegateTo, &SecurityRecord::allowedToDelegateTo},
        {RecordKey::AllowedToActOnBehalf, &SecurityRecord::allowedToActOnBehalf},
        {RecordKey::OperatingSystem, &SecurityRecord::operatingSystem},
        {RecordKey::OperatingSystemVersion, &SecurityRecord::operatingSystemVersion},
        {RecordKey::LapsExpiry, &SecurityRecord::lapsExpiry},
        {RecordKey::PrivilegedGroups, &SecurityRecord::privilegedGroups},
        {RecordKey::ProtectedUser, &SecurityRecord::protectedUser},
        {RecordKey::MachineAccountQuota, &SecurityRecord::machineAccountQuota},
        {RecordKey::MinPwdLength, &SecurityRecord::minPwdLength},
        {RecordKey::PwdHistoryLength, &SecurityRecord::pwdHistoryLength},
        {RecordKey::MaxPwdAgeDays, &SecurityRecord::maxPwdAgeDays},
        {RecordKey::LockoutThreshold, &SecurityRecord::lockoutThreshold},
        {RecordKey::FunctionalLevel, &SecurityRecord::functionalLevel},
        {RecordKey::TrustAttributes, &SecurityRecord::trustAttributes},
        {RecordKey::TrustDirection, &SecurityRecord::trustDirection},
        {RecordKey::Right, &SecurityRecord::right},
        {RecordKey::Reason, &SecurityRecord::reason},
    }};
};

// The key whose value `member` holds.
template <typename Record> constexpr QLatin1StringView keyOf(RecordValue Record::*member) {
    for (const RecordField<Record> &field : RecordForm<Record>::fields) {
        if (field.value == member)
            return field.key;
    }
    return {};
}

// Throws Error: "A record of the <set> has no field "<key>"."
[[noreturn]] void throwMissingField(QLatin1StringView setName, QLatin1StringView key);

// The text form of a field that a section reads; throws Error naming the set and the key when the
// record lacks it. A null value is no failure: it reads "None".
template <typename Record>
[[nodiscard]] QString fieldText(const Record &record, RecordValue Record::*member) {
    const RecordValue &value = record.*member;
    if (value.isMissing())
        throwMissingField(RecordForm<Record>::setName, keyOf(member));
    return value.text();
}

} // namespace quorvel
