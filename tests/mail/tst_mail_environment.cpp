// The QUORVEL_SMTP_* variables of a run without the window: each one set replaces its field and
// no other, an empty one counts as unset, and a port that is no port is refused before a send.
#include "mail/mail_environment.h"
#include "mock/test_platform.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quorvel::MailEnvironment;
using quorvel::MailFields;

namespace {

// A variable missing from this list would not be cleared by init(), so a value from the shell that
// starts the tests, or from an earlier row, could leak into a result.
const char *const Variables[] = {"QUORVEL_SMTP_SERVER",   "QUORVEL_SMTP_PORT", "QUORVEL_SMTP_USER",
                                 "QUORVEL_SMTP_PASSWORD", "QUORVEL_SMTP_FROM", "QUORVEL_SMTP_TO"};

// Each text here differs from the one a row puts in the environment, so a value that lands in the
// wrong field, or in none, shows when the whole struct is compared.
const MailFields FromFile{
    u"file.example"_s,        u"25"_s, true, u"file user"_s, u"file@example.com"_s,
    u"File <f@example.com>"_s};

} // namespace

class TestMailEnvironment : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row, not just once per test function, so a row sees only
    // the variable it sets itself.
    void init() {
        for (const char *name : Variables)
            qunsetenv(name);
    }
    // This runs even when a failed check has left the test function early, so the last row's
    // variable does not outlive it.
    void cleanup() { init(); }
    void eachVariableOverItsField_data();
    void eachVariableOverItsField();
    void portMustBeAPort_data();
    void portMustBeAPort();
};

void TestMailEnvironment::eachVariableOverItsField_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<MailFields>("fields");
    QTest::addColumn<QString>("password");
    // Works on a copy of FromFile, so each row expects the file's fields with one change and no
    // row affects the next.
    const auto with = [](auto change) {
        MailFields fields = FromFile;
        change(fields);
        return fields;
    };
    QTest::newRow("server") << QByteArray("QUORVEL_SMTP_SERVER") << u"env.example"_s
                            << with([](MailFields &f) { f.server = u"env.example"_s; })
                            << QString();
    QTest::newRow("port") << QByteArray("QUORVEL_SMTP_PORT") << u"587"_s
                          << with([](MailFields &f) { f.port = u"587"_s; }) << QString();
    QTest::newRow("user") << QByteArray("QUORVEL_SMTP_USER") << u"env user"_s
                          << with([](MailFields &f) { f.user = u"env user"_s; }) << QString();
    // The password is no field: it stands in for the stored one, and changes no field.
    QTest::newRow("password") << QByteArray("QUORVEL_SMTP_PASSWORD") << u"s3cret; $x"_s << FromFile
                              << u"s3cret; $x"_s;
    QTest::newRow("sender") << QByteArray("QUORVEL_SMTP_FROM") << u"Env <e@example.com>"_s
                            << with([](MailFields &f) { f.sender = u"Env <e@example.com>"_s; })
                            << QString();
    // The comma inside the quoted name must come through untouched, as the field takes the list as
    // one text.
    QTest::newRow("recipients") << QByteArray("QUORVEL_SMTP_TO")
                                << u"a@example.com,\"B, Inc.\" <b@example.com>"_s
                                << with([](MailFields &f) {
                                       f.recipients =
                                           u"a@example.com,\"B, Inc.\" <b@example.com>"_s;
                                   })
                                << QString();
    QTest::newRow("empty counts as unset")
        << QByteArray("QUORVEL_SMTP_SERVER") << QString() << FromFile << QString();
}

void TestMailEnvironment::eachVariableOverItsField() {
    QFETCH(QByteArray, name);
    QFETCH(QString, value);
    QFETCH(MailFields, fields);
    QFETCH(QString, password);
    quorvel::test::setEnvironment(name.constData(), value);
    const quorvel::Result<MailEnvironment> environment = MailEnvironment::read();
    // QVERIFY returns from the function on a failure, so the result is dereferenced below only
    // when it holds an environment.
    QVERIFY(environment.ok());
    MailFields merged = FromFile;
    environment->applyTo(merged);
    QCOMPARE(merged, fields);
    // An unset password and an empty one both compare as an empty text here.
    QCOMPARE(environment->password.value_or(QString()), password);
}

void TestMailEnvironment::portMustBeAPort_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("submission") << u"587"_s << true;
    QTest::newRow("highest") << u"65535"_s << true;
    QTest::newRow("zero") << u"0"_s << false;
    // One past the 16-bit range: cut to 16 bits, 65536 would become 0.
    QTest::newRow("too high") << u"65536"_s << false;
    // Lenient number parsing could read this row and the next as 25.
    QTest::newRow("sign") << u"+25"_s << false;
    QTest::newRow("blank after it") << u"25 "_s << false;
    QTest::newRow("service name") << u"smtp"_s << false;
    // These are the Arabic-Indic digits two and five, which a Unicode digit test accepts.
    QTest::newRow("other digits") << u"\u0662\u0665"_s << false;
}

void TestMailEnvironment::portMustBeAPort() {
    QFETCH(QString, port);
    QFETCH(bool, accepted);
    quorvel::test::setEnvironment("QUORVEL_SMTP_PORT", port);
    const quorvel::Result<MailEnvironment> environment = MailEnvironment::read();
    QCOMPARE(environment.ok(), accepted);
    // Only a refused port has a failure to read. Its message quotes the value unchanged, so "25 "
    // keeps its blank.
    if (!accepted)
        QCOMPARE(environment.failure().message,
                 u"QUORVEL_SMTP_PORT is \"%1\", not a port number from 1 to 65535"_s.arg(port));
}

QTEST_GUILESS_MAIN(TestMailEnvironment)
#include "tst_mail_environment.moc"
