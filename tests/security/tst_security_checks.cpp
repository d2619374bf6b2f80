// The security checks over a saved security set: the objects each check finds (checks that a
// test domain controller cannot plant included: SID history, trusts, LAPS, replication rights),
// coverage when data is missing, the end-of-support table, the score, and the set read back as
// --data reads it.
#include "directory/json_text.h"
#include "directory/saved_record_sets.h"
#include "job/csv_export.h"
#include "mock/test_paths.h"
#include "security/end_of_support.h"
#include "security/findings_export.h"
#include "security/security_assessment.h"

#include <QFile>
#include <QTemporaryDir>

#include <QTest>

using namespace quorvel;
using namespace quorvel::security;

namespace {

// The run's moment for the fixture's dates.
QDateTime runTime() {
    // Fixed, because ages and end-of-support dates are judged against it; with the real clock the
    // expected objects would change as time passes.
    return QDateTime(QDate(2027, 1, 2), QTime(12, 0));
}

// Each call reads the files again and returns a set of its own, so a test may change or remove
// records without affecting the others.
RecordSets fixtureSets() {
    return readSavedRecordSets(test::fixturePath(QStringLiteral("security")));
}

// The pointer leads into the assessment, which must outlive it. An unknown id gives null.
const CheckOutcome *outcomeOf(const SecurityAssessment &assessment, const QString &id) {
    for (const CheckOutcome &outcome : assessment.outcomes) {
        if (id == outcome.check.id)
            return &outcome;
    }
    return nullptr;
}

// Keeps the order of the outcome, so comparing with a list also checks how the objects are sorted.
QStringList namesOf(const CheckOutcome &outcome) {
    QStringList names;
    for (const FoundObject &object : outcome.objects)
        names << object.name;
    return names;
}

// Builds the record that says a kind of data could not be read. The account field holds the name
// of that data here, not an account, and the reason is the text later shown for the checks that
// depend on it.
SecurityRecord notRead(QLatin1StringView data, const char *reason) {
    SecurityRecord record;
    record.kind = RecordValue::text(SecurityKind::NotRead);
    record.account = RecordValue::text(data);
    record.reason = RecordValue::text(reason);
    return record;
}

} // namespace

class TestSecurityChecks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyCheckFindsItsObjects_data();
    void everyCheckFindsItsObjects();
    void checksWithoutDataAreNotEvaluated();
    void dataTheCollectionCouldNotReadIsNamed();
    void endOfSupport_data();
    void endOfSupport();
    void scoreCapsEachCategory();
    void securitySetSavedAndReadBack();
    void findingsCsvCellsAreNeverFormulas_data();
    void findingsCsvCellsAreNeverFormulas();
};

void TestSecurityChecks::everyCheckFindsItsObjects_data() {
    QTest::addColumn<QString>("check");
    QTest::addColumn<QStringList>("objects");
    // The check's id doubles as the name of the row, so a failure names the check directly.
    const auto row = [](const char *check, QStringList objects) {
        QTest::newRow(check) << QString::fromLatin1(check) << objects;
    };
    // The three Kerberoasting checks share out their accounts: svc.backup, svc.sql and svc.web
    // each appear under one of them only. An account that moves between them changes two rows.
    row("kerberoast-privileged", {"svc.backup"});
    row("kerberoast-no-aes", {"svc.sql"});
    row("kerberoast", {"svc.web"});
    row("asrep-roast", {"nopreauth"});
    row("krbtgt-password-old", {"krbtgt"});
    row("des-only", {"desonly"});
    row("rc4-only", {"rc4only"});
    row("unconstrained-delegation", {"APP1$"});
    // The same holds for this pair and for the two checks on resource-based delegation below: an
    // object listed for a domain controller is not repeated under the general check.
    row("protocol-transition-to-dc", {"dc.delegator"});
    row("protocol-transition", {"delegator"});
    row("rbcd-on-dc", {"DC2$"});
    row("resource-based-delegation", {"WS-LTSC$"});
    row("privileged-password-never-expires", {"Administrator", "svc.backup"});
    row("privileged-stale", {"protected.admin", "stale.admin"});
    row("privileged-password-old", {"Administrator"});
    row("privileged-not-protected", {"Administrator", "svc.backup"});
    row("admincount-orphan", {"orphan"});
    row("reversible-encryption", {"reversible"});
    row("password-not-required", {"Guest", "nopwd"});
    row("sid-history", {"migrated"});
    row("guest-enabled", {"Guest"});
    row("no-laps", {"WS-NEW$"});
    row("unsupported-os", {"DC2$", "WS-OLD$"});
    // This check and the two policy checks concern the domain as a whole, so the object they name
    // is the domain.
    row("machine-account-quota", {"corp.example"});
    row("weak-password-policy", {"corp.example"});
    row("weak-lockout-policy", {"corp.example"});
    row("replication-rights", {"sync.svc"});
    row("trust-without-sid-filtering", {"forest.example", "partner.example"});
    row("pre-windows-2000-access", {"Authenticated Users"});
}

void TestSecurityChecks::everyCheckFindsItsObjects() {
    QFETCH(QString, check);
    QFETCH(QStringList, objects);
    const SecurityAssessment assessment = assessSecurity(fixtureSets(), runTime(), 90, {});
    // There is one outcome for every check, including those that find nothing, so a check that was
    // dropped shows up here.
    QCOMPARE(assessment.outcomes.size(), kChecks.size());
    const CheckOutcome *outcome = outcomeOf(assessment, check);
    QVERIFY(outcome != nullptr);
    // Tested before the names, because a check that was not evaluated also has no objects, and the
    // two cases should fail differently.
    QVERIFY(outcome->evaluated);
    QCOMPARE(namesOf(*outcome), objects);
}

void TestSecurityChecks::checksWithoutDataAreNotEvaluated() {
    RecordSets sets = fixtureSets();
    // Empties the optional set, which stands for a run without security data, as opposed to one
    // that collected it and found nothing.
    sets.security.reset();
    const SecurityAssessment assessment = assessSecurity(sets, runTime(), 90, {});
    QVERIFY(!assessment.collected);
    QVERIFY(assessment.findings.empty());
    // The 0 here comes from the absence of findings, so it has to be read together with
    // "collected" and the number of checks not evaluated.
    QCOMPARE(assessment.score, 0);
    QCOMPARE(assessment.notEvaluatedCount(), qsizetype(kChecks.size()));
    for (const CheckOutcome &outcome : assessment.outcomes)
        QCOMPARE(outcome.reason, QStringLiteral("the security data was not collected"));
}

void TestSecurityChecks::dataTheCollectionCouldNotReadIsNamed() {
    RecordSets sets = fixtureSets();
    // The fixture still holds its LAPS data, for which the check would normally name WS-NEW$. The
    // added record must override that, so the check gives a reason and no objects.
    sets.security->push_back(notRead(SecurityData::Laps, "the schema has no LAPS attributes"));
    sets.security->push_back(notRead(SecurityData::ReplicationRights,
                                     "the domain's security descriptor is not readable"));
    const SecurityAssessment assessment = assessSecurity(sets, runTime(), 90, {});
    const CheckOutcome *laps = outcomeOf(assessment, QStringLiteral("no-laps"));
    QVERIFY(!laps->evaluated);
    QCOMPARE(laps->reason, QStringLiteral("the schema has no LAPS attributes"));
    QVERIFY(laps->objects.empty());
    QVERIFY(!outcomeOf(assessment, QStringLiteral("replication-rights"))->evaluated);
    // Each of the two records takes out exactly one check and leaves all others evaluated.
    QCOMPARE(assessment.notEvaluatedCount(), 2);
    // The rest still judged.
    QVERIFY(outcomeOf(assessment, QStringLiteral("unsupported-os"))->evaluated);
}

void TestSecurityChecks::endOfSupport_data() {
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("until"); // empty: not judged
    QTest::newRow("Windows 7") << "Windows 7 Professional"
                               << "6.1 (7601)"
                               << "2020-01-14";
    // "Windows 8.1" begins with "Windows 8", so the longer name has to win over the shorter one.
    QTest::newRow("8.1 is not 8") << "Windows 8.1 Pro"
                                  << "6.3 (9600)"
                                  << "2023-01-10";
    QTest::newRow("2008 R2") << "Windows Server 2008 R2 Standard"
                             << "6.1 (7601)"
                             << "2020-01-14";
    // No version is given and a date is still expected: for this system the name alone is enough.
    QTest::newRow("2012 R2") << "Windows Server 2012 R2 Datacenter"
                             << ""
                             << "2023-10-10";
    // Here the build number in brackets selects the date, as the next row shows: the same name
    // without a version is not judged.
    QTest::newRow("Windows 10 22H2") << "Windows 10 Pro"
                                     << "10.0 (19045)"
                                     << "2025-10-14";
    QTest::newRow("Windows 10 unknown build") << "Windows 10 Pro"
                                              << ""
                                              << "";
    // A known build does not help when the name says LTSC: the dates of the ordinary editions must
    // not be applied to it.
    QTest::newRow("Windows 10 LTSC") << "Windows 10 Enterprise LTSC"
                                     << "10.0 (17763)"
                                     << "";
    QTest::newRow("Windows 11 24H2") << "Windows 11 Pro"
                                     << "10.0 (26100)"
                                     << "2027-10-12";
    // The build is the same as in the Windows 11 row above, so the number alone must not decide;
    // the name has to be considered too.
    QTest::newRow("Windows Server 2025") << "Windows Server 2025 Standard"
                                         << "10.0 (26100)"
                                         << "";
    QTest::newRow("Samba") << "Samba"
                           << ""
                           << "";
}

void TestSecurityChecks::endOfSupport() {
    QFETCH(QString, system);
    QFETCH(QString, version);
    QFETCH(QString, until);
    // The qualification is needed, since the test method of the same name would otherwise hide the
    // free function.
    const std::optional<EndOfSupport> end = security::endOfSupport(system, version);
    // No entry is turned into an empty string, which equals the empty "until" of the rows that are
    // not judged.
    QCOMPARE(end ? end->date.toString(Qt::ISODate) : QString(), until);
}

void TestSecurityChecks::scoreCapsEachCategory() {
    const SecurityAssessment assessment = assessSecurity(fixtureSets(), runTime(), 90, {});
    // Every check of the fixture finds something: each category's points, capped at 100.
    std::array<int, kCategories.size()> expected{};
    // Adds up the points of every defined check, whether or not it found anything. A check added
    // to kChecks therefore needs an object in the fixture, or this expectation no longer fits the
    // assessment.
    for (const CheckDefinition &check : kChecks) {
        // The category's value serves as the index, so its enumerators must keep the same order as
        // the array of scores.
        int &category = expected[static_cast<std::size_t>(check.category)];
        // Capping after each addition gives the same result as capping the final sum, as long as
        // no check has negative points.
        category = std::min(100, category + check.points);
    }
    QCOMPARE(assessment.categoryScores, expected);
    QCOMPARE(expected[static_cast<std::size_t>(Category::Kerberos)], 100); // 125 capped
    QCOMPARE(expected[static_cast<std::size_t>(Category::Computers)], 30);
    // The total is the plain sum of the capped categories, so points beyond 100 in one category
    // are lost and do not raise the score.
    QCOMPARE(assessment.score, std::accumulate(expected.begin(), expected.end(), 0));
    // Highest severity first.
    QCOMPARE(assessment.findings.front().check.severity, Severity::Critical);
    QCOMPARE(assessment.findings.back().check.severity, Severity::Low);
    QVERIFY(assessment.hasFindingAtOrAbove(Severity::High));
}

void TestSecurityChecks::securitySetSavedAndReadBack() {
    const RecordSets sets = fixtureSets();
    // Makes sure the fixture holds a real set; otherwise the comparison after the round trip could
    // succeed on next to nothing.
    QVERIFY(sets.security && sets.security->size() > 30);
    QTemporaryDir folder;
    saveRecordSets(folder.path(), sets);
    QCOMPARE(readSavedRecordSets(folder.path()), sets);

    // Saved again without it: the earlier security.json goes, so no run mixes two.
    RecordSets without = sets;
    without.security.reset();
    saveRecordSets(folder.path(), without);
    QVERIFY(!QFile::exists(folder.filePath(SavedRecordSets::SecurityFile)));
    // Reading must accept a folder without the file and leave the optional set empty, not fail or
    // return an empty list.
    QVERIFY(!readSavedRecordSets(folder.path()).security);
}

void TestSecurityChecks::findingsCsvCellsAreNeverFormulas_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QByteArray>("field");
    // Two rules meet here: the leading "=" gets an apostrophe, and because the text contains
    // quotes the cell is quoted and each inner quote doubled. The apostrophe goes inside the
    // quotes.
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\")"
                             << QByteArray("\"'=HYPERLINK(\"\"http://x\"\")\"");
    QTest::newRow("plus") << "+1+1" << QByteArray("'+1+1");
    QTest::newRow("minus") << "-2+3" << QByteArray("'-2+3");
    QTest::newRow("at") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
    QTest::newRow("plain name") << "svc.app" << QByteArray("svc.app");
    // Only the first character matters; an equals sign further in leaves the name unchanged.
    QTest::newRow("inner equals") << "a=b" << QByteArray("a=b");
}

void TestSecurityChecks::findingsCsvCellsAreNeverFormulas() {
    QFETCH(QString, account);
    QFETCH(QByteArray, field);
    // Any user may create computer accounts and name them; a name is outside input.
    RecordSets sets = fixtureSets();
    // An account made to fall under kerberoast-no-aes: it has a service principal name, no
    // encryption types are set, and its list of privileged groups is empty, which keeps it out of
    // the check for privileged accounts.
    SecurityRecord roastable;
    roastable.kind = RecordValue::text(SecurityKind::User);
    roastable.account = RecordValue::text(account);
    roastable.sid = RecordValue::text("S-1-5-21-1-2-3-4242");
    roastable.userAccountControl = RecordValue::number(512);
    // Lists are held as JSON text of the composite kind, so the value is written with its brackets
    // and quotes.
    roastable.servicePrincipalName =
        RecordValue::ofKind(RecordValue::Kind::Composite, u"[\"HTTP/x\"]");
    roastable.privilegedGroups = RecordValue::ofKind(RecordValue::Kind::Composite, u"[]");
    sets.security->push_back(roastable);
    const SecurityAssessment assessment = assessSecurity(sets, runTime(), 90, {});
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Only findings.csv is looked at; the other three files may as well be empty.
    writeCsvFiles(folder.path(), RecordSets(), runTime(), &assessment);
    QFile file(folder.filePath(FindingsCsvFile));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArrayList objects;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The comma after the id belongs to the test, so that an id which merely starts with this
        // text would not match. The name is then the sixth column. Splitting at commas ignores
        // quoting, which works because none of the test names contains a comma.
        if (line.startsWith("kerberoast-no-aes,"))
            objects << line.split(',').at(5);
    }
    // Looks for the cell among several, since the fixture's own svc.sql also has a line under this
    // check. On failure the cells found are printed.
    QVERIFY2(objects.contains(field), objects.join(" | ").constData());
}

QTEST_GUILESS_MAIN(TestSecurityChecks)
#include "tst_security_checks.moc"
