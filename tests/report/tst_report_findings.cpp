// The changes section and the summary page of real reports, read back with poppler: every kind
// of change between two record sets, and the summary's figures against counts made here.
#include "directory/record_forms.h"
#include "directory/record_reader.h"
#include "job/resource_folder.h"
#include "mock/fixed_clock.h"
#include "mock/test_paths.h"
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

// Small JSON arrays feed both sides of each test: readRecordSets() turns them into the sets that
// are compared or summarised, and as text they go to the report, whose PDF is turned back into
// text and searched. The change test runs many variants of one base through a single check, the
// change list first and then the printed rows. The summary test counts the same JSON with its own
// loops, so a mistake in summarize() cannot slip into the expected figures. initTestCase() must
// set the current directory first, since the logo and cover are looked up from it.
const QDateTime kNow(QDate(2026, 12, 21), QTime(9, 0));

// A negative daysAgo makes an account that never logged in, with the 1900 date and NeverLoggedIn
// set. The other accounts share one logon date whatever their daysAgo, so a test that needs an age
// sets DaysAgo. The surname is fixed, which is why rows read as Anna Berg or Bo Berg.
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

QJsonObject member(const QString &group, const QString &name) {
    return {{"Account", QJsonValue::Null},
            {"Group", group},
            {"GivenName", QJsonValue::Null},
            {"AccountName", name},
            {"Surname", QJsonValue::Null}};
}

// lastLogon must start with yyyy-MM-dd, because summaryFigures() reads the date from its first ten
// characters.
QJsonObject computer(const QString &name, bool enabled, const QString &lastLogon) {
    return {{"CompEnabled", enabled},         {"ClientID", QJsonValue::Null},
            {"IPv4Address", "10.0.0.1"},      {"TimeCreated", "2024-01-01 08:00:00"},
            {"Lastlogon", lastLogon},         {"ComputerName", name},
            {"OperatingSystem", "Windows 11"}};
}

// The input stays JSON so that one edit reaches both the comparison, by read(), and the report, by
// text(). A default Sets is the base that the change rows alter, and editing a copy leaves the
// base as it was.
struct Sets {
    // Tests address records by position: 0 is Anna, 1 is Bo, 2 is Carl. Bo's 80 days lie under the
    // limit of 90, so raising them to 95 crosses it, and Carl starts disabled so that a row can
    // enable him.
    QJsonArray users{user("aberg", "Anna", true, 10), user("bolsen", "Bo", true, 80),
                     user("cdahl", "Carl", false, -1)};
    QJsonArray groups{member("Domain Admins", "Anna Berg"), member("Domain Users", "Bo Berg")};
    QJsonArray computers{computer("PC01", true, "2026-12-20 08:00:00"),
                         computer("PC02", false, "1600-12-31 19:00:00")};

    [[nodiscard]] RecordSets read() const {
        const auto text = [](const QJsonArray &a) {
            return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
        };
        // The three arguments are all strings, so swapping two of them would still compile.
        return readRecordSets(text(users), text(groups), text(computers));
    }
    [[nodiscard]] QString text(const QJsonArray &array) const {
        return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    }
};

} // namespace

// Test data columns hold a Sets in a QVariant. The macro specialises a Qt template and must stand
// outside any namespace, so the anonymous one closes before it and opens again after.
Q_DECLARE_METATYPE(Sets)

namespace {

// QJsonArray hands out copies, so the changed record has to be put back with replace() or the edit
// is lost. The index must exist. A key that is not in the record is added, so a misspelt key
// changes nothing that the reader looks for.
void setField(QJsonArray &records, int index, const char *key, const QJsonValue &value) {
    QJsonObject record = records.at(index).toObject();
    record[QLatin1String(key)] = value;
    records.replace(index, record);
}

// The document gets pointers to the clock and the findings, so both must live until CreateReport()
// returns. Only blanks and tabs are merged in the result: line ends stay, to mark where a row
// stops, and form feeds stay, to split the pages. If pdftotext yields nothing, the text is empty
// and the callers' searches fail.
QString writeReport(const QString &pdf, const Sets &sets, const ReportFindings &findings) {
    FixedClock clock(kNow);
    ReportDocument document(resourceFolderResolver(), nullptr, &clock);
    document.setFindings(&findings);
    document.CreateReport(QDir::current().filePath("Images/logo.png"),
                          QDir::current().filePath("Covers/Cover-01.png"), sets.text(sets.users),
                          pdf, sets.text(sets.groups), sets.text(sets.computers));
    QProcess process;
    // The layout option keeps the cells of a table row on one line, and the dash sends the text to
    // standard output.
    process.start("pdftotext", {"-layout", pdf, "-"});
    process.waitForFinished(60000);
    // One space between words, so that a row reads as its cells in order.
    return QString::fromUtf8(process.readAllStandardOutput())
        .replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

} // namespace

class TestReportFindings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void changesListed_data();
    void changesListed();
    void summaryFigures();

private:
    // Each change row overwrites the same changes.pdf here; the folder goes away with the test
    // object.
    QTemporaryDir m_out;
};

void TestReportFindings::initTestCase() {
    QVERIFY(m_out.isValid());
    QVERIFY(QDir::setCurrent(resourcesDir()));
}

// Each row gives the later record set and the start of the rows the report must print for it. s is
// reset to base before each edit, so that edits do not add up from row to row.
void TestReportFindings::changesListed_data() {
    QTest::addColumn<Sets>("after");
    QTest::addColumn<QStringList>("rows");

    const Sets base;
    QTest::newRow("nothing changed")
        << base << QStringList{"Nothing changed since the earlier run."};
    Sets s = base;
    s.users.append(user("dnyberg", "Dan", true, 1));
    QTest::newRow("account added") << s << QStringList{"Account added Dan Berg (dnyberg)"};
    s = base;
    s.users.removeAt(1);
    QTest::newRow("account removed") << s << QStringList{"Account removed Bo Berg (bolsen)"};
    s = base;
    setField(s.users, 0, "Account", "aberg2");
    // The account name identifies a user, so a new name is one account gone and another arrived:
    // two changes, not one.
    QTest::newRow("account renamed")
        << s
        << QStringList{"Account added Anna Berg (aberg2)", "Account removed Anna Berg (aberg)"};
    s = base;
    setField(s.users, 2, "Enabled", true);
    QTest::newRow("account enabled") << s << QStringList{"Account enabled Carl Berg (cdahl)"};
    s = base;
    setField(s.users, 0, "Enabled", false);
    QTest::newRow("account disabled") << s << QStringList{"Account disabled Anna Berg (aberg)"};
    s = base;
    s.groups.append(member("Schema Admins", "Bo Berg"));
    QTest::newRow("member added") << s << QStringList{"Member added Bo Berg Schema Admins"};
    s = base;
    s.groups.removeAt(0);
    QTest::newRow("member removed") << s << QStringList{"Member removed Anna Berg Domain Admins"};
    // A member row's Account may be empty: the member is its group and name.
    s = base;
    setField(s.groups, 0, "Account", "aberg");
    QTest::newRow("member's account filled in") << s << QStringList{"Nothing changed since"};
    // The list needs a single element type, so the key constant is passed as its character pointer
    // like the literals beside it. The second text of each pair is the label that the report
    // prints.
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
    Sets flagged = base;
    setField(flagged.users, 1, "DomainAdmin", true);
    s = base; // compared against `flagged` below: the flag is cleared
    // The later set is the plain base. changesListed() knows this row by its tag and sets the flag
    // in the earlier set, so renaming the row means changing the name there too.
    QTest::newRow("flag cleared") << s << QStringList{"Flag cleared Bo Berg (bolsen) Domain admin"};
    s = base;
    // From 80 to 95 days the account passes the limit of 90 between the two runs; the row prints
    // the new age.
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
    // The tag is a char pointer, so it is wrapped in a QByteArray to compare the text and not the
    // address.
    if (QByteArray(QTest::currentDataTag()) == "flag cleared")
        setField(before.users, 1, "DomainAdmin", true);

    ReportFindings findings;
    // The date is that of the earlier run, printed in the heading, and 90 is the number of days
    // after which an account counts as stale.
    findings.changes =
        Changes{QDate(2026, 11, 30), compareRecordSets(before.read(), after.read(), 90)};
    const bool nothing = rows.constFirst().startsWith(u"Nothing");
    // The exact size catches unwanted extra changes, which the search for rows below would miss.
    // The row for no change still expects one line of text, so there the list must have 0 entries.
    QCOMPARE(findings.changes->list.size(), nothing ? 0 : static_cast<std::size_t>(rows.size()));

    const QString text = writeReport(m_out.filePath("changes.pdf"), after, findings);
    // The last occurrence is taken, so an earlier mention of the heading does not start the
    // section. A missing heading gives -1 and fails the next check, which shows the end of the
    // text.
    const qsizetype section = text.lastIndexOf(u"Changes since November 30, 2026");
    QVERIFY2(section > 0, qPrintable(text.right(400)));
    const QString changes = text.mid(section);
    for (const QString &row : rows)
        QVERIFY2(changes.contains(row), qPrintable(row + u'\n' + changes));
    // The section is a page of the report like the others: its footer counts it.
    QVERIFY(changes.contains(QRegularExpression(QStringLiteral("Page (\\d+)/\\1"))));
}

void TestReportFindings::summaryFigures() {
    Sets sets;
    // Enabled accounts across every band, and flags on some of them.
    const int days[] = {0, 30, 31, 90, 91, 180, 181, 365, 366, 1000, -1, -1, 45};
    // i % 5 == 4 disables u4 and u9, with 91 and 1000 days. With Anna and Bo that leaves 13
    // enabled accounts, and 3 disabled ones with Carl.
    for (int i = 0; i < static_cast<int>(std::size(days)); ++i)
        sets.users.append(
            user(QStringLiteral("u%1").arg(i), QStringLiteral("U%1").arg(i), i % 5 != 4, days[i]));
    // Positions 0, 3, 6, 9, 12 and 15 get the flag. Position 12 is u9, which is disabled, so the
    // figure is 5 and not 6.
    for (int i = 0; i < sets.users.size(); i += 3)
        setField(sets.users, i, RecordKey::PasswordNeverExpires.data(), true);
    for (int i = 1; i < sets.users.size(); i += 4)
        setField(sets.users, i, "PwdRequired", true);
    sets.groups.append(member("Domain Admins", "U1 Berg"));
    sets.groups.append(member("Administrators", "U2 Berg"));
    // September 1 lies 111 days before kNow, so PC03 is stale although it is enabled.
    sets.computers.append(computer("PC03", true, "2026-09-01 08:00:00"));

    // The counts, made from the JSON itself.
    qsizetype enabled = 0, disabled = 0, never = 0, noPassword = 0, neverExpires = 0, stale = 0;
    std::array<qsizetype, 6> bands{};
    for (const QJsonValue &value : sets.users) {
        const QJsonObject u = value.toObject();
        // Disabled accounts leave the loop here, so the flags, ages and bands below cover enabled
        // accounts only.
        if (!u["Enabled"].toBool()) {
            ++disabled;
            continue;
        }
        ++enabled;
        const int d = u["DaysAgo"].toInt();
        never += u["NeverLoggedIn"].toBool();
        noPassword += u["PwdRequired"].toBool();
        neverExpires += u[RecordKey::PasswordNeverExpires].toBool();
        // An account that never logged in has -1 days and is not stale; it counts under never
        // instead.
        stale += d > 90;
        // The negative case must come first, since -1 would also pass d <= 30. Upper bounds belong
        // to their band: 30 goes to band 0, 31 to band 1 and 366 to band 4.
        ++bands[d < 0 ? 5 : d <= 30 ? 0 : d <= 90 ? 1 : d <= 180 ? 2 : d <= 365 ? 3 : 4];
    }
    QHash<QString, qsizetype> members;
    for (const QJsonValue &value : sets.groups)
        ++members[value.toObject()["Group"].toString()];
    qsizetype staleComputers = 0;
    for (const QJsonValue &value : sets.computers) {
        const QDate logon =
            QDate::fromString(value.toObject()["Lastlogon"].toString().left(10), "yyyy-MM-dd");
        // The year test also catches a date that cannot be read, whose year is 0. Disabled
        // computers count too: PC02 and PC03 make 2.
        staleComputers += logon.year() < 1700 || logon.daysTo(kNow.date()) > 90;
    }

    ReportFindings findings;
    findings.summary = summarize(sets.read(), 90, kNow);
    const SummaryFigures &f = *findings.summary;
    QCOMPARE(f.enabledAccounts, enabled);
    QCOMPARE(f.disabledAccounts, disabled);
    QCOMPARE(f.neverLoggedIn, never);
    QCOMPARE(f.noPasswordRequired, noPassword);
    QCOMPARE(f.passwordNeverExpires, neverExpires);
    QCOMPARE(f.stale, stale);
    QCOMPARE(f.logonBands, bands);
    QCOMPARE(f.computers, sets.computers.size());
    QCOMPARE(f.staleComputers, staleComputers);

    // An empty change list is not the same as none: the summary page then has to say that nothing
    // changed.
    findings.changes = Changes{QDate(2026, 11, 30), {}};
    const QString text = writeReport(m_out.filePath("summary.pdf"), sets, findings);
    // The summary is page 2, between the cover and the enabled accounts, and counted.
    const QStringList pages = text.split(u'\f');
    QVERIFY(pages.size() > 3);
    const QString page = pages.at(1);
    // pdftotext ends each page with a form feed, so the split leaves one empty part at the end: 12
    // pages would give 13 parts.
    QVERIFY(page.contains(QStringLiteral("Page 2/%1").arg(pages.size() - 1)));
    // The line end after the number keeps a 4 from matching 41. QVERIFY2 returns from the lambda
    // only, so after a failed figure the later ones are still checked.
    const auto figure = [&](const QString &label, qsizetype value) {
        QVERIFY2(page.contains(label + u' ' + QString::number(value) + u'\n'),
                 qPrintable(label + u'\n' + page));
    };
    figure("Enabled accounts", enabled);
    figure("Disabled accounts", disabled);
    figure("Enabled accounts whose password never expires", neverExpires);
    figure("Enabled accounts that need no password", noPassword);
    figure("Enabled accounts that never logged in", never);
    figure("Enabled accounts last logged on more than 90 days ago", stale);
    figure("Members of Domain Admins", members.value("Domain Admins"));
    figure("Members of Administrators", members.value("Administrators"));
    // The group has a member in the data, so its absence shows that the page picks its groups.
    QVERIFY(!page.contains(u"Members of Domain Users"));
    figure("Computers", sets.computers.size());
    figure("Computers with no logon in the last 90 days", staleComputers);
    QVERIFY(page.contains(u"Changes since November 30, 2026\nNothing changed"));
    // The labels stand in the order of the bands array, because the loop below pairs them by
    // index.
    const char *labels[] = {"0\u201330 days",    "31\u201390 days",    "91\u2013180 days",
                            "181\u2013365 days", "More than 365 days", "Never"};
    for (std::size_t i = 0; i < bands.size(); ++i)
        figure(QString::fromUtf8(labels[i]), bands.at(i));
    QVERIFY(pages.at(2).contains(u"Enable Accounts"));
}

QTEST_GUILESS_MAIN(TestReportFindings)
#include "tst_report_findings.moc"
