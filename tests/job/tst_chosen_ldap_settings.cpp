// Which LDAP settings a run of the window collects with: the environment's when it names a
// server, else the Directory page's with each variable that is set in its value's place.
#include "directory/ldap/ldap_settings.h"
#include "job/domain_record_source.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quorvel::LdapSettings;

// Each data row gives chosenLdapSettings() the page's settings and a list of environment
// variables, and chosen() flattens what comes back to one '|'-joined text for comparison. The
// variables are set in the test process itself, so init() and cleanup() clear them around each
// row; otherwise one row's server would decide the next. The metatype declaration lets an optional
// LdapSettings travel as a test data column.
Q_DECLARE_METATYPE(std::optional<LdapSettings>)

class TestChosenLdapSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { init(); }
    void chosen_data();
    void chosen();
};

namespace {

// A variable that a row sets must be listed here to be cleared. Those no row sets are listed too,
// since a value inherited from the shell that starts the test could change the outcome.
const char *const kVariables[] = {"QUORVEL_LDAP_URI",      "QUORVEL_LDAP_USER",
                                  "QUORVEL_LDAP_PASSWORD", "QUORVEL_LDAP_PASSWORD_FILE",
                                  "QUORVEL_LDAP_CA_FILE",  "QUORVEL_LDAP_TIMEOUT",
                                  "CREDENTIALS_DIRECTORY"};

LdapSettings page() {
    LdapSettings settings;
    settings.uri = u"ldaps://dc1.example.com"_s;
    settings.user = u"reporter@example.com"_s;
    settings.password = u"from the page"_s;
    settings.caFile = u"/etc/ssl/page-ca.pem"_s;
    // The opposite of what the environment's row expects, so the last field tells which source was
    // used. The timeout stays unset here, and 30 in the expected texts is its default.
    settings.everyDomainController = false;
    return settings;
}

} // namespace

void TestChosenLdapSettings::init() {
    for (const char *name : kVariables)
        qunsetenv(name);
}

void TestChosenLdapSettings::chosen_data() {
    QTest::addColumn<std::optional<LdapSettings>>("configured");
    QTest::addColumn<QStringList>("variables"); // NAME=value
    // uri|user|password|caFile|timeout|every DC, or "none"
    QTest::addColumn<QString>("expected");

    QTest::newRow("neither") << std::optional<LdapSettings>() << QStringList() << u"none"_s;
    // An optional that holds settings with an empty URI must count as no settings at all.
    QTest::newRow("a page without a server")
        << std::optional<LdapSettings>(LdapSettings{}) << QStringList() << u"none"_s;
    QTest::newRow("the page alone")
        << std::optional<LdapSettings>(page()) << QStringList()
        << u"ldaps://dc1.example.com|reporter@example.com|from the page|/etc/ssl/page-ca.pem|30|"
           "false"_s;
    QTest::newRow("a variable wins over its field")
        << std::optional<LdapSettings>(page())
        << QStringList{u"QUORVEL_LDAP_USER=EXAMPLE\\ops"_s, u"QUORVEL_LDAP_PASSWORD=from env"_s,
                       u"QUORVEL_LDAP_TIMEOUT=5"_s}
        << u"ldaps://dc1.example.com|EXAMPLE\\ops|from env|/etc/ssl/page-ca.pem|5|false"_s;
    // The environment's server brings the environment's settings, none of the page's.
    QTest::newRow("the environment's server")
        << std::optional<LdapSettings>(page())
        << QStringList{u"QUORVEL_LDAP_URI=ldap://dc2.example.com"_s}
        << u"ldap://dc2.example.com||||30|true"_s;
}

void TestChosenLdapSettings::chosen() {
    QFETCH(std::optional<LdapSettings>, configured);
    QFETCH(QStringList, variables);
    QFETCH(QString, expected);
    // Cut at the first '=' only: section 0 is the name, and everything from section 1 on is the
    // value, further '=' included.
    for (const QString &variable : std::as_const(variables))
        qputenv(variable.section(u'=', 0, 0).toLatin1().constData(),
                variable.section(u'=', 1).toUtf8());
    const std::optional<LdapSettings> chosen = quorvel::chosenLdapSettings(configured);
    QString got = u"none"_s;
    if (chosen)
        got = QStringList{chosen->uri,
                          chosen->user,
                          chosen->password,
                          chosen->caFile,
                          QString::number(chosen->timeoutSeconds),
                          chosen->everyDomainController ? u"true"_s : u"false"_s}
                  .join(u'|');
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestChosenLdapSettings)
#include "tst_chosen_ldap_settings.moc"
