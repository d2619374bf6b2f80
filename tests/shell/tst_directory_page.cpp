// The window's "Directory" page: its settings file (the password stored as a Fernet token, the
// file owner-only), and, against a real domain controller (Samba's AD DC in a network namespace
// of its own, this program run again inside it), "Test Connection" and "Create Report" from the
// page's settings.
#include "directory/ldap/ldap_settings.h"
#include "mock/samba_domain_controller.h"
#include "mock/test_files.h"
#include "settings/directory_settings.h"
#include "settings/tabs/directory_settings_tab.h"
#include "settings/tabs/report_settings_tab.h"
#include "shell/application_identity.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

using namespace quorvel;
using namespace Qt::StringLiterals;
using quorvel::test::SambaDomainController;

namespace {

// What the run inside the namespace is told of the domain controller.
constexpr const char *kUriVariable = "QUORVEL_TEST_DC_URI";
constexpr const char *kCaVariable = "QUORVEL_TEST_DC_CA_FILE";
constexpr const char *kPasswordVariable = "QUORVEL_TEST_DC_PASSWORD";

// Sets the four text fields only. The single-controller check box stays as it is, and nothing is
// stored until the Save button is clicked.
void fill(DirectorySettingsTab &page, const QString &uri, const QString &user,
          const QString &password, const QString &caFile) {
    page.text_ldap_uri->setText(uri);
    page.text_ldap_user->setText(user);
    page.text_ldap_password->setText(password);
    page.text_ldap_ca_file->setText(caFile);
}

// The "-" sends the text to standard output. If pdftotext is not installed or fails to start, the
// result is empty and the caller's checks for names in it fail.
QString pdfText(const QString &path) {
    QProcess process;
    process.start(u"pdftotext"_s, {path, u"-"_s});
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// The first two tests need no network. The last two are one test in two processes:
// reachesTheDomain() starts the domain controller and runs this program again in its namespace,
// where insideTheDomainsNetwork() does the checking. The URI variable tells the two runs apart, so
// in either process one of the two is skipped.
class TestDirectoryPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void fourthPageBesideTheOthers();
    void savedAndLoadedAgain();
    void reachesTheDomain();
    void insideTheDomainsNetwork();
};

void TestDirectoryPage::init() {
    // systemEnvironment() returns a copy, so variables can be unset during the loop. Settings from
    // the developer's shell would otherwise reach the page.
    for (const QString &name : QProcessEnvironment::systemEnvironment().keys()) {
        // The prefix must not match the QUORVEL_TEST_DC_ variables: init() also runs inside the
        // namespace, where they carry the domain controller's data.
        if (name.startsWith(u"QUORVEL_LDAP_"))
            qunsetenv(name.toLatin1().constData());
    }
}

void TestDirectoryPage::fourthPageBesideTheOthers() {
    test::WindowFixture fixture;
    MainWindow &window = fixture.start();
    QTabWidget *notebook = window.notebook();
    QCOMPARE(notebook->count(), 4);
    QCOMPARE(notebook->tabText(3), u"Directory"_s);
    QCOMPARE(notebook->currentIndex(), 0);
    QCOMPARE(window.centralWidget()->size(), MainWindow::Size);
    // The page fits the window as the others do: nothing of it is cut off below.
    DirectorySettingsTab &page = *window.directorySettingsTab();
    // The page has to be the current one in a shown window before the positions measured below are
    // those of the real layout.
    notebook->setCurrentIndex(3);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QWidget *save = page.button_save;
    // Maps the button's bottom edge into the page's coordinates. A button at y 500 with a height
    // of 30 gives 530, which may not exceed the page's height.
    QVERIFY(save->mapTo(notebook->widget(3), QPoint(0, save->height())).y() <=
            notebook->widget(3)->height());
    // The desktop matches the window with its entry by the desktop file name.
    setDesktopIdentity(*qApp);
    QCOMPARE(QGuiApplication::desktopFileName(), u"quorvel"_s);
    QVERIFY(!QApplication::windowIcon().isNull());

    // The CA file's chooser fills the field; a cancelled choice keeps it.
    fixture.chooser.file = u"/etc/ssl/domain-ca.pem"_s;
    page.button_ldap_ca_file->click();
    QCOMPARE(page.text_ldap_ca_file->text(), u"/etc/ssl/domain-ca.pem"_s);
    // An empty file name is what the chooser gives when the choice is cancelled.
    fixture.chooser.file.clear();
    page.button_ldap_ca_file->click();
    QCOMPARE(page.text_ldap_ca_file->text(), u"/etc/ssl/domain-ca.pem"_s);
}

void TestDirectoryPage::savedAndLoadedAgain() {
    test::WindowFixture fixture;
    QVERIFY(fixture.isValid());
    MainWindow &window = fixture.start();
    DirectorySettingsTab &page = *window.directorySettingsTab();
    fill(page, u"ldaps://dc1.example.com"_s, u"reporter@example.com"_s, u"S3cret-pw"_s,
         u"/etc/ssl/ca.pem"_s);
    page.checkbutton_single_dc->setChecked(true);
    page.button_save->click();
    QCOMPARE(page.status(), QString());
    // A successful Save empties the password field; the password is from then on found in the
    // stored settings, not on the page.
    QVERIFY(page.passwordText().isEmpty());

    const QString path = fixture.file(QString(DirectorySettingsFileName));
    const QByteArray stored = test::readFile(path);
    // The raw bytes are searched, so the plain password would be found in whichever line it stood.
    QVERIFY2(!stored.contains("S3cret-pw"), stored.constData());
    // Takes away the read and write rights of the owner, and the User bits that repeat them for
    // the current user. Nothing may remain, neither for group and others nor an execute bit.
    QCOMPARE(QFileInfo(path).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::Permissions());

    // A second window in the same folder: what it shows can only have come from the saved file.
    MainWindow &again = fixture.start();
    DirectorySettingsTab &loaded = *again.directorySettingsTab();
    QCOMPARE(loaded.settings(),
             (DirectorySettings{u"ldaps://dc1.example.com"_s, u"reporter@example.com"_s,
                                u"/etc/ssl/ca.pem"_s, true}));
    QVERIFY(loaded.passwordText().isEmpty());
    const std::optional<LdapSettings> ldap = again.directoryLdapSettings();
    QVERIFY(ldap);
    QCOMPARE(ldap->password, u"S3cret-pw"_s);
    // The two flags run in opposite directions: the checked box for a single controller must
    // arrive as false here.
    QVERIFY(!ldap->everyDomainController);

    // Under another passphrase the password is not read, the rest is, and the page says why.
    fixture.stop();
    qputenv("QUORVEL_SETTINGS_PASSPHRASE", "another-passphrase");
    MainWindow &other = fixture.start();
    QCOMPARE(other.directorySettingsTab()->settings().uri, u"ldaps://dc1.example.com"_s);
    QVERIFY(other.directorySettingsTab()->status().startsWith(
        u"The stored directory password could not be read"_s));
    // The settings are still handed out, with an empty password in them; an unreadable token does
    // not make the whole result absent.
    QCOMPARE(other.directoryLdapSettings()->password, QString());
}

// Starts the test domain controller and runs insideTheDomainsNetwork() in its namespace.
void TestDirectoryPage::reachesTheDomain() {
    // Without this, a run of all tests inside the namespace would start a domain controller again
    // from within.
    if (qEnvironmentVariableIsSet(kUriVariable))
        QSKIP("this is the run inside the namespace");
    const QString reason = SambaDomainController::namespaceUnavailableReason();
    // A machine that cannot make network namespaces skips the test and does not fail it. A
    // controller that fails to start is an error, as the check after dc.start() shows.
    if (!reason.isEmpty())
        QSKIP(qPrintable(u"no network namespace for the test domain controller: "_s + reason));
    SambaDomainController dc;
    const QString started = dc.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));

    // The additions go into a copy meant for the second run; this process's own environment stays
    // without them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kUriVariable), dc.uri());
    environment.insert(QLatin1String(kCaVariable), dc.caFile());
    environment.insert(QLatin1String(kPasswordVariable), dc.adminPassword());
    // Qt Test takes a function name as an argument and runs just that test, with init() before it.
    const quorvel::test::NamespaceRun run = dc.run(QCoreApplication::applicationFilePath(),
                                                   {u"insideTheDomainsNetwork"_s}, environment);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    // The exit code is not enough: Qt Test also ends with 0 when a test was skipped. Only the PASS
    // line proves that the checks inside the namespace ran.
    QVERIFY2(run.out.contains(u"PASS   : TestDirectoryPage::insideTheDomainsNetwork()"_s),
             qPrintable(run.out));
}

void TestDirectoryPage::insideTheDomainsNetwork() {
    if (!qEnvironmentVariableIsSet(kUriVariable))
        QSKIP("run by reachesTheDomain() inside the domain controller's namespace");
    const QString uri = qEnvironmentVariable(kUriVariable);
    const QString caFile = qEnvironmentVariable(kCaVariable);
    const QString password = qEnvironmentVariable(kPasswordVariable);

    test::WindowFixture fixture;
    fixture.linkResources();
    MainWindow &window = fixture.start();
    DirectorySettingsTab &page = *window.directorySettingsTab();

    fill(page, uri, SambaDomainController::Admin, password, caFile);
    page.button_test_connection->click();
    // The click returns while the connection is still being tried, so this interim text can be
    // seen. The final one is there only after test::finished().
    QCOMPARE(page.status(), u"Testing the connection..."_s);
    QVERIFY(test::finished(window));
    // The text is checked from both ends; the number of accounts between them depends on the
    // domain and is left open.
    QVERIFY2(page.status().startsWith(u"Connected to %1: "_s.arg(uri)), qPrintable(page.status()));
    QVERIFY2(page.status().endsWith(u" accounts in "_s + SambaDomainController::BaseDn),
             qPrintable(page.status()));

    // The same server and user with another password, so the failure can only come from the
    // sign-in.
    page.text_ldap_password->setText(u"not-the-password"_s);
    page.button_test_connection->click();
    QVERIFY(test::finished(window));
    QVERIFY2(page.status().startsWith(u"Connection failed: "_s), qPrintable(page.status()));
    QVERIFY2(page.status().contains(u"Invalid credentials"_s), qPrintable(page.status()));

    // Saved, then a new window reports from the stored settings, password included.
    page.text_ldap_password->setText(password);
    page.button_save->click();
    QCOMPARE(page.status(), QString());
    // Nothing is typed into this window. A report with the domain's accounts therefore proves that
    // the stored password was decrypted and used.
    MainWindow &again = fixture.start();
    again.reportSettingsTab()->setSettings({{}, {}, fixture.file(u"out"_s)});
    QVERIFY(QDir().mkpath(fixture.file(u"out"_s)));
    again.CreateReport();
    // Reading the domain and making the PDF may take a while; the limit is 300000 ms, five
    // minutes.
    QVERIFY(test::finished(again, 300000));
    QVERIFY2(again.RptStatus().startsWith(u"Report created: "_s), qPrintable(again.RptStatus()));
    const QString text = pdfText(fixture.file(u"out/Quorvel.pdf"_s));
    // A fresh domain's own accounts, which the sample data does not have.
    QVERIFY2(text.contains(u"krbtgt"_s), qPrintable(text.left(2000)));
    QVERIFY(text.contains(u"Administrator"_s));
}

// The tests need widgets, so this main function creates a QApplication.
QTEST_MAIN(TestDirectoryPage)
#include "tst_directory_page.moc"
