// The security findings from a real domain controller (Samba's AD DC in its own network
// namespace): each misconfiguration Samba lets us plant is found on exactly its objects, first
// bound as the administrator, then as a plain domain user, whose findings agree wherever the
// data is readable and say "not evaluated" with the reason where it is not.
#include "directory/record_forms.h"
#include "mock/samba_domain_controller.h"
#include "mock/test_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using quorvel::test::NamespaceRun;
using quorvel::test::SambaDomainController;

namespace {

const QString kUsers = u"CN=Users,DC=quorvel,DC=test"_qs;
const QString kComputers = u"CN=Computers,DC=quorvel,DC=test"_qs;
const QString kReader = u"plain.reader"_qs;
// The schema's GUID of the userAccountControl attribute.
const QString kUserAccountControlGuid = u"bf967a68-0de6-11d0-a285-00aa003049e2"_qs;

QString user(const QString &account, int control, const QStringList &extra = {}) {
    QStringList lines{u"dn: CN=%1,%2"_qs.arg(account, kUsers), u"objectClass: user"_qs,
                      u"sAMAccountName: "_qs + account,
                      u"userAccountControl: "_qs + QString::number(control)};
    lines << extra;
    return lines.join(u'\n') + u"\n\n"_qs;
}

QString computer(const QString &name, int control, const QStringList &extra = {}) {
    QStringList lines{u"dn: CN=%1,%2"_qs.arg(name, kComputers), u"objectClass: computer"_qs,
                      u"sAMAccountName: %1$"_qs.arg(name),
                      u"userAccountControl: "_qs + QString::number(control)};
    lines << extra;
    return lines.join(u'\n') + u"\n\n"_qs;
}

// One object per misconfiguration, and a plain user to bind as.
QString plantedLdif(const QString &readerPassword) {
    QString ldif;
    ldif += user(u"svc.kerb"_qs, 0x200, {u"servicePrincipalName: HTTP/web.quorvel.test"_qs});
    ldif += user(u"no.preauth"_qs, 0x400200);
    ldif +=
        user(u"delegator"_qs, 0x1000200, {u"msDS-AllowedToDelegateTo: cifs/fs1.quorvel.test"_qs});
    ldif += user(u"orphan"_qs, 0x200, {u"adminCount: 1"_qs});
    ldif += user(u"reversible"_qs, 0x280);
    ldif += user(u"des.only"_qs, 0x200200);
    ldif += user(u"da.noexpire"_qs, 0x10200);
    ldif += user(u"sync.svc"_qs, 0x200);
    ldif += user(kReader, 0x200, {SambaDomainController::passwordLine(readerPassword)});
    ldif += computer(u"APP1"_qs, 0x81000);
    ldif += computer(
        u"WS-OLD"_qs, 0x1000,
        {u"operatingSystem: Windows 7 Professional"_qs, u"operatingSystemVersion: 6.1 (7601)"_qs});
    ldif += computer(
        u"WS-NEW"_qs, 0x1000,
        {u"operatingSystem: Windows 11 Enterprise"_qs, u"operatingSystemVersion: 10.0 (26100)"_qs});
    return ldif;
}

QString plantedChangesLdif() {
    return u"dn: CN=Domain Admins,%1\nchangetype: modify\nadd: member\n"
           u"member: CN=da.noexpire,%1\n\n"
           u"dn: CN=Guest,%1\nchangetype: modify\nreplace: userAccountControl\n"
           u"userAccountControl: 544\n\n"_qs.arg(kUsers);
}

QJsonObject readJson(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Each check's objects, sorted, from --findings-json; and each unevaluated check's reason.
struct Found {
    QHash<QString, QStringList> objects;
    QHash<QString, QString> notEvaluated;
};

Found foundIn(const QJsonObject &json) {
    Found found;
    for (const QJsonValue &value : json.value(u"findings"_qs).toArray()) {
        const QJsonObject finding = value.toObject();
        found.objects[finding.value(u"check"_qs).toString()]
            << finding.value(u"object"_qs).toString();
    }
    for (QStringList &objects : found.objects)
        objects.sort(Qt::CaseInsensitive);
    for (const QJsonValue &value : json.value(u"notEvaluated"_qs).toArray())
        found.notEvaluated.insert(value.toObject().value(u"check"_qs).toString(),
                                  value.toObject().value(u"reason"_qs).toString());
    return found;
}

// The SID of `account` in a saved security set.
QString sidOf(const QString &securitySet, const QString &account) {
    QFile file(securitySet);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array()) {
        if (value.toObject().value(u"Account"_qs).toString() == account)
            return value.toObject().value(u"Sid"_qs).toString();
    }
    return {};
}

} // namespace

class TestLdapSecurity : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void plantedMisconfigurationsFound_data();
    void plantedMisconfigurationsFound();
    void checksSambaCannotAnswerAreNotEvaluated();
    void plainUserSeesTheSameWhereItCanRead();
    void securitySetSavedAndReportedAgain();

private:
    // Adds to the DACL of the object at `dn` what `entry` says (samba-tool dsacl's --sddl, or
    // --car, --action and --trusteedn); empty on success, else samba-tool's complaint.
    [[nodiscard]] QString addAce(const QString &dn, const QStringList &entry) const;
    NamespaceRun report(const QStringList &arguments, const QString &user,
                        const QString &password) const;

    std::unique_ptr<SambaDomainController> m_dc;
    QTemporaryDir m_work;
    QString m_readerPassword;
    Found m_admin;
    Found m_reader;
    QString m_sets;
};

NamespaceRun TestLdapSecurity::report(const QStringList &arguments, const QString &user,
                                      const QString &password) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUORVEL_LDAP_PASSWORD"_qs, password);
    environment.insert(u"QUORVEL_LDAP_CA_FILE"_qs, m_dc->caFile());
    QStringList shell{u"-c"_qs,
                      u"cd \"$0\" && exec \"$@\""_qs,
                      quorvel::test::resourcesDir(),
                      QStringLiteral(QUORVEL_REPORT_PROGRAM),
                      u"--ldap"_qs,
                      m_dc->uri(),
                      u"--bind-user"_qs,
                      user,
                      u"--ldap-single-dc"_qs};
    return m_dc->run(u"sh"_qs, shell + arguments, environment);
}

QString TestLdapSecurity::addAce(const QString &dn, const QStringList &entry) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PASSWD"_qs, m_dc->adminPassword());
    const NamespaceRun run =
        m_dc->run(u"samba-tool"_qs,
                  QStringList{u"dsacl"_qs, u"set"_qs, u"-H"_qs, u"ldap://"_qs + m_dc->host(),
                              u"-W"_qs, u"QUORVEL"_qs, u"-U"_qs, u"Administrator"_qs,
                              u"--use-kerberos=off"_qs, u"--objectdn="_qs + dn} +
                      entry,
                  environment);
    return run.exitCode == 0 ? QString() : run.err + run.out;
}

void TestLdapSecurity::initTestCase() {
    const QString reason = SambaDomainController::namespaceUnavailableReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(u"no network namespace for the test domain controller: "_qs + reason));
    m_dc = std::make_unique<SambaDomainController>();
    const QString started = m_dc->start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // Made up for this run, like the administrator's.
    m_readerPassword =
        u"Rd-"_qs + QString::number(QDateTime::currentMSecsSinceEpoch()) + u"-x9Q"_qs;
    const QString added = m_dc->ldapAdd(plantedLdif(m_readerPassword));
    QVERIFY2(added.isEmpty(), qPrintable(added));
    const QString modified = m_dc->ldapModify(plantedChangesLdif());
    QVERIFY2(modified.isEmpty(), qPrintable(modified));
    // A service account that may read every password hash (DCSync).
    const QString granted =
        addAce(u"DC=quorvel,DC=test"_qs, {u"--car=get-changes-all"_qs, u"--action=allow"_qs,
                                          u"--trusteedn=CN=sync.svc,"_qs + kUsers});
    QVERIFY2(granted.isEmpty(), qPrintable(granted));

    m_sets = m_work.filePath(u"sets"_qs);
    const QString adminJson = m_work.filePath(u"admin.json"_qs);
    NamespaceRun run = report({u"--findings-json"_qs, adminJson, u"--save-data"_qs, m_sets,
                               u"--output"_qs, m_work.filePath(u"admin"_qs)},
                              SambaDomainController::Admin, m_dc->adminPassword());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.out));
    m_admin = foundIn(readJson(adminJson));

    // What a plain user may not read in a hardened domain, made so here with deny entries: the
    // domain head's security descriptor, and one computer's userAccountControl.
    const QString readerSid = sidOf(m_sets + u"/security.json"_qs, kReader);
    QVERIFY(!readerSid.isEmpty());
    QString denied = addAce(u"DC=quorvel,DC=test"_qs, {u"--sddl=(D;;RC;;;%1)"_qs.arg(readerSid)});
    QVERIFY2(denied.isEmpty(), qPrintable(denied));
    denied = addAce(u"CN=WS-NEW,"_qs + kComputers,
                    {u"--sddl=(OD;;RP;%1;;%2)"_qs.arg(kUserAccountControlGuid, readerSid)});
    QVERIFY2(denied.isEmpty(), qPrintable(denied));

    const QString readerJson = m_work.filePath(u"reader.json"_qs);
    run = report({u"--findings-json"_qs, readerJson, u"--output"_qs, m_work.filePath(u"reader"_qs)},
                 kReader + u"@quorvel.test"_qs, m_readerPassword);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.out));
    m_reader = foundIn(readJson(readerJson));
}

void TestLdapSecurity::cleanupTestCase() {
    if (m_dc)
        m_dc->stop();
}

void TestLdapSecurity::plantedMisconfigurationsFound_data() {
    QTest::addColumn<QString>("check");
    QTest::addColumn<QStringList>("objects");
    const auto row = [](const char *check, QStringList objects) {
        QTest::newRow(check) << QString::fromLatin1(check) << objects;
    };
    // Samba's own DNS service account carries a service principal name as well.
    row("kerberoast-no-aes", {"dns-dc1", "svc.kerb"});
    row("asrep-roast", {"no.preauth"});
    row("unconstrained-delegation", {"APP1$"});
    row("protocol-transition", {"delegator"});
    row("admincount-orphan", {"orphan"});
    row("reversible-encryption", {"reversible"});
    row("des-only", {"des.only"});
    row("unsupported-os", {"WS-OLD$"});
    row("privileged-password-never-expires", {"da.noexpire"});
    row("machine-account-quota", {"quorvel.test"});
    row("guest-enabled", {"Guest"});
    // What the domain carries without planting: the enabled Guest needs no password, and the
    // administrators are outside Protected Users.
    row("password-not-required", {"Guest"});
    row("privileged-not-protected", {"Administrator", "da.noexpire"});
    // Samba's defaults: a seven-character minimum and no lockout.
    row("weak-password-policy", {"quorvel.test"});
    row("weak-lockout-policy", {"quorvel.test"});
    // The planted Domain Admin never logged on; the administrator binds for the collection.
    row("privileged-stale", {"da.noexpire"});
    // Samba provisions Pre-Windows 2000 Compatible Access with Authenticated Users in it.
    row("pre-windows-2000-access", {"Authenticated Users"});
    row("rc4-only", {});
    row("rbcd-on-dc", {});
    row("resource-based-delegation", {});
    row("privileged-password-old", {});
    // The planted holder of the right, and none of the default holders.
    row("replication-rights", {"sync.svc"});
    // Nothing planted: nothing found.
    row("kerberoast-privileged", {});
    row("krbtgt-password-old", {});
    row("protocol-transition-to-dc", {});
    row("sid-history", {});
}

void TestLdapSecurity::plantedMisconfigurationsFound() {
    QFETCH(QString, check);
    QFETCH(QStringList, objects);
    QVERIFY2(!m_admin.notEvaluated.contains(check), qPrintable(m_admin.notEvaluated.value(check)));
    // Joined, so that a difference shows the names.
    QCOMPARE(m_admin.objects.value(check).join(u", "), objects.join(u", "));
}

void TestLdapSecurity::checksSambaCannotAnswerAreNotEvaluated() {
    // Samba's schema has no LAPS attributes: the check says so instead of passing (or of
    // naming every computer).
    QCOMPARE(m_admin.notEvaluated.value(u"no-laps"_qs),
             u"the schema has no LAPS attributes (ms-Mcs-AdmPwdExpirationTime, "
             u"msLAPS-PasswordExpirationTime)"_qs);
    QVERIFY(!m_admin.objects.contains(u"no-laps"_qs));
}

void TestLdapSecurity::plainUserSeesTheSameWhereItCanRead() {
    QVERIFY(!m_reader.objects.isEmpty());
    QStringList checks = m_admin.objects.keys() + m_reader.objects.keys();
    checks.removeDuplicates();
    for (const QString &check : std::as_const(checks)) {
        if (m_reader.notEvaluated.contains(check)) {
            QVERIFY2(!m_reader.notEvaluated.value(check).isEmpty(), qPrintable(check));
            continue;
        }
        QCOMPARE(m_reader.objects.value(check).join(u", "),
                 m_admin.objects.value(check).join(u", "));
    }
    // The denied data is named, with the reason, and takes its checks out; the rest is judged.
    QVERIFY2(
        m_reader.notEvaluated.value(u"replication-rights"_qs).contains(u"security descriptor"_qs),
        qPrintable(m_reader.notEvaluated.value(u"replication-rights"_qs)));
    QVERIFY2(m_reader.notEvaluated.value(u"unsupported-os"_qs).contains(u"userAccountControl"_qs),
             qPrintable(m_reader.notEvaluated.value(u"unsupported-os"_qs)));
    QVERIFY(!m_reader.notEvaluated.contains(u"asrep-roast"_qs));
    QVERIFY(!m_reader.notEvaluated.contains(u"machine-account-quota"_qs));
    // What the plain user could not read is said, with the reason, not passed.
    for (auto it = m_reader.notEvaluated.cbegin(); it != m_reader.notEvaluated.cend(); ++it) {
        QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
        QVERIFY2(!m_reader.objects.contains(it.key()), qPrintable(it.key()));
    }
}

void TestLdapSecurity::securitySetSavedAndReportedAgain() {
    // --save-data keeps the security set; --data reports the same findings from it, and the
    // section is in the PDF.
    QVERIFY(QFile::exists(m_sets + u"/security.json"_qs));
    const QString json = m_work.filePath(u"again.json"_qs);
    QProcess process;
    process.setWorkingDirectory(quorvel::test::resourcesDir());
    process.start(QStringLiteral(QUORVEL_REPORT_PROGRAM),
                  {u"--data"_qs, m_sets, u"--security"_qs, u"--findings-json"_qs, json,
                   u"--output"_qs, m_work.filePath(u"again"_qs), u"--quiet"_qs});
    QVERIFY(process.waitForFinished(300000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    const Found again = foundIn(readJson(json));
    QCOMPARE(again.objects, m_admin.objects);
    QCOMPARE(again.notEvaluated.keys(), m_admin.notEvaluated.keys());

    QProcess text;
    text.start(u"pdftotext"_qs, {m_work.filePath(u"again/Quorvel.pdf"_qs), u"-"_qs});
    QVERIFY(text.waitForFinished(120000));
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY(pdf.contains(u"Security Findings"_qs));
    QVERIFY(pdf.contains(u"svc.kerb"_qs));
}

QTEST_GUILESS_MAIN(TestLdapSecurity)
#include "tst_ldap_security.moc"
