// The three record forms the collection scripts print: the key names, declared here once, each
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
} // namespace RecordKey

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
