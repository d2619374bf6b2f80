// One wording for every failed report, whichever step's reason it carries.
#include "common/error.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Pins the exact text that reportFailedText makes of a reason: the prefix "Report failed: ", the
// first letter lowered where it merely opens a sentence, and a single closing full stop dropped.
// The rows pair reasons that must change with similar ones that must not.
class TestReportFailedText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void worded_data();
    void worded();
};

void TestReportFailedText::worded_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");
    // Starts in lower case and has no full stop, so only the prefix is added.
    QTest::newRow("already a sentence's tail")
        << u"the saved record set \"/x/users.json\" cannot be read: it does not exist"_s
        << u"Report failed: the saved record set \"/x/users.json\" cannot be read: it does not "
           "exist"_s;
    QTest::newRow("capital and full stop")
        << u"The users set is not valid JSON: unterminated string at offset 10."_s
        << u"Report failed: the users set is not valid JSON: unterminated string at offset 10"_s;
    // "A" consists of capitals only, like an acronym, and is lowered all the same.
    QTest::newRow("one-letter word") << u"A computer's \"CompEnabled\" is neither true nor false."_s
                                     << u"Report failed: a computer's \"CompEnabled\" is neither "
                                        "true nor false"_s;
    QTest::newRow("acronym") << u"LDAP server ldaps://dc1: bind failed"_s
                             << u"Report failed: LDAP server ldaps://dc1: bind failed"_s;
    // The capital G is followed by a small letter, as in "The", yet a name such as this keeps it.
    QTest::newRow("script name") << u"GetUsers.ps1 did not finish within 3 s"_s
                                 << u"Report failed: GetUsers.ps1 did not finish within 3 s"_s;
    QTest::newRow("variable name")
        << u"QUORVEL_LDAP_TIMEOUT is \"x\""_s << u"Report failed: QUORVEL_LDAP_TIMEOUT is \"x\""_s;
    // "Windows" has the same shape as "The", so capitals alone cannot decide; the full stop still
    // goes.
    QTest::newRow("proper name") << u"Windows PowerShell ended with status 1."_s
                                 << u"Report failed: Windows PowerShell ended with status 1"_s;
    // Only the last full stop goes; an ellipsis and the sentences before it stay.
    QTest::newRow("two sentences") << u"The passphrase is unusable. Set it again."_s
                                   << u"Report failed: the passphrase is unusable. Set it again"_s;
    QTest::newRow("ellipsis") << u"interrupted..."_s << u"Report failed: interrupted..."_s;
    QTest::newRow("out of memory") << u"out of memory"_s << u"Report failed: out of memory"_s;
}

void TestReportFailedText::worded() {
    QFETCH(QString, reason);
    QFETCH(QString, text);
    QCOMPARE(quorvel::reportFailedText(reason), text);
}

QTEST_GUILESS_MAIN(TestReportFailedText)
#include "tst_report_failed_text.moc"
