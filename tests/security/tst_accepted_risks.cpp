// Accepted risks: the exceptions file read, a live exception moving its object to the accepted
// risks, an expired one leaving the finding where it was and saying so, and malformed lines.
#include "common/error.h"
#include "directory/saved_record_sets.h"
#include "mock/test_paths.h"
#include "security/security_assessment.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::security;

class TestAcceptedRisks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void liveAndExpiredExceptions();
    void malformedLines_data();
    void malformedLines();
};

// Assesses the same fixture twice, with and without the exceptions, so that a missing finding can
// be put down to the exception and not to the fixture.
void TestAcceptedRisks::liveAndExpiredExceptions() {
    // The second entry has no spaces around its separators but some at both ends of the line, so
    // the fields must be trimmed either way.
    const QByteArray file = "# check | object | owner | reason | expiry\n"
                            "\n"
                            "kerberoast-no-aes | SVC.SQL | Jane Roe | vendor needs RC4 | "
                            "2027-01-02\n"
                            "  rc4-only|rc4only|Jo Bloggs|waiting for the upgrade|2027-01-01  \n";
    const std::vector<AcceptedRisk> risks = parseAcceptedRisks(file);
    QCOMPARE(risks.size(), 2U);
    QCOMPARE(risks[0].line, 3);
    QCOMPARE(risks[1].owner, QStringLiteral("Jo Bloggs"));

    const RecordSets sets = readSavedRecordSets(test::fixturePath(QStringLiteral("security")));
    // The last minute of the first exception's expiry date and one day past the second's, so a
    // single moment covers both cases.
    const QDateTime now(QDate(2027, 1, 2), QTime(23, 59));
    const SecurityAssessment without = assessSecurity(sets, now, 90, {});
    const SecurityAssessment with = assessSecurity(sets, now, 90, risks);

    // Live to the end of its expiry date: the finding is gone, the object accepted.
    QCOMPARE(with.accepted.size(), 1U);
    // The exception says "SVC.SQL" and still matches: names are compared without regard to case,
    // and the result carries the object's own spelling.
    QCOMPARE(with.accepted[0].object.name, QStringLiteral("svc.sql"));
    QCOMPARE(with.accepted[0].risk.reason, QStringLiteral("vendor needs RC4"));
    // Returns a pointer into the assessment given, or null when the check has no finding. The cast
    // on the last return is needed because a lambda's return statements must all deduce the same
    // type.
    const auto finding = [](const SecurityAssessment &assessment, const char *id) {
        for (const Finding &found : assessment.findings) {
            if (found.check.id == QLatin1StringView(id))
                return &found;
        }
        return static_cast<const Finding *>(nullptr);
    };
    QVERIFY(finding(without, "kerberoast-no-aes") != nullptr);
    // The accepted account was the only object of this check, so the whole finding disappears.
    QVERIFY(finding(with, "kerberoast-no-aes") == nullptr);
    // Expired: still found, with the exception it outlived.
    const Finding *rc4 = finding(with, "rc4-only");
    QVERIFY(rc4 != nullptr);
    QCOMPARE(rc4->objects.size(), 1U);
    QVERIFY(rc4->objects[0].expired.has_value());
    QCOMPARE(rc4->objects[0].expired->expires, QDate(2027, 1, 1));
    // The accepted check no longer scores; the other Kerberos checks still cap it at 100.
    QCOMPARE(with.score, without.score);
}

void TestAcceptedRisks::malformedLines_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("four fields") << QByteArray("\n# c\nkerberoast | a | b | 2027-01-01\n")
                                 << "line 3: an exception has five fields separated by \"|\" "
                                    "(check | object | owner | reason | expiry), not 4";
    QTest::newRow("unknown check") << QByteArray("kerberos | a | b | c | 2027-01-01")
                                   << "line 1: there is no check \"kerberos\"";
    QTest::newRow("empty owner") << QByteArray("kerberoast | a |  | c | 2027-01-01")
                                 << "line 1: the owner is empty";
    // The shape is right but February has no 30th day, so checking the pattern alone would not be
    // enough.
    QTest::newRow("bad date") << QByteArray("kerberoast | a | b | c | 2027-02-30")
                              << "line 1: \"2027-02-30\" is no date of the form YYYY-MM-DD";
    QTest::newRow("other date form") << QByteArray("kerberoast | a | b | c | 01/02/2027")
                                     << "line 1: \"01/02/2027\" is no date of the form "
                                        "YYYY-MM-DD";
}

void TestAcceptedRisks::malformedLines() {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    try {
        static_cast<void>(parseAcceptedRisks(text));
        // Reached only if nothing was thrown. It records the failure and returns, so the handler
        // below is not involved.
        QFAIL("a malformed file was taken");
    } catch (const Error &error) {
        // The whole message is compared, so a change of wording in the parser has to be made in
        // the rows above too.
        QCOMPARE(error.message(), message);
    }
}

QTEST_GUILESS_MAIN(TestAcceptedRisks)
#include "tst_accepted_risks.moc"
