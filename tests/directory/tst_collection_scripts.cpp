// The four collection scripts and the host check run for real under PowerShell 7 through the
// job's script shell, against the Active Directory stand-in (tests/mock/powershell/) answering
// from a small domain: their JSON compared with the records the scripts are to print. Where
// Windows PowerShell 5.1 behaves otherwise in a way the scripts meet, the case says so; the
// scripts are written to print the same on both. The security script's set is read as the job
// reads it and judged by the security checks.
#include "directory/record_reader.h"
#include "directory/scripts/collection_scripts.h"
#include "job/process_script_shell.h"
#include "mock/pwsh_path.h"
#include "mock/test_paths.h"
#include "security/security_assessment.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace quorvel;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quorvel::test::PwshPath;

namespace {

// A zone without daylight saving time or local mean time in its history, so that the file-time
// origin falls on 1600-12-31 19:00:00 as on a Windows machine five hours behind UTC (Windows
// applies today's rule to every year; tzdata would give New York's 1601 local mean time).
const QString Zone = u"Etc/GMT+5"_s;
constexpr int ZoneOffsetSeconds = -5 * 3600;

// The cultures the scripts run in: the neutral one, one that writes the day before the month
// (and reads "01/02/2027" as the 1st of February), one whose time separator is ".", and one that
// counts years in the Buddhist calendar. Windows PowerShell 5.1 formats and reads dates in the
// user's culture exactly as PowerShell 7 does.
const QStringList Cultures = {u"C.UTF-8"_s, u"en_GB.UTF-8"_s, u"fi_FI.UTF-8"_s, u"th_TH.UTF-8"_s};
const QString Neutral = Cultures.first();

const QString AllHours = QString(168, u'1');
const QString NoHours = QString(168, u'0');

// A logon-hours text with "1" at the given characters (local hours of the week, Sunday 00:00 =
// 0) and "0" elsewhere.
QString hoursText(const QList<int> &allowed) {
    QString text = NoHours;
    for (int hour : allowed)
        text[hour] = u'1';
    return text;
}

// Monday to Friday, 08:00 to 17:00: the weekday pattern of the fixture's bytes.
QString weekdayHours() {
    QList<int> hours;
    for (int day = 1; day <= 5; ++day)
        for (int hour = 8; hour <= 16; ++hour)
            hours << day * 24 + hour;
    return hoursText(hours);
}

QDate todayInZone() {
    return QDateTime::currentDateTimeUtc().addSecs(ZoneOffsetSeconds).date();
}

QString dayText(int daysAgo, const char *time) {
    return todayInZone().addDays(-daysAgo).toString(u"yyyy-MM-dd"_s) + u' ' +
           QString::fromLatin1(time);
}

const QStringList UserFields = {u"ClientID"_s,
                                u"Account"_s,
                                u"Enabled"_s,
                                u"EmailAddress"_s,
                                u"LastLogonDate"_s,
                                u"DaysAgo"_s,
                                u"PasswordExpired"_s,
                                u"DomainAdmin"_s,
                                u"NeverLoggedIn"_s,
                                u"Smartcard"_s,
                                u"PwdRequired"_s,
                                u"TimeCreated"_s,
                                u"LogonHours"_s,
                                u"DisplayName"_s,
                                u"GivenName"_s,
                                u"Surname"_s,
                                u"PasswordNeverExpires"_s};
const QStringList GroupFields = {u"Account"_s, u"GivenName"_s, u"Surname"_s, u"AccountName"_s,
                                 u"Group"_s};
const QStringList ComputerFields = {u"CompEnabled"_s,    u"ComputerName"_s, u"Lastlogon"_s,
                                    u"TimeCreated"_s,    u"IPv4Address"_s,  u"ClientID"_s,
                                    u"OperatingSystem"_s};

const QRegularExpression Timestamp(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s);

// One script run: which script, in which culture, against which domain, on a host with or
// without the Active Directory module, with which registry bias (empty: none readable).
struct ScriptRun {
    ScriptRun(QString set_, QString culture_ = Neutral, QString domain_ = u"small-domain.json"_s,
              bool activeDirectory_ = true, QString bias_ = {})
        : set(std::move(set_))
        , culture(std::move(culture_))
        , domain(std::move(domain_))
        , activeDirectory(activeDirectory_)
        , bias(std::move(bias_)) {}

    QString set;
    QString culture;
    QString domain;
    bool activeDirectory;
    QString bias;

    [[nodiscard]] QString key() const {
        return QStringList{set, culture, domain, activeDirectory ? u"ad"_s : u"no-ad"_s, bias}.join(
            u'|');
    }
};

QString scriptOf(const QString &set) {
    if (set == u"security"_s)
        return GetSecurity();
    return set == u"users"_s ? GetUsers() : set == u"groups"_s ? GetGroups() : GetComputers();
}

} // namespace

class TestCollectionScripts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void recordsAsDescribed_data();
    void recordsAsDescribed();
    void setForm_data();
    void setForm();
    void groupsInTheirOrder();
    void logonHoursInLocalStandardTime_data();
    void logonHoursInLocalStandardTime();
    void singleRecordStaysAnArray_data();
    void singleRecordStaysAnArray();
    void withoutTheModule();
    void hostCheckAnswers_data();
    void hostCheckAnswers();
    void securitySetJudged_data();
    void securitySetJudged();
    void securityDataNotThereIsNotEvaluated_data();
    void securityDataNotThereIsNotEvaluated();

private:
    struct Run {
        ScriptOutput output;
        QJsonArray records;
        QString failure; // why the run could not be made
    };
    [[nodiscard]] const Run &run(const ScriptRun &definition) const;
    [[nodiscard]] Run runOnce(const ScriptRun &definition) const;

    std::unique_ptr<PwshPath> m_pwsh;
    QString m_skip;
    QMap<QString, Run> m_runs;
};

// Every run the cases look at, made once up front, four at a time: each start of PowerShell
// takes seconds.
void TestCollectionScripts::initTestCase() {
    m_pwsh = std::make_unique<PwshPath>();
    m_skip = m_pwsh->skipReason();
    if (!m_skip.isEmpty())
        return;

    std::vector<ScriptRun> specs;
    for (const QString &culture : Cultures) {
        specs.push_back({u"users"_s, culture});
        specs.push_back({u"computers"_s, culture});
    }
    specs.push_back({u"groups"_s});
    for (const char *bias : {"300", "-60", "210", "-330", "0"})
        specs.push_back({u"users"_s, Neutral, u"small-domain.json"_s, true, QLatin1String(bias)});
    for (const QString &set : {u"users"_s, u"groups"_s, u"computers"_s}) {
        specs.push_back({set, Neutral, u"one-of-each.json"_s});
        specs.push_back({set, Neutral, u"small-domain.json"_s, false});
    }
    specs.push_back({u"security"_s, Neutral, u"security-domain.json"_s});
    specs.push_back({u"security"_s, Neutral, u"small-domain.json"_s});

    std::vector<Run> results(specs.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker)
        workers.emplace_back([&] {
            for (size_t i = next++; i < specs.size(); i = next++)
                results[i] = runOnce(specs[i]);
        });
    for (std::thread &worker : workers)
        worker.join();
    for (size_t i = 0; i < specs.size(); ++i)
        m_runs.insert(specs[i].key(), results[i]);
}

// Through the job's own script shell: the script as the argument of -Command, the run's values
// (culture, zone, domain, bias) in the child's environment only.
TestCollectionScripts::Run TestCollectionScripts::runOnce(const ScriptRun &definition) const {
    QMap<QString, QString> values = m_pwsh->runValues(
        test::fixturePath(u"pwsh/"_s + definition.domain), definition.activeDirectory);
    values.insert(u"LC_ALL"_s, definition.culture);
    values.insert(u"TZ"_s, Zone);
    if (!definition.bias.isEmpty())
        values.insert(u"QUORVEL_TEST_TIMEZONE_BIAS"_s, definition.bias);
    Run run;
    try {
        ProcessScriptShell shell;
        run.output = shell.runScriptCapturing(scriptOf(definition.set),
                                              {definition.set + u".ps1"_s, 240s}, values);
    } catch (const std::exception &error) {
        run.failure = QString::fromUtf8(error.what());
    }
    run.records = QJsonDocument::fromJson(run.output.standardOutput.toUtf8()).array();
    return run;
}

const TestCollectionScripts::Run &TestCollectionScripts::run(const ScriptRun &definition) const {
    static const Run none{{}, {}, u"no such run was made"_s};
    const auto found = m_runs.constFind(definition.key());
    return found == m_runs.cend() ? none : *found;
}

void TestCollectionScripts::recordsAsDescribed_data() {
    QTest::addColumn<QString>("culture");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("record"); // the Account or ComputerName of the record
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("expected");

    struct Case {
        const char *name;
        const char *set;
        const char *record;
        const char *field;
        QJsonValue expected;
    };
    const QList<Case> cases = {
        // Days count calendar days, from the logon's date to today's, as a JSON number.
        {"a logon today is 0 days ago, a number", "users", "Administrator", "DaysAgo", 0},
        {"a logon today keeps its time", "users", "Administrator", "LastLogonDate",
         dayText(0, "00:00:30")},
        {"yesterday 23:59:59 is 1 day ago", "users", "xli", "DaysAgo", 1},
        {"yesterday 23:59:59, its date", "users", "xli", "LastLogonDate", dayText(1, "23:59:59")},
        {"forty days ago", "users", "opetrova", "DaysAgo", 40},
        {"forty days ago, its date", "users", "opetrova", "LastLogonDate", dayText(40, "12:00:00")},
        {"never logged on: DaysAgo the text -1", "users", "jgross", "DaysAgo", u"-1"_s},
        {"never logged on: the never-logged-on date", "users", "jgross", "LastLogonDate",
         u"1900-01-01 00:00:00"_s},
        {"never logged on: flagged", "users", "Guest", "NeverLoggedIn", true},
        {"logged on: not flagged", "users", "xli", "NeverLoggedIn", false},
        // Domain Admins by its SID: the fixture's group is named "Domänen-Admins".
        {"direct member of the localised Domain Admins", "users", "Administrator", "DomainAdmin",
         true},
        {"member only through a nested group", "users", "jgross", "DomainAdmin", false},
        {"Domain Admins only as the primary group", "users", "opetrova", "DomainAdmin", false},
        {"a group whose name merely contains the words", "users", "xli", "DomainAdmin", false},
        // Logon hours, shifted by the bias 0 that a host without a readable registry has.
        {"no logon hours set: every hour", "users", "Administrator", "LogonHours", AllHours},
        {"weekday pattern", "users", "jgross", "LogonHours", weekdayHours()},
        {"bit 0 of byte 0 and bit 7 of byte 20", "users", "xli", "LogonHours", hoursText({0, 167})},
        {"21 zero bytes: no hour", "users", "opetrova", "LogonHours", NoHours},
        {"disabled: N/A whatever its hours", "users", "Guest", "LogonHours", u"N/A"_s},
        {"Enabled a boolean", "users", "Guest", "Enabled", false},
        {"PasswordNotRequired unchanged", "users", "Guest", "PwdRequired", true},
        {"PasswordExpired", "users", "jgross", "PasswordExpired", true},
        {"SmartcardLogonRequired", "users", "jgross", "Smartcard", true},
        {"PasswordNeverExpires", "users", "Administrator", "PasswordNeverExpires", true},
        {"ClientID 1", "users", "jgross", "ClientID", 1},
        // UTF-8 all the way: Windows PowerShell 5.1 writes redirected output in the OEM code
        // page (PowerShell 7 in UTF-8) unless the script sets the console's output encoding.
        {"German letters", "users", "jgross", "Surname", u"Groß"_s},
        {"Chinese given name", "users", "xli", "GivenName", u"小龙"_s},
        {"Russian display name", "users", "opetrova", "DisplayName", u"Ольга Петрова"_s},
        // Windows PowerShell 5.1 writes ', &, < and > as \u0027, \u0026, \u003c and \u003e,
        // PowerShell 7 as they are; both read back as the same text.
        {"quotes, an apostrophe, an ampersand, brackets", "users", "jgross", "DisplayName",
         u"Groß, Jürgen (O'Neil & \"Ops\" <IT>)"_s},
        {"no e-mail address: null", "users", "xli", "EmailAddress", QJsonValue::Null},
        {"an e-mail address", "users", "opetrova", "EmailAddress", u"opetrova@corp.example.test"_s},
        {"no given name: null", "users", "Administrator", "GivenName", QJsonValue::Null},
        // A file time turned into local time.
        {"last logon in local time", "computers", "DC01", "Lastlogon", u"2026-12-20 09:30:05"_s},
        {"never logged on: the file-time origin", "computers", "WS-017", "Lastlogon",
         u"1600-12-31 19:00:00"_s},
        {"CompEnabled a boolean", "computers", "WS-018", "CompEnabled", false},
        {"an address", "computers", "DC01", "IPv4Address", u"192.0.2.10"_s},
        {"no address: null", "computers", "WS-017", "IPv4Address", QJsonValue::Null},
        {"no operating system: null", "computers", "WS-017", "OperatingSystem", QJsonValue::Null},
        {"operating system", "computers", "WS-018", "OperatingSystem", u"Windows 11 Pro"_s},
        {"ClientID null", "computers", "DC01", "ClientID", QJsonValue::Null},
    };
    for (const QString &culture : Cultures)
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(culture), c.name)
                << culture << QString::fromLatin1(c.set) << QString::fromUtf8(c.record)
                << QString::fromLatin1(c.field) << c.expected;
}

void TestCollectionScripts::recordsAsDescribed() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, culture);
    QFETCH(QString, set);
    QFETCH(QString, record);
    QFETCH(QString, field);
    QFETCH(QJsonValue, expected);

    const Run &output = run({set, culture});
    const QString keyField = set == u"users"_s ? u"Account"_s : u"ComputerName"_s;
    QJsonObject found;
    for (const QJsonValue &value : output.records)
        if (value.toObject().value(keyField).toString() == record)
            found = value.toObject();
    QVERIFY2(!found.isEmpty(), qPrintable(output.failure + output.output.standardOutput.left(2000) +
                                          output.output.standardError.left(2000)));
    // The JSON type counts: the number 0 is no "0", the text "-1" no number -1.
    QCOMPARE(found.value(field), expected);
}

void TestCollectionScripts::setForm_data() {
    QTest::addColumn<QString>("culture");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("count");
    for (const QString &culture : Cultures) {
        QTest::addRow("%s: users", qPrintable(culture)) << culture << u"users"_s << UserFields << 5;
        QTest::addRow("%s: computers", qPrintable(culture))
            << culture << u"computers"_s << ComputerFields << 3;
    }
    // No date or number in the group records: one culture tells all.
    QTest::addRow("groups") << Neutral << u"groups"_s << GroupFields << 11;
}

// One compact line of JSON and a line end; every record with every field and no other; one
// start time in every record, written as a timestamp in any culture.
void TestCollectionScripts::setForm() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, culture);
    QFETCH(QString, set);
    QFETCH(QStringList, fields);
    QFETCH(int, count);

    const Run &output = run({set, culture});
    const QString &text = output.output.standardOutput;
    QVERIFY2(text.endsWith(u'\n') && text.count(u'\n') == 1,
             qPrintable(output.failure + text.left(2000) + output.output.standardError));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isArray());
    QString outsideStrings = text.trimmed();
    outsideStrings.remove(QRegularExpression(u"\"(?:[^\"\\\\]|\\\\.)*\""_s));
    QVERIFY2(!outsideStrings.contains(QRegularExpression(u"\\s"_s)), qPrintable(outsideStrings));
    QCOMPARE(output.records.size(), count);

    QStringList sortedFields = fields;
    sortedFields.sort();
    QSet<QString> timesCreated;
    for (const QJsonValue &value : output.records) {
        const QJsonObject record = value.toObject();
        QCOMPARE(record.keys(), sortedFields); // QJsonObject keeps its keys sorted
        if (record.contains(u"TimeCreated"_s))
            timesCreated.insert(record.value(u"TimeCreated"_s).toString());
    }
    if (set == u"groups"_s)
        return;
    QCOMPARE(timesCreated.size(), 1);
    const QString timeCreated = *timesCreated.cbegin();
    QVERIFY2(Timestamp.match(timeCreated).hasMatch(), qPrintable(timeCreated));
    const QDateTime started = QDateTime::fromString(timeCreated, u"yyyy-MM-dd HH:mm:ss"_s);
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(ZoneOffsetSeconds);
    QVERIFY2(qAbs(started.secsTo(QDateTime(now.date(), now.time()))) < 900,
             qPrintable(timeCreated));
}

// The six groups in their order, each listing the accounts that its recursive query finds (no
// groups, each once); a group that does not exist has its error row in its place, an empty one
// has no row at all. A computer among the members is left out rather than turning its whole
// group into an error row ("Administrators"). Every member row has Account null.
void TestCollectionScripts::groupsInTheirOrder() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    const Run &output = run({u"groups"_s});
    QMap<QString, QStringList> members;
    QStringList order;
    for (const QJsonValue &value : output.records) {
        const QJsonObject row = value.toObject();
        const QString group = row.value(u"Group"_s).toString();
        if (order.isEmpty() || order.last() != group)
            order << group;
        const QJsonValue account = row.value(u"Account"_s);
        members[group] << QStringList{row.value(u"AccountName"_s).toString(),
                                      row.value(u"GivenName"_s).toString(u"null"_s),
                                      row.value(u"Surname"_s).toString(u"null"_s),
                                      account.isNull() ? u"null"_s : account.toString()}
                              .join(u'|');
    }
    QCOMPARE(order, QStringList({u"Domain Admins"_s, u"Domain Users"_s, u"Enterprise Admins"_s,
                                 u"Schema Admins"_s, u"Administrators"_s}));
    for (QStringList &rows : members)
        rows.sort();
    const QString admin = u"Administrator|null|null|null"_s;
    const QString jgross = u"Jürgen Groß|Jürgen|Groß|null"_s;
    const QString opetrova = u"Ольга Петрова|Ольга|Петрова|null"_s;
    const QString xli = u"李小龙|小龙|李|null"_s;
    QCOMPARE(members[u"Domain Admins"_s], QStringList({admin, jgross, opetrova}));
    QCOMPARE(members[u"Domain Users"_s], QStringList({admin, jgross, xli}));
    QCOMPARE(members[u"Enterprise Admins"_s],
             QStringList{u"GPO-ERROR|GivenName-ERROR|Surname-ERROR|GPO-ERROR"_s});
    QCOMPARE(members[u"Schema Admins"_s], QStringList{admin});
    QCOMPARE(members[u"Administrators"_s], QStringList({admin, jgross, opetrova}));
}

void TestCollectionScripts::logonHoursInLocalStandardTime_data() {
    QTest::addColumn<QString>("bias"); // the registry's Bias, in minutes
    QTest::addColumn<QList<int>>("allowed");

    // The account allows UTC Sunday 00:00 (bit 0 of byte 0) and Saturday 23:00 (bit 7 of byte
    // 20); local hour = UTC hour - bias, around the week.
    QTest::newRow("Bias 300: five hours behind UTC") << u"300"_s << QList<int>{162, 163};
    QTest::newRow("Bias -60: one hour ahead") << u"-60"_s << QList<int>{0, 1};
    QTest::newRow("Bias 210: 3.5 hours away from zero to 4") << u"210"_s << QList<int>{163, 164};
    QTest::newRow("Bias -330: -5.5 hours away from zero to -6") << u"-330"_s << QList<int>{5, 6};
    QTest::newRow("Bias 0: UTC") << u"0"_s << QList<int>{0, 167};
}

// The logon hours move from UTC into local standard time by the registry's Bias, rounded to
// whole hours with halves away from zero.
void TestCollectionScripts::logonHoursInLocalStandardTime() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, bias);
    QFETCH(QList<int>, allowed);

    const Run &output = run({u"users"_s, Neutral, u"small-domain.json"_s, true, bias});
    QMap<QString, QString> hours;
    for (const QJsonValue &value : output.records)
        hours.insert(value[u"Account"_s].toString(), value[u"LogonHours"_s].toString());
    QCOMPARE(hours.value(u"xli"_s), hoursText(allowed));
    // Every hour allowed, or none, whatever the shift.
    QCOMPARE(hours.value(u"Administrator"_s), AllHours);
    QCOMPARE(hours.value(u"opetrova"_s), NoHours);
}

void TestCollectionScripts::singleRecordStaysAnArray_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("one account") << u"users"_s << u"Account"_s << u"Administrator"_s;
    QTest::newRow("one group member") << u"groups"_s << u"Group"_s << u"Domain Admins"_s;
    QTest::newRow("one computer") << u"computers"_s << u"ComputerName"_s << u"ONEDC"_s;
}

// One record prints as an array of one: the scripts hand the list to ConvertTo-Json with
// -InputObject @(...), which gives "[{...}]" in Windows PowerShell 5.1 and PowerShell 7 alike
// (piped, a list of one prints as the bare object in both). The stand-in returns a single
// object, not an array of one, where the module finds one account, member or computer.
void TestCollectionScripts::singleRecordStaysAnArray() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, set);
    QFETCH(QString, field);
    QFETCH(QString, value);
    const Run &output = run({set, Neutral, u"one-of-each.json"_s});
    const QString &text = output.output.standardOutput;
    QVERIFY2(text.startsWith(u"[{"_s) && text.endsWith(u"}]\n"_s),
             qPrintable(output.failure + text + output.output.standardError));
    QCOMPARE(output.records.size(), 1);
    QCOMPARE(output.records.first().toObject().value(field).toString(), value);
}

// Without the Active Directory module the user and computer scripts print nothing, and the
// group script six error rows. Standard error keeps Windows PowerShell's plain layout, whose
// first line names the command that was not found (PowerShell 7 would otherwise draw it over
// several lines in colour, its first line the command's name alone); the job quotes that line.
void TestCollectionScripts::withoutTheModule() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    const auto without = [this](const char *set) -> const Run & {
        return run({QLatin1String(set), Neutral, u"small-domain.json"_s, false});
    };
    const ScriptOutput &users = without("users").output;
    QCOMPARE(users.standardOutput, QString());
    QVERIFY2(users.standardError.startsWith(
                 u"Get-ADDomainController : The term 'Get-ADDomainController' is not recognized"_s),
             qPrintable(users.standardError));
    QVERIFY(!users.standardError.contains(u'\x1b'));

    const ScriptOutput &computers = without("computers").output;
    QCOMPARE(computers.standardOutput, QString());
    QVERIFY2(computers.standardError.startsWith(u"Get-ADComputer : The term 'Get-ADComputer'"_s),
             qPrintable(computers.standardError));

    QStringList rows;
    for (const QJsonValue &row : without("groups").records)
        rows << row[u"Group"_s].toString() + u'|' + row[u"AccountName"_s].toString();
    QCOMPARE(rows, QStringList({u"Domain Admins|GPO-ERROR"_s, u"Domain Users|GPO-ERROR"_s,
                                u"Enterprise Admins|GPO-ERROR"_s, u"Schema Admins|GPO-ERROR"_s,
                                u"Group Policy Creator Owners|GPO-ERROR"_s,
                                u"Administrators|GPO-ERROR"_s}));
}

void TestCollectionScripts::hostCheckAnswers_data() {
    QTest::addColumn<int>("productType");
    QTest::newRow("workstation") << 1;
    QTest::newRow("domain controller") << 2;
    QTest::newRow("server") << 3;
}

// The host check's command line under PowerShell: Get-CimInstance's ProductType, written
// without a line end. Its words go after -Command, which Windows PowerShell 5.1 assumes
// anyway; PowerShell 7 would otherwise take "write-host" for a script file and fail.
void TestCollectionScripts::hostCheckAnswers() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(int, productType);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile domain(dir.filePath(u"domain.json"_s));
    QVERIFY(domain.open(QIODevice::WriteOnly));
    domain.write(
        QJsonDocument(QJsonObject{{u"domain"_s, QJsonObject{{u"ProductType"_s, productType}}}})
            .toJson());
    domain.close();
    PwshPath host(domain.fileName());
    QVERIFY2(host.skipReason().isEmpty(), qPrintable(host.skipReason()));
    ProcessScriptShell shell;
    QString reply;
    try {
        reply = shell.hostCheck(240s);
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    QCOMPARE(reply, QString::number(productType));
}

namespace {

// The script's output as the job reads it, judged as the job judges it.
security::SecurityAssessment judged(const ScriptOutput &output) {
    RecordSets sets;
    sets.security = readSecurityRecords(output.standardOutput);
    return security::assessSecurity(sets, QDateTime::currentDateTime(), 90, {});
}

const security::CheckOutcome *outcomeOf(const security::SecurityAssessment &assessment,
                                        const QString &check) {
    for (const security::CheckOutcome &outcome : assessment.outcomes)
        if (check == outcome.check.id)
            return &outcome;
    return nullptr;
}

} // namespace

void TestCollectionScripts::securitySetJudged_data() {
    QTest::addColumn<QString>("check");
    QTest::addColumn<QStringList>("objects");
    const auto row = [](const char *check, QStringList objects) {
        QTest::newRow(check) << QString::fromLatin1(check) << objects;
    };
    // What security-domain.json plants, each on exactly its objects.
    row("kerberoast-no-aes", {u"svc.sql"_s});
    row("kerberoast", {u"svc.web"_s});
    row("kerberoast-privileged", {});
    row("asrep-roast", {u"nopreauth"_s});
    row("krbtgt-password-old", {u"krbtgt"_s});
    row("unconstrained-delegation", {u"OLD01$"_s});
    row("privileged-password-never-expires", {u"Administrator"_s});
    row("privileged-not-protected", {u"Administrator"_s});
    row("admincount-orphan", {u"orphan"_s});
    row("password-not-required", {u"Guest"_s});
    row("sid-history", {u"migrated"_s});
    row("guest-enabled", {u"Guest"_s});
    row("no-laps", {u"OLD01$"_s});
    row("unsupported-os", {u"OLD01$"_s});
    row("machine-account-quota", {u"corp.example.test"_s});
    row("weak-password-policy", {u"corp.example.test"_s});
    row("weak-lockout-policy", {u"corp.example.test"_s});
    // A deny entry does not take a holder away; an orphaned SID is named by itself.
    row("replication-rights", {u"svc.sync"_s, u"S-1-5-21-3623811015-3361044348-30300820-4242"_s});
    row("trust-without-sid-filtering", {u"partner.example"_s});
    row("pre-windows-2000-access", {u"Authenticated Users"_s});
    row("resource-based-delegation", {});
}

void TestCollectionScripts::securitySetJudged() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, check);
    QFETCH(QStringList, objects);
    const Run &output = run({u"security"_s, Neutral, u"security-domain.json"_s});
    QVERIFY2(output.failure.isEmpty() && !output.records.isEmpty(),
             qPrintable(output.failure + output.output.standardError.left(2000)));
    const security::SecurityAssessment assessment = judged(output.output);
    QVERIFY(assessment.collected);
    // Everything the checks need is there: nothing is left unevaluated.
    QCOMPARE(assessment.notEvaluatedCount(), 0);
    const security::CheckOutcome *outcome = outcomeOf(assessment, check);
    QVERIFY(outcome);
    QStringList found;
    for (const security::FoundObject &object : outcome->objects)
        found << object.name;
    found.sort();
    objects.sort();
    QCOMPARE(found, objects);
}

void TestCollectionScripts::securityDataNotThereIsNotEvaluated_data() {
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("reason");
    // small-domain.json has no schema with LAPS, no policy attributes on the domain head, no
    // readable security descriptor and no Pre-Windows 2000 Compatible Access.
    QTest::newRow("no-laps") << u"no-laps"_s << u"the schema has no LAPS attributes"_s;
    QTest::newRow("machine-account-quota")
        << u"machine-account-quota"_s << u"the domain's policy cannot be read"_s;
    QTest::newRow("replication-rights")
        << u"replication-rights"_s << u"the domain head's security descriptor cannot be read"_s;
    QTest::newRow("pre-windows-2000-access")
        << u"pre-windows-2000-access"_s << u"Pre-Windows 2000 Compatible Access cannot be read"_s;
}

void TestCollectionScripts::securityDataNotThereIsNotEvaluated() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, check);
    QFETCH(QString, reason);
    const Run &output = run({u"security"_s, Neutral, u"small-domain.json"_s});
    QVERIFY2(output.failure.isEmpty() && !output.records.isEmpty(),
             qPrintable(output.failure + output.output.standardError.left(2000)));
    const security::SecurityAssessment assessment = judged(output.output);
    const security::CheckOutcome *outcome = outcomeOf(assessment, check);
    QVERIFY(outcome);
    QVERIFY2(!outcome->evaluated, qPrintable(check));
    QVERIFY2(outcome->reason.contains(reason), qPrintable(outcome->reason));
}

QTEST_GUILESS_MAIN(TestCollectionScripts)
#include "tst_collection_scripts.moc"
