// The LDAP collection against a real domain controller (Samba's AD DC in its own network
// namespace): every record field of users, groups and computers as quorvel-report --ldap
// collects them, the report made from them, StartTLS, refused connections, --data, servers that
// stop answering, Kerberos binds and the last logon read from a second domain controller.
#include "directory/record_forms.h"
#include "mock/samba_domain_controller.h"
#include "mock/test_paths.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <future>
#include <memory>

using quorvel::test::NamespaceRun;
using quorvel::test::SambaDomainController;

namespace {

// The bulk accounts make two sizes large at once: the user search returns more than 1,500
// accounts, and the group "Bulk Staff" gets these 1,500 members plus kZoe, so 1,501 member values.
constexpr int kBulkUsers = 1500;
// Container of the named test users and groups, appended to a CN to build each DN. The bulk users
// live in an organizational unit of their own.
const QString kUsers = u"CN=Users,DC=quorvel,DC=test"_qs;
// DN of the domain administrators' group after membershipsLdif() has renamed it; before that
// modrdn record has run, nothing exists under this name.
const QString kFrenchAdmins = u"CN=Admins du domaine,CN=Users,DC=quorvel,DC=test"_qs;
// Non-ASCII on purpose: it shows up in the DN, the names, the member values and the collected
// records, so a conversion that is not UTF-8 anywhere on that way fails a comparison.
const QString kZoe = u"Zoë Ødegård-Müller"_qs;
// A listener that accepts and never answers, in the namespace but not a DC.
const QString kSilentAddress = u"127.0.0.13"_qs;
// In seconds. It goes to the report through QUORVEL_LDAP_TIMEOUT, and the same number is expected
// back in the error message and in the bound on the elapsed time.
constexpr int kShortTimeout = 3;

// Converts to Windows file time: 100 ns ticks since 1601-01-01 UTC, whose distance to the Unix
// epoch is 11,644,473,600 s. The Unix epoch itself gives 116444736000000000.
qint64 fileTimeOf(const QDateTime &instant) {
    constexpr qint64 originToEpochSeconds = 11644473600;
    // Whole seconds are taken before scaling, so the milliseconds of the instant are lost. The
    // tests compare texts that end at the seconds, so nothing they look at is affected.
    return (instant.toSecsSinceEpoch() + originToEpochSeconds) * 10'000'000;
}

// For LDIF values written with a double colon ("sn:: ..."), the form that carries binary data and
// non-ASCII text.
QString base64(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

// UTC Monday 14:00 to 22:59: hours 38 to 46 of the week.
QByteArray mondayAfternoonUtc() {
    // 21 bytes of 8 bits give the 168 hours of a week, starting with Sunday 00:00 UTC, so Monday
    // 14:00 is 24 + 14 = hour 38.
    QByteArray bytes(21, '\0');
    // The lowest bit of a byte is its earliest hour. Hours 38 and 39 set bits 6 and 7 of byte 4
    // (0xC0), and hours 40 to 46 set bits 0 to 6 of byte 5 (0x7F). The cast to unsigned char keeps
    // a byte with its top bit set from being sign-extended.
    for (int hour = 38; hour <= 46; ++hour)
        bytes[hour / 8] =
            static_cast<char>(static_cast<unsigned char>(bytes[hour / 8]) | (1 << (hour % 8)));
    return bytes;
}

// Builds one LDIF record for a user below kUsers. Each entry of extra must be a complete
// "attribute: value" line without a line break. Two callers edit the result with replace() on the
// exact text "pwdLastSet: -1", so that line has to keep its form.
QString user(const QString &cn, const QString &account, int control,
             const QStringList &extra = {}) {
    // A pwdLastSet of -1 asks the directory to stamp the current time. With 0 the account would
    // count as "must change password" and be reported as expired, as Ivy is.
    QStringList lines{u"dn: CN=%1,%2"_qs.arg(cn, kUsers), u"objectClass: user"_qs,
                      u"sAMAccountName: "_qs + account,
                      u"userAccountControl: "_qs + QString::number(control), u"pwdLastSet: -1"_qs};
    lines << extra;
    // The second line break makes the blank line that ends an LDIF record; without it the next
    // record would run into this one.
    return lines.join(u'\n') + u"\n\n"_qs;
}

// Every test object but the memberships, for one ldapadd.
QString objectsLdif(qint64 lastLogon, const QString &password) {
    QString ldif;
    // 0x200 is a normal, enabled account. Alice is the fully filled case, with names, mail and a
    // last logon, and serves as the counterpart for most of the flag rows in userFields_data().
    ldif += user(u"Alice Enabled"_qs, u"alice.enabled"_qs, 0x200,
                 {u"givenName: Alice"_qs, u"sn: Enabled"_qs, u"displayName: Alice Enabled"_qs,
                  u"mail: alice@quorvel.test"_qs,
                  u"lastLogonTimestamp: "_qs + QString::number(lastLogon)});
    // 0x202 adds the disabled bit 0x2. Bob has the same logon hours as Gina, which shows that a
    // disabled account reports "N/A" even when hours are stored.
    ldif += user(u"Bob Disabled"_qs, u"bob.disabled"_qs, 0x202,
                 {u"logonHours:: "_qs + base64(mondayAfternoonUtc())});
    // No last logon, mail or given name: the source of the "never" values and of the JSON nulls.
    ldif += user(u"Carol Never"_qs, u"carol.never"_qs, 0x200);
    // 0x220 is 0x200 plus 0x20, the flag for "no password required".
    ldif += user(u"Dave NoPwd"_qs, u"dave.nopwd"_qs, 0x220);
    // 0x10200 is 0x200 plus 0x10000, the flag for a password that never expires.
    ldif += user(u"Erin NoExpire"_qs, u"erin.noexpire"_qs, 0x10200);
    // 0x40200 is 0x200 plus 0x40000, the flag for a required smart card.
    ldif += user(u"Frank Smartcard"_qs, u"frank.smartcard"_qs, 0x40200);
    ldif += user(u"Gina Hours"_qs, u"gina.hours"_qs, 0x200,
                 {u"logonHours:: "_qs + base64(mondayAfternoonUtc())});
    // 21 zero bytes permit no hour at all. This must stay distinct from a missing attribute, as
    // with Alice, which means no restriction.
    ldif += user(u"Hank Zero"_qs, u"hank.zero"_qs, 0x200,
                 {u"logonHours:: "_qs + base64(QByteArray(21, '\0'))});
    // "must change password at next logon": the computed flags report it as expired.
    ldif += user(u"Ivy Expired"_qs, u"ivy.expired"_qs, 0x200)
                .replace(u"pwdLastSet: -1"_qs, u"pwdLastSet: 0"_qs);
    // The double colons mark base64 values, needed because plain LDIF values are limited to ASCII.
    ldif += user(kZoe, u"zoe.odegard"_qs, 0x200,
                 {u"givenName:: "_qs + base64(u"Zoë"_qs.toUtf8()),
                  u"sn:: "_qs + base64(u"Ødegård-Müller"_qs.toUtf8()),
                  u"displayName:: "_qs + base64(kZoe.toUtf8())});
    // The three admin accounts are created alike. What tells them apart, a direct, a nested or a
    // primary-group membership, is added later by membershipsLdif().
    ldif += user(u"Direct Admin"_qs, u"direct.admin"_qs, 0x200,
                 {u"givenName: Direct"_qs, u"sn: Admin"_qs});
    ldif += user(u"Nested Admin"_qs, u"nested.admin"_qs, 0x200,
                 {u"givenName: Nested"_qs, u"sn: Admin"_qs});
    ldif += user(u"Primary Admin"_qs, u"primary.admin"_qs, 0x200,
                 {u"givenName: Primary"_qs, u"sn: Admin"_qs});
    // Reachable only through "Loop Back", the inner group of the cycle, so it is lost if the walk
    // stops as soon as it meets a cycle.
    ldif += user(u"Loop User"_qs, u"loop.user"_qs, 0x200);
    // Logs on only at the second DC; its replicated stamp is older than that logon.
    ldif += user(u"Roam User"_qs, u"roam.user"_qs, 0x200,
                 {SambaDomainController::passwordLine(password),
                  u"lastLogonTimestamp: "_qs + QString::number(lastLogon)})
                .replace(u"pwdLastSet: -1\n"_qs, QString());
    // Groups are created without members. "Ops Leads" and "Loop Back" contain each other, so at
    // least one of the two memberships can only be added once both exist.
    ldif +=
        u"dn: CN=Ops Leads,%1\nobjectClass: group\nsAMAccountName: Ops Leads\n\n"_qs.arg(kUsers);
    ldif +=
        u"dn: CN=Loop Back,%1\nobjectClass: group\nsAMAccountName: Loop Back\n\n"_qs.arg(kUsers);
    ldif +=
        u"dn: CN=Bulk Staff,%1\nobjectClass: group\nsAMAccountName: Bulk Staff\n\n"_qs.arg(kUsers);
    // The organizational unit must come before the bulk users, because an entry can only be added
    // below an existing parent.
    ldif += u"dn: OU=Bulk,DC=quorvel,DC=test\nobjectClass: organizationalUnit\n\n"_qs;
    // Numbers are padded to four digits, from bulk.0001 to bulk.1500. The member lines in
    // membershipsLdif() format them the same way and must stay in step.
    for (int i = 1; i <= kBulkUsers; ++i) {
        const QString name = u"bulk.%1"_qs.arg(i, 4, 10, QLatin1Char('0'));
        ldif += u"dn: CN=%1,OU=Bulk,DC=quorvel,DC=test\nobjectClass: user\nsAMAccountName: %1\n"
                u"userAccountControl: 512\npwdLastSet: -1\ngivenName: Bulk\nsn: %2\n\n"_qs.arg(
                    name, QString::number(i));
    }
    // 4096 (0x1000) marks a workstation account. The DNS name matches the host entry given to the
    // domain controller in initTestCase(), from which the expected IPv4 address comes.
    ldif += u"dn: CN=WS001,CN=Computers,DC=quorvel,DC=test\nobjectClass: computer\n"
            u"sAMAccountName: WS001$\nuserAccountControl: 4096\n"
            u"dNSHostName: ws001.quorvel.test\noperatingSystem: Windows 11 Pro\n"
            u"lastLogonTimestamp: %1\n\n"_qs.arg(lastLogon);
    // 4098 is 4096 plus the disabled bit. DNS name, operating system and last logon are left out,
    // to produce the nulls and the origin date checked in computers().
    ldif += u"dn: CN=WS002,CN=Computers,DC=quorvel,DC=test\nobjectClass: computer\n"
            u"sAMAccountName: WS002$\nuserAccountControl: 4098\n\n"_qs;
    return ldif;
}

// "Domain Admins" under a French name, a nested group inside it (in a cycle with another), a
// user whose primary group it is, and a group of more than 1,500 members inside
// "Administrators".
QString membershipsLdif() {
    // Records are applied from top to bottom, so those after this rename must use the new DN. The
    // rename changes the CN but not the group's SID, by which the group can still be recognized.
    QString ldif = u"dn: CN=Domain Admins,%1\nchangetype: modrdn\nnewrdn: CN=Admins du domaine\n"
                   u"deleteoldrdn: 1\n\n"_qs.arg(kUsers);
    // A line with a single "-" separates two changes to the same entry. "Primary Admin" becomes an
    // ordinary member here because the directory accepts a primary group only if the user already
    // belongs to it.
    ldif += u"dn: %1\nchangetype: modify\nreplace: sAMAccountName\nsAMAccountName: Admins du "
            u"domaine\n-\nadd: member\nmember: CN=Direct Admin,%2\nmember: CN=Ops Leads,%2\n"
            u"member: CN=Primary Admin,%2\n\n"_qs.arg(kFrenchAdmins, kUsers);
    // 512 is the RID of the domain administrators' group. Once it is the primary group, the
    // directory no longer keeps the user among the group's member values, so a search by
    // primaryGroupID is needed to find it.
    ldif += u"dn: CN=Primary Admin,%1\nchangetype: modify\nreplace: primaryGroupID\n"
            u"primaryGroupID: 512\n\n"_qs.arg(kUsers);
    // First half of the cycle: Ops Leads contains Loop Back, and the next record puts Ops Leads
    // into Loop Back.
    ldif += u"dn: CN=Ops Leads,%1\nchangetype: modify\nadd: member\nmember: CN=Nested Admin,%1\n"
            u"member: CN=Loop Back,%1\n\n"_qs.arg(kUsers);
    ldif += u"dn: CN=Loop Back,%1\nchangetype: modify\nadd: member\nmember: CN=Ops Leads,%1\n"
            u"member: CN=Loop User,%1\n\n"_qs.arg(kUsers);
    // One modification takes all the member lines. The record stays open through the loop and ends
    // with the blank line after kZoe's entry.
    ldif += u"dn: CN=Bulk Staff,%1\nchangetype: modify\nadd: member\n"_qs.arg(kUsers);
    for (int i = 1; i <= kBulkUsers; ++i)
        ldif +=
            u"member: CN=bulk.%1,OU=Bulk,DC=quorvel,DC=test\n"_qs.arg(i, 4, 10, QLatin1Char('0'));
    ldif += u"member: CN=%1,%2\n\n"_qs.arg(kZoe, kUsers);
    // Makes the large group a nested one: its 1,501 members belong to "Administrators" only
    // through "Bulk Staff".
    ldif += u"dn: CN=Administrators,CN=Builtin,DC=quorvel,DC=test\nchangetype: modify\n"
            u"add: member\nmember: CN=Bulk Staff,%1\n\n"_qs.arg(kUsers);
    return ldif;
}

// Reads one saved record set. A file that is missing, is not valid JSON or does not hold an array
// gives an empty array, so callers check for emptiness or size. White space between tokens only
// leads to a warning.
QJsonArray readSet(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The sets are compact: no white space between tokens.
    if (bytes.contains(": ") || bytes.contains(", "))
        qWarning("record set %s is not compact", qPrintable(path));
    return QJsonDocument::fromJson(bytes).array();
}

// Indexes records by the text of one field. Of several records with the same value the last one
// stays, so a map smaller than the array reveals duplicates.
QHash<QString, QJsonObject> byField(const QJsonArray &records, const QString &field) {
    QHash<QString, QJsonObject> result;
    for (const QJsonValue &value : records)
        result.insert(value.toObject().value(field).toString(), value.toObject());
    return result;
}

// Extracts the text with the external tool pdftotext, where "-" sends it to standard output. If
// the tool is missing or fails, the result is empty text, which reportFromTheDomain() checks for.
QString pdfText(const QString &path) {
    QProcess process;
    process.start(u"pdftotext"_qs, {path, u"-"_qs});
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Qt Test runs the slots in the order of declaration, after initTestCase(). That method collects
// the domain once into the members below, and the tests that only inspect records share this
// result. Tests of connections start the report again and use m_pdf as the reference for an
// untouched earlier report.
class TestLdapDomain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyUserCollected();
    void userFields_data();
    void userFields();
    void groupsBySid();
    void computers();
    void reportFromTheDomain();
    void startTls();
    void refusedConnections_data();
    void refusedConnections();
    void reportFromSavedData();
    void silentServer_data();
    void silentServer();
    void serverFreezesDuringTheSearches();
    void kerberosBind();
    void kerberosTicketMissingOrExpired_data();
    void kerberosTicketMissingOrExpired();
    // Joins a second DC, so it runs last.
    void lastLogonFromEveryDomainController();

private:
    NamespaceRun report(const QStringList &arguments, const QString &password,
                        const QString &caFile, const QProcessEnvironment &extra = {}) const;
    // A folder holding a copy of the first report, to show that a failed run leaves it as it was.
    [[nodiscard]] std::unique_ptr<QTemporaryDir> folderWithEarlierReport() const;
    void verifyEarlierReportUntouched(const QTemporaryDir &folder) const;

    // Null when network namespaces are unavailable and the whole test case is skipped.
    std::unique_ptr<SambaDomainController> m_dc;
    // Holds the files of the shared first run, m_sets and m_pdf among them, and removes them when
    // the test object goes.
    QTemporaryDir m_work;
    QString m_sets;
    QString m_pdf;
    // The file time written to the directory, and beside it the same instant as a date for the
    // expected texts. The two must be set together.
    qint64 m_lastLogon = 0;
    QDateTime m_lastLogonTime;
    // Record sets of the shared run, filled by initTestCase() and only read afterwards.
    QJsonArray m_users;
    QJsonArray m_groups;
    QJsonArray m_computers;
};

// Runs the report program inside the controller's network namespace and waits for its result. The
// password travels in the environment, so it does not appear among the command line arguments.
NamespaceRun TestLdapDomain::report(const QStringList &arguments, const QString &password,
                                    const QString &caFile, const QProcessEnvironment &extra) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUORVEL_LDAP_PASSWORD"_qs, password);
    environment.insert(u"QUORVEL_LDAP_CA_FILE"_qs, caFile);
    // Inserted last, so a value in extra replaces one of the same name set above.
    environment.insert(extra);
    // The report finds its images in the working directory, as `make report` runs it.
    QStringList shell{u"-c"_qs, u"cd \"$0\" && exec \"$@\""_qs, quorvel::test::resourcesDir(),
                      QStringLiteral(QUORVEL_REPORT_PROGRAM)};
    // With "sh -c", the first argument after the script becomes $0, here the directory, and the
    // rest becomes "$@", here the program and its arguments. No argument needs quoting this way,
    // and exec makes the program's exit code that of the shell.
    return m_dc->run(u"sh"_qs, shell + arguments, environment);
}

// Starts the controller, fills the directory and makes the shared collection. A skip or failure
// here keeps Qt Test from running the other tests, which would have nothing to read.
void TestLdapDomain::initTestCase() {
    const QString reason = SambaDomainController::namespaceUnavailableReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(u"no network namespace for the test domain controller: "_qs + reason));
    // Extra line for the hosts table, so that WS001's DNS name resolves to an address the
    // computers test can expect.
    m_dc = std::make_unique<SambaDomainController>(
        QStringList{u"127.0.0.21 ws001.quorvel.test ws001"_qs});
    // The controller's helpers return an error text, with empty meaning success, so the text
    // serves directly as the failure message.
    const QString started = m_dc->start();
    QVERIFY2(started.isEmpty(), qPrintable(started));

    // Three days back gives the expected DaysAgo of 3 and leaves the stamp clearly older than the
    // logon made later at the second controller.
    m_lastLogonTime = QDateTime::currentDateTime().addDays(-3);
    m_lastLogon = fileTimeOf(m_lastLogonTime);
    // Objects first, then memberships: the second LDIF renames and links entries that the first
    // one creates. The administrator's password is also given to Roam User, who needs one for a
    // Kerberos logon.
    const QString added = m_dc->ldapAdd(objectsLdif(m_lastLogon, m_dc->adminPassword()));
    QVERIFY2(added.isEmpty(), qPrintable(added));
    const QString modified = m_dc->ldapModify(membershipsLdif());
    QVERIFY2(modified.isEmpty(), qPrintable(modified));

    m_sets = m_work.filePath(u"sets"_qs);
    // The run whose record sets and PDF the later tests compare against.
    const NamespaceRun run =
        report({u"--ldap"_qs, m_dc->uri(), u"--bind-user"_qs, SambaDomainController::Admin,
                u"--save-data"_qs, m_sets, u"--output"_qs, m_work.filePath(u"out"_qs)},
               m_dc->adminPassword(), m_dc->caFile());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.out));
    // Both output streams are checked, because a password in an error message would leak as easily
    // as one in normal output.
    QVERIFY2(!run.out.contains(m_dc->adminPassword()) && !run.err.contains(m_dc->adminPassword()),
             "the password was printed");
    m_pdf = m_work.filePath(u"out/Quorvel.pdf"_qs);
    m_users = readSet(m_sets + u"/users.json"_qs);
    m_groups = readSet(m_sets + u"/groups.json"_qs);
    m_computers = readSet(m_sets + u"/computers.json"_qs);
    // readSet() gives an empty array for a missing file, so this also proves that the three files
    // were written.
    QVERIFY(!m_users.isEmpty() && !m_groups.isEmpty() && !m_computers.isEmpty());
}

// Runs even after initTestCase() has skipped, when there is no controller to stop.
void TestLdapDomain::cleanupTestCase() {
    if (m_dc)
        m_dc->stop();
}

void TestLdapDomain::everyUserCollected() {
    // The named test users, the bulk users (more than one page) and the provisioned accounts.
    const QHash<QString, QJsonObject> users = byField(m_users, u"Account"_qs);
    // byField() merges equal account names, so equal sizes prove that no account was collected
    // twice, for example at a page boundary.
    QCOMPARE(users.size(), m_users.size());
    // The bulk accounts chosen are the first, the last and the two on either side of one thousand,
    // next to provisioned and named ones.
    for (const QString &account :
         {u"Administrator"_qs, u"Guest"_qs, u"krbtgt"_qs, u"alice.enabled"_qs, u"zoe.odegard"_qs,
          u"bulk.0001"_qs, u"bulk.1000"_qs, u"bulk.1001"_qs, u"bulk.1500"_qs})
        QVERIFY2(users.contains(account), qPrintable(account));
    // 15 is the number of named users in objectsLdif(). The provisioned accounts come on top,
    // hence a lower bound.
    QVERIFY(m_users.size() >= kBulkUsers + 15);
    // In Active Directory a computer is also an object of class user, so a search by that class
    // alone would bring in this account.
    QVERIFY(!users.contains(u"WS001$"_qs));

    // Taken from the first record as the reference: the run stamps its records with one common
    // time, not with the moment each was read.
    const QString timeCreated = m_users.first().toObject().value(u"TimeCreated"_qs).toString();
    QVERIFY(QDateTime::fromString(timeCreated, u"yyyy-MM-dd HH:mm:ss"_qs).isValid());
    for (const QJsonValue &value : m_users) {
        const QJsonObject record = value.toObject();
        QCOMPARE(record.size(), 17);
        QCOMPARE(record.value(u"TimeCreated"_qs).toString(), timeCreated);
        QCOMPARE(record.value(u"ClientID"_qs), QJsonValue(1));
    }
}

// Each row names an account, a field and the exact JSON value expected. The JSON type counts too:
// the number 3, the text "-1" and null are different results.
void TestLdapDomain::userFields_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("value");

    // One character per hour of the week, from Sunday 00:00 in local standard time. The UTC hours
    // 38 to 46 move back by five and become the slots 33 to 41.
    QString monday(168, u'0');
    for (int slot = 33; slot <= 41; ++slot) // UTC Monday 14:00 is 09:00 at bias 5
        monday[slot] = u'1';
    // An account without stored logon hours may log on at any time, which is reported as 168 ones.
    const QString all(168, u'1');
    const QJsonValue yes(true);
    const QJsonValue no(false);

    QTest::newRow("enabled") << u"alice.enabled"_qs << u"Enabled"_qs << yes;
    QTest::newRow("mail") << u"alice.enabled"_qs << u"EmailAddress"_qs
                          << QJsonValue(u"alice@quorvel.test"_qs);
    QTest::newRow("display name") << u"alice.enabled"_qs << u"DisplayName"_qs
                                  << QJsonValue(u"Alice Enabled"_qs);
    QTest::newRow("logged on") << u"alice.enabled"_qs << u"NeverLoggedIn"_qs << no;
    QTest::newRow("days ago, calendar days")
        << u"alice.enabled"_qs << u"DaysAgo"_qs << QJsonValue(3);
    QTest::newRow("no restrictions") << u"alice.enabled"_qs << u"LogonHours"_qs << QJsonValue(all);
    QTest::newRow("not expired") << u"alice.enabled"_qs << u"PasswordExpired"_qs << no;
    // PwdRequired is true when the account needs no password, opposite to what the name suggests:
    // false here for a normal account, true for Dave with flag 0x20.
    QTest::newRow("password required") << u"alice.enabled"_qs << u"PwdRequired"_qs << no;
    QTest::newRow("disabled") << u"bob.disabled"_qs << u"Enabled"_qs << no;
    QTest::newRow("disabled hours N/A")
        << u"bob.disabled"_qs << u"LogonHours"_qs << QJsonValue(u"N/A"_qs);
    QTest::newRow("never logged on") << u"carol.never"_qs << u"NeverLoggedIn"_qs << yes;
    // Users who never logged on get this date, while a computer without a stamp shows the file
    // time origin; see computers().
    QTest::newRow("never date") << u"carol.never"_qs << u"LastLogonDate"_qs
                                << QJsonValue(u"1900-01-01 00:00:00"_qs);
    // The "never" marker is the text "-1", whereas a real count of days is a number.
    QTest::newRow("never days, a text")
        << u"carol.never"_qs << u"DaysAgo"_qs << QJsonValue(u"-1"_qs);
    QTest::newRow("no mail is null")
        << u"carol.never"_qs << u"EmailAddress"_qs << QJsonValue(QJsonValue::Null);
    QTest::newRow("no given name is null")
        << u"carol.never"_qs << u"GivenName"_qs << QJsonValue(QJsonValue::Null);
    QTest::newRow("password not required") << u"dave.nopwd"_qs << u"PwdRequired"_qs << yes;
    QTest::newRow("never expires")
        << u"erin.noexpire"_qs << QString(quorvel::RecordKey::PasswordNeverExpires) << yes;
    QTest::newRow("expires") << u"alice.enabled"_qs
                             << QString(quorvel::RecordKey::PasswordNeverExpires) << no;
    QTest::newRow("smart card") << u"frank.smartcard"_qs << u"Smartcard"_qs << yes;
    QTest::newRow("no smart card") << u"alice.enabled"_qs << u"Smartcard"_qs << no;
    QTest::newRow("hours in local standard time")
        << u"gina.hours"_qs << u"LogonHours"_qs << QJsonValue(monday);
    QTest::newRow("all zero hours")
        << u"hank.zero"_qs << u"LogonHours"_qs << QJsonValue(QString(168, u'0'));
    QTest::newRow("expired") << u"ivy.expired"_qs << u"PasswordExpired"_qs << yes;
    QTest::newRow("non-ASCII given name")
        << u"zoe.odegard"_qs << u"GivenName"_qs << QJsonValue(u"Zoë"_qs);
    QTest::newRow("non-ASCII surname")
        << u"zoe.odegard"_qs << u"Surname"_qs << QJsonValue(u"Ødegård-Müller"_qs);
    QTest::newRow("direct member of the renamed group")
        << u"direct.admin"_qs << u"DomainAdmin"_qs << yes;
    // DomainAdmin reflects direct member values only. Nested Admin and Primary Admin give false
    // here although the groups set lists both under "Domain Admins".
    QTest::newRow("nested member is not a direct one")
        << u"nested.admin"_qs << u"DomainAdmin"_qs << no;
    QTest::newRow("primary group is not a direct membership")
        << u"primary.admin"_qs << u"DomainAdmin"_qs << no;
    QTest::newRow("administrator") << u"Administrator"_qs << u"DomainAdmin"_qs << yes;
    QTest::newRow("plain user") << u"bulk.0001"_qs << u"DomainAdmin"_qs << no;
    QTest::newRow("disabled built-in guest") << u"Guest"_qs << u"Enabled"_qs << no;
}

// Looks up one field of one account in the shared collection.
void TestLdapDomain::userFields() {
    QFETCH(QString, account);
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    const QHash<QString, QJsonObject> users = byField(m_users, u"Account"_qs);
    // Checked separately so that a missing account is not mistaken for a wrong field value.
    QVERIFY(users.contains(account));
    // A field absent from the record reads as undefined, which is not equal to null, so the rows
    // expecting null also prove that the field was written.
    QCOMPARE(users.value(account).value(field), value);
}

// Checks the group records, one row per group and member, against the memberships built by
// membershipsLdif().
void TestLdapDomain::groupsBySid() {
    QHash<QString, QStringList> members;
    QStringList order;
    for (const QJsonValue &value : m_groups) {
        const QJsonObject record = value.toObject();
        QCOMPARE(record.size(), 5);
        QVERIFY(record.value(u"Account"_qs).isNull()); // no error row in this domain
        const QString group = record.value(u"Group"_qs).toString();
        // A name is added when it differs from the row before. If the rows of a group were not
        // contiguous, its name would appear twice and the comparison below would fail.
        if (order.isEmpty() || order.last() != group)
            order << group;
        members[group] << record.value(u"AccountName"_qs).toString();
    }
    // The order of the groups is fixed too. "Domain Admins" keeps its English name although the
    // directory now calls the group "Admins du domaine".
    QCOMPARE(order, (QStringList{u"Domain Admins"_qs, u"Domain Users"_qs, u"Enterprise Admins"_qs,
                                 u"Schema Admins"_qs, u"Group Policy Creator Owners"_qs,
                                 u"Administrators"_qs}));

    const QStringList admins = members.value(u"Domain Admins"_qs);
    QVERIFY(admins.contains(u"Administrator"_qs));
    QVERIFY(admins.contains(u"Direct Admin"_qs));
    QVERIFY2(admins.contains(u"Nested Admin"_qs), "members of nested groups are listed");
    QVERIFY(!admins.contains(u"Ops Leads"_qs)); // groups themselves are not members
    QVERIFY2(admins.contains(u"Primary Admin"_qs), "members by primary group are listed");
    QVERIFY2(admins.contains(u"Loop User"_qs), "members inside a cycle of groups are listed");
    // Administrator, Direct Admin, Nested Admin, Primary Admin and Loop User; the exact count
    // rules out both groups listed as members and duplicates.
    QCOMPARE(admins.size(), 5);

    // Domain Users is every account's primary group: no member values, found by RID.
    const QStringList domainUsers = members.value(u"Domain Users"_qs);
    QVERIFY(domainUsers.contains(u"bulk.1500"_qs));
    QVERIFY(domainUsers.contains(kZoe));
    QVERIFY(domainUsers.size() >= kBulkUsers + 12);
    // A set drops repeated names, so equal sizes mean each member is listed once.
    QCOMPARE(QSet<QString>(domainUsers.begin(), domainUsers.end()).size(), domainUsers.size());

    // More than 1,500 members through the nested "Bulk Staff", plus the direct Administrator
    // and the Domain Admins' and Enterprise Admins' members.
    const QStringList administrators = members.value(u"Administrators"_qs);
    QVERIFY2(administrators.size() > kBulkUsers,
             qPrintable(QString::number(administrators.size())));
    QVERIFY(administrators.contains(u"Nested Admin"_qs));
    // The last member value added to "Bulk Staff", beyond the first 1,500.
    QVERIFY(administrators.contains(kZoe));
    // Domain Admins is a member of Administrators, so its primary-group members are too.
    QVERIFY2(administrators.contains(u"Primary Admin"_qs),
             "primary-group members of a nested group are listed");
    QVERIFY(administrators.contains(u"Loop User"_qs));
    // Some accounts are reachable in several ways, such as Administrator, both directly and
    // through Domain Admins, and must still be listed once.
    QCOMPARE(QSet<QString>(administrators.begin(), administrators.end()).size(),
             administrators.size());

    // Looks at kZoe's row in each group that has one. The checks above have shown that such rows
    // exist, so the loop does compare something.
    for (const QJsonValue &value : m_groups) {
        const QJsonObject record = value.toObject();
        if (record.value(u"AccountName"_qs).toString() == kZoe) {
            QCOMPARE(record.value(u"GivenName"_qs).toString(), u"Zoë"_qs);
            QCOMPARE(record.value(u"Surname"_qs).toString(), u"Ødegård-Müller"_qs);
        }
    }
}

// Compares a filled and a nearly empty workstation, and the controller's own computer account.
void TestLdapDomain::computers() {
    const QHash<QString, QJsonObject> computers = byField(m_computers, u"ComputerName"_qs);
    // WS001, WS002 and the domain controller DC1. A computer missing from the map would read as an
    // empty object and fail the comparisons below.
    QCOMPARE(computers.size(), 3);
    const QJsonObject ws1 = computers.value(u"WS001"_qs);
    QCOMPARE(ws1.value(u"CompEnabled"_qs), QJsonValue(true));
    QCOMPARE(ws1.value(u"IPv4Address"_qs).toString(), u"127.0.0.21"_qs);
    QCOMPARE(ws1.value(u"OperatingSystem"_qs).toString(), u"Windows 11 Pro"_qs);
    QCOMPARE(ws1.value(u"Lastlogon"_qs).toString(),
             m_lastLogonTime.toString(u"yyyy-MM-dd HH:mm:ss"_qs));

    const QJsonObject ws2 = computers.value(u"WS002"_qs);
    QCOMPARE(ws2.value(u"CompEnabled"_qs), QJsonValue(false));
    // WS002 has no DNS name, so there is nothing to resolve and the address is null.
    QVERIFY(ws2.value(u"IPv4Address"_qs).isNull());
    QVERIFY(ws2.value(u"OperatingSystem"_qs).isNull());
    // A missing stamp counts as file time 0, that is 1601-01-01 00:00 UTC, shown five hours
    // earlier in the zone's standard time.
    QCOMPARE(ws2.value(u"Lastlogon"_qs).toString(), u"1600-12-31 19:00:00"_qs);

    const QJsonObject dc = computers.value(u"DC1"_qs);
    QCOMPARE(dc.value(u"IPv4Address"_qs).toString(), SambaDomainController::Address);
    for (const QJsonObject &record : computers) {
        QCOMPARE(record.size(), 7);
        // Null here, while the user records carry 1.
        QVERIFY(record.value(u"ClientID"_qs).isNull());
        QCOMPARE(record.value(u"TimeCreated"_qs), ws1.value(u"TimeCreated"_qs));
    }

    // Alice has the same file time as WS001, so users and computers must both turn it into the
    // same local text.
    const QHash<QString, QJsonObject> users = byField(m_users, u"Account"_qs);
    QCOMPARE(users.value(u"alice.enabled"_qs).value(u"LastLogonDate"_qs).toString(),
             m_lastLogonTime.toString(u"yyyy-MM-dd HH:mm:ss"_qs));
}

// Checks that the collected names reach the PDF, including a nested member and the last bulk user.
void TestLdapDomain::reportFromTheDomain() {
    const QString text = pdfText(m_pdf);
    QVERIFY2(!text.isEmpty(), "the report has no text");
    for (const QString &expected : {u"Domain Admins"_qs, u"Administrators"_qs, u"Nested Admin"_qs,
                                    u"bulk.1500"_qs, u"alice.enabled"_qs, u"WS001"_qs})
        QVERIFY2(text.contains(expected), qPrintable(expected));
    QVERIFY2(!text.contains(u"Admins du domaine"_qs), "the group is listed by its English name");
}

void TestLdapDomain::startTls() {
    QTemporaryDir out;
    const QString host = m_dc->uri().replace(u"ldaps://"_qs, u"ldap://"_qs);
    const NamespaceRun run =
        report({u"--ldap"_qs, host, u"--bind-user"_qs, SambaDomainController::Admin,
                u"--save-data"_qs, out.path(), u"--output"_qs, out.path()},
               m_dc->adminPassword(), m_dc->caFile());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(readSet(out.filePath(u"users.json"_qs)).size(), m_users.size());
}

// Each row breaks one thing: the password, the CA, the server name, the address or the scheme. The
// message is the start of the expected error, without the prefix that refusedConnections() adds.
void TestLdapDomain::refusedConnections_data() {
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<bool>("ownCa");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << m_dc->uri() << false << true
                                    << u"LDAP server ldaps://dc1.quorvel.test: bind as "
                                       u"Administrator@quorvel.test failed: Invalid credentials"_qs;
    QTest::newRow("certificate of an unknown CA")
        << m_dc->uri() << true << false
        << u"LDAP server ldaps://dc1.quorvel.test: connecting (is the server reachable, is its "
           u"certificate made for this name"_qs;
    QTest::newRow("name the certificate is not for")
        << u"ldaps://127.0.0.11"_qs << true << true
        << u"LDAP server ldaps://127.0.0.11: connecting (is the server reachable, is its "
           u"certificate made for this name"_qs;
    QTest::newRow("no server") << u"ldaps://127.0.0.12"_qs << true << true
                               << u"LDAP server ldaps://127.0.0.12: connecting"_qs;
    // The leading "--ldap: " is more than text: the test recognizes a command line error by it and
    // then expects another prefix and exit code.
    QTest::newRow("not an LDAP address")
        << u"http://dc1.quorvel.test"_qs << true << true
        << u"--ldap: LDAP server \"http://dc1.quorvel.test\": the address must begin with "
           u"ldaps://"_qs;
}

void TestLdapDomain::refusedConnections() {
    if (!m_dc)
        QSKIP("no test domain controller");
    QFETCH(QString, uri);
    QFETCH(bool, rightPassword);
    QFETCH(bool, ownCa);
    QFETCH(QString, message);
    QTemporaryDir out;
    // An earlier report is put in the output folder first, so that the comparison at the end can
    // show it was not overwritten.
    QFile::copy(m_pdf, out.filePath(u"Quorvel.pdf"_qs));
    const NamespaceRun run = report({u"--ldap"_qs, uri, u"--bind-user"_qs,
                                     SambaDomainController::Admin, u"--output"_qs, out.path()},
                                    rightPassword ? m_dc->adminPassword() : u"wrong-Pass-1"_qs,
                                    ownCa ? m_dc->caFile() : QString());
    qInfo("%s", qPrintable(run.err.trimmed()));
    // An address that is no LDAP address is refused on the command line, before any connection.
    const bool usage = message.startsWith(u"--ldap: "_qs);
    // Exit code 2 stands for a wrong command line, 1 for a report that was started and failed.
    QCOMPARE(run.exitCode, usage ? 2 : 1);
    QVERIFY2(run.err.contains((usage ? u"quorvel-report: "_qs : u"Report failed: "_qs) + message),
             qPrintable(run.err));
    // A failed run leaves the earlier report as it was.
    QFile earlier(out.filePath(u"Quorvel.pdf"_qs));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QFile original(m_pdf);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), original.readAll());
}

// A collection saved here is reported elsewhere, without any directory.
void TestLdapDomain::reportFromSavedData() {
    QTemporaryDir out;
    QProcess process;
    // The program looks for its images in the working directory. It is started directly here, not
    // through report(), so it runs outside the controller's namespace.
    process.setWorkingDirectory(quorvel::test::resourcesDir());
    process.start(QStringLiteral(QUORVEL_REPORT_PROGRAM),
                  {u"--data"_qs, m_sets, u"--output"_qs, out.path()});
    QVERIFY(process.waitForFinished(120000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    const QString saved = pdfText(out.filePath(u"Quorvel.pdf"_qs));
    const QString collected = pdfText(m_pdf);
    QVERIFY(saved.contains(u"Nested Admin"_qs));
    // Compares the number of text lines with the report made straight from the directory, so rows
    // lost by saving and reading back would show.
    QCOMPARE(saved.count(u'\n'), collected.count(u'\n'));
}

// The caller owns the folder, which is deleted together with its pointer. A failed copy is not
// reported here but shows up when verifyEarlierReportUntouched() opens the file.
std::unique_ptr<QTemporaryDir> TestLdapDomain::folderWithEarlierReport() const {
    auto folder = std::make_unique<QTemporaryDir>();
    QFile::copy(m_pdf, folder->filePath(u"Quorvel.pdf"_qs));
    return folder;
}

// A failing check returns from this helper only, not from the test that called it. Callers
// therefore use it as their last step.
void TestLdapDomain::verifyEarlierReportUntouched(const QTemporaryDir &folder) const {
    QFile earlier(folder.filePath(u"Quorvel.pdf"_qs));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QFile original(m_pdf);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QVERIFY2(earlier.readAll() == original.readAll(), "the earlier report was changed");
}

void TestLdapDomain::silentServer_data() {
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("step");
    QTest::newRow("ldaps: TLS handshake") << u"ldaps://"_qs + kSilentAddress << u"TLS handshake"_qs;
    QTest::newRow("ldap: StartTLS") << u"ldap://"_qs + kSilentAddress << u"StartTLS"_qs;
}

// A server that accepts the connection and never answers fails the run within the time-out.
void TestLdapDomain::silentServer() {
    if (!m_dc)
        QSKIP("no test domain controller");
    QFETCH(QString, uri);
    QFETCH(QString, step);
    const std::unique_ptr<QProcess> listener = m_dc->silentListener(kSilentAddress);
    QVERIFY2(listener, "the silent listener did not start");
    const auto out = folderWithEarlierReport();
    QProcessEnvironment timeout;
    timeout.insert(u"QUORVEL_LDAP_TIMEOUT"_qs, QString::number(kShortTimeout));
    QElapsedTimer clock;
    clock.start();
    const NamespaceRun run = report({u"--ldap"_qs, uri, u"--bind-user"_qs,
                                     SambaDomainController::Admin, u"--output"_qs, out->path()},
                                    m_dc->adminPassword(), m_dc->caFile(), timeout);
    const qint64 elapsed = clock.elapsed();
    // Stopped before the checks, because a failing check leaves the test at once.
    listener->kill();
    listener->waitForFinished(5000);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(u"Report failed: LDAP server %1: %2 timed out after %3 s"_qs.arg(
                 uri, step, QString::number(kShortTimeout))),
             qPrintable(run.err));
    // Less than 4 s for a time-out of 3 s: there is room to start the program, but not for a
    // second wait, which would bring the total to 6 s.
    QVERIFY2(elapsed < (kShortTimeout + 1) * 1000, qPrintable(QString::number(elapsed)));
    verifyEarlierReportUntouched(*out);
}

// The DC stops answering once the report has bound and resumes after the time-out: the job
// fails, instead of listing the groups it could not read as error rows.
void TestLdapDomain::serverFreezesDuringTheSearches() {
    if (!m_dc)
        QSKIP("no test domain controller");
    const auto out = folderWithEarlierReport();
    QProcessEnvironment timeout;
    timeout.insert(u"QUORVEL_LDAP_TIMEOUT"_qs, QString::number(kShortTimeout));
    // Remembers where the log ends now, since earlier runs have logged successful binds of their
    // own.
    const qint64 logFrom = m_dc->logSize();
    // report() blocks until the program ends, so it runs in another thread while this one watches
    // the log and freezes the controller. The lambda uses local variables by reference, so get()
    // must be reached before they go out of scope.
    auto running = std::async(std::launch::async, [&] {
        return report({u"--ldap"_qs, m_dc->uri(), u"--bind-user"_qs, SambaDomainController::Admin,
                       u"--output"_qs, out->path(), u"--save-data"_qs, out->path()},
                      m_dc->adminPassword(), m_dc->caFile(), timeout);
    });
    const bool bound = m_dc->waitForLog({u"simple bind"_qs, u"NT_STATUS_OK"_qs}, logFrom, 60000);
    // The bind is logged before it is answered; a moment later the searches are under way.
    QThread::msleep(100);
    // The signal is sent only after the bind was seen; stopping earlier would make the bind time
    // out instead of a search.
    const bool stopped = bound && m_dc->signal(SIGSTOP);
    // Waits for the run to end while the controller is still frozen, so the failure must come from
    // the report's own time-out.
    const NamespaceRun run = running.get();
    QThread::msleep(500); // frozen past the time-out, then back
    // Resumed before any check, so that a failure does not leave the controller frozen for the
    // following tests.
    m_dc->signal(SIGCONT);
    QVERIFY2(bound, "the report's bind was not logged");
    QVERIFY(stopped);
    qInfo("%s", qPrintable(run.err.trimmed()));
    QCOMPARE(run.exitCode, 1);
    // Which search is under way at the freeze depends on timing, so either verb with any object is
    // accepted. The address is escaped because its dots would match any character.
    static const QRegularExpression failure(
        u"Report failed: LDAP server %1: (searching|reading) .* timed out after %2 s"_qs.arg(
            QRegularExpression::escape(m_dc->uri()), QString::number(kShortTimeout)));
    QVERIFY2(failure.match(run.err).hasMatch(), qPrintable(run.err));
    QVERIFY(!run.err.contains(u"GPO-ERROR"_qs));
    // --save-data points to the same folder: a failed collection must not leave a set that looks
    // complete.
    QVERIFY2(!QFile::exists(out->filePath(u"groups.json"_qs)), "a record set was written");
    verifyEarlierReportUntouched(*out);
}

// With a ticket from the DC's KDC and no bind user, the GSSAPI bind reads the same sets as the
// simple bind.
void TestLdapDomain::kerberosBind() {
    if (!m_dc)
        QSKIP("no test domain controller");
    QTemporaryDir kerberos;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(m_dc->kerberosClient(kerberos.path()));
    environment.remove(u"QUORVEL_LDAP_USER"_qs);
    // Fetches a ticket into the client's own setup below the temporary folder, which the report
    // then uses through the same environment.
    const NamespaceRun ticket = m_dc->kinit(environment);
    QVERIFY2(ticket.exitCode == 0, qPrintable(ticket.err));

    QTemporaryDir gssapi;
    const NamespaceRun kerberosRun = report({u"--ldap"_qs, m_dc->uri(), u"--save-data"_qs,
                                             gssapi.path(), u"--output"_qs, gssapi.path()},
                                            QString(), m_dc->caFile(), environment);
    QVERIFY2(kerberosRun.exitCode == 0, qPrintable(kerberosRun.err));
    QTemporaryDir simple;
    const NamespaceRun simpleRun =
        report({u"--ldap"_qs, m_dc->uri(), u"--bind-user"_qs, SambaDomainController::Admin,
                u"--save-data"_qs, simple.path(), u"--output"_qs, simple.path()},
               m_dc->adminPassword(), m_dc->caFile());
    QVERIFY2(simpleRun.exitCode == 0, qPrintable(simpleRun.err));

    // The runs differ only in their start time.
    const auto withoutTime = [](QJsonArray records) {
        // Iterating gives references into the array, but toObject() returns a copy, so the changed
        // record has to be assigned back.
        for (QJsonValueRef value : records) {
            QJsonObject record = value.toObject();
            record.remove(u"TimeCreated"_qs);
            value = record;
        }
        return records;
    };
    for (const QString &set : {u"users.json"_qs, u"groups.json"_qs, u"computers.json"_qs}) {
        const QJsonArray viaKerberos = readSet(gssapi.filePath(set));
        // Without this check, two missing files would both read as empty arrays and compare as
        // equal.
        QVERIFY2(!viaKerberos.isEmpty(), qPrintable(set));
        QVERIFY2(withoutTime(viaKerberos) == withoutTime(readSet(simple.filePath(set))),
                 qPrintable(set));
    }
}

void TestLdapDomain::kerberosTicketMissingOrExpired_data() {
    QTest::addColumn<QString>("lifetime"); // empty: no ticket at all
    QTest::addColumn<QString>("message");
    QTest::newRow("no ticket") << QString() << u"there is no Kerberos ticket"_qs;
    QTest::newRow("expired ticket") << u"2s"_qs << u"the Kerberos ticket has expired"_qs;
}

void TestLdapDomain::kerberosTicketMissingOrExpired() {
    if (!m_dc)
        QSKIP("no test domain controller");
    QFETCH(QString, lifetime);
    QFETCH(QString, message);
    QTemporaryDir kerberos;
    const QProcessEnvironment environment = m_dc->kerberosClient(kerberos.path());
    // An empty lifetime skips kinit, so the report runs with a Kerberos setup but no ticket.
    if (!lifetime.isEmpty()) {
        // Here the Kerberos settings are merged into the full system environment; report() does
        // that merge itself and so gets the settings alone.
        QProcessEnvironment kinitEnvironment = QProcessEnvironment::systemEnvironment();
        kinitEnvironment.insert(environment);
        const NamespaceRun ticket = m_dc->kinit(kinitEnvironment, lifetime);
        QVERIFY2(ticket.exitCode == 0, qPrintable(ticket.err));
        // One second longer than the ticket's lifetime of 2 s, so it has run out when the report
        // starts.
        QThread::sleep(3);
    }
    const auto out = folderWithEarlierReport();
    // No bind user is given, which makes the report choose the Kerberos bind.
    const NamespaceRun run = report({u"--ldap"_qs, m_dc->uri(), u"--output"_qs, out->path()},
                                    QString(), m_dc->caFile(), environment);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(u"Report failed: LDAP server %1: Kerberos (GSSAPI) bind without a "
                              u"bind user: %2"_qs.arg(m_dc->uri(), message)),
             qPrintable(run.err));
    verifyEarlierReportUntouched(*out);
}

// A user who logged on only at a second DC: the report shows that logon, which --ldap-single-dc
// and a stopped second DC cannot know; a stopped DC is named and the report still comes out.
// The controllers are read side by side: two that never answer cost one time-out, not two.
void TestLdapDomain::lastLogonFromEveryDomainController() {
    if (!m_dc)
        QSKIP("no test domain controller");
    // The extra controllers belong to this test alone. Joining them changes the domain for good,
    // which is why no test may follow.
    SambaDomainController second;
    QString joined = second.joinAs(*m_dc, 2);
    QVERIFY2(joined.isEmpty(), qPrintable(joined));
    SambaDomainController third;
    joined = third.joinAs(*m_dc, 3);
    QVERIFY2(joined.isEmpty(), qPrintable(joined));

    // A Kerberos logon at the second DC's KDC: that DC records lastLogon, and only that DC.
    QTemporaryDir work;
    QProcessEnvironment kerberos = QProcessEnvironment::systemEnvironment();
    kerberos.insert(second.kerberosClient(work.path()));
    // Taken just before the logon, as the reference for the time the report should show.
    const QDateTime logon = QDateTime::currentDateTime();
    const NamespaceRun ticket =
        second.kinit(kerberos, QString(), u"roam.user@"_qs + SambaDomainController::Realm);
    QVERIFY2(ticket.exitCode == 0, qPrintable(ticket.err));

    // Each DC has a CA of its own.
    const QString cas = work.filePath(u"cas.pem"_qs);
    // The report gets a single CA file but connects to three controllers, so the certificates are
    // joined into one bundle.
    QFile bundle(cas);
    QVERIFY(bundle.open(QIODevice::WriteOnly));
    for (const QString &ca : {m_dc->caFile(), second.caFile(), third.caFile()}) {
        QFile part(ca);
        QVERIFY(part.open(QIODevice::ReadOnly));
        bundle.write(part.readAll());
    }
    // Closing writes out buffered data; the report opens the file by name and must see it whole.
    bundle.close();

    // Runs the report and returns Roam User's record, with the run's result in the second
    // parameter. The record is read before the temporary folder disappears. An empty object means
    // that no PDF was made.
    const auto roamUser = [&](const QStringList &extra, NamespaceRun &run,
                              const QProcessEnvironment &environment = {}) {
        QTemporaryDir out;
        run = report(QStringList{u"--ldap"_qs, m_dc->uri(), u"--bind-user"_qs,
                                 SambaDomainController::Admin, u"--save-data"_qs, out.path(),
                                 u"--output"_qs, out.path()} +
                         extra,
                     m_dc->adminPassword(), cas, environment);
        if (!QFile::exists(out.filePath(u"Quorvel.pdf"_qs)))
            return QJsonObject();
        return byField(readSet(out.filePath(u"users.json"_qs)), u"Account"_qs)
            .value(u"roam.user"_qs);
    };
    // The older stamp written by objectsLdif(), expected whenever the second controller is not
    // asked or does not answer.
    const QString replicated = m_lastLogonTime.toString(u"yyyy-MM-dd HH:mm:ss"_qs);

    NamespaceRun run;
    QJsonObject record = roamUser({}, run);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.err.contains(u"the last logon was read from 3 of 3 domain controllers"_qs),
             qPrintable(run.err));
    const QDateTime shown = QDateTime::fromString(record.value(u"LastLogonDate"_qs).toString(),
                                                  u"yyyy-MM-dd HH:mm:ss"_qs);
    // The controller notes its own time of the logon, so two minutes of difference are allowed.
    // The older stamp lies three days back and cannot pass.
    QVERIFY2(shown.isValid() && qAbs(shown.secsTo(logon)) < 120,
             qPrintable(record.value(u"LastLogonDate"_qs).toString()));
    QCOMPARE(record.value(u"DaysAgo"_qs), QJsonValue(0));

    record = roamUser({u"--ldap-single-dc"_qs}, run);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // With a single controller there is nothing to count, so the summary line must be absent.
    QVERIFY2(!run.err.contains(u"domain controllers"_qs), qPrintable(run.err));
    QCOMPARE(record.value(u"LastLogonDate"_qs).toString(), replicated);

    // Both other DCs frozen (they accept and never answer): each costs the whole time-out, and
    // they are waited for side by side, so the run takes one time-out and not two.
    constexpr int kTimeout = 5;
    QVERIFY(second.signal(SIGSTOP));
    QVERIFY(third.signal(SIGSTOP));
    QProcessEnvironment timeout;
    timeout.insert(u"QUORVEL_LDAP_TIMEOUT"_qs, QString::number(kTimeout));
    QElapsedTimer waited;
    waited.start();
    record = roamUser({}, run, timeout);
    // Full seconds, rounded down: 9.9 s counts as 9.
    const qint64 seconds = waited.elapsed() / 1000;
    // Both are resumed before the results are checked, so a failing check does not leave them
    // frozen.
    QVERIFY(second.signal(SIGCONT));
    QVERIFY(third.signal(SIGCONT));
    // Silence from the other controllers does not fail the run, unlike silence from the one the
    // report is bound to.
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    for (int number : {2, 3})
        QVERIFY2(run.err.contains(u"could not be read from the domain controller %1"_qs.arg(
                     SambaDomainController::hostOf(number))),
                 qPrintable(run.err));
    // The controller named by --ldap still counts, so one of three was read.
    QVERIFY2(run.err.contains(u"the last logon was read from 1 of 3 domain controllers"_qs),
             qPrintable(run.err));
    QCOMPARE(record.value(u"LastLogonDate"_qs).toString(), replicated);
    // Two time-outs in a row would take at least 10 s; side by side they take about 5 s plus the
    // rest of the run.
    QVERIFY2(
        seconds < 2 * kTimeout,
        qPrintable(u"%1 s for two controllers with a %2 s time-out"_qs.arg(seconds).arg(kTimeout)));
}

// Provides a main() with a core application only, so the test needs no display.
QTEST_GUILESS_MAIN(TestLdapDomain)
#include "tst_ldap_domain.moc"
