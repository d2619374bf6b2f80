// Renders each page of the main window, the window in the middle of a report run and the About
// window to PNG on the offscreen platform, and checks that at the fixed sizes no widget is
// clipped, squeezed or overlapping another.
// The pictures go to $QUORVEL_SCREENSHOT_DIR (`make screenshots` points it at docs/screenshots),
// else to a temporary folder.
#include "directory/sample_data_set.h"
#include "directory/scripts/collection_scripts.h"
#include "mock/fake_path_chooser.h"
#include "mock/recording_mail_sender.h"
#include "mock/recording_script_shell.h"
#include "mock/recording_url_opener.h"
#include "settings/tabs/directory_settings_tab.h"
#include "settings/tabs/email_settings_tab.h"
#include "settings/tabs/report_settings_tab.h"
#include "shell/main_window.h"
#include "shell/show_about_window.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSemaphore>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// A domain controller whose computer collection waits until the test lets it go on, so that
// the window can be pictured in the middle of a run.
class HeldShell : public ScriptShell {
public:
    [[nodiscard]] ScriptOutput runScriptCapturing(const QString &script, const ChildLimit &,
                                                  const QMap<QString, QString> & = {}) override {
        if (script == GetComputers()) {
            m_held.acquire();
            return {LoadComputers(), QString()};
        }
        return {script == GetGroups() ? LoadGroups() : LoadData(), QString()};
    }
    [[nodiscard]] QString hostCheck(std::chrono::seconds) override { return u"2"_s; }

    void letGo() { m_held.release(); }

private:
    QSemaphore m_held;
};

} // namespace

class TestScreenshots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pagesFitTheWindow_data();
    void pagesFitTheWindow();
    void reportInProgress();
    void aboutFitsItsWindow();

private:
    // Every visible widget inside `top` lies within its parent, is at least as large as it
    // needs to be, and overlaps none of its visible siblings.
    static void checkTidy(QWidget *top);
    void save(QWidget *widget, const QString &name);

    QTemporaryDir m_cwd;
    QString m_oldCwd;
    QString m_outputDir;
    test::FakePathChooser m_chooser;
    test::RecordingUrlOpener m_opener;
    test::RecordingScriptShell m_shell;
    test::RecordingMailSender m_sender;
};

void TestScreenshots::initTestCase() {
    // An empty working directory, so that no settings file of the build folder shows.
    QVERIFY(m_cwd.isValid());
    m_oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_cwd.path()));
    m_outputDir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (m_outputDir.isEmpty())
        m_outputDir = m_cwd.filePath(u"screenshots"_s);
    QVERIFY(QDir().mkpath(m_outputDir));
}

void TestScreenshots::checkTidy(QWidget *top) {
    const QList<QWidget *> widgets = top->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisibleTo(top) || widget->isWindow())
            continue;
        const QString name = widget->objectName().isEmpty()
                                 ? QString::fromLatin1(widget->metaObject()->className())
                                 : widget->objectName();
        QWidget *parent = widget->parentWidget();
        QVERIFY2(parent->rect().contains(widget->geometry()),
                 qPrintable(u"%1 is clipped by its parent"_s.arg(name)));
        const QSize needed = widget->minimumSizeHint();
        QVERIFY2(widget->height() >= needed.height() && widget->width() >= needed.width(),
                 qPrintable(u"%1 is squeezed: %2x%3, needs %4x%5"_s.arg(name)
                                .arg(widget->width())
                                .arg(widget->height())
                                .arg(needed.width())
                                .arg(needed.height())));
        for (QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (sibling == widget || !sibling->isVisibleTo(top) || sibling->isWindow())
                continue;
            QVERIFY2(!widget->geometry().intersects(sibling->geometry()),
                     qPrintable(u"%1 overlaps %2"_s.arg(name, sibling->objectName())));
        }
    }
}

void TestScreenshots::save(QWidget *widget, const QString &name) {
    const QString path = QDir(m_outputDir).filePath(name);
    QVERIFY2(widget->grab().save(path), qPrintable(path));
}

void TestScreenshots::pagesFitTheWindow_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("file");

    QTest::newRow("Report Creation") << 0 << "report-creation.png";
    QTest::newRow("Report Settings") << 1 << "report-settings.png";
    QTest::newRow("Email Configurations") << 2 << "email-configurations.png";
    QTest::newRow("Directory") << 3 << "directory.png";
}

void TestScreenshots::pagesFitTheWindow() {
    QFETCH(int, page);
    QFETCH(QString, file);

    MainWindow window({&m_chooser, &m_opener, &m_shell, &m_sender});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // What a user sees after a first report and a test e-mail.
    window.reportSettingsTab()->setSettings({u"C:/Reports/Images/company-logo.png"_s,
                                             u"C:/Reports/Covers/cover.png"_s, u"C:/Reports"_s});
    window.emailSettingsTab()->setSettings({u"smtp.example.com"_s, u"587"_s, true,
                                            u"reports@example.com"_s, u"admin@example.com"_s,
                                            u"Quorvel <reports@example.com>"_s});
    window.showStatus(u"Report created: [ C:/Reports/Quorvel.pdf ]"_s);
    window.emailSettingsTab()->showStatus(u"Email sent: [ admin@example.com ]"_s);
    window.directorySettingsTab()->setSettings({u"ldaps://dc1.example.com"_s,
                                                u"reporter@example.com"_s,
                                                u"/etc/ssl/certs/example-ca.pem"_s, false});
    window.directorySettingsTab()->showStatus(
        u"Connected to ldaps://dc1.example.com: 1,204 accounts in DC=example,DC=com"_s);
    window.notebook()->setCurrentIndex(page);
    QApplication::processEvents();

    QWidget *content = window.notebook()->currentWidget();
    checkTidy(content);
    // The notebook keeps the height of its tallest page inside the 700 x 223 content.
    QVERIFY(window.centralWidget()->rect().contains(window.notebook()->geometry()));
    save(&window, file);
}

void TestScreenshots::reportInProgress() {
    HeldShell shell;
    QVERIFY(QDir().mkpath(u"Reports"_s));
    MainWindow window({&m_chooser, &m_opener, &shell, &m_sender});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.reportSettingsTab()->setSettings({QString(), QString(), u"Reports"_s});
    QTest::mouseClick(window.findChild<QPushButton *>(u"button_create_report"_s), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return window.RptStatus().contains(u"Collecting computers"_s); },
                            30000));
    QApplication::processEvents();

    checkTidy(window.notebook()->currentWidget());
    save(&window, u"report-in-progress.png"_s);
    shell.letGo();
    QVERIFY(QTest::qWaitFor([&] { return !window.isBusy(); }, 30000));
}

void TestScreenshots::aboutFitsItsWindow() {
    MainWindow window({&m_chooser, &m_opener, &m_shell, &m_sender});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.open_new_window();
    Show_About_Window *about = window.aboutWindow();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    checkTidy(about);
    save(about, u"about.png"_s);
    about->close();
}

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
