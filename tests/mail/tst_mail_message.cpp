// The checks made before anything is sent: no report, no mail; unusable fields are refused with
// a reason; what is accepted is split and cleaned as the senders need it.
#include "common/error.h"
#include "mail/mail_message.h"
#include "mail/report_mail.h"
#include "mock/recording_mail_sender.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

using quorvel::test::RecordingMailSender;

// Runs sendReportMail with a recording sender in place of a real one, then checks the outcome text
// and what the sender received. Each refusal row changes one value of an otherwise good send,
// built from goodFields, so the refusal can only come from that value. Accepted rows are compared
// with the MailMessage that reached the sender. The header tests call mailboxHeader, mailboxText
// and parseMailbox directly. The tests that send share the report file made by initTestCase,
// because a send without a report is refused.
MailFields goodFields() {
    MailFields fields;
    fields.server = QStringLiteral("mail.example.com");
    fields.port = QStringLiteral("587");
    fields.user = QStringLiteral("reporter");
    fields.recipients = QStringLiteral("alice@example.com");
    fields.sender = QStringLiteral("reports@example.com");
    return fields;
}

} // namespace

// Qt Test runs initTestCase first. A slot ending in _data fills a table, and the slot of the same
// name without that ending runs once for each row.
class TestMailMessage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void refusesBeforeSending_data();
    void refusesBeforeSending();
    void acceptsAndSplits_data();
    void acceptsAndSplits();
    void failureNeverShowsThePassword();
    void addressHeaderForms_data();
    void addressHeaderForms();
    void longAddressHeadersFolded();

private:
    QTemporaryDir m_dir;
    QString m_report;
};

void TestMailMessage::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_report = m_dir.filePath(QStringLiteral("Quorvel.pdf"));
    QFile report(m_report);
    QVERIFY(report.open(QIODevice::WriteOnly));
    report.write("%PDF-1.4\n%%EOF\n");
}

// `field` picks what the row replaces, `value` is the replacement and `reason` a part of the text
// the user must see. A field name the test does not know is taken as recipients, so a misspelt one
// would change the wrong value.
void TestMailMessage::refusesBeforeSending_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no report yet") << "report"
                                   << "missing/Quorvel.pdf"
                                   << "Create the report first";
    // The dot is a marker that the test turns into the temporary folder itself: a path that exists
    // but is no file must be refused like a missing one.
    QTest::newRow("report path is a folder") << "report"
                                             << "."
                                             << "Create the report first";
    QTest::newRow("empty port") << "port"
                                << ""
                                << "No port is set";
    // 0 and 65536 sit just outside the two ends of the range of TCP ports, 1 to 65535.
    QTest::newRow("port zero") << "port"
                               << "0"
                               << "out of range";
    QTest::newRow("port too large") << "port"
                                    << "65536"
                                    << "out of range";
    QTest::newRow("empty server") << "server"
                                  << "  "
                                  << "No mail server is set";
    QTest::newRow("server with a path") << "server"
                                        << "mail.example.com/x"
                                        << "not a host name";
    QTest::newRow("server with a user") << "server"
                                        << "me@mail.example.com"
                                        << "not a host name";
    // SMTP commands and mail headers are lines, so a line break kept in a value could begin a
    // command or header of its own. The whole value is refused; cutting it at the break would send
    // with something the user did not enter.
    QTest::newRow("server with a line break") << "server"
                                              << "mail.example.com\r\nQUIT"
                                              << "not a host name";
    QTest::newRow("empty sender") << "sender"
                                  << ""
                                  << "No sender is set";
    QTest::newRow("sender without domain") << "sender"
                                           << "reports"
                                           << "is not an e-mail address";
    QTest::newRow("sender injecting a header") << "sender"
                                               << "reports@example.com\r\nBcc: thief@example.net"
                                               << "is not an e-mail address";
    QTest::newRow("no recipients") << "recipients"
                                   << " , ,"
                                   << "No recipient is set";
    QTest::newRow("one bad recipient among good") << "recipients"
                                                  << "alice@example.com, bob"
                                                  << "\"bob\" is not an e-mail address";
    QTest::newRow("unquoted name with a comma") << "recipients"
                                                << "Evil, Inc. <r@example.com>"
                                                << "\"Evil\" is not an e-mail address";
    QTest::newRow("quoted name never closed") << "recipients"
                                              << "\"Evil, Inc. <r@example.com>"
                                              << "is not an e-mail address";
    QTest::newRow("recipient injecting a command")
        << "recipients"
        << "alice@example.com\r\nRCPT TO:<thief@example.net>"
        << "is not an e-mail address";
    // A value of any length is quoted by its beginning only.
    QTest::newRow("very long server") << "server" << QString(100'000, u'm') + "/x"
                                      << "\"mmmm";
    QTest::newRow("very long recipient") << "recipients" << QString(100'000, u'r') << "\"rrrr";
}

void TestMailMessage::refusesBeforeSending() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, reason);

    MailFields fields = goodFields();
    QString report = m_report;
    if (field == u"report")
        report = value == u"." ? m_dir.path() : m_dir.filePath(value);
    else if (field == u"port")
        fields.port = value;
    else if (field == u"server")
        fields.server = value;
    else if (field == u"sender")
        fields.sender = value;
    else
        fields.recipients = value;

    RecordingMailSender sender;
    const MailOutcome outcome = sendReportMail(fields, QStringLiteral("pw"), report, sender);
    QVERIFY(!outcome.sent);
    QVERIFY2(outcome.text.startsWith(u"Email failed: "), qPrintable(outcome.text));
    QVERIFY2(outcome.text.contains(reason), qPrintable(outcome.text));
    // Catches a reason that repeats all 100,000 characters of a long value; for the same cause
    // only the first 400 are printed.
    QVERIFY2(outcome.text.size() < 400, qPrintable(outcome.text.left(400)));
    QVERIFY(sender.sent.isEmpty());
    // Called alone, compose must throw an Error for the same value, whereas sendReportMail returns
    // a failed outcome and lets nothing escape.
    QVERIFY_THROWS_EXCEPTION(Error,
                             (void)MailMessage::compose(fields, QStringLiteral("pw"), report));
}

// The rows give the raw server, port and recipients, then the values expected in the message.
// Addresses and names are parallel lists, with an empty name where only an address was typed, so
// both lists of a row need the same length.
void TestMailMessage::acceptsAndSplits_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<QString>("expectedServer");
    QTest::addColumn<int>("expectedPort");
    QTest::addColumn<QStringList>("expectedAddresses");
    QTest::addColumn<QStringList>("expectedNames");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("two addresses")
        << "mail.example.com"
        << "587"
        << "alice@example.com,bob@example.org"
        << "mail.example.com" << 587 << QStringList{u"alice@example.com"_s, u"bob@example.org"_s}
        << QStringList{QString(), QString()}
        << "Email sent: [ alice@example.com, bob@example.org ]";
    // Blanks around the server and around each piece are trimmed, and the blank piece between two
    // commas and the one after the last comma are dropped: four pieces leave two recipients.
    QTest::newRow("names, blanks and empty pieces")
        << " mail.example.com "
        << "25"
        << " Alice <alice@example.com> , ,bob@example.org,"
        << "mail.example.com" << 25 << QStringList{u"alice@example.com"_s, u"bob@example.org"_s}
        << QStringList{u"Alice"_s, QString()}
        << "Email sent: [ Alice <alice@example.com>, bob@example.org ]";
    // An escaped quote does not end a quoted name, so the comma after `a` stays inside the second
    // name. The names are stored without their outer quotes and backslashes, and the outcome text
    // puts them back.
    QTest::newRow("commas inside quoted names")
        << "mail.example.com"
        << "587"
        << "\"Evil, Inc.\" <evil@example.com>,\"Say \\\"a, b\\\"\" <ab@example.com>"
        << "mail.example.com" << 587 << QStringList{u"evil@example.com"_s, u"ab@example.com"_s}
        << QStringList{u"Evil, Inc."_s, u"Say \"a, b\""_s}
        << "Email sent: [ \"Evil, Inc.\" <evil@example.com>, \"Say \\\"a, b\\\"\" "
           "<ab@example.com> ]";
    QTest::newRow("digits of another script")
        << "10.0.0.5" << QString::fromUtf16(u"\uff12\uff15") << "alice@example.com"
        << "10.0.0.5" << 25 << QStringList{u"alice@example.com"_s} << QStringList{QString()}
        << "Email sent: [ alice@example.com ]";
    // The brackets only set the colons of the address apart from a port. They are removed here,
    // since the message holds the port as a number of its own.
    QTest::newRow("IPv6 literal") << "[::1]"
                                  << "465"
                                  << "alice@example.com"
                                  << "::1" << 465 << QStringList{u"alice@example.com"_s}
                                  << QStringList{QString()} << "Email sent: [ alice@example.com ]";
    QTest::newRow("international server name")
        << QString::fromUtf16(u"smtp.b\u00fccher.example") << "587"
        << "alice@example.com" << QString::fromUtf16(u"smtp.b\u00fccher.example") << 587
        << QStringList{u"alice@example.com"_s} << QStringList{QString()}
        << "Email sent: [ alice@example.com ]";
}

void TestMailMessage::acceptsAndSplits() {
    QFETCH(QString, server);
    QFETCH(QString, port);
    QFETCH(QString, recipients);
    QFETCH(QString, expectedServer);
    QFETCH(int, expectedPort);
    QFETCH(QStringList, expectedAddresses);
    QFETCH(QStringList, expectedNames);
    QFETCH(QString, outcome);

    MailFields fields = goodFields();
    fields.server = server;
    fields.port = port;
    fields.recipients = recipients;
    fields.sender = QStringLiteral("\"Reports; $Team\" <reports@example.com>");

    RecordingMailSender sender;
    const MailOutcome sent = sendReportMail(fields, QStringLiteral("pw"), m_report, sender);
    QCOMPARE(sent.text, outcome);
    QVERIFY(sent.sent);
    // One message carries all recipients, rather than one message each. The check also guards
    // first() below, because a failing QCOMPARE returns from the test.
    QCOMPARE(sender.sent.size(), 1);
    const MailMessage &message = sender.sent.first();
    QCOMPARE(message.server, expectedServer);
    QCOMPARE(message.port, expectedPort);
    QCOMPARE(message.recipientAddresses, expectedAddresses);
    QCOMPARE(message.recipientNames, expectedNames);
    QCOMPARE(message.senderAddress, QStringLiteral("reports@example.com"));
    QCOMPARE(message.senderName, QStringLiteral("Reports; $Team"));
    QCOMPARE(message.password, QStringLiteral("pw"));
    QCOMPARE(message.subject, QStringLiteral("Quorvel System - Test Email"));
    QCOMPARE(message.body, QStringLiteral("Test email."));
    QCOMPARE(message.attachmentName, QStringLiteral("Quorvel.pdf"));
    QCOMPARE(message.attachmentPath, m_report);
}

void TestMailMessage::failureNeverShowsThePassword() {
    const QString password = QStringLiteral("Tr0ub4dor&3");
    RecordingMailSender sender;
    // Imitates a server that repeats the login in its reply, so the password reaches the outcome
    // through the failure text and not through the fields.
    sender.failure = QStringLiteral("535 authentication failed for reporter/%1").arg(password);
    const MailOutcome outcome = sendReportMail(goodFields(), password, m_report, sender);
    QVERIFY(!outcome.sent);
    QVERIFY2(outcome.text.startsWith(u"Email failed: 535 authentication failed"),
             qPrintable(outcome.text));
    QVERIFY(!outcome.text.contains(password));
}

void TestMailMessage::addressHeaderForms_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("text"); // for a client that encodes names itself

    QTest::newRow("no name") << QString() << QByteArray("To: r@x.example") << "r@x.example";
    QTest::newRow("atoms as they are")
        << "Bob O'Neil-Smith" << QByteArray("To: Bob O'Neil-Smith <r@x.example>")
        << "Bob O'Neil-Smith <r@x.example>";
    QTest::newRow("comma quoted") << "Evil, Inc." << QByteArray("To: \"Evil, Inc.\" <r@x.example>")
                                  << "\"Evil, Inc.\" <r@x.example>";
    QTest::newRow("address as a name quoted")
        << "ceo@bank.example" << QByteArray("To: \"ceo@bank.example\" <r@x.example>")
        << "\"ceo@bank.example\" <r@x.example>";
    QTest::newRow("quote and backslash escaped")
        << "a \"b\" \\c" << QByteArray("To: \"a \\\"b\\\" \\\\c\" <r@x.example>")
        << "\"a \\\"b\\\" \\\\c\" <r@x.example>";
    // The name is 11 characters but 13 bytes in UTF-8, which makes 20 characters of Base64. The
    // text form leaves it readable.
    QTest::newRow("beyond ASCII encoded")
        << QString::fromUtf16(u"J\u00fcrgen Gro\u00df")
        << QByteArray("To: =?UTF-8?B?SsO8cmdlbiBHcm/Dnw==?= <r@x.example>")
        << QString::fromUtf16(u"J\u00fcrgen Gro\u00df <r@x.example>");
    // This name is plain ASCII, but sent as it stands a mail reader would decode it to a lone x.
    // Encoding it once more makes the reader show the name as typed.
    QTest::newRow("encoded-word look-alike encoded")
        << "=?UTF-8?Q?x?=" << QByteArray("To: =?UTF-8?B?PT9VVEYtOD9RP3g/PQ==?= <r@x.example>")
        << "=?UTF-8?Q?x?= <r@x.example>";
}

void TestMailMessage::addressHeaderForms() {
    QFETCH(QString, name);
    QFETCH(QByteArray, header);
    QFETCH(QString, text);
    const Mailbox mailbox{name, u"r@x.example"_s};
    QCOMPARE(mailboxHeader({mailbox}, "To"), header);
    QCOMPARE(mailboxText(mailbox), text);
    // What the text gives back when typed again is the same mailbox.
    const std::optional<Mailbox> typed = parseMailbox(text);
    QVERIFY(typed);
    QCOMPARE(typed->name, name);
    QCOMPARE(typed->address, mailbox.address);
}

// Long names and long lists stay within the line length, and no encoded word is longer than
// 75 characters, while no character is split between two words.
void TestMailMessage::longAddressHeadersFolded() {
    // The first name is 240 bytes of words and 80 bytes of emoji. A word of 75 characters has room
    // for 60 of Base64, or 45 bytes, so at least eight words are needed. Cutting at every 45th
    // byte would, at byte 270, land two bytes into an emoji.
    QList<Mailbox> mailboxes;
    mailboxes.append({QString::fromUtf16(u"\u00c9quipe ").repeated(30) +
                          QString::fromUtf16(u"\U0001F4C8").repeated(20),
                      u"team@example.com"_s});
    // With its address this entry takes 92 characters, so it cannot stay on one line, and the
    // break has to come at one of its blanks.
    mailboxes.append({u"The quarterly directory review board of the northern and eastern regions"_s,
                      u"board@example.com"_s});
    for (int i = 0; i < 40; ++i)
        mailboxes.append({u"Reader %1"_s.arg(i), u"reader%1@example.com"_s.arg(i)});
    const QByteArray header = mailboxHeader(mailboxes, "To");
    QVERIFY(header.startsWith("To: "));
    static const QRegularExpression word(u"=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="_s);
    for (const QByteArray &line : header.split('\n')) {
        QVERIFY2(line.size() <= 79, line.constData()); // 78 and the CR
        for (const QRegularExpressionMatch &match : word.globalMatch(QString::fromLatin1(line))) {
            QVERIFY(match.capturedLength() <= 75);
            const QByteArray bytes = QByteArray::fromBase64(match.captured(1).toLatin1());
            // Bytes cut in mid-character decode to the replacement character, which encodes to
            // other bytes, so the round trip no longer matches.
            QVERIFY2(QString::fromUtf8(bytes).toUtf8() == bytes, bytes.constData());
        }
    }
}

QTEST_GUILESS_MAIN(TestMailMessage)
#include "tst_mail_message.moc"
