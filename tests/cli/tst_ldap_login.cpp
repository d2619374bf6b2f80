// The LDAP login of a command-line run: the password comes from QUORVEL_LDAP_PASSWORD or the
// terminal (answered here through the prompt's test hook), is asked only for a bind user, and a
// missing answer ends the run before any server is asked.
#include "cli/ldap_login.h"
#include "cli/terminal_password.h"
#include "common/error.h"

#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

// Each data row sets the environment, installs a reader in place of the terminal and calls
// ldapLogin. The reader notes its prompts in m_prompts, which is how a row shows whether anything
// was asked.
class TestLdapLogin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row. Variables from the caller's shell or an earlier row would
    // otherwise decide the login.
    void init() {
        for (const char *name : {"QUORVEL_LDAP_URI", "QUORVEL_LDAP_USER", "QUORVEL_LDAP_PASSWORD",
                                 "QUORVEL_LDAP_CA_FILE"})
            qunsetenv(name);
        m_prompts.clear();
    }
    // The reader refers to local variables of the test function, which are gone by now, so it has
    // to be replaced before anything else can call it.
    void cleanup() {
        quorvel::setPasswordReaderForTesting({});
        init();
    }
    void passwordOnlyWhereItIsNeeded_data();
    void passwordOnlyWhereItIsNeeded();

private:
    QStringList m_prompts;
};

// The first four columns are input and the last three the expected result. An empty password means
// failure only where a user is expected.
void TestLdapLogin::passwordOnlyWhereItIsNeeded_data() {
    QTest::addColumn<QString>("bindUser");     // --bind-user
    QTest::addColumn<QString>("userVariable"); // QUORVEL_LDAP_USER
    QTest::addColumn<QString>("passwordVariable");
    QTest::addColumn<QString>("typed"); // the terminal's answer; empty: none
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password"); // empty: the run fails
    QTest::addColumn<QStringList>("prompts");
    const QString uri = u"ldaps://dc1.example.com"_s;
    // With no bind user the login succeeds with both user and password empty, and the terminal
    // stays untouched.
    QTest::newRow("Kerberos: nothing asked") << QString() << QString() << QString() << QString()
                                             << QString() << QString() << QStringList();
    QTest::newRow("password from the environment")
        << u"EXAMPLE\\reporter"_s << QString() << u"env pass"_s << QString()
        << u"EXAMPLE\\reporter"_s << u"env pass"_s << QStringList();
    // The variable names "other", yet the prompt and the result carry the option's user:
    // --bind-user wins over QUORVEL_LDAP_USER.
    QTest::newRow("asked for the option's user")
        << u"EXAMPLE\\reporter"_s << u"other"_s << QString() << u"typed pass"_s
        << u"EXAMPLE\\reporter"_s << u"typed pass"_s
        << QStringList{u"Password for EXAMPLE\\reporter on %1: "_s.arg(uri)};
    QTest::newRow("asked for the environment's user")
        << QString() << u"reporter@example.com"_s << QString() << u"typed pass"_s
        << u"reporter@example.com"_s << u"typed pass"_s
        << QStringList{u"Password for reporter@example.com on %1: "_s.arg(uri)};
    QTest::newRow("no answer") << u"reporter"_s << QString() << QString() << QString()
                               << u"reporter"_s << QString()
                               << QStringList{u"Password for reporter on %1: "_s.arg(uri)};
}

void TestLdapLogin::passwordOnlyWhereItIsNeeded() {
    QFETCH(QString, bindUser);
    QFETCH(QString, userVariable);
    QFETCH(QString, passwordVariable);
    QFETCH(QString, typed);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QStringList, prompts);
    if (!userVariable.isEmpty())
        qputenv("QUORVEL_LDAP_USER", userVariable.toUtf8());
    if (!passwordVariable.isEmpty())
        qputenv("QUORVEL_LDAP_PASSWORD", passwordVariable.toUtf8());
    // The prompt is recorded before the answer is chosen, so a row without an answer still shows
    // that it was asked. nullopt stands for no answer, which differs from an empty string.
    quorvel::setPasswordReaderForTesting([&](const QString &prompt) -> std::optional<QString> {
        m_prompts << prompt;
        if (typed.isEmpty())
            return std::nullopt;
        return typed;
    });
    const QString uri = u"ldaps://dc1.example.com"_s;
    // Both conditions are needed, because the Kerberos row has an empty password too and must take
    // the other branch.
    if (!user.isEmpty() && password.isEmpty()) {
        try {
            static_cast<void>(quorvel::ldapLogin(uri, bindUser));
            QFAIL("a bind user without a password was let through");
        } catch (const quorvel::Error &error) {
            QCOMPARE(error.message(),
                     u"no password for %1: set QUORVEL_LDAP_PASSWORD or "
                     "QUORVEL_LDAP_PASSWORD_FILE, or run quorvel-report on a terminal and type "
                     "it"_s.arg(user));
        }
    } else {
        const quorvel::LdapSettings settings = quorvel::ldapLogin(uri, bindUser);
        QCOMPARE(settings.uri, uri);
        QCOMPARE(settings.user, user);
        QCOMPARE(settings.password, password);
    }
    // Holds for both outcomes. Comparing whole lists also catches a second prompt or one that
    // should not have come.
    QCOMPARE(m_prompts, prompts);
}

QTEST_GUILESS_MAIN(TestLdapLogin)
#include "tst_ldap_login.moc"
