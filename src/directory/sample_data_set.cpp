// The built-in sample data set, built once on first use as records; its texts come from the
// record set writer, so every object's keys keep the order the collection scripts print.
#include "directory/sample_data_set.h"

#include "directory/json_text.h"

#include <QLatin1String>
#include <QStringList>

#include <array>
#include <initializer_list>
#include <utility>

namespace quorvel {

namespace {

// The names are read byte by byte as Latin-1, so a literal with a multi-byte UTF-8 letter would
// come out as several characters.
struct Person {
    const char *given;
    const char *surname;
};

// The two accounts with short logon names (users 4 and 5); neither is a member of any block.
constexpr std::array<Person, 2> kShortNamed{{
    {"Sanjay", "Stewart"},
    {"George", "Park"},
}};

// The 152 persons of "Domain Users", in the order the directory lists them. Every person of
// the other blocks and every long-named sample user is one of them.
constexpr std::array<Person, 152> kMembers{{
    {"Rachel", "Mitchell"},   {"Jacob", "Lewis"},      {"Naomi", "Alvarez"},
    {"Adam", "Torres"},       {"Raymond", "Hayes"},    {"Tyler", "Shah"},
    {"Eric", "Reyes"},        {"Nathan", "Dixon"},     {"Eva", "Castillo"},
    {"Harold", "Norris"},     {"Ana", "Costa"},        {"Olivia", "Owens"},
    {"Wendy", "Nolan"},       {"Zachary", "Tucker"},   {"Keith", "Smith"},
    {"Alicia", "Kramer"},     {"Noah", "Vargas"},      {"Jeffrey", "Franco"},
    {"Jason", "Medina"},      {"Ahmed", "Keller"},     {"Anika", "Holland"},
    {"Kyle", "Nielsen"},      {"Larry", "Ahmed"},      {"Mei", "Gibson"},
    {"Vivian", "Cruz"},       {"Jordan", "Okonkwo"},   {"Joseph", "Stone"},
    {"Lucia", "Mueller"},     {"Thomas", "Grant"},     {"Scott", "Martins"},
    {"Zoe", "Hughes"},        {"Carmen", "Bauer"},     {"Nora", "Wright"},
    {"Ivy", "Khan"},          {"Gloria", "Perez"},     {"Kevin", "Nakamura"},
    {"Aisha", "Taylor"},      {"Leah", "Underwood"},   {"Richard", "Vogel"},
    {"Jonathan", "Newton"},   {"Marta", "Lindqvist"},  {"Jack", "Weber"},
    {"Douglas", "Fleming"},   {"Henry", "Delgado"},    {"Ryan", "Doyle"},
    {"Laura", "Klein"},       {"Lisa", "Bishop"},      {"Jerry", "Rossi"},
    {"Holly", "Schneider"},   {"Jade", "Turner"},      {"Gerald", "Jensen"},
    {"Elena", "Foster"},      {"Nina", "Andersson"},   {"Tessa", "Ferguson"},
    {"Ingrid", "Estrada"},    {"Lily", "Ivanova"},     {"Omar", "Jordan"},
    {"Tara", "Erikson"},      {"Lena", "Coleman"},     {"Irene", "Thornton"},
    {"Ruth", "Walsh"},        {"Austin", "Petrov"},    {"Megan", "Santos"},
    {"Monica", "Ford"},       {"Beth", "Ibrahim"},     {"Edward", "Ramirez"},
    {"Sara", "Silva"},        {"Steven", "Lowe"},      {"Ruby", "Nash"},
    {"Timothy", "Jimenez"},   {"Gregory", "Irwin"},    {"Arthur", "Brooks"},
    {"Vera", "Marshall"},     {"Sonia", "Fischer"},    {"Robert", "Johnson"},
    {"Gary", "Tanaka"},       {"Benjamin", "Bennett"}, {"Kwame", "Novak"},
    {"Nicholas", "Lambert"},  {"Joan", "Olsen"},       {"Sean", "Reed"},
    {"Luca", "Duncan"},       {"Emma", "Haddad"},      {"Amelia", "Jovanovic"},
    {"Hana", "Lopez"},        {"Terry", "Abbott"},     {"Sofia", "Green"},
    {"Michael", "Porter"},    {"Rosa", "Sullivan"},    {"Walter", "Campbell"},
    {"Ravi", "Kaur"},         {"Brian", "Ellis"},      {"Dennis", "Meyer"},
    {"Carl", "Rivera"},       {"Kate", "Baker"},       {"James", "Chen"},
    {"Lara", "Hill"},         {"Matthew", "Wagner"},   {"Maria", "Mendoza"},
    {"Ronald", "Zimmerman"},  {"Ava", "Hunt"},         {"Keiko", "Kennedy"},
    {"Claire", "Li"},         {"Amara", "Obi"},        {"Peter", "Nguyen"},
    {"Janet", "Ortiz"},       {"Roger", "Carter"},     {"Hannah", "Edwards"},
    {"Ines", "Barnes"},       {"Alice", "Oliveira"},   {"Paul", "Valdez"},
    {"Joshua", "Iqbal"},      {"Lawrence", "Russo"},   {"Jeremy", "Ingram"},
    {"Yuki", "Gallagher"},    {"David", "Sato"},       {"Mateo", "Dawson"},
    {"Aaron", "Richter"},     {"Alexander", "Murphy"}, {"Paula", "Hansen"},
    {"Emily", "Moreno"},      {"Tomas", "Vance"},      {"Diana", "Moss"},
    {"Nadia", "Harper"},      {"Julia", "Quinn"},      {"Mia", "Kaplan"},
    {"Andrew", "Watts"},      {"Grace", "Kowalski"},   {"Patrick", "Osei"},
    {"Kim", "Yamamoto"},      {"Isabel", "Gupta"},     {"Dana", "Young"},
    {"Samuel", "Diaz"},       {"Rita", "Vasquez"},     {"Chloe", "Hoffman"},
    {"Anthony", "Fernandez"}, {"Brandon", "Gordon"},   {"Ethan", "Banerjee"},
    {"Justin", "Larsen"},     {"Stephen", "Okafor"},   {"Kara", "Davies"},
    {"Fatima", "Collins"},    {"Christian", "Powell"}, {"Helen", "Dubois"},
    {"Erin", "Flores"},       {"William", "Jackson"},  {"Jose", "Garcia"},
    {"Rahul", "Patel"},       {"Charles", "Price"},    {"Amy", "Sandoval"},
    {"Frank", "Ward"},        {"Mark", "Evans"},
}};

// Users 6 to 22, as indices into kMembers; users 13 to 15 are also in "Domain Admins".
constexpr std::array<int, 17> kUserMembers{4,  12, 19, 27,  35,  43,  52,  61, 70,
                                           79, 88, 97, 106, 115, 124, 133, 142};
// The persons of "Domain Admins" after "Administrator": 61, 70 and 79 are users 13 to 15.
constexpr std::array<int, 7> kDomainAdmins{2, 61, 9, 70, 15, 79, 23};
// The persons of "Enterprise Admins", listed before "Administrator".
constexpr std::array<int, 4> kEnterpriseAdmins{9, 61, 2, 70};
// The persons of "Administrators"; none of them has an account in the users set.
constexpr std::array<int, 11> kAdministrators{30, 38, 46, 55, 64, 73, 85, 94, 103, 112, 121};

using V = RecordValue;

// Given name and surname without a space: kMembers[4] gives "RaymondHayes". Users 6 to 22 and the
// group rows both take their account names from here, which is what lets a user be matched with
// their memberships.
QString joined(const Person &person) {
    return QLatin1String(person.given) + QLatin1String(person.surname);
}

// Logon allowed Monday to Friday from 10:00 to 20:00 (hour cells 24d + h, d 1..5, h 10..19).
QString weekdayHours() {
    // The first open cell is 24 * 1 + 10 = 34 and the last 24 * 5 + 19 = 139, fifty in all; days 0
    // and 6 stay closed.
    QString hours(168, u'0');
    for (int day = 1; day <= 5; ++day)
        for (int hour = 10; hour <= 19; ++hour)
            hours[24 * day + hour] = u'1';
    return hours;
}

// Filled by position in buildUsers(), with five bools in a row before `expired`: swapping two
// members would still compile and silently change the sample users.
struct UserFlags {
    bool enabled;
    bool domainAdmin;
    bool neverExpires;
    bool neverLoggedIn;
    bool pwdRequired;
    bool expired;
    enum Hours { All, Weekdays, None } hours;
};

// Turns one row of flags into a full record; fields without a flag get the same value for every
// user. `person` may be null for built-in accounts, whose given name, surname and display name
// then become null values. `displayName` has an effect only when there is a person.
UserRecord userRecord(const QString &account, const Person *person, bool displayName,
                      const UserFlags &flags) {
    // Three fields follow from this one flag and have to agree: a user who logged on gets the 2024
    // date and the number 0 for daysAgo, one who never did gets the 1900 date and the text "-1".
    const bool loggedOn = !flags.neverLoggedIn;
    QString hours;
    // Both real schedules must be exactly 168 characters of '0' and '1', the form RecordValue
    // packs into 21 bytes. "N/A" is an ordinary short text for accounts without hours.
    switch (flags.hours) {
    case UserFlags::All:
        hours = QString(168, u'1');
        break;
    case UserFlags::Weekdays:
        hours = weekdayHours();
        break;
    case UserFlags::None:
        hours = QStringLiteral("N/A");
        break;
    }
    UserRecord user;
    user.passwordNeverExpires = V::boolean(flags.neverExpires);
    user.enabled = V::boolean(flags.enabled);
    user.givenName = person ? V::text(QLatin1StringView(person->given)) : V::null();
    user.lastLogonDate = V::text(loggedOn ? QStringLiteral("2024-08-09 04:59:57")
                                          : QStringLiteral("1900-01-01 00:00:00"));
    user.surname = person ? V::text(QLatin1StringView(person->surname)) : V::null();
    user.neverLoggedIn = V::boolean(flags.neverLoggedIn);
    user.pwdRequired = V::boolean(flags.pwdRequired);
    user.domainAdmin = V::boolean(flags.domainAdmin);
    user.smartcard = V::boolean(false);
    // A logon today is the number 0; "no logon" is the text "-1", as the script prints it.
    user.daysAgo = loggedOn ? V::number(0) : V::text(QStringLiteral("-1"));
    user.clientId = V::number(1);
    user.passwordExpired = V::boolean(flags.expired);
    // Null unless asked for: users 4 and 5 get "Sanjay Stewart" and "George Park", while users 6
    // to 22 have their names but no display name.
    user.displayName =
        person && displayName
            ? V::text(QLatin1StringView(person->given) + u' ' + QLatin1StringView(person->surname))
            : V::null();
    user.emailAddress = V::null();
    user.timeCreated = V::text(QStringLiteral("2024-08-09 05:24:36"));
    user.account = V::text(account);
    user.logonHours = V::text(hours);
    return user;
}

// Builds 22 users in a fixed order: three built-in accounts, the two short-named persons, then 17
// persons picked from kMembers. The "user N" numbers in this file's comments are positions in this
// order, counted from 1, so a record inserted early shifts them.
std::vector<UserRecord> buildUsers() {
    using H = UserFlags::Hours;
    // enabled, domainAdmin, neverExpires, neverLoggedIn, pwdRequired, expired, hours
    constexpr UserFlags person{true, false, false, true, false, false, H::All};
    constexpr UserFlags weekdays{true, false, false, true, false, false, H::Weekdays};
    constexpr UserFlags admin{true, true, false, true, false, false, H::All};
    constexpr UserFlags disabled{false, false, false, true, false, false, H::All};

    std::vector<UserRecord> records;
    // The only user here with a logon on record; the fourth flag is true for the other 21.
    records.push_back(userRecord(QStringLiteral("Administrator"), nullptr, false,
                                 {true, true, true, false, false, false, H::All}));
    // The only user with pwdRequired set. Guest and krbtgt are also the only two whose logon hours
    // are "N/A".
    records.push_back(userRecord(QStringLiteral("Guest"), nullptr, false,
                                 {false, false, true, true, true, false, H::None}));
    records.push_back(userRecord(QStringLiteral("krbtgt"), nullptr, false,
                                 {false, false, false, true, false, true, H::None}));

    // One row per entry of kShortNamed, in the same order: the first belongs to "sstewart", the
    // second to "gpark". Both have an expired password.
    const std::array<UserFlags, 2> shortFlags{{
        {true, true, false, true, false, true, H::All},
        {true, false, false, true, false, true, H::Weekdays},
    }};
    for (std::size_t i = 0; i < kShortNamed.size(); ++i) {
        const Person &p = kShortNamed[i];
        // First letter of the given name plus the surname, in lower case: George Park becomes
        // "gpark".
        const QString account =
            (QLatin1String(p.given).left(1) + QLatin1String(p.surname)).toLower();
        records.push_back(userRecord(account, &p, true, shortFlags[i]));
    }

    // Users 6 to 22 in record order.
    const std::array<UserFlags, 17> flags{weekdays, weekdays, weekdays, weekdays, person,  person,
                                          weekdays, admin,    admin,    admin,    person,  disabled,
                                          disabled, disabled, disabled, disabled, disabled};
    // Pairs kUserMembers and `flags` by position, so the two must be changed together. For i = 0,
    // index 4 is Raymond Hayes with weekday hours; for i = 7, index 61 is Austin Petrov, user 13,
    // with the admin flags. The domainAdmin flag is set by hand, not derived from buildGroups(),
    // so a change to kDomainAdmins needs a matching one here.
    for (std::size_t i = 0; i < kUserMembers.size(); ++i) {
        const Person &p = kMembers[kUserMembers[i]];
        records.push_back(userRecord(joined(p), &p, false, flags[i]));
    }
    return records;
}

// One row stands for one membership and repeats the group's name. The logon name goes into
// `accountName`, while `account` is null in all sample rows. A null `person` marks a built-in
// account and gives null names.
GroupMemberRecord memberRecord(const char *group, const QString &accountName,
                               const Person *person) {
    GroupMemberRecord member;
    member.account = V::null();
    member.group = V::text(QLatin1StringView(group));
    member.givenName = person ? V::text(QLatin1StringView(person->given)) : V::null();
    member.accountName = V::text(accountName);
    member.surname = person ? V::text(QLatin1StringView(person->surname)) : V::null();
    return member;
}

// Writes one row per member, the rows of a group next to each other: 8 for "Domain Admins", 154
// for "Domain Users", 5 for "Enterprise Admins", one each for the next two groups and 11 for
// "Administrators", 180 in all. An account in several groups appears once in each.
std::vector<GroupMemberRecord> buildGroups() {
    const QString administrator = QStringLiteral("Administrator");
    std::vector<GroupMemberRecord> rows;
    const auto add = [&rows](const char *group, const QString &accountName, const Person *person) {
        rows.push_back(memberRecord(group, accountName, person));
    };
    // `auto` lets one lambda take index arrays of different sizes. The indices are not checked
    // against kMembers, so they must stay within 0 to 151.
    const auto addPersons = [&add](const char *group, auto indices) {
        for (const int index : indices)
            add(group, joined(kMembers[index]), &kMembers[index]);
    };

    add("Domain Admins", administrator, nullptr);
    addPersons("Domain Admins", kDomainAdmins);

    // The two built-in accounts come first, then all 152 persons in table order. Guest and the two
    // short-named users get no row.
    add("Domain Users", administrator, nullptr);
    add("Domain Users", QStringLiteral("krbtgt"), nullptr);
    for (const Person &p : kMembers)
        add("Domain Users", joined(p), &p);

    // Here the persons precede "Administrator", the reverse of "Domain Admins"; the order of these
    // calls is the order of the rows.
    addPersons("Enterprise Admins", kEnterpriseAdmins);
    add("Enterprise Admins", administrator, nullptr);

    add("Schema Admins", administrator, nullptr);
    add("Group Policy Creator Owners", administrator, nullptr);

    addPersons("Administrators", kAdministrators);
    return rows;
}

// `lastLogonDate` is a bare date; the time is appended here, so "2024-08-09" becomes "2024-08-09
// 04:59:16". Every sample computer is enabled and, unlike the users with their number 1, has a
// null clientId.
ComputerRecord computerRecord(const QString &name, const char *system, const QString &address,
                              const char *lastLogonDate) {
    ComputerRecord computer;
    computer.compEnabled = V::boolean(true);
    computer.clientId = V::null();
    computer.ipv4Address = V::text(address);
    computer.timeCreated = V::text(QStringLiteral("2024-08-17 09:40:41"));
    computer.lastlogon = V::text(QLatin1StringView(lastLogonDate) + QLatin1StringView(" 04:59:16"));
    computer.computerName = V::text(name);
    computer.operatingSystem = V::text(QLatin1StringView(system));
    return computer;
}

std::vector<ComputerRecord> buildComputers() {
    // The position decides which workstation gets the date. The first eight go back a month at a
    // time from August to January 2024, the ninth lies in February 2023, and the last five start
    // again from August, so the sample has both recent and long unused machines.
    constexpr std::array<const char *, 14> workstationLogons{
        "2024-08-09", "2024-07-09", "2024-06-09", "2024-05-09", "2024-04-09",
        "2024-03-09", "2024-02-09", "2024-01-09", "2023-02-09", "2024-08-09",
        "2024-07-09", "2024-06-09", "2024-05-09", "2024-04-09"};

    std::vector<ComputerRecord> records;
    // The one server of the set, ahead of the 14 workstations, 15 computers in all.
    records.push_back(computerRecord(QStringLiteral("DC01"), "Windows Server 2022 Standard",
                                     QStringLiteral("192.168.20.10"), "2024-08-09"));
    for (std::size_t i = 0; i < workstationLogons.size(); ++i) {
        // Counts from 1 and drives both name and address: 1 gives "WKS-001" with the last address
        // part 100 + 3 * 1 = 103, and 14 gives "WKS-014" with 142. In a longer list that part
        // would pass 255 from number 52 on.
        const int number = static_cast<int>(i) + 1;
        records.push_back(computerRecord(
            QStringLiteral("WKS-%1").arg(number, 3, 10, QLatin1Char('0')), "Windows 11 Pro",
            QStringLiteral("192.168.20.%1").arg(100 + 3 * number), workstationLogons[i]));
    }
    return records;
}

} // namespace

const RecordSets &sampleRecordSets() {
    static const RecordSets sets{buildUsers(), buildGroups(), buildComputers(), std::nullopt};
    return sets;
}

// Written from the shared records on the first call and kept, so repeated calls cost nothing more
// and text and records cannot drift apart.
const QString &LoadData() {
    static const QString text = json_text::setText(sampleRecordSets().users);
    return text;
}

// Has a cached text of its own: asking for the groups does not write out the users or the
// computers.
const QString &LoadGroups() {
    static const QString text = json_text::setText(sampleRecordSets().groups);
    return text;
}

// Works like the two above; whichever of the three is called first also triggers the building of
// the records.
const QString &LoadComputers() {
    static const QString text = json_text::setText(sampleRecordSets().computers);
    return text;
}

} // namespace quorvel
