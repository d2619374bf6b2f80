// The window while a command runs: the report job and the mail send off the GUI thread with the
// window redrawing and its commands disabled, the progress in the status line, closing the
// window mid-run, and the written report opened from the status line.
#include "job/report_job.h"
#include "mock/fake_powershell_path.h"
#include "mock/odd_files.h"
#include "mock/silent_listener.h"
#include "mock/test_files.h"
#include "settings/tabs/email_settings_tab.h"
#include "settings/tabs/report_settings_tab.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

using namespace quorvel;
using quorvel::test::FakePowershellPath;
using quorvel::test::writeFile;
using namespace Qt::StringLiterals;

namespace {

// The order in which a complete run asks PowerShell for its answers. The tests compare it with the
// recorded roles in whole or in part, so a missing, repeated or reordered script fails them.
const QStringList DomainRun{u"HOST"_s, u"USERS"_s, u"GROUPS"_s, u"COMPUTERS"_s};

// A domain controller whose PowerShell takes `sleepMs` for the host check and each script.
void answerSlowDomain(FakePowershellPath &fake, int sleepMs) {
    const auto fixture = [](const char *name) {
        return test::fixturePath(u"job/"_s + QLatin1String(name));
    };
    fake.answer("HOST", fixture("host-2.txt"));
    fake.answer("USERS", fixture("domain-users.json"));
    fake.answer("GROUPS", fixture("domain-groups.json"));
    fake.answer("COMPUTERS", fixture("domain-computers.json"));
    // One delay goes to every role, so a test that needs a single slow script must set that one
    // after calling this helper.
    for (const char *role : {"HOST", "USERS", "GROUPS", "COMPUTERS"})
        fake.sleep(role, sleepMs);
}

QPushButton *button(QWidget &window, const char *name) {
    return window.findChild<QPushButton *>(QLatin1String(name));
}

QAction *fileEntry(MainWindow &window, const QString &text) {
    // An entry's text may carry its shortcut after a tab, so only the part before the first tab is
    // compared. The result is null when no entry matches.
    for (QAction *action : window.findChild<QMenu *>(u"menu_file"_s)->actions())
        if (action->text().section(u'\t', 0, 0) == text)
            return action;
    return nullptr;
}

// The output folder "out" of the working directory, saved as the report settings.
QString prepareOutput(test::WindowFixture &fixture) {
    const QString out = fixture.file(u"out"_s);
    QDir().mkpath(out);
    // The folder stands on the third line, after two empty ones, the same position it has in the
    // setSettings call of the last test. The tests write this file before they start the window.
    writeFile(fixture.file(u"configurations.cnf"_s), "\n\n" + out.toUtf8());
    return out;
}

// The status line's context menu, as a right click opens it.
QMenu *statusMenu(MainWindow &window) {
    const QPoint inside = window.txt_RptStatus->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, inside,
                            window.txt_RptStatus->mapToGlobal(inside));
    // The event is sent, not posted, so its handler has already run when the active popup is
    // looked up. The result is null if no menu is open by then.
    QApplication::sendEvent(window.txt_RptStatus, &event);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QAction *menuAction(QMenu *menu, const QString &text) {
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

QStringList entries(const QString &folder) {
    // Hidden files count as well, so a leftover with a leading dot is noticed, while an empty
    // folder still gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TestWindowCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reportRunKeepsTheWindowResponsive();
    void closingStopsTheCommand_data();
    void closingStopsTheCommand();
    void reportOpensFromTheStatusLine();
};

void TestWindowCommands::reportRunKeepsTheWindowResponsive() {
    FakePowershellPath fake;
    // The three collection scripts run one after another and take at least 3 x 300 = 900 ms, time
    // for about 45 ticks of the 20 ms timer. The check below asks for more than 10, which leaves
    // room for a slow machine.
    answerSlowDomain(fake, 300);
    test::WindowFixture fixture;
    fixture.linkResources();
    const QString out = prepareOutput(fixture);
    // Read before the window exists, so the comparison at the end covers its start, the run and
    // the clicks on the save buttons.
    const QByteArray settingsBefore = test::readFile(fixture.file(u"configurations.cnf"_s));
    MainWindow &window = fixture.start(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList statuses;
    // Connected before the first click, so that the opening "Generating Report..." text is the
    // first one recorded.
    connect(window.txt_RptStatus, &QLineEdit::textChanged, this,
            [&](const QString &text) { statuses << text; });
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start(20);
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            // False passes the event on, so the status line still paints itself; true would
            // swallow it.
            return false;
        }
    } statusPaints;
    window.txt_RptStatus->installEventFilter(&statusPaints);

    QPushButton *const commands[] = {
        button(window, "button_create_report"), button(window, "button_send_report"),
        window.emailSettingsTab()->button_test_email, window.emailSettingsTab()->button_save,
        window.reportSettingsTab()->button_save};
    QTest::mouseClick(commands[0], Qt::LeftButton);
    // The click is handled before mouseClick returns, so the window has to be busy and locked by
    // now, without another turn of the event loop.
    QVERIFY(window.isBusy());
    for (QPushButton *command : commands)
        QVERIFY2(!command->isEnabled(), qPrintable(command->text()));
    QVERIFY(!fileEntry(window, u"Create Quorvel"_s)->isEnabled());
    // This reads the window's own cursor; an override cursor set on the application would not show
    // here.
    QCOMPARE(window.cursor().shape(), Qt::BusyCursor);

    // A double click, the menu entry and every other command while the job runs: none of them
    // starts anything, now or once the job is done.
    QTest::mouseDClick(commands[0], Qt::LeftButton);
    fileEntry(window, u"Create Quorvel"_s)->trigger();
    for (QPushButton *command : commands)
        QTest::mouseClick(command, Qt::LeftButton);
    // Both counts are taken after the clicks, so only what happens during the wait is measured. A
    // job that held the GUI thread would stop the timer and the repaints alike.
    const int ticksAtStart = ticks;
    const int paintsAtStart = statusPaints.paints;
    QVERIFY(test::finished(window));
    QVERIFY2(ticks - ticksAtStart > 10, "the event loop kept turning");
    QVERIFY2(statusPaints.paints > paintsAtStart, "the status line was redrawn");
    // Gives a click that was queued during the run time to start something, which would then show
    // in the roles, the sent mails or the settings files.
    QTest::qWait(200);

    // A second run would have recorded the roles again and made this list longer than four.
    QCOMPARE(fake.roles(), DomainRun);
    const QString path = out + u"/Quorvel.pdf"_s;
    const QString generating = u"Generating Report... [ %1 ]"_s.arg(path);
    QCOMPARE(statuses.first(), generating);
    QCOMPARE(statuses.last(), u"Report created: [ %1 ]"_s.arg(path));
    // Drops the first and last text, which were compared above: of 10 texts, mid(1, 8) keeps the 8
    // between them.
    const QStringList steps = statuses.mid(1, statuses.size() - 2);
    for (const QString &step : steps)
        QVERIFY2(step.startsWith(generating + u" - "_s), qPrintable(step));
    for (const char *expected : {"Collecting users", "Collecting computers",
                                 "Enabled accounts: ", "Logon hours: ", "Writing the report file"})
        QVERIFY2(steps.join(u'\n').contains(QLatin1String(expected)), expected);
    QVERIFY(QFileInfo(path).size() > 0);

    for (QPushButton *command : commands)
        QVERIFY(command->isEnabled());
    QVERIFY(fileEntry(window, u"Create Quorvel"_s)->isEnabled());
    QVERIFY(window.cursor().shape() != Qt::BusyCursor);
    QVERIFY(fixture.sender.sent.isEmpty());
    QCOMPARE(test::readFile(fixture.file(u"configurations.cnf"_s)), settingsBefore);
    // The e-mail tab's save button was clicked while disabled, so its settings file must not have
    // appeared.
    QVERIFY(!QFileInfo::exists(fixture.file(u"email-configurations.cnf"_s)));
}

void TestWindowCommands::closingStopsTheCommand_data() {
    QTest::addColumn<bool>("mail");
    QTest::addColumn<QString>("how");
    QTest::newRow("report, close button") << false << "close";
    QTest::newRow("report, File Exit") << false << "exit";
    // Only a platform that mails over libcurl talks to the server itself.
    if (test::platformHas(u"mail over libcurl"_s))
        QTest::newRow("mail to a silent server, close button") << true << "close";
    // The program ending some other way: the window goes while the job waits for it.
    QTest::newRow("report, window destroyed") << false << "destroy";
}

// Closing stops the run at once, a child process and all, leaves no report and no temporary
// file behind, and ends the event loop with status 0.
void TestWindowCommands::closingStopsTheCommand() {
    QFETCH(bool, mail);
    QFETCH(QString, how);
    FakePowershellPath fake;
    answerSlowDomain(fake, 0);
    // Set after the helper, whose loop has just given USERS a delay of 0. Ten minutes is longer
    // than every timeout in this test, so a run that ends in time was stopped and did not finish
    // by itself.
    fake.sleep("USERS", 600000);
    test::SilentListener silent;
    QVERIFY(silent.port() > 0);

    test::WindowFixture fixture;
    fixture.linkResources();
    const QString out = prepareOutput(fixture);
    MainWindow &window = mail ? fixture.startWithRealSender() : fixture.start(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTemporaryDir temporary;
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    // The fixture's working directory and this folder were created under the old value, so
    // whatever turns up in here was made later.
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    // Declared after the temporary folder and so run before it is removed: TMPDIR never names a
    // deleted folder.
    const auto restoreTemporary = qScopeGuard([&] { qputenv("TMPDIR", oldTemporary); });

    if (mail) {
        writeFile(out + u"/Quorvel.pdf"_s, "%PDF-1.4\n%%EOF\n");
        EmailSettingsTab *email = window.emailSettingsTab();
        email->setSettings({u"127.0.0.1"_s, QString::number(silent.port()), false, u"reports"_s,
                            u"admin@example.com"_s, u"reports@example.com"_s});
        window.notebook()->setCurrentIndex(2);
        QTest::mouseClick(email->button_test_email, Qt::LeftButton);
        // Waits until the server has the connection, so the close comes in the middle of a send.
        QVERIFY(silent.waitForClient(30000));
    } else {
        QTest::mouseClick(button(window, "button_create_report"), Qt::LeftButton);
        // Once USERS is recorded, the host check is over and the script that sleeps for ten
        // minutes has started.
        QVERIFY(QTest::qWaitFor([&] { return fake.roles().contains(u"USERS"_s); }, 30000));
    }
    QVERIFY(window.isBusy());

    if (how == u"destroy") {
        // The reference to the window is dead after this, which is why the checks on the window
        // stay in the other branch.
        fixture.stop();
    } else {
        // The timer fires only once exec() below is running. Closing earlier would ask a loop to
        // quit that had not started, and exec() would then run until the guard ended it.
        QTimer::singleShot(0, &window, [&] {
            if (how == u"exit")
                fileEntry(window, u"Exit"_s)->trigger();
            else
                window.windowHandle()->close();
        });
        QTimer guard;
        guard.setSingleShot(true);
        // If closing does not end the loop, this does after 60 seconds, and the status 42 fails
        // the comparison with 0.
        connect(&guard, &QTimer::timeout, this, [] { QCoreApplication::exit(42); });
        guard.start(60000);
        const int status = QCoreApplication::exec();
        QCOMPARE(status, 0);
        QVERIFY(!window.isBusy());
        QVERIFY(!window.isVisible());
    }

    QVERIFY2(entries(temporary.path()).isEmpty(), qPrintable(entries(temporary.path()).join(u' ')));
    if (mail) {
        QCOMPARE(entries(out), QStringList{u"Quorvel.pdf"_s});
    } else {
        QVERIFY(entries(out).isEmpty());
        const auto starts = fake.starts();
        // The first two roles, HOST and USERS: GROUPS and COMPUTERS were never started.
        QCOMPARE(fake.roles(), DomainRun.mid(0, 2));
        QVERIFY2(!FakePowershellPath::isRunning(starts.last().pid),
                 "the collection script's PowerShell was ended");
    }
}

void TestWindowCommands::reportOpensFromTheStatusLine() {
    test::WindowFixture fixture;
    fixture.linkResources();
    const QString out = prepareOutput(fixture);
    MainWindow &window = fixture.start(); // the stand-in shell answers "workstation"
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto layout = [&] {
        QList<QRect> geometries;
        // The search goes through all levels of the first page. Children that are windows of their
        // own, such as an open menu, are skipped because they take no part in its layout.
        for (const QWidget *child : window.notebook()->widget(0)->findChildren<QWidget *>())
            if (!child->isWindow())
                geometries << child->geometry();
        return geometries;
    };
    const QList<QRect> layoutBefore = layout();

    // Nothing to open before a report was written.
    QTest::mouseDClick(window.txt_RptStatus, Qt::LeftButton);
    QMenu *menu = statusMenu(window);
    QVERIFY(menu);
    QVERIFY(!menuAction(menu, u"Open report"_s)->isEnabled());
    QVERIFY(!menuAction(menu, u"Open folder"_s)->isEnabled());
    menu->close();
    QVERIFY(fixture.opener.opened.isEmpty());

    QTest::mouseClick(button(window, "button_create_report"), Qt::LeftButton);
    QVERIFY(test::finished(window));
    const QString path = out + u"/Quorvel.pdf"_s;
    QCOMPARE(window.RptStatus(), u"Report created: [ %1 ]"_s.arg(path));
    QCOMPARE(window.reportPath(), path);
    // The sample data is said in the tooltip, the status text stays as it is.
    QCOMPARE(window.txt_RptStatus->toolTip(),
             window.RptStatus() + u'\n' + ReportJob::SampleDataNote);

    QTest::mouseDClick(window.txt_RptStatus, Qt::LeftButton);
    menu = statusMenu(window);
    QVERIFY(menu);
    // Triggering an action in code leaves the menu open, so the second entry can be looked up in
    // the same menu, which is then closed by hand.
    menuAction(menu, u"Open folder"_s)->trigger();
    menuAction(menu, u"Open report"_s)->trigger();
    menu->close();
    // In order: the double click opened the report, then came the folder entry and the report
    // entry.
    QCOMPARE(fixture.opener.opened,
             QList<QUrl>(
                 {QUrl::fromLocalFile(path), QUrl::fromLocalFile(out), QUrl::fromLocalFile(path)}));
    QCOMPARE(layout(), layoutBefore);

    // A failed run leaves nothing to open.
    writeFile(fixture.file(u"broken.png"_s), "not an image");
    // The empty second value and the output folder are the same as in the successful run, so only
    // the unreadable image can make this one fail.
    window.reportSettingsTab()->setSettings({fixture.file(u"broken.png"_s), QString(), out});
    QTest::mouseClick(button(window, "button_create_report"), Qt::LeftButton);
    QVERIFY(test::finished(window));
    QVERIFY2(window.RptStatus().startsWith(u"Report failed: "_s), qPrintable(window.RptStatus()));
    QCOMPARE(window.txt_RptStatus->toolTip(), window.RptStatus());
    QTest::mouseDClick(window.txt_RptStatus, Qt::LeftButton);
    // Still the three openings from before: the failed run also took away the path that the
    // earlier report had left to open.
    QCOMPARE(fixture.opener.opened.size(), 3);
}

QTEST_MAIN(TestWindowCommands)
#include "tst_window_commands.moc"
