// The changes section and the summary page of real reports, read back with poppler: every kind
// of change between two record sets, where the summary's figures stand and what they say, and
// the pages of a long list of changes.
#include "directory/record_forms.h"
#include "directory/record_reader.h"
#include "job/resource_folder.h"
#include "mock/fixed_clock.h"
#include "mock/test_paths.h"
#include "pdf_words.h"
#include "report/report_document.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The one "now" of these tests: writePdf gives it to the report's clock, and summarize and the
// collection time use it too. Ages worked out from a logon time, as for the computers, are counted
// back from here, so moving it shifts the expected figures.
const QDateTime kNow(QDate(2026, 12, 21), QTime(9, 0));

// Builds one account record. A negative daysAgo means that the account never logged on: it sets
// NeverLoggedIn and a placeholder logon date. For other values the logon date stays the same
// whatever daysAgo is, so the expected day counts follow DaysAgo and not the date. The surname is
// fixed, which is why the expected rows read "<given> Berg (<account>)".
QJsonObject user(const QString &account, const QString &given, bool enabled, int daysAgo) {
    return {{RecordKey::PasswordNeverExpires, false},
            {"Enabled", enabled},
            {"GivenName", given},
            {"LastLogonDate", daysAgo < 0 ? "1900-01-01 00:00:00" : "2026-10-01 08:00:00"},
            {"Surname", "Berg"},
            {"NeverLoggedIn", daysAgo < 0},
            {"PwdRequired", false},
            {"DomainAdmin", false},
            {"Smartcard", false},
            {"DaysAgo", daysAgo},
            {"ClientID", QJsonValue::Null},
            {"PasswordExpired", false},
            {"DisplayName", given},
            {"EmailAddress", QJsonValue::Null},
            {"TimeCreated", "2024-01-01 08:00:00"},
            {"Account", account},
            {"LogonHours", QString(168, u'1')}};
}

// The member is identified by AccountName, while Account stays null. Tests that need Account
// filled set it afterwards with setField.
QJsonObject member(const QString &group, const QString &given, const QString &account) {
    return {{"Account", QJsonValue::Null},
            {"Group", group},
            {"GivenName", given},
            {"AccountName", account},
            {"Surname", "Berg"}};
}

// The row of a group whose member query failed.
QJsonObject errorRow(const QString &group) {
    // The group name is the one real value in this row. It lets the summary say which group could
    // not be read, while the other fields hold error markers in place of a member.
    return {{"Account", "GPO-ERROR"},
            {"Group", group},
            {"GivenName", "GivenName-ERROR"},
            {"AccountName", "GPO-ERROR"},
            {"Surname", "Surname-ERROR"}};
}

// The logon time is passed as text. The placeholder from the year 1600, used for PC02 and PC04,
// stands for a computer that never logged on, as the expected computer figures show.
QJsonObject computer(const QString &name, bool enabled, const QString &lastLogon) {
    return {{"CompEnabled", enabled},         {"ClientID", QJsonValue::Null},
            {"IPv4Address", "10.0.0.1"},      {"TimeCreated", "2024-01-01 08:00:00"},
            {"Lastlogon", lastLogon},         {"ComputerName", name},
            {"OperatingSystem", "Windows 11"}};
}

// The starting point of nearly every case: two enabled accounts with logons 10 and 80 days ago, a
// disabled one that never logged on, one member in each of two groups, and one enabled and one
// disabled computer. The arrays are values, so a copy can be changed without touching the set it
// came from. The expected counts and shares build on these records, so adding one here changes
// many of them.
struct Sets {
    QJsonArray users{user("aberg", "Anna", true, 10), user("bolsen", "Bo", true, 80),
                     user("cdahl", "Carl", false, -1)};
    QJsonArray groups{member("Domain Admins", "Anna", "aberg"),
                      member("Domain Users", "Bo", "bolsen")};
    QJsonArray computers{computer("PC01", true, "2026-12-20 08:00:00"),
                         computer("PC02", false, "1600-12-31 19:00:00")};

    // Sends the arrays through JSON text and the record reader, so the comparison and the summary
    // work on records parsed from the same text that writePdf hands to the report.
    [[nodiscard]] RecordSets read() const {
        const auto text = [](const QJsonArray &a) {
            return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
        };
        return readRecordSets(text(users), text(groups), text(computers));
    }
    [[nodiscard]] QString text(const QJsonArray &array) const {
        return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    }
};

} // namespace

// Both types are carried in test table columns. The macro has to stand at global scope, which is
// why the unnamed namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(Sets)
Q_DECLARE_METATYPE(Changes)

namespace {

// QJsonArray::at gives a copy, so the changed object has to be put back with replace; without that
// step the edit would be lost. A key the record lacks is added. The index must be that of an
// existing record.
void setField(QJsonArray &records, int index, const char *key, const QJsonValue &value) {
    QJsonObject record = records.at(index).toObject();
    record[QLatin1String(key)] = value;
    records.replace(index, record);
}

void writePdf(const QString &pdf, const Sets &sets, const ReportFindings &findings) {
    // Declared before the document, which keeps a pointer to it: locals are destroyed in reverse
    // order, so the clock outlives its user.
    FixedClock clock(kNow);
    ReportDocument document(resourceFolderResolver(), nullptr, &clock);
    // The findings are passed by pointer and have to be in place before CreateReport runs. They
    // belong to the caller and last until this function returns.
    document.setFindings(&findings);
    // The logo and cover paths start from the current directory, which initTestCase sets. Mind the
    // order of the arguments: the output path stands between the users and the groups, and all of
    // them are strings, so the compiler would not notice a swap.
    document.CreateReport(QDir::current().filePath("Images/logo.png"),
                          QDir::current().filePath("Covers/Cover-01.png"), sets.text(sets.users),
                          pdf, sets.text(sets.groups), sets.text(sets.computers));
}

// Writes the report and returns its text as pdftotext prints it. Line breaks survive, because just
// spaces and tabs are squeezed. If the tool gives no output, the text is empty and changesListed
// stops when it cannot find the section title.
QString writeReport(const QString &pdf, const Sets &sets, const ReportFindings &findings) {
    writePdf(pdf, sets, findings);
    QProcess process;
    process.start("pdftotext", {"-layout", pdf, "-"});
    process.waitForFinished(60000);
    // One space between words, so that a row reads as its cells in order.
    return QString::fromUtf8(process.readAllStandardOutput())
        .replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

} // namespace

namespace {

// The time of the earlier run. It appears to the minute in the section title that the tests look
// for, so a new value needs new expected titles.
const QDateTime kSince(QDate(2026, 11, 30), QTime(8, 15));

SummaryContext sampleContext(int staleDays) {
    SummaryContext context;
    context.collectedAt = kNow;
    // A default DataSource is described as "built-in sample data", the words the "header band" row
    // expects.
    context.dataSource = dataSourceText(DataSource{});
    context.staleDays = staleDays;
    return context;
}

// `text` stands on the line as whole words.
bool holdsWords(const QString &line, const QString &text) {
    // The four cases are the whole line, its start, its end and its middle. A plain substring
    // search would be too loose: "Domain Users 1" must not match a line reading "Domain Users
    // 1,001", nor "0 days 0" one reading "10 days 0".
    return line == text || line.startsWith(text + u' ') || line.endsWith(u' ' + text) ||
           line.contains(u' ' + text + u' ');
}

// Returns the index of the first matching line at or after `from`, or -1 when there is none.
int lineHolding(const PdfPage &page, const QString &text, int from) {
    for (int i = from; i < static_cast<int>(page.lines.size()); ++i) {
        if (holdsWords(page.lines.at(static_cast<std::size_t>(i)).text(), text))
            return i;
    }
    return -1;
}

// Each of `lines` on `page` as whole words, in this order (two may share a line).
void expectLinesInOrder(const PdfPage &page, const QStringList &lines) {
    int at = 0;
    for (const QString &expected : lines) {
        const int found = lineHolding(page, expected, at);
        // QVERIFY2 returns from this helper and not from the test that called it. The test is
        // marked as failed but goes on with its next statement.
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("missing after line ") +
                                        QString::number(at) + QStringLiteral(": ") + expected +
                                        QStringLiteral("\n\n") + page.text()));
        // The next search starts on the line just found and not after it, which is what allows two
        // entries to share a line.
        at = found;
    }
}

// The right edge of `figure` in the row that starts with `label`.
double rightEdge(const PdfPage &page, const QString &label, const QString &figure) {
    for (const PdfLine &line : page.lines) {
        if (!line.text().startsWith(label + u' '))
            continue;
        const QStringList labelWords = label.split(u' ');
        // Starts after the words of the label, since a label may contain the figure itself: in "4
        // other systems 4 36%" the first 4 is part of the label and the second is the figure. A
        // row that starts with the label but lacks the figure is passed over, and the search goes
        // on to later lines.
        for (std::size_t i = static_cast<std::size_t>(labelWords.size()); i < line.words.size();
             ++i)
            if (line.words[i].text == figure)
                return line.words[i].xMax;
    }
    return -1;
}

// Entries "label|figure": every figure ends at one x.
void expectRightAligned(const PdfPage &page, const QStringList &entries) {
    // A negative edge means that no figure has been measured yet. The first entry sets it, and the
    // others must end within 0.05 of it. Figures of different widths, such as "2" and "1,001",
    // make the check meaningful, because left-aligned figures would end at different places. An
    // empty list checks nothing.
    double edge = -1;
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(u'|');
        const double right = rightEdge(page, parts.at(0), parts.at(1));
        QVERIFY2(right > 0, qPrintable(entry + QStringLiteral("\n\n") + page.text()));
        if (edge < 0)
            edge = right;
        QVERIFY2(std::abs(right - edge) < 0.05,
                 qPrintable(entry + QStringLiteral(" ends at ") + QString::number(right) +
                            QStringLiteral(", not ") + QString::number(edge)));
    }
}

// The number of the first page that holds `text`; 0 when none does.
int pageHolding(const std::vector<PdfPage> &pages, const QString &text) {
    // Counts from 1 so that 0 can mean "not found"; callers convert the result to an index
    // themselves. The text may be any part of a page, unlike the whole words that lineHolding
    // needs.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].text().contains(text))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

} // namespace

class TestReportFindings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void changesListed_data();
    void changesListed();
    void summaryPage_data();
    void summaryPage();
    void summaryNamesTheDetailPages();
    void changesPages_data();
    void changesPages();

private:
    // Deleted together with its contents when the test object goes. Each test writes under a file
    // name of its own, and the rows of one test overwrite the same file in turn.
    QTemporaryDir m_out;
};

void TestReportFindings::initTestCase() {
    QVERIFY(m_out.isValid());
    // writePdf builds the logo and cover paths from the current directory, so this has to come
    // before any report is written. Qt Test calls initTestCase first and skips the other tests if
    // it fails.
    QVERIFY(QDir::setCurrent(resourcesDir()));
}

void TestReportFindings::changesListed_data() {
    QTest::addColumn<Sets>("after");
    QTest::addColumn<QStringList>("rows");

    // The default set plays two parts: it is the base of each "after" set here, and changesListed
    // creates the same set again as "before". A row therefore holds just what its own edit
    // changed.
    const Sets base;
    QTest::newRow("nothing changed")
        << base << QStringList{"Nothing changed since the earlier run."};
    Sets s = base;
    s.users.append(user("dnyberg", "Dan", true, 1));
    QTest::newRow("account added") << s << QStringList{"Account added Dan Berg (dnyberg)"};
    // Starting again from the base keeps the edits of one row out of the next. The row above
    // already holds its own copy of the set.
    s = base;
    s.users.removeAt(1);
    QTest::newRow("account removed") << s << QStringList{"Account removed Bo Berg (bolsen)"};
    s = base;
    // Accounts are matched by account name, so a rename is two changes, one account added and one
    // removed, even though the display name stays the same.
    setField(s.users, 0, "Account", "aberg2");
    QTest::newRow("account renamed")
        << s
        << QStringList{"Account added Anna Berg (aberg2)", "Account removed Anna Berg (aberg)"};
    s = base;
    // The third account is the one disabled in the base set, so enabling it is a real change.
    setField(s.users, 2, "Enabled", true);
    QTest::newRow("account enabled") << s << QStringList{"Account enabled Carl Berg (cdahl)"};
    s = base;
    setField(s.users, 0, "Enabled", false);
    QTest::newRow("account disabled") << s << QStringList{"Account disabled Anna Berg (aberg)"};
    // Members are named as the account rows name their accounts, here found by the display
    // name; a member of no account of the set keeps its own name.
    s = base;
    s.groups.append(member("Schema Admins", "Bo", "Bo"));
    s.groups.append(member("Schema Admins", "Eve", "EveHolt"));
    QTest::newRow("member added") << s
                                  << QStringList{"Member added Bo Berg (bolsen) Schema Admins",
                                                 "Member added Eve Berg (EveHolt) Schema Admins"};
    s = base;
    s.groups.removeAt(0);
    QTest::newRow("member removed")
        << s << QStringList{"Member removed Anna Berg (aberg) Domain Admins"};
    // A member row's Account may be empty: the member is its group and name.
    s = base;
    setField(s.groups, 0, "Account", "aberg");
    QTest::newRow("member's account filled in") << s << QStringList{"Nothing changed since"};
    // A group that could not be read has lost no members.
    s = base;
    s.groups.replace(0, errorRow("Domain Admins"));
    QTest::newRow("group could not be read")
        << s << QStringList{"Member removed Anna Berg (aberg) Domain Admins"};
    // Sets one flag at a time on the second account, where all four are false in the base set.
    // Each pair holds the field's key and the label printed in the details column. The key also
    // names the test row, so the rows stay distinct.
    for (const auto &[key, label] :
         {std::pair{"DomainAdmin", "Domain admin"},
          std::pair{RecordKey::PasswordNeverExpires.data(), "Password never expires"},
          std::pair{"PwdRequired", "No password required"}, std::pair{"Smartcard", "Smart card"}}) {
        s = base;
        setField(s.users, 1, key, true);
        QTest::addRow("%s set", key)
            << s
            << QStringList{QStringLiteral("Flag set Bo Berg (bolsen) ") + QLatin1String(label)};
    }
    s = base; // compared against a run where the flag was set
    QTest::newRow("flag cleared") << s << QStringList{"Flag cleared Bo Berg (bolsen) Domain admin"};
    s = base;
    // Moves the second account from 80 to 95 days, across the threshold of 90 that changesListed
    // passes to compareRecordSets. Starting above 90 would be no change, because the account would
    // have been stale before.
    setField(s.users, 1, "DaysAgo", 95);
    QTest::newRow("gone stale")
        << s << QStringList{"Account gone stale Bo Berg (bolsen) last logon 95 days ago"};
    s = base;
    s.computers.append(computer("PC03", true, "2026-12-01 08:00:00"));
    QTest::newRow("computer added") << s << QStringList{"Computer added PC03"};
    s = base;
    s.computers.removeAt(1);
    QTest::newRow("computer removed") << s << QStringList{"Computer removed PC02"};
    s = base;
    setField(s.computers, 1, "CompEnabled", true);
    QTest::newRow("computer enabled") << s << QStringList{"Computer enabled PC02"};
    s = base;
    setField(s.computers, 0, "CompEnabled", false);
    QTest::newRow("computer disabled") << s << QStringList{"Computer disabled PC01"};
}

void TestReportFindings::changesListed() {
    QFETCH(Sets, after);
    QFETCH(QStringList, rows);
    Sets before;
    // Clearing a flag needs an earlier run in which it was set, and this is the one row that
    // changes "before". It is recognised by its tag, so renaming the row in the data function
    // means renaming it here.
    if (QByteArray(QTest::currentDataTag()) == "flag cleared")
        setField(before.users, 1, "DomainAdmin", true);

    ReportFindings findings;
    findings.changes = Changes{kSince, compareRecordSets(before.read(), after.read(), 90)};
    // The "Nothing changed" row expects one line of text but an empty list of changes, so its
    // number of rows cannot serve as the expected count.
    const bool nothing = rows.constFirst().startsWith(u"Nothing");
    // The text search below proves that the expected rows are present; this count proves that
    // there are no others.
    QCOMPARE(findings.changes->list.size(), nothing ? 0 : static_cast<std::size_t>(rows.size()));

    const QString text = writeReport(m_out.filePath("changes.pdf"), after, findings);
    // The earlier run is named to the minute: two runs of one day differ.
    const qsizetype section = text.lastIndexOf(u"Changes since November 30, 2026 08:15");
    QVERIFY2(section > 0, qPrintable(text.right(400)));
    const QString changes = text.mid(section);
    for (const QString &row : rows)
        QVERIFY2(changes.contains(row), qPrintable(row + u'\n' + changes));
    // The section is a page of the report like the others: its footer counts it.
    QVERIFY(changes.contains(QRegularExpression(QStringLiteral("Page (\\d+)/\\1"))));
}

void TestReportFindings::summaryPage_data() {
    QTest::addColumn<Sets>("sets");
    QTest::addColumn<int>("staleDays");
    QTest::addColumn<bool>("baseline");
    // Lines of the summary page, each as whole words, in this order.
    QTest::addColumn<QStringList>("lines");
    // "label|figure": figures that end at one x.
    QTest::addColumn<QStringList>("aligned");

    const Sets base;
    Sets s = base;
    // A group with an error row must read "could not be read" and not 0. The expected lines also
    // show that groups without any member rows are still listed, with a 0.
    s.groups.append(errorRow("Schema Admins"));
    QTest::newRow("six groups, one unreadable")
        << s << 90 << false
        << QStringList{"Privileged groups Members Share Page",
                       "Domain Admins 1",
                       "Domain Users 1",
                       "Enterprise Admins 0",
                       "Schema Admins could not be read",
                       "Group Policy Creator Owners 0",
                       "Administrators 0",
                       "Accounts in the privileged groups but Domain Users 1"}
        << QStringList{};

    s = base;
    // 1,000 further members join the one already in Domain Users. The total of 1,001 is wide
    // enough to test both the thousands separator and the alignment against figures of one digit.
    for (int i = 0; i < 1000; ++i)
        s.groups.append(
            member("Domain Users", "M", QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0'))));
    // One of the two enabled accounts gets the flag, which gives 50%. It is also the single
    // account in the privileged groups other than Domain Users, which gives 100% there.
    setField(s.users, 0, RecordKey::PasswordNeverExpires.data(), true);
    QTest::newRow("figures end at one x")
        << s << 90 << false
        << QStringList{"Enabled accounts 2", "Disabled accounts 1",
                       "Enabled accounts whose password never expires 1 50%", "Domain Users 1,001",
                       "of them with a password that never expires 1 100%"}
        << QStringList{"Enabled accounts|2",
                       "Disabled accounts|1",
                       "Enabled accounts whose password never expires|1",
                       "Domain Admins|1",
                       "Domain Users|1,001",
                       "Enterprise Admins|0",
                       "Enabled computers|1"};
    // Uses the set of the row above unchanged and measures the percentages this time. 0%, 50% and
    // 100% differ in width, so their common right edge is a real test.
    QTest::newRow("shares end at one x")
        << s << 90 << false << QStringList{}
        << QStringList{"Enabled accounts whose password never expires|50%",
                       "Enabled accounts that need no password|0%",
                       "of them with a password that never expires|100%",
                       "Enabled computers that never logged on|0%"};

    QTest::newRow("header band")
        << base << 90 << false
        << QStringList{"Summary", "Domain corp.example.com Collected December 21, 2026 09:00",
                       "Data source built-in sample data Stale after 90 days without a logon"}
        << QStringList{};

    // Buckets follow the threshold; the rule between them names it.
    QTest::newRow("stale after 30 days")
        << base << 30 << false
        << QStringList{"Stale after 30 days without a logon",
                       "Enabled accounts last logged on more than 30 days ago 1 50%",
                       "Enabled accounts by days since their last logon",
                       "0\u201310 days 1",
                       "11\u201330 days 0",
                       "stale: last logon more than 30 days ago",
                       "31\u201360 days 0",
                       "61\u2013120 days 1",
                       "more than 120 days 0",
                       "never logged on 0",
                       "Enabled accounts"}
        << QStringList{};
    // The smallest threshold, where the buckets shrink to single days. With 30 days the limits are
    // 10, 30, 60 and 120; here they are 0, 1, 2 and 4. The logons 10 and 80 days ago therefore
    // both fall under "more than 4 days". The row also covers the singular "1 day".
    QTest::newRow("stale after 1 day")
        << base << 1 << false
        << QStringList{"Stale after 1 day without a logon",
                       "Enabled accounts last logged on more than 1 day ago 2 100%",
                       "0 days 0",
                       "1 day 0",
                       "stale: last logon more than 1 day ago",
                       "2 days 0",
                       "3\u20134 days 0",
                       "more than 4 days 2",
                       "never logged on 0"}
        << QStringList{};

    s = base;
    // PC03 last logged on 111 days before kNow and so counts as stale, while PC04 never did and is
    // counted on its own line. With PC01 there are three enabled computers, and one of three is
    // 33%.
    s.computers.append(computer("PC03", true, "2026-09-01 08:00:00"));
    s.computers.append(computer("PC04", true, "1600-12-31 19:00:00"));
    // Index 2 is PC03, the first computer appended above. That leaves Windows 11 with two of the
    // three enabled computers, or 67%; the disabled PC02 also runs it but is not counted.
    setField(s.computers, 2, "OperatingSystem", "Windows Server 2022");
    QTest::newRow("computers counted among the enabled")
        << s << 90 << false
        << QStringList{"Computers (shares of the 3 enabled computers) Computers Share Page",
                       "Enabled computers 3",
                       "Disabled computers 1",
                       "Enabled computers last logged on more than 90 days ago 1 33%",
                       "Enabled computers that never logged on 1 33%",
                       "Operating systems of the enabled computers",
                       "Windows 11 2 67%",
                       "Windows Server 2022 1 33%"}
        << QStringList{};

    // Long lists end in one row for the rest.
    s = base;
    // Of these 14 groups with one member each, five are shown by name and the remaining nine share
    // the row "9 other groups 9".
    for (int i = 1; i <= 14; ++i)
        s.groups.append(member(QStringLiteral("Group %1").arg(i, 2, 10, QLatin1Char('0')),
                               QStringLiteral("G"), QStringLiteral("g%1").arg(i)));
    // Ten systems with one computer each join PC01, which makes 11 enabled computers on 11
    // systems. Each is 9%. Systems A to G are named, and the other four, Windows 11 among them,
    // make up the last row with 36%.
    for (char system = 'A'; system <= 'J'; ++system) {
        s.computers.append(computer(QStringLiteral("S") + QLatin1Char(system), true,
                                    QStringLiteral("2026-12-20 08:00:00")));
        // Edits the computer just appended, which is always the last in the array.
        setField(s.computers, static_cast<int>(s.computers.size()) - 1, "OperatingSystem",
                 QStringLiteral("System ") + QLatin1Char(system));
    }
    QTest::newRow("long lists end in a row for the rest")
        << s << 90 << false << QStringList{"Administrators 0", "Group 01 1",
                                           "Group 05 1",       "9 other groups 9",
                                           "System A 1 9%",    "(continued) Computers Share Page",
                                           "System G 1 9%",    "4 other systems 4 36%"}
        << QStringList{"Group 05|1", "9 other groups|9", "System A|1", "4 other systems|4"};

    s = base;
    // Leaves a single enabled account, so the heading has to use the singular "account". The row
    // also passes true for baseline, which replaces the figures on changes with a sentence.
    s.users.removeAt(1);
    QTest::newRow("one enabled account, first run")
        << s << 90 << true
        << QStringList{"Accounts (shares of the 1 enabled account)", "Enabled accounts 1",
                       "Changes",
                       "This run is the baseline: the history holds no earlier run to compare "
                       "with."}
        << QStringList{};
}

void TestReportFindings::summaryPage() {
    QFETCH(Sets, sets);
    QFETCH(int, staleDays);
    QFETCH(bool, baseline);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, aligned);
    // The base records have no e-mail address. These two give the set the domain name that the
    // "header band" row expects; nothing else in the records contains it. At least two users must
    // remain in every row's set.
    setField(sets.users, 0, "EmailAddress", "anna@corp.example.com");
    setField(sets.users, 1, "EmailAddress", "bo@corp.example.com");

    ReportFindings findings;
    // The summary is worked out here and handed to the report ready-made. It uses the same kNow as
    // the report's clock, so ages in both refer to one moment.
    findings.summary = summarize(sets.read(), sampleContext(staleDays), kNow);
    if (baseline) {
        // `changes` is optional, so it needs a value before the flag can be set. In the other rows
        // it stays empty.
        findings.changes.emplace();
        findings.changes->baseline = true;
    }
    const QString pdf = m_out.filePath("summary.pdf");
    writePdf(pdf, sets, findings);
    const std::vector<PdfPage> pages = pdfPages(pdf);
    QVERIFY(pages.size() > 3);
    // The summary begins on page 2 and ends before the enabled accounts; a page it continues
    // on says so. Its pages are read as one.
    PdfPage summary = pages.at(1);
    QVERIFY2(summary.indexOf(QStringLiteral("Summary")) >= 0, qPrintable(summary.text()));
    std::size_t next = 2;
    // "Enable Accounts" is the title of the first detail section, so the pages before it belong to
    // the summary. Each of them has to carry the continued title, which also catches a foreign
    // page slipping in between.
    for (; !pages.at(next).text().contains(u"Enable Accounts"); ++next) {
        QVERIFY(pages.at(next).text().contains(u"Summary (continued)"));
        // Appending the lines keeps one running index over all summary pages, so an expected list
        // may cross a page break, as the row with "(continued) Computers Share Page" does.
        summary.lines.insert(summary.lines.end(), pages.at(next).lines.begin(),
                             pages.at(next).lines.end());
    }
    expectLinesInOrder(summary, lines);
    expectRightAligned(summary, aligned);
}

void TestReportFindings::summaryNamesTheDetailPages() {
    // Enough accounts and members that the sections begin on pages of their own.
    Sets sets;
    // Every seventh account is disabled, starting with the first, which gives 10 disabled and 60
    // enabled ones. Odd numbers go to Domain Users and even ones to Administrators, 35 each. With
    // the member already in the base set Domain Users has 36, and the titles below repeat these
    // totals.
    for (int i = 0; i < 70; ++i) {
        const QString account = QStringLiteral("x%1").arg(i, 3, 10, QLatin1Char('0'));
        sets.users.append(user(account, QStringLiteral("X"), i % 7 != 0, i));
        sets.groups.append(
            member(i % 2 ? QStringLiteral("Domain Users") : QStringLiteral("Administrators"),
                   QStringLiteral("X"), account));
    }
    ReportFindings findings;
    findings.summary = summarize(sets.read(), sampleContext(90), kNow);
    // One change written by hand is enough here, because the test needs the section to exist and
    // not its contents.
    findings.changes = Changes{kSince, {{Change::Kind::AccountAdded, "X Berg (x001)", {}, "x001"}}};
    const QString pdf = m_out.filePath("references.pdf");
    writePdf(pdf, sets, findings);
    const std::vector<PdfPage> pages = pdfPages(pdf);
    // Leaves out the cover and the summary page, so that a title is looked for in the detail pages
    // and not found in the summary itself.
    const std::vector<PdfPage> details(pages.begin() + 2, pages.end());

    // Each row (in the page's order) names the page its section's title is on.
    const std::pair<const char *, const char *> rows[] = {
        {"Enabled accounts", "Enable Accounts ("},
        {"Disabled accounts", "Disable Accounts ("},
        {"Domain Admins", "Domain Admins ( 1 Accounts )"},
        {"Domain Users", "Domain Users ( 36 Accounts )"},
        {"Administrators", "Administrators ( 35 Accounts )"},
        {"Enabled computers", "Computers List ("},
        {"Accounts", "Changes since November 30, 2026 08:15"},
    };
    const std::vector<PdfLine> &lines = pages.at(1).lines;
    // The position is kept from one label to the next and never goes back, so the table has to
    // follow the order of the page. This also lets the short label "Accounts" find its row under
    // the changes, since the scan has by then passed the earlier lines that start with the same
    // word.
    std::size_t at = 0;
    for (const auto &[label, title] : rows) {
        while (at < lines.size() && !lines[at].text().startsWith(QLatin1String(label) + u' '))
            ++at;
        QVERIFY2(at < lines.size(), label);
        // Adds back the two pages left out of `details`. A title that is not found gives 0 + 2,
        // which the check for more than 2 rejects.
        const int page = pageHolding(details, QLatin1String(title)) + 2;
        QVERIFY2(page > 2, title);
        // The page number is the last word of the row, after whatever figure and share the row
        // shows.
        QCOMPARE(lines[at].words.back().text, QString::number(page));
    }
}

void TestReportFindings::changesPages_data() {
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<int>("page"); // of the section, from 0
    QTest::addColumn<QStringList>("lines");

    // 2,000 accounts gone, and two privileged members added that sort after all of them.
    Sets before;
    // The three base accounts exist in both sets, so exactly these 2,000 are reported as removed.
    for (int i = 0; i < 2000; ++i)
        before.users.append(
            user(QStringLiteral("a%1").arg(i, 4, 10, QLatin1Char('0')), "A", true, 5));
    Sets after;
    // Neither new member matches an account of the set, and both names start with z. Sorted by
    // account alone, they would come after all the removed accounts; the expected lines want them
    // on the first page, in a block of their own.
    after.groups.append(member("Schema Admins", "Zed", "zyoung"));
    after.groups.append(member("Domain Admins", "Zoe", "zyork"));
    const Changes many{kSince, compareRecordSets(before.read(), after.read(), 90)};
    QTest::newRow("privileged changes on the first page")
        << many << 0 << QStringList{"Changes since November 30, 2026 08:15",
                                    "Privileged groups (2 changes)",
                                    "Change Account or computer Details",
                                    "Member added Zoe Berg (zyork) Domain Admins",
                                    "Member added Zed Berg (zyoung) Schema Admins",
                                    "Accounts (2,000 changes)",
                                    "Change Account or computer Details",
                                    "Account removed A Berg (a0000)"};
    // Looks at the next page of the same changes. The last line leaves out the account name, so
    // the test does not depend on how many rows fit on the first page.
    QTest::newRow("a continuation page repeats the headings")
        << many << 1
        << QStringList{"Changes since November 30, 2026 08:15 (continued)",
                       "Accounts (2,000 changes, continued)", "Change Account or computer Details",
                       "Account removed A Berg"};

    const QString longName = QStringLiteral("Maximiliane Alexandrina Montgomery-Fitzwilliam "
                                            "Bartholomew-Wellington Featherstonehaugh (mamfbw)");
    // The details text is there to be run into: changesPages checks that the name ends in an
    // ellipsis before it.
    QTest::newRow("a long name is cut to its column")
        << Changes{kSince, {{Change::Kind::AccountAdded, longName, "Details of a long one", "m"}}}
        << 0
        << QStringList{"Accounts (1 change)", "Change Account or computer Details",
                       "Account added Maximiliane"};

    Changes first;
    // A baseline has no earlier run to name, so the title is expected to be plain "Changes"
    // without a time.
    first.baseline = true;
    QTest::newRow("the first run of a history")
        << first << 0
        << QStringList{"Changes", "This run is the baseline: the history holds no earlier run to "
                                  "compare with, and the next run compares with this one."};
}

void TestReportFindings::changesPages() {
    QFETCH(Changes, changes);
    QFETCH(int, page);
    QFETCH(QStringList, lines);

    ReportFindings findings;
    findings.changes = changes;
    const QString pdf = m_out.filePath("changes-pages.pdf");
    // The record sets are the unchanged base, whatever the changes say, because the section is
    // drawn from the findings passed in.
    writePdf(pdf, Sets(), findings);
    const std::vector<PdfPage> pages = pdfPages(pdf);
    // Turns the page number into an index. A missing section gives -1, and a match on the cover
    // gives 0; the next check turns both down.
    const int first = pageHolding(pages, QStringLiteral("Changes")) - 1;
    QVERIFY(first > 0);
    QVERIFY(first + page < static_cast<int>(pages.size()));
    const PdfPage &shown = pages.at(static_cast<std::size_t>(first + page));
    expectLinesInOrder(shown, lines);

    // No text runs over into the next column.
    for (const PdfLine &line : shown.lines) {
        const QString text = line.text();
        if (!text.startsWith(u"Change Account or computer Details"))
            continue;
        // The heading line supplies the column positions: its second word, "Account", opens the
        // middle column and its last word, "Details", opens the one after it.
        const double details = line.words.back().xMin;
        const double account = line.words.at(1).xMin;
        for (const PdfLine &row : shown.lines) {
            for (const PdfWord &word : row.words) {
                // Every word that starts in the middle column has to end more than 1 unit before
                // the details column. Words that start in other columns are not measured.
                if (word.xMin >= account && word.xMin < details)
                    QVERIFY2(word.xMax < details - 1, qPrintable(row.text()));
            }
        }
        // One heading is enough, since the inner loop has already measured every line of the page.
        // A page without this heading, as for a first run, is not measured at all.
        break;
    }
    if (QByteArray(QTest::currentDataTag()).contains("long name"))
        QVERIFY2(shown.text().contains(u"\u2026 Details of a long one"), qPrintable(shown.text()));
}

// Runs the tests under a QCoreApplication, so the reports are written without any GUI application
// object.
QTEST_GUILESS_MAIN(TestReportFindings)
#include "tst_report_findings.moc"
