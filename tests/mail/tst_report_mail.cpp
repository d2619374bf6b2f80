// The mail command's outcome when the send fails with something other than our own error: it
// is worded like any other failure, with the password masked, and never ends the program.
#include "mail/mail_sender.h"
#include "mail/report_mail.h"
#include "mock/test_files.h"

#include <QTemporaryDir>
#include <QTest>

#include <new>
#include <stdexcept>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// Sends through a sender that throws standard library exceptions and checks the outcome
// sendReportMail makes of them. Each row names a kind; ThrowingSender keeps it and throws the
// matching exception when send is called. The test writes a report file and fills in valid fields
// first, since otherwise the send would be refused before it reached the sender.
class ThrowingSender : public MailSender {
public:
    explicit ThrowingSender(QString kind)
        : m_kind(std::move(kind)) {}
    void send(const MailMessage &) override {
        if (m_kind == u"bad_alloc")
            throw std::bad_alloc();
        throw std::runtime_error("TLS engine failed for s3cret");
    }

private:
    QString m_kind;
};

} // namespace

class TestReportMail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void foreignFailuresAreWorded_data();
    void foreignFailuresAreWorded();
};

void TestReportMail::foreignFailuresAreWorded_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("outcome");
    // These words cannot come from the exception, whose what() text differs between libraries.
    QTest::newRow("out of memory") << u"bad_alloc"_s << u"Email failed: out of memory"_s;
    // The exception's text holds s3cret, the password of the send. Its six characters become eight
    // asterisks, so the mask does not show the length.
    QTest::newRow("a library's exception")
        << u"runtime_error"_s << u"Email failed: TLS engine failed for ********"_s;
}

void TestReportMail::foreignFailuresAreWorded() {
    QFETCH(QString, kind);
    QFETCH(QString, outcome);
    QTemporaryDir dir;
    const QString report = dir.filePath(u"Quorvel.pdf"_s);
    test::writeFile(report, "%PDF-1.4\n");
    const MailFields fields{u"mail.example.com"_s, u"587"_s,           true,
                            u"reporter"_s,         u"a@example.com"_s, u"r@example.com"_s};
    ThrowingSender sender(kind);
    const MailOutcome actual = sendReportMail(fields, u"s3cret"_s, report, sender);
    QCOMPARE(actual.text, outcome);
    QVERIFY(!actual.sent);
}

QTEST_GUILESS_MAIN(TestReportMail)
#include "tst_report_mail.moc"
