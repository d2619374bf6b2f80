// The built-in sample data set. The texts are written field by field so that every object's
// keys keep the order the collection scripts happen to print on the domain the sample was
// taken from (QJsonObject would sort them), and are built once on first use.
#include "directory/sample_data_set.h"

#include "directory/json_text.h"

#include <QLatin1String>
#include <QStringList>

#include <array>
#include <initializer_list>
#include <utility>

namespace quorvel {

namespace {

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

using namespace json_text;

QString joined(const Person &person) {
    return QLatin1String(person.given) + QLatin1String(person.surname);
}

// Logon allowed Monday to Friday from 10:00 to 20:00 (hour cells 24d + h, d 1..5, h 10..19).
QString weekdayHours() {
    QString hours(168, u'0');
    for (int day = 1; day <= 5; ++day)
        for (int hour = 10; hour <= 19; ++hour)
            hours[24 * day + hour] = u'1';
    return hours;
}

struct UserFlags {
    bool enabled;
    bool domainAdmin;
    bool neverExpires;
    bool neverLoggedIn;
    bool pwdRequired;
    bool expired;
    enum Hours { All, Weekdays, None } hours;
};

QString userRecord(const QString &account, const Person *person, bool displayName,
                   const UserFlags &flags) {
    const bool loggedOn = !flags.neverLoggedIn;
    QString hours;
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
    const QString given = person ? str(person->given) : nullToken();
    const QString surname = person ? str(person->surname) : nullToken();
    const QString display =
        person && displayName
            ? str(QLatin1String(person->given) + u' ' + QLatin1String(person->surname))
            : nullToken();
    return object({
        {"PasswordNeverExpires", boolean(flags.neverExpires)},
        {"Enabled", boolean(flags.enabled)},
        {"GivenName", given},
        {"LastLogonDate", str(loggedOn ? "2024-08-09 04:59:57" : "1900-01-01 00:00:00")},
        {"Surname", surname},
        {"NeverLoggedIn", boolean(flags.neverLoggedIn)},
        {"PwdRequired", boolean(flags.pwdRequired)},
        {"DomainAdmin", boolean(flags.domainAdmin)},
        {"Smartcard", boolean(false)},
        // A logon today is the number 0; "no logon" is the text "-1", as the script prints it.
        {"DaysAgo", loggedOn ? QStringLiteral("0") : str("-1")},
        {"ClientID", QStringLiteral("1")},
        {"PasswordExpired", boolean(flags.expired)},
        {"DisplayName", display},
        {"EmailAddress", nullToken()},
        {"TimeCreated", str("2024-08-09 05:24:36")},
        {"Account", str(account)},
        {"LogonHours", str(hours)},
    });
}

QString buildUsers() {
    using H = UserFlags::Hours;
    // enabled, domainAdmin, neverExpires, neverLoggedIn, pwdRequired, expired, hours
    constexpr UserFlags person{true, false, false, true, false, false, H::All};
    constexpr UserFlags weekdays{true, false, false, true, false, false, H::Weekdays};
    constexpr UserFlags admin{true, true, false, true, false, false, H::All};
    constexpr UserFlags disabled{false, false, false, true, false, false, H::All};

    QStringList records;
    records << userRecord(QStringLiteral("Administrator"), nullptr, false,
                          {true, true, true, false, false, false, H::All});
    records << userRecord(QStringLiteral("Guest"), nullptr, false,
                          {false, false, true, true, true, false, H::None});
    records << userRecord(QStringLiteral("krbtgt"), nullptr, false,
                          {false, false, false, true, false, true, H::None});

    const std::array<UserFlags, 2> shortFlags{{
        {true, true, false, true, false, true, H::All},
        {true, false, false, true, false, true, H::Weekdays},
    }};
    for (std::size_t i = 0; i < kShortNamed.size(); ++i) {
        const Person &p = kShortNamed[i];
        const QString account =
            (QLatin1String(p.given).left(1) + QLatin1String(p.surname)).toLower();
        records << userRecord(account, &p, true, shortFlags[i]);
    }

    // Users 6 to 22 in record order.
    const std::array<UserFlags, 17> flags{weekdays, weekdays, weekdays, weekdays, person,  person,
                                          weekdays, admin,    admin,    admin,    person,  disabled,
                                          disabled, disabled, disabled, disabled, disabled};
    for (std::size_t i = 0; i < kUserMembers.size(); ++i) {
        const Person &p = kMembers[kUserMembers[i]];
        records << userRecord(joined(p), &p, false, flags[i]);
    }
    return array(records);
}

QString memberRecord(const char *group, const QString &accountName, const Person *person) {
    return object({
        {"Account", nullToken()},
        {"Group", str(group)},
        {"GivenName", person ? str(person->given) : nullToken()},
        {"AccountName", str(accountName)},
        {"Surname", person ? str(person->surname) : nullToken()},
    });
}

QString buildGroups() {
    const QString administrator = QStringLiteral("Administrator");
    QStringList rows;
    auto addPersons = [&rows](const char *group, auto indices) {
        for (const int index : indices)
            rows << memberRecord(group, joined(kMembers[index]), &kMembers[index]);
    };

    rows << memberRecord("Domain Admins", administrator, nullptr);
    addPersons("Domain Admins", kDomainAdmins);

    rows << memberRecord("Domain Users", administrator, nullptr);
    rows << memberRecord("Domain Users", QStringLiteral("krbtgt"), nullptr);
    for (const Person &p : kMembers)
        rows << memberRecord("Domain Users", joined(p), &p);

    addPersons("Enterprise Admins", kEnterpriseAdmins);
    rows << memberRecord("Enterprise Admins", administrator, nullptr);

    rows << memberRecord("Schema Admins", administrator, nullptr);
    rows << memberRecord("Group Policy Creator Owners", administrator, nullptr);

    addPersons("Administrators", kAdministrators);
    return array(rows);
}

QString computerRecord(const QString &name, const char *system, const QString &address,
                       const char *lastLogonDate) {
    return object({
        {"CompEnabled", boolean(true)},
        {"ClientID", nullToken()},
        {"IPv4Address", str(address)},
        {"TimeCreated", str("2024-08-17 09:40:41")},
        {"Lastlogon", str(QLatin1String(lastLogonDate) + QLatin1String(" 04:59:16"))},
        {"ComputerName", str(name)},
        {"OperatingSystem", str(system)},
    });
}

QString buildComputers() {
    constexpr std::array<const char *, 14> workstationLogons{
        "2024-08-09", "2024-07-09", "2024-06-09", "2024-05-09", "2024-04-09",
        "2024-03-09", "2024-02-09", "2024-01-09", "2023-02-09", "2024-08-09",
        "2024-07-09", "2024-06-09", "2024-05-09", "2024-04-09"};

    QStringList records;
    records << computerRecord(QStringLiteral("DC01"), "Windows Server 2022 Standard",
                              QStringLiteral("192.168.20.10"), "2024-08-09");
    for (std::size_t i = 0; i < workstationLogons.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        records << computerRecord(
            QStringLiteral("WKS-%1").arg(number, 3, 10, QLatin1Char('0')), "Windows 11 Pro",
            QStringLiteral("192.168.20.%1").arg(100 + 3 * number), workstationLogons[i]);
    }
    return array(records);
}

} // namespace

const QString &LoadData() {
    static const QString text = buildUsers();
    return text;
}

const QString &LoadGroups() {
    static const QString text = buildGroups();
    return text;
}

const QString &LoadComputers() {
    static const QString text = buildComputers();
    return text;
}

} // namespace quorvel
