// The synthetic domain generator. Each record is written through the record set writer as soon
// as it is made, without a JSON document in between, so that generating a large domain costs
// little more memory than the texts themselves and the benchmark's memory figure belongs to the
// report.
#include "bench/synthetic_domain.h"

#include "common/error.h"
#include "directory/json_text.h"

#include <QDate>
#include <QSet>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace quorvel::bench {

namespace {

// Given names and surnames of a mixed workforce; a few carry letters outside Windows-1252, as
// real directories do, so the report's transliteration is part of what is measured.
constexpr std::array kGivenNames = {
    u"James",   u"Mary",      u"Robert",      u"Patricia",   u"John",       u"Jennifer",
    u"Michael", u"Linda",     u"David",       u"Elizabeth",  u"William",    u"Barbara",
    u"Richard", u"Susan",     u"Joseph",      u"Jessica",    u"Thomas",     u"Sarah",
    u"Charles", u"Karen",     u"Christopher", u"Lisa",       u"Daniel",     u"Nancy",
    u"Matthew", u"Betty",     u"Anthony",     u"Margaret",   u"Mark",       u"Sandra",
    u"Donald",  u"Ashley",    u"Steven",      u"Kimberly",   u"Paul",       u"Emily",
    u"Andrew",  u"Donna",     u"Joshua",      u"Michelle",   u"Kenneth",    u"Carol",
    u"Kevin",   u"Amanda",    u"Brian",       u"Dorothy",    u"George",     u"Melissa",
    u"Timothy", u"Deborah",   u"Ronald",      u"Stephanie",  u"Edward",     u"Rebecca",
    u"Jason",   u"Sharon",    u"Jeffrey",     u"Laura",      u"Ryan",       u"Cynthia",
    u"Jacob",   u"Kathleen",  u"Gary",        u"Amy",        u"Nicholas",   u"Angela",
    u"Eric",    u"Shirley",   u"Jonathan",    u"Anna",       u"Stephen",    u"Brenda",
    u"Larry",   u"Pamela",    u"Justin",      u"Emma",       u"Scott",      u"Nicole",
    u"Brandon", u"Helen",     u"Benjamin",    u"Samantha",   u"Samuel",     u"Katherine",
    u"Gregory", u"Christine", u"Alexander",   u"Debra",      u"Frank",      u"Rachel",
    u"Patrick", u"Carolyn",   u"Raymond",     u"Janet",      u"Jack",       u"Catherine",
    u"Dennis",  u"Maria",     u"Jerry",       u"Heather",    u"Tyler",      u"Diane",
    u"Aaron",   u"Ruth",      u"Jose",        u"Julie",      u"Adam",       u"Olivia",
    u"Nathan",  u"Joyce",     u"Henry",       u"Virginia",   u"Douglas",    u"Victoria",
    u"Zachary", u"Kelly",     u"Peter",       u"Lauren",     u"Kyle",       u"Christina",
    u"Ethan",   u"Joan",      u"Walter",      u"Evelyn",     u"Noah",       u"Judith",
    u"Jeremy",  u"Megan",     u"Christian",   u"Andrea",     u"Keith",      u"Cheryl",
    u"Roger",   u"Hannah",    u"Terry",       u"Jacqueline", u"Gerald",     u"Martha",
    u"Harold",  u"Gloria",    u"Sean",        u"Teresa",     u"Austin",     u"Ann",
    u"Carl",    u"Sara",      u"Arthur",      u"Madison",    u"Lawrence",   u"Frances",
    u"Dylan",   u"Kathryn",   u"Jesse",       u"Janice",     u"Jordan",     u"Jean",
    u"Bryan",   u"Abigail",   u"Billy",       u"Alice",      u"Joe",        u"Julia",
    u"Bruce",   u"Judy",      u"Gabriel",     u"Sophia",     u"Logan",      u"Grace",
    u"Albert",  u"Denise",    u"Willie",      u"Amber",      u"Alan",       u"Doris",
    u"Juan",    u"Marilyn",   u"Wayne",       u"Danielle",   u"Elijah",     u"Beverly",
    u"Randy",   u"Isabella",  u"Roy",         u"Theresa",    u"Vincent",    u"Diana",
    u"Ralph",   u"Natalie",   u"Eugene",      u"Brittany",   u"Russell",    u"Charlotte",
    u"Bobby",   u"Marie",     u"Mason",       u"Kayla",      u"Philip",     u"Alexis",
    u"Louis",   u"Lori",      u"José",        u"Zoë",        u"François",   u"Søren",
    u"Björn",   u"Inés",      u"Renée",       u"Łukasz",     u"Małgorzata", u"Jiří",
    u"Aiko",    u"Hiroshi",   u"Priya",       u"Rahul",      u"Wei",        u"Mei",
    u"Olumide", u"Chidi",     u"Fatima",      u"Omar",       u"Ingrid",     u"Lars",
    u"Anouk",   u"Sven",
};

// pick() reduces a random number by the table's size, so adding or removing a name here changes
// the accounts drawn for a given seed. Entries such as O'Brien and van Dijk make asciiFold() drop
// apostrophes and spaces.
constexpr std::array kSurnames = {
    u"Smith",      u"Johnson",    u"Williams",   u"Brown",     u"Jones",     u"Garcia",
    u"Miller",     u"Davis",      u"Rodriguez",  u"Martinez",  u"Hernandez", u"Lopez",
    u"Gonzalez",   u"Wilson",     u"Anderson",   u"Thomas",    u"Taylor",    u"Moore",
    u"Jackson",    u"Martin",     u"Lee",        u"Perez",     u"Thompson",  u"White",
    u"Harris",     u"Sanchez",    u"Clark",      u"Ramirez",   u"Lewis",     u"Robinson",
    u"Walker",     u"Young",      u"Allen",      u"King",      u"Wright",    u"Scott",
    u"Torres",     u"Nguyen",     u"Hill",       u"Flores",    u"Green",     u"Adams",
    u"Nelson",     u"Baker",      u"Hall",       u"Rivera",    u"Campbell",  u"Mitchell",
    u"Carter",     u"Roberts",    u"Gomez",      u"Phillips",  u"Evans",     u"Turner",
    u"Diaz",       u"Parker",     u"Cruz",       u"Edwards",   u"Collins",   u"Reyes",
    u"Stewart",    u"Morris",     u"Morales",    u"Murphy",    u"Cook",      u"Rogers",
    u"Gutierrez",  u"Ortiz",      u"Morgan",     u"Cooper",    u"Peterson",  u"Bailey",
    u"Reed",       u"Kelly",      u"Howard",     u"Ramos",     u"Kim",       u"Cox",
    u"Ward",       u"Richardson", u"Watson",     u"Brooks",    u"Chavez",    u"Wood",
    u"James",      u"Bennett",    u"Gray",       u"Mendoza",   u"Ruiz",      u"Hughes",
    u"Price",      u"Alvarez",    u"Castillo",   u"Sanders",   u"Patel",     u"Myers",
    u"Long",       u"Ross",       u"Foster",     u"Jimenez",   u"Powell",    u"Jenkins",
    u"Perry",      u"Russell",    u"Sullivan",   u"Bell",      u"Coleman",   u"Butler",
    u"Henderson",  u"Barnes",     u"Gonzales",   u"Fisher",    u"Vasquez",   u"Simmons",
    u"Romero",     u"Jordan",     u"Patterson",  u"Alexander", u"Hamilton",  u"Graham",
    u"Reynolds",   u"Griffin",    u"Wallace",    u"Moreno",    u"West",      u"Cole",
    u"Hayes",      u"Bryant",     u"Herrera",    u"Gibson",    u"Ellis",     u"Tran",
    u"Medina",     u"Aguilar",    u"Stevens",    u"Murray",    u"Ford",      u"Castro",
    u"Marshall",   u"Owens",      u"Harrison",   u"Fernandez", u"McDonald",  u"Woods",
    u"Washington", u"Kennedy",    u"Wells",      u"Vargas",    u"Henry",     u"Chen",
    u"Freeman",    u"Webb",       u"Tucker",     u"Guzman",    u"Burns",     u"Crawford",
    u"Olson",      u"Simpson",    u"Porter",     u"Hunter",    u"Gordon",    u"Mendez",
    u"Silva",      u"Shaw",       u"Snyder",     u"Mason",     u"Dixon",     u"Munoz",
    u"Hunt",       u"Hicks",      u"Holmes",     u"Palmer",    u"Wagner",    u"Black",
    u"Robertson",  u"Boyd",       u"Rose",       u"Stone",     u"Salazar",   u"Fox",
    u"Warren",     u"Mills",      u"Meyer",      u"Rice",      u"Schmidt",   u"Garza",
    u"Daniels",    u"Ferguson",   u"Nichols",    u"Stephens",  u"Soto",      u"Weaver",
    u"Ryan",       u"Gardner",    u"Payne",      u"Grant",     u"O'Brien",   u"O'Connor",
    u"Müller",     u"Schröder",   u"Núñez",      u"García",    u"Peña",      u"Lefèvre",
    u"Dvořák",     u"Kowalczyk",  u"Wiśniewski", u"Nguyễn",    u"Tanaka",    u"Suzuki",
    u"Sato",       u"Sharma",     u"Gupta",      u"Wang",      u"Zhang",     u"Okafor",
    u"Adeyemi",    u"Haddad",     u"Andersson",  u"Johansson", u"Larsen",    u"de Vries",
    u"van Dijk",   u"Rossi",
};

// Applications that run under service accounts.
constexpr std::array kServices = {u"backup", u"sql",  u"sccm",    u"exchange", u"sharepoint",
                                  u"veeam",  u"scan", u"monitor", u"iis",      u"adsync",
                                  u"print",  u"crm",  u"erp",     u"jenkins",  u"splunk"};

// Computers take their site by position modulo the table's size, without a random draw, and the
// same index goes into the second part of their address.
constexpr std::array kSites = {u"NYC", u"CHI", u"LON", u"BER", u"TOR", u"SFO", u"SYD", u"MAD"};

constexpr std::array kServerRoles = {u"FS",  u"SQL", u"APP", u"WEB", u"PRN",
                                     u"EXC", u"BKP", u"HV",  u"RDS", u"CA"};

const QString kDomainSuffix = QStringLiteral("@corp.example.com");
// Stands in the users set for an account without a logon; the computers set uses kComputerNever
// instead.
const QString kNever = QStringLiteral("1900-01-01 00:00:00");
// A computer that never logged on: file time 0 in the local time of a host five hours behind
// UTC, as the collection script on an East Coast domain controller writes it.
const QString kComputerNever = QStringLiteral("1600-12-31 19:00:00");
// The first ten characters are an ISO date, and userRecord() relies on that when it reads the day
// back out of the finished text.
const QString kTimestampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A small, fully specified generator (SplitMix64): the standard library's distributions differ
// between implementations, and the benchmark must see the same domain everywhere.
class Random {
public:
    // The seed is the whole state, so equal seeds give equal sequences.
    explicit Random(std::uint64_t seed)
        : m_state(seed) {}

    // The state moves on by an odd constant modulo 2^64, so it passes through all 2^64 values
    // before it repeats. The shifts and multiplications then scatter its bits. The arithmetic has
    // to stay unsigned, since it depends on wrapping around.
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // A number from 0 to n - 1.
    int below(int n) {
        // The modulo bias is below 2^-32 for the small ranges used here.
        return static_cast<int>(next() % static_cast<std::uint64_t>(n));
    }
    // Both ends are included: between(1, 30) is 1 + below(30), hence 1 to 30. `low` must not
    // exceed `high`, or below() gets a range that is not positive.
    int between(int low, int high) { return low + below(high - low + 1); }
    // The top 53 bits times 2^-53 give a number in [0, 1) that a double holds exactly, so p = 0
    // never succeeds and p = 1 always does. Each call uses up one number whatever the outcome, so
    // adding or dropping a call shifts all later draws.
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }

    // Needs a table that is not empty, because below() divides by its size. The entry comes back
    // by value, which for the name tables is a pointer to a literal.
    template <typename Array> auto pick(const Array &items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }

private:
    std::uint64_t m_state;
};

// Weeks that never repeat. A day is closed or open for one span of whole hours [from, to): 301
// choices, so a week is a number below 301^7 whose base-301 digits are its days. The accounts
// number 0, 1, 2 ... mapped through a keyed permutation of that range: each gets a week of its
// own that looks drawn at random, without a record of the weeks handed out so far.
class DistinctWeeks {
public:
    // The seed is changed by a constant first, so that the keys do not repeat the first numbers
    // the Generator draws from its own Random with the same seed.
    explicit DistinctWeeks(std::uint64_t seed) {
        Random random(seed ^ 0x686f757273ULL);
        for (std::uint64_t &key : m_keys)
            key = random.next() & kMask;
        // Lists the 24 * 25 / 2 = 300 spans in a fixed order: index 0 is {0, 1}, index 23 is {0,
        // 24}, index 24 is {1, 2}. The position in this list is part of what a week's number
        // means.
        for (int from = 0; from < 24; ++from) {
            for (int to = from + 1; to <= 24; ++to)
                m_spans.push_back({from, to});
        }
    }

    // The walk ends because permute() is a bijection: repeated from a value below kWeeks, it runs
    // round a cycle that must at last return there. For the same reason two counts below kWeeks
    // cannot end at the same week.
    QString next() {
        std::uint64_t week = permute(m_count++);
        while (week >= kWeeks) // cycle-walking keeps the permutation inside [0, kWeeks)
            week = permute(week);
        QString hours(168, u'0');
        // The lowest digit is day 0. Week 326 is 1 * 301 + 25: day 0 gets choice 25, m_spans[24] =
        // {1, 2}, and day 1 gets choice 1, m_spans[0] = {0, 1}. That sets characters 1 and 24; the
        // remaining digits are 0 and leave their days closed.
        for (int day = 0; day < 7; ++day, week /= kDayChoices) {
            const auto choice = static_cast<std::size_t>(week % kDayChoices);
            if (choice == 0)
                continue; // closed
            // Choice 0 is taken by the closed day, so choices 1 to 300 are shifted down to the
            // indexes 0 to 299.
            const auto [from, to] = m_spans[choice - 1];
            for (int hour = from; hour < to; ++hour)
                hours[day * 24 + hour] = u'1';
        }
        return hours;
    }

private:
    // One closed day plus the 300 spans that the constructor lists; the two must agree, or the
    // index into m_spans runs past its end or some spans are never used.
    static constexpr std::uint64_t kDayChoices = 1 + 24 * 25 / 2;
    static constexpr std::uint64_t kWeeks = kDayChoices * kDayChoices * kDayChoices * kDayChoices *
                                            kDayChoices * kDayChoices * kDayChoices;
    static constexpr int kBits = 58; // the smallest power of two above kWeeks
    static constexpr std::uint64_t kMask = (std::uint64_t(1) << kBits) - 1;
    // The first half makes each week reachable by a 58-bit number. The second keeps the walk in
    // next() short: more than half of the range is valid, so fewer than two tries are needed on
    // average.
    static_assert(kWeeks <= kMask && kWeeks > kMask / 2);

    // A bijection of [0, 2^58): each step (adding a key, multiplying by an odd number, folding
    // the high bits into the low ones) is one on its own.
    std::uint64_t permute(std::uint64_t x) const {
        for (const std::uint64_t key : m_keys) {
            x = (x + key) & kMask;
            // An odd factor has an inverse modulo 2^58, so no two values meet here. The 64-bit
            // product may overflow, but that loses only multiples of 2^64 and leaves the low 58
            // bits right.
            x = (x * 0x9e3779b97f4a7c15ULL) & kMask;
            // 29 is half of the 58 bits, so the upper half stays as it was and the same step
            // applied again would undo it.
            x ^= x >> 29;
        }
        return x;
    }

    std::array<std::uint64_t, 3> m_keys{};
    std::vector<std::pair<int, int>> m_spans;
    // Weeks handed out so far, and the next number to be mapped. It must only grow, since a count
    // used twice would give the same week twice.
    std::uint64_t m_count = 0;
};

using V = RecordValue;

// A text, or null when `value` is a null string.
V textOrNull(const QString &value) {
    // The test is for a null string, not an empty one: an empty string that is not null still
    // becomes a text.
    return value.isNull() ? V::null() : V::text(value);
}

// Letters and digits only, without accents, in lower case: what an administrator makes of a name
// when forming a logon name or a mail address.
QString asciiFold(QStringView name) {
    // The decomposition splits an accented letter into its base letter and combining marks, and
    // the marks match no branch below and drop out. Letters that do not decompose, such as ł and
    // ø, need branches of their own. Małgorzata becomes malgorzata, and O'Brien becomes obrien.
    QString folded;
    for (const QChar c : name.toString().normalized(QString::NormalizationForm_D)) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            folded += c;
        else if (u >= u'A' && u <= u'Z')
            folded += c.toLower();
        else if (u == u'ł' || u == u'Ł')
            folded += u'l';
        else if (u == u'ø' || u == u'Ø')
            folded += u'o';
        else if (u == u'ß')
            folded += QLatin1String("ss");
        else if (u == u'æ' || u == u'Æ')
            folded += QLatin1String("ae");
    }
    return folded;
}

// The weekly logon-hours text allowing the hours [from, to) of the given days (0 is Sunday).
QString weekPattern(std::initializer_list<int> days, int from, int to) {
    // Character day * 24 + hour stands for one hour, so Monday from 10 begins at index 34. `to` is
    // excluded and may be 24 at most, or the span would run into the next day.
    QString hours(168, u'0');
    for (const int day : days) {
        for (int hour = from; hour < to; ++hour)
            hours[day * 24 + hour] = u'1';
    }
    return hours;
}

const QString kDomainSid = QStringLiteral("S-1-5-21-1-2-3");

// What is decided about one account before any record is written. The user, security and group
// member records are all built from the same Person, which keeps the sets in agreement.
struct Person {
    QString account;
    QString givenName; // null for built-in and service accounts
    QString surname;
    QString commonName;
    QString displayName;
    // Null when the account has none, which userRecord() writes as a null value.
    QString email;
    bool enabled = true;
    bool domainAdmin = false;
    bool passwordNeverExpires = false;
    bool passwordNotRequired = false;
    bool passwordExpired = false;
    bool smartcard = false;
    // 168 characters of 0 and 1 beginning with Sunday's first hour, or "N/A" for a disabled
    // account.
    QString logonHours;
    int daysAgo = -1; // -1: never logged on
    // Has a value only when daysAgo is not negative.
    QTime logonTime;
};

// Membership of the five small groups, by position in the users set: the first persons of a
// domain are its IT staff, and Administrator (position 0) belongs to all five.
constexpr int kDomainAdmins = 9; // positions 3 to 11
// `first` and `count` describe one unbroken range of positions, {3, 4} being 3 to 6. Ranges of
// different groups may overlap, so one person can be in several groups.
struct SmallGroup {
    const char16_t *name;
    int first; // first person position
    int count; // persons after Administrator
};
// The tables are split in two because the Domain Users rows go between them in the groups set.
constexpr std::array kSmallGroupsBeforeUsers = {SmallGroup{u"Domain Admins", 3, kDomainAdmins}};
constexpr std::array kSmallGroupsAfterUsers = {
    SmallGroup{u"Enterprise Admins", 3, 4},
    SmallGroup{u"Schema Admins", 3, 1},
    SmallGroup{u"Group Policy Creator Owners", 7, 2},
    SmallGroup{u"Administrators", 3, 14},
};
// Position 16 is the last member of the widest range, that of Administrators. run() keeps only the
// persons below this bound, so a group reaching further would silently lose members unless this
// grows too.
constexpr int kStaffEnd = 3 + 14; // persons forced to be enabled people, not services

class Generator {
public:
    // The members are initialised in the order they are declared, which is why the collection time
    // comes before the text made from it.
    Generator(int accounts, std::uint64_t seed, HoursPatterns hours)
        : m_accounts(accounts)
        , m_random(seed)
        , m_collection(syntheticCollectionTime())
        , m_collectionText(m_collection.toString(kTimestampFormat)) {
        if (hours == HoursPatterns::Distinct)
            m_distinctWeeks.emplace(seed);
        // makeEmployee() picks one of these by index for about 15 percent of the enabled
        // employees; the others keep all hours. The last pattern allows no hour at all. A change
        // in their number or order changes which hours a seed gives.
        m_patterns = {
            weekPattern({1, 2, 3, 4, 5}, 10, 20), weekPattern({1, 2, 3, 4, 5}, 7, 19),
            weekPattern({1, 2, 3, 4, 5}, 12, 23), weekPattern({1, 2, 3, 4, 5, 6}, 6, 22),
            weekPattern({0, 6}, 8, 20),           QString(168, u'0'),
        };
    }

    // Persons are drawn first and computers second, from one random stream, so the order of the
    // two loops decides what both sets contain. The security writer stays open across them and
    // collects the domain, then the users, then the computers.
    SyntheticDomain run() {
        SyntheticDomain domain;
        // Measured sizes per record, so that the texts grow without copying.
        domain.users.reserve(qsizetype(m_accounts) * 620);
        domain.computers.reserve(qsizetype(m_accounts) * 220);
        QString domainUsers;
        domainUsers.reserve(qsizetype(m_accounts) * 130);

        // Twice the accounts, because each position gives one user record and one computer record
        // here.
        domain.security.reserve(qsizetype(m_accounts) * 2 * 330);
        json_text::SetWriter<SecurityRecord> security(domain.security);
        security.add(domainSecurityRecord());
        json_text::SetWriter<UserRecord> users(domain.users);
        // Domain Admins come before Domain Users in the finished set, but the staff they are made
        // from is known only as this loop runs. The rows therefore wait in a text of their own,
        // which spares keeping a Person for each account.
        json_text::SetWriter<GroupMemberRecord> domainUsersRows(domainUsers);
        const V domainUsersGroup = V::text(QStringLiteral("Domain Users"));
        std::vector<Person> staff; // positions 0 to kStaffEnd - 1, for the small groups
        for (int i = 0; i < m_accounts; ++i) {
            const Person person = makePerson(i);
            users.add(userRecord(person));
            security.add(userSecurityRecord(person, i));
            domainUsersRows.add(memberRecord(person, domainUsersGroup));
            // Just the first 17 persons are kept. In a smaller domain `staff` is shorter, and
            // addSmallGroup() allows for that.
            if (i < kStaffEnd)
                staff.push_back(person);
        }
        users.finish();
        domainUsersRows.finish();
        // No logon name is made after this point, so the set of taken names can be given up before
        // the groups and computers need memory.
        m_taken.clear();
        m_taken.squeeze();

        json_text::SetWriter<GroupMemberRecord> groups(domain.groups);
        // The extra 8000 characters are for the small groups: at most 30 members, plus
        // Administrator once in each of the five, or 35 rows.
        domain.groups.reserve(domainUsers.size() + 8000);
        for (const SmallGroup &group : kSmallGroupsBeforeUsers)
            addSmallGroup(groups, group, staff);
        // The Domain Users rows are already written; they join the set as they are.
        groups.addSet(domainUsers);
        // Lets go of the copied rows before the computers are made, so that both do not count
        // towards the peak.
        domainUsers = QString();
        for (const SmallGroup &group : kSmallGroupsAfterUsers)
            addSmallGroup(groups, group, staff);
        groups.finish();

        json_text::SetWriter<ComputerRecord> computers(domain.computers);
        for (int i = 0; i < m_accounts; ++i) {
            const ComputerRecord computer = computerRecord(i);
            // The security record is read off the finished computer record, so the two cannot
            // disagree on name, state or operating system.
            security.add(computerSecurityRecord(computer, i));
            computers.add(computer);
        }
        computers.finish();
        // Closed only here, after the computer loop has added its last record.
        security.finish();
        return domain;
    }

private:
    // Must be called once for each position in rising order, because logon names depend on those
    // taken earlier and the random stream moves on. The three built-in accounts draw nothing from
    // that stream.
    Person makePerson(int position) {
        Person p;
        p.logonHours = m_allHours;
        switch (position) {
        case 0:
            p.account = QStringLiteral("Administrator");
            p.domainAdmin = true;
            p.passwordNeverExpires = true;
            p.daysAgo = 0;
            // Earlier in the day than the collection, so pastTimestamp() leaves this logon on the
            // day of the collection.
            p.logonTime = QTime(4, 59, 57);
            break;
        case 1:
            p.account = QStringLiteral("Guest");
            p.enabled = false;
            p.passwordNeverExpires = true;
            p.passwordNotRequired = true;
            break;
        case 2:
            p.account = QStringLiteral("krbtgt");
            p.enabled = false;
            p.passwordExpired = true;
            break;
        default:
            // The position is tested first, so staff use up no draw here. Of the others, about 1.5
            // percent become services.
            if (position >= kStaffEnd && m_random.chance(0.015))
                makeService(p);
            else
                makeEmployee(p, position);
        }
        // Employees already have a full name; built-in and service accounts are listed under their
        // account name instead.
        if (p.commonName.isNull())
            p.commonName = p.account;
        // Runs last, because it replaces whatever hours were chosen before. With distinct weeks,
        // makeEmployee() still makes its draw for a shared pattern, and a disabled account uses up
        // no week.
        if (!p.enabled)
            p.logonHours = QStringLiteral("N/A");
        else if (m_distinctWeeks)
            p.logonHours = m_distinctWeeks->next(); // drawn apart, so the rest stays the same
        return p;
    }

    // Leaves the given name and surname null, and userSecurityRecord() later recognises a service
    // by that.
    void makeService(Person &p) {
        const QString service = QString::fromUtf16(m_random.pick(kServices));
        // There is just one candidate, so a second sql service becomes svc-sql2.
        p.account = uniqueAccount({QStringLiteral("svc-") + service});
        p.displayName = service.toUpper() + QStringLiteral(" service");
        p.passwordNeverExpires = true;
        p.enabled = !m_random.chance(0.1);
        // About 5 percent keep daysAgo at -1, never logged on. Of the rest, 80 percent get 0 days
        // and the others 1 to 30.
        if (!m_random.chance(0.05)) {
            p.daysAgo = m_random.chance(0.8) ? 0 : m_random.between(1, 30);
            p.logonTime = randomTime();
        }
    }

    void makeEmployee(Person &p, int position) {
        const bool staff = position < kStaffEnd;
        p.givenName = QString::fromUtf16(m_random.pick(kGivenNames));
        p.surname = QString::fromUtf16(m_random.pick(kSurnames));
        const QString given = asciiFold(p.givenName);
        const QString sur = asciiFold(p.surname);
        // Mary Jones becomes mjones; if that is taken, mary.jones, and after that mjones2, mjones3
        // and so on.
        p.account = uniqueAccount({given.left(1) + sur, given + u'.' + sur});
        p.commonName = p.givenName + u' ' + p.surname;
        if (!m_random.chance(0.04))
            p.displayName = p.commonName;

        // `staff` is tested first, so those positions are enabled without a draw.
        p.enabled = staff || !m_random.chance(0.12);
        p.domainAdmin = position >= 3 && position < 3 + kDomainAdmins;
        p.passwordNeverExpires = m_random.chance(0.06);
        p.passwordNotRequired = m_random.chance(0.015);
        // A domain admin has a smartcard in any case and skips the draw.
        p.smartcard = p.domainAdmin || m_random.chance(0.03);
        p.passwordExpired = m_random.chance(p.enabled ? 0.04 : 0.25);
        if (p.enabled && !m_random.chance(0.85))
            p.logonHours = m_patterns[static_cast<std::size_t>(
                m_random.below(static_cast<int>(m_patterns.size())))];
        // 92 percent of the enabled and 65 percent of the disabled employees have logged on. For
        // the enabled ones the second test sees only the 30 percent left by the first: 70 percent
        // fall in 0 to 7 days, about 20 in 8 to 60 and about 10 in 61 to 400.
        if (p.enabled ? !m_random.chance(0.08) : !m_random.chance(0.35)) {
            if (!p.enabled)
                p.daysAgo = m_random.between(30, 1500);
            else if (m_random.chance(0.7))
                p.daysAgo = m_random.between(0, 7);
            else if (m_random.chance(0.67))
                p.daysAgo = m_random.between(8, 60);
            else
                p.daysAgo = m_random.between(61, 400);
            p.logonTime = randomTime();
        }
        // Built from the full name, not from the logon name, but with the same number: mjones2
        // goes with mary.jones2. m_lastSuffix still belongs to this person because uniqueAccount()
        // has not been called since.
        if (p.enabled && m_random.chance(0.9))
            p.email = given + u'.' + sur + m_lastSuffix + kDomainSuffix;
    }

    // The first free candidate, else the first with the lowest free number appended, cut to the
    // directory's 20 characters. Remembers in m_lastSuffix the number it appended.
    QString uniqueAccount(const QStringList &candidates) {
        // Cleared first, so that a name found without a number does not inherit the previous
        // account's.
        m_lastSuffix.clear();
        for (const QString &candidate : candidates) {
            // Cut before the lookup, so two long names that differ only after the 20th character
            // count as the same. christopher.richardson is looked up as christopher.richards.
            const QString name = candidate.left(20);
            if (!m_taken.contains(name)) {
                m_taken.insert(name);
                return name;
            }
        }
        for (int n = 2;; ++n) {
            const QString suffix = QString::number(n);
            // The base is cut by the length of the number, so the number survives whole: with 12
            // appended, at most 18 characters of the name remain.
            const QString name = candidates.constFirst().left(20 - suffix.size()) + suffix;
            if (!m_taken.contains(name)) {
                m_taken.insert(name);
                m_lastSuffix = suffix;
                return name;
            }
        }
    }

    // Whole seconds from 00:00:00 to 23:59:59.
    QTime randomTime() { return QTime(0, 0).addSecs(m_random.below(86400)); }

    // The collection time less whole days, at the given time of day; a time later in the day
    // than the collection moves one day back, as a real last logon cannot be in the future.
    QString pastTimestamp(int daysAgo, QTime time) const {
        // With daysAgo 0 and 18:00:00, the result lies after the collection's 05:24:36 and becomes
        // 18:00:00 of the day before. From one day ago on, no time of day can be too late.
        QDateTime at(m_collection.date().addDays(-daysAgo), time, Qt::UTC);
        if (at > m_collection)
            at = at.addDays(-1);
        return at.toString(kTimestampFormat);
    }

    UserRecord userRecord(const Person &p) const {
        const bool never = p.daysAgo < 0;
        QString lastLogon = kNever;
        qint64 daysAgo = -1;
        if (!never) {
            lastLogon = pastTimestamp(p.daysAgo, p.logonTime);
            // Counted again from the finished text, because pastTimestamp() may have moved the
            // logon back a day: a person with daysAgo 0 can end up with 1 here. The date and the
            // number in the record thus agree.
            daysAgo =
                QDate::fromString(lastLogon.left(10), Qt::ISODate).daysTo(m_collection.date());
        }
        UserRecord user;
        user.passwordNeverExpires = V::boolean(p.passwordNeverExpires);
        user.enabled = V::boolean(p.enabled);
        user.givenName = textOrNull(p.givenName);
        user.lastLogonDate = V::text(lastLogon);
        user.surname = textOrNull(p.surname);
        user.neverLoggedIn = V::boolean(never);
        user.pwdRequired = V::boolean(p.passwordNotRequired);
        user.domainAdmin = V::boolean(p.domainAdmin);
        user.smartcard = V::boolean(p.smartcard);
        // The user script writes the text "-1" for an account that never logged on.
        user.daysAgo = never ? V::text(QStringLiteral("-1")) : V::number(daysAgo);
        user.clientId = m_clientId;
        user.passwordExpired = V::boolean(p.passwordExpired);
        user.displayName = textOrNull(p.displayName);
        user.emailAddress = textOrNull(p.email);
        user.timeCreated = m_timeCreated;
        user.account = V::text(p.account);
        user.logonHours = V::text(p.logonHours);
        return user;
    }

    // The group comes as a finished value, so that a loop over many members builds it once. The
    // member is identified by common name, which two persons may share, and `account` stays null.
    static GroupMemberRecord memberRecord(const Person &p, const V &group) {
        GroupMemberRecord member;
        member.account = V::null();
        member.group = group;
        member.givenName = textOrNull(p.givenName);
        member.accountName = V::text(p.commonName);
        member.surname = textOrNull(p.surname);
        return member;
    }

    static void addSmallGroup(json_text::SetWriter<GroupMemberRecord> &rows,
                              const SmallGroup &group, const std::vector<Person> &staff) {
        const V name = V::text(QString::fromUtf16(group.name));
        // The recursive member query meets the nested members first and Administrator last.
        for (int i = group.first; i < group.first + group.count; ++i) {
            // A small domain may not have all the positions: with 5 accounts, Domain Admins gets
            // positions 3 and 4 and then Administrator.
            if (i < static_cast<int>(staff.size()))
                rows.add(memberRecord(staff[static_cast<std::size_t>(i)], name));
        }
        // The front is position 0, Administrator, because run() fills `staff` in order of
        // position.
        if (!staff.empty())
            rows.add(memberRecord(staff.front(), name));
    }

    // The security records follow from the accounts and computers without drawing from the
    // random stream, so the other three sets stay what they were.
    SecurityRecord domainSecurityRecord() const {
        SecurityRecord domain;
        domain.kind = V::text(SecurityKind::Domain);
        domain.account = V::text(QStringLiteral("corp.example"));
        domain.sid = V::text(kDomainSid);
        domain.machineAccountQuota = V::number(10);
        domain.minPwdLength = V::number(8);
        domain.pwdHistoryLength = V::number(24);
        domain.maxPwdAgeDays = V::number(90);
        domain.lockoutThreshold = V::number(10);
        domain.functionalLevel = V::number(7);
        return domain;
    }

    SecurityRecord userSecurityRecord(const Person &p, int position) const {
        static const V none = V::ofKind(V::Kind::Composite, QStringLiteral("[]"));
        // The first three accounts get 500, 501 and 502, the fixed numbers of Administrator, Guest
        // and krbtgt in a Windows domain. Later ones follow their position, beginning with 1103.
        const int rid = position < 3 ? 500 + position : 1100 + position;
        // The bits repeat the flags of the Person. Guest is disabled, with a password that never
        // expires and is not required, and so ends at 0x10222.
        qint64 control = 0x200;
        if (!p.enabled)
            control |= 0x2;
        if (p.passwordNeverExpires)
            control |= 0x10000;
        if (p.passwordNotRequired)
            control |= 0x20;
        // The built-in accounts have no given name either, hence the test of the position.
        const bool service = p.givenName.isNull() && position >= 3;
        QStringList groups;
        // Repeats the Administrators and Domain Admins ranges of the group tables; a change there
        // has to be made here as well, or the security set contradicts the groups set.
        if (position == 0 || (position >= 3 && position < kStaffEnd))
            groups << QStringLiteral("Administrators");
        if (position == 0 || p.domainAdmin)
            groups << QStringLiteral("Domain Admins");
        SecurityRecord record;
        record.kind = V::text(SecurityKind::User);
        record.account = V::text(p.account);
        record.sid = V::text(kDomainSid + QStringLiteral("-%1").arg(rid));
        record.userAccountControl = V::number(control);
        // The list is put together as raw text without escaping. That works because a service's
        // account name has only lower-case letters, digits and a hyphen.
        record.servicePrincipalName =
            service ? V::ofKind(V::Kind::Composite,
                                QStringLiteral("[\"HTTP/%1.corp.example\"]").arg(p.account))
                    : none;
        record.supportedEncryptionTypes = position % 2 == 0 ? V::number(24) : V::null();
        // The condition is the whole || expression. Besides members of the two groups, each 997th
        // position gets the 1 while having no such group.
        record.adminCount = !groups.isEmpty() || position % 997 == 0 ? V::number(1) : V::null();
        // Ages run from 0 to 499 days: position 100 gives 700 % 500 = 200. As 7 and 500 share no
        // factor, 500 positions in a row get 500 different ages.
        record.pwdLastSet =
            V::text(m_collection.addDays(-(position * 7 % 500)).toString(kTimestampFormat));
        record.sidHistory = none;
        record.allowedToDelegateTo = none;
        record.allowedToActOnBehalf = V::boolean(false);
        // The separator closes one quoted name and opens the next, so two groups give
        // ["Administrators","Domain Admins"].
        record.privilegedGroups =
            groups.isEmpty()
                ? none
                : V::ofKind(V::Kind::Composite,
                            QStringLiteral("[\"%1\"]").arg(groups.join(QStringLiteral("\",\""))));
        // True for Administrator and the domain admins at positions 4, 6, 8 and 10, which leaves
        // admins of both sorts in the set.
        record.protectedUser = V::boolean(p.domainAdmin && position % 2 == 0);
        return record;
    }

    static SecurityRecord computerSecurityRecord(const ComputerRecord &computer, int position) {
        static const V none = V::ofKind(V::Kind::Composite, QStringLiteral("[]"));
        // computerRecord() begins its other names with SRV, mac, LT or WS, so the prefix alone
        // tells a domain controller. A new kind of name must not begin with DC.
        const bool controller = computer.computerName.text().startsWith(QStringLiteral("DC"));
        qint64 control = controller ? 0x82000 : 0x1000;
        // Reads the state back from the record's text, and so depends on how V::boolean() writes
        // true.
        if (!computer.compEnabled.textIs(QLatin1StringView("True")))
            control |= 0x2;
        SecurityRecord record;
        record.kind = V::text(SecurityKind::Computer);
        // Windows ends the logon name of a computer account with a dollar sign.
        record.account = V::text(computer.computerName.text() + u'$');
        record.sid = V::text(kDomainSid + QStringLiteral("-%1").arg(200000 + position));
        record.userAccountControl = V::number(control);
        record.servicePrincipalName = none;
        record.supportedEncryptionTypes = V::number(28);
        record.adminCount = V::null();
        record.pwdLastSet = V::null();
        record.sidHistory = none;
        record.allowedToDelegateTo = none;
        record.allowedToActOnBehalf = V::boolean(false);
        record.operatingSystem = computer.operatingSystem;
        record.operatingSystemVersion = V::null();
        // True for the controllers; among the other computers, each fifth position gets false.
        record.lapsExpiry = V::boolean(controller || position % 5 != 0);
        record.privilegedGroups = none;
        record.protectedUser = V::boolean(false);
        return record;
    }

    ComputerRecord computerRecord(int position) {
        // One controller for each full 5000 accounts, but at least one: 4999 accounts give 1, and
        // 12000 give 2.
        const int domainControllers = std::max(1, m_accounts / 5000);
        const QString site =
            QString::fromUtf16(kSites[static_cast<std::size_t>(position) % kSites.size()]);
        QString name;
        QString os;
        bool enabled = true;
        if (position < domainControllers) {
            // Padded to two digits, so position 0 is DC01.
            name = QStringLiteral("DC%1").arg(position + 1, 2, 10, QLatin1Char('0'));
            os = QStringLiteral("Windows Server 2022 Standard");
        } else if (m_random.chance(0.07)) {
            name = QStringLiteral("SRV-%1%2")
                       .arg(QString::fromUtf16(m_random.pick(kServerRoles)))
                       .arg(position, 5, 10, QLatin1Char('0'));
            // Out of ten: four, three, two and one for the four systems in turn.
            const int r = m_random.below(10);
            os = r < 4   ? QStringLiteral("Windows Server 2022 Standard")
                 : r < 7 ? QStringLiteral("Windows Server 2019 Standard")
                 : r < 9 ? QStringLiteral("Windows Server 2016 Standard")
                         : QStringLiteral("Windows Server 2022 Datacenter");
        } else if (m_random.chance(0.01)) {
            // Joined Macs and appliances keep lower-case names and often no system name.
            name = QStringLiteral("mac-%1-%2").arg(site.toLower()).arg(position);
            // Otherwise `os` stays null and the record gets a null value.
            if (m_random.chance(0.5))
                os = QStringLiteral("Mac OS X");
        } else {
            name =
                QStringLiteral("%1-%2-%3")
                    .arg(m_random.chance(0.45) ? QStringLiteral("LT") : QStringLiteral("WS"), site)
                    .arg(position, 6, 10, QLatin1Char('0'));
            // The bounds add up: 45, 15, 20 and 17 percent for the four systems, which leaves 3
            // percent without one. Position 42 as a laptop is named LT-LON-000042, since 42 % 8 =
            // 2 is London.
            const int r = m_random.below(100);
            if (r < 45)
                os = QStringLiteral("Windows 11 Pro");
            else if (r < 60)
                os = QStringLiteral("Windows 11 Enterprise");
            else if (r < 80)
                os = QStringLiteral("Windows 10 Pro");
            else if (r < 97)
                os = QStringLiteral("Windows 10 Enterprise");
            // else: never joined fully, no operating system recorded
            enabled = !m_random.chance(0.07);
        }

        QString lastLogon;
        // Controllers are excepted before the draw and so have a logon. The never-used text can go
        // to an enabled or a disabled computer, as it is tested before the state.
        if (position >= domainControllers && m_random.chance(0.025))
            lastLogon = kComputerNever;
        else if (!enabled)
            lastLogon = pastTimestamp(m_random.between(60, 900), randomTime());
        else if (position < domainControllers || m_random.chance(0.9))
            lastLogon = pastTimestamp(m_random.between(0, 14), randomTime());
        else
            lastLogon = pastTimestamp(m_random.between(15, 120), randomTime());

        QString address;
        // A computer that never logged on has no address and uses up no draw here; about 5 percent
        // of the others have none either.
        if (lastLogon != kComputerNever && !m_random.chance(0.05))
            address =
                QStringLiteral("10.%1.%2.%3")
                    .arg(10 + static_cast<int>(static_cast<std::size_t>(position) % kSites.size()))
                    .arg((position / 250) % 256)
                    .arg(position % 250 + 1);

        ComputerRecord computer;
        computer.compEnabled = V::boolean(enabled);
        computer.clientId = V::null();
        computer.ipv4Address = textOrNull(address);
        computer.timeCreated = m_timeCreated;
        computer.lastlogon = V::text(lastLogon);
        computer.computerName = V::text(name);
        computer.operatingSystem = textOrNull(os);
        return computer;
    }

    const int m_accounts;
    // The one stream behind persons and computers alike; a draw added anywhere changes what comes
    // after it.
    Random m_random;
    const QDateTime m_collection;
    const QString m_collectionText;
    // Must stay below m_collectionText, from which its initialiser reads.
    const V m_timeCreated = V::text(m_collectionText);
    const V m_clientId = V::number(1);
    const QString m_allHours = QString(168, u'1');
    std::vector<QString> m_patterns;
    // Empty unless distinct hours were asked for, and tested that way in makePerson().
    std::optional<DistinctWeeks> m_distinctWeeks;
    QSet<QString> m_taken;
    // Valid only until the next call of uniqueAccount(); empty when the last name needed no
    // number.
    QString m_lastSuffix;
};

} // namespace

// A fixed moment instead of the clock, so that the ages and timestamps counted from it do not
// depend on the day of the run.
QDateTime syntheticCollectionTime() {
    return QDateTime(QDate(2024, 8, 9), QTime(5, 24, 36), Qt::UTC);
}

SyntheticDomain generateSyntheticDomain(int accounts, std::uint64_t seed, HoursPatterns hours) {
    if (accounts < 1)
        throw Error(QStringLiteral("A synthetic domain needs at least one account (asked for %1).")
                        .arg(accounts));
    // Each domain gets a fresh Generator, because run() uses up its random stream and does not
    // reset it.
    return Generator(accounts, seed, hours).run();
}

} // namespace quorvel::bench
