// The main window: placement and size, start-up in an empty or a configured folder, the menus
// and their shortcut texts, the two report commands, settings saved and restored, and Exit.
#include "mock/test_files.h"
#include "settings/fernet.h"
#include "settings/settings_platform.h"
#include "settings/tabs/email_settings_tab.h"
#include "settings/tabs/port_field.h"
#include "settings/tabs/report_settings_tab.h"
#include "shell/show_about_window.h"
#include "shell/window_placement.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

using namespace quorvel;
using quorvel::test::readFile;
using quorvel::test::writeFile;
using namespace Qt::StringLiterals;

namespace {

// Looks the button up by its object name anywhere below the window. The result is null when no
// child of that name and type exists, and callers here pass it straight to QTest or read it, so
// the literal must match the name the window sets.
QPushButton *button(QWidget &window, const char *name) {
    return window.findChild<QPushButton *>(QLatin1String(name));
}

// Finds a menu by object name and then an entry by its visible text. A missing menu and a missing
// entry both give null, so a caller that triggers the result without a check relies on both
// existing.
QAction *menuEntry(MainWindow &window, const char *menu, const QString &text) {
    const QMenu *found = window.findChild<QMenu *>(QLatin1String(menu));
    if (!found)
        return nullptr;
    // Entry texts carry their shortcut after a tab, so only the part before the first tab is
    // compared: "Exit\tCtrl+E" matches "Exit".
    for (QAction *action : found->actions())
        if (action->text().section(u'\t', 0, 0) == text)
            return action;
    return nullptr;
}

// A settings file as the window writes it: its lines joined by the platform's line end.
QByteArray savedLines(const QByteArrayList &lines) {
    // Joining puts line ends between the lines and none after the last. Three empty lines
    // therefore give exactly two line ends, which is what a settings file with no values must
    // contain.
    return lines.join(settings_platform::lineEnd().toString().toLatin1());
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot it is named after. Each test builds its own fixture, so no window or settings
// file passes from one test to the next.
class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void centring_data();
    void centring();
    void windowIsFixedAndCentred();

    void startInEmptyFolder();
    void loadingFillsTheFields();
    void loadFailureIsShownAndTheRestLoads();

    void menus();
    void shortcutKeysStartNothing();
    void exitEndsTheEventLoopWithStatusZero();

    void reportCommands_data();
    void reportCommands();
    void createReportWritesTheReport();

    void choosers_data();
    void choosers();

    void savedSettingsComeBackAfterRestart();
    void failedSaveIsShownAndKeepsTheEarlierFile();
    void pastedLineBreaksNeverReachTheFiles();
    void settingsLiveInTheFolderGiven();
};

// The column names and types here must match the QFETCH lines of centring(), which looks the
// values up by name at run time.
void TestMainWindow::centring_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("topLeft");

    // With a 700 x 223 window, (1920 - 700) / 2 is 610 and (1080 - 223) / 2 is 428.5, which is cut
    // to 428.
    QTest::newRow("main window, 1920 x 1080")
        << QSize(1920, 1080) << MainWindow::Size << QPoint(610, 428);
    // (1366 - 700) / 2 is exactly 333, while (768 - 223) / 2 is 272.5 and drops to 272.
    QTest::newRow("main window, 1366 x 768")
        << QSize(1366, 768) << MainWindow::Size << QPoint(333, 272);
    QTest::newRow("About, 1920 x 1080")
        << QSize(1920, 1080) << Show_About_Window::Size << QPoint(760, 500);
    // Halves are truncated toward zero, also on a screen smaller than the window.
    QTest::newRow("screen smaller than the window")
        << QSize(600, 200) << MainWindow::Size << QPoint(-50, -11);
}

// Checks the calculation by itself, with no window and no real screen, so the expected points hold
// on any display. windowIsFixedAndCentred() then uses the same function to predict where the real
// window stands.
void TestMainWindow::centring() {
    QFETCH(QSize, screen);
    QFETCH(QSize, window);
    QFETCH(QPoint, topLeft);
    QCOMPARE(centredTopLeft(screen, window), topLeft);
}

void TestMainWindow::windowIsFixedAndCentred() {
    test::WindowFixture fixture;
    MainWindow &window = fixture.start();
    // Layouts settle their children's final geometry when the window is shown, so the position,
    // height and geometry checks below have to wait for the exposed window.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), u"AD Executive Summary Report"_s);
    // The size is asked of the central widget because the main window also has to hold the menu
    // bar, which makes it taller than the 223 pixels of content.
    QCOMPARE(window.centralWidget()->size(), QSize(700, 223));
    // Equal minimum and maximum sizes are what keeps the user from resizing. The central widget is
    // checked as well, since it must not give way inside the fixed frame.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.centralWidget()->minimumSize(), window.centralWidget()->maximumSize());
    // The full screen size is used here, not the area left free by task bars, so the expected
    // position does not depend on the desktop's panels.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The centring is worked out from the 700 x 223 content size. The height of the menu bar does
    // not enter into it.
    QCOMPARE(window.pos(), centredTopLeft(screen, QSize(700, 223)));

    const QTabWidget *notebook = window.notebook();
    QCOMPARE(notebook->count(), 4);
    QCOMPARE(notebook->tabText(0), u"Report Creation"_s);
    QCOMPARE(notebook->tabText(1), u"Report Settings"_s);
    QCOMPARE(notebook->tabText(2), u"Email Configurations"_s);
    QCOMPARE(notebook->tabText(3), u"Directory"_s);
    QCOMPARE(notebook->currentIndex(), 0);

    // The two buttons of the first page share its height below the status line.
    const QPushButton *create = button(window, "button_create_report");
    const QPushButton *mail = button(window, "button_send_report");
    QCOMPARE(create->height(), mail->height());
    QCOMPARE(create->width(), mail->width());
    QVERIFY(window.txt_RptStatus->isReadOnly());
    // alignment() also carries vertical flags, so the horizontal bit is masked out before the
    // comparison.
    QCOMPARE(window.txt_RptStatus->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QVERIFY(window.txt_RptStatus->geometry().bottom() < create->geometry().top());
}

void TestMainWindow::startInEmptyFolder() {
    test::WindowFixture fixture;
    MainWindow &window = fixture.start();

    // Comparing with default-constructed settings covers each field that takes part in the
    // comparison at once. The password and the test address are not part of MailFields and so get
    // their own checks.
    const ReportSettingsTab *report = window.reportSettingsTab();
    QCOMPARE(report->settings(), ReportSettings());
    const EmailSettingsTab *email = window.emailSettingsTab();
    QCOMPARE(email->settings(), MailFields());
    QVERIFY(email->passwordText().isEmpty());
    QVERIFY(email->text_testemail_addr->text().isEmpty());
    QVERIFY(!email->checkbuttonTLS->isChecked());
    QVERIFY(!window.tlsEnabled());
    QVERIFY(window.emailPassword().isEmpty());
    QVERIFY(window.RptStatus().isEmpty());
    QVERIFY(email->status().isEmpty());
    // Starting writes nothing into the working directory.
    QVERIFY(QDir(fixture.cwd()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestMainWindow::loadingFillsTheFields() {
    test::WindowFixture fixture;
    // The three lines are logo, cover and output folder, in that order. The first has blanks
    // around it, two end in CRLF and the last has no line end, yet the loaded values must come out
    // trimmed and complete.
    writeFile(fixture.file(u"configurations.cnf"_s), "  C:\\logo.png\t\r\n/covers/c.png\r\n/out");
    // The token is made with the passphrase the tests use, so the window can decrypt it. The clear
    // text must come back through emailPassword() below.
    const QByteArray token = encrypt_string(u"s3cret"_s, test::Passphrase).value().toLatin1();
    // The position of a line decides its meaning: server, port, TLS flag, user name, encrypted
    // password, recipients, sender. A line added or dropped here shifts each value after it.
    writeFile(fixture.file(u"email-configurations.cnf"_s),
              "smtp.example.com\n587\nTrue\nreports\n" + token +
                  "\na@example.com, b@example.com\nquorvel@example.com");
    MainWindow &window = fixture.start();

    QCOMPARE(window.reportSettingsTab()->settings(),
             (ReportSettings{u"C:\\logo.png"_s, u"/covers/c.png"_s, u"/out"_s}));
    const EmailSettingsTab *email = window.emailSettingsTab();
    QCOMPARE(email->settings(),
             (MailFields{u"smtp.example.com"_s, u"587"_s, true, u"reports"_s,
                         u"a@example.com, b@example.com"_s, u"quorvel@example.com"_s}));
    QVERIFY(email->checkbuttonTLS->isChecked());
    QVERIFY(window.tlsEnabled());
    // The decrypted password is held in memory only. The field stays empty, so the stored password
    // is not put on the page.
    QCOMPARE(window.emailPassword(), u"s3cret"_s);
    QVERIFY(email->passwordText().isEmpty());
    QVERIFY(email->status().isEmpty());

    // A port line with anything but digits is refused whole; "true" is not "True".
    fixture.stop();
    // The space in "58 7" sits between the digits, so trimming cannot rescue it, and the port
    // stays empty instead of becoming 58 or 587. The file also stops after three lines, which
    // leaves the later values without a line of their own.
    writeFile(fixture.file(u"email-configurations.cnf"_s), "smtp.example.com\n58 7\ntrue");
    MainWindow &again = fixture.start();
    QVERIFY(again.emailSettingsTab()->text_email_port->text().isEmpty());
    QVERIFY(!again.tlsEnabled());
    QVERIFY(!again.emailSettingsTab()->checkbuttonTLS->isChecked());
}

void TestMainWindow::loadFailureIsShownAndTheRestLoads() {
    test::WindowFixture fixture;
    // A well-formed token under a different passphrase makes decryption fail while the file itself
    // reads normally.
    const QByteArray foreignToken =
        encrypt_string(u"s3cret"_s, u"another passphrase"_s).value().toLatin1();
    writeFile(fixture.file(u"email-configurations.cnf"_s),
              "smtp.example.com\n587\nTrue\nreports\n" + foreignToken +
                  "\na@example.com\nquorvel@example.com");
    MainWindow &window = fixture.start();

    const EmailSettingsTab *email = window.emailSettingsTab();
    // The two addresses stand after the token in the file, so finding them here shows that a
    // failed decryption does not stop the rest from loading.
    QCOMPARE(email->settings(), (MailFields{u"smtp.example.com"_s, u"587"_s, true, u"reports"_s,
                                            u"a@example.com"_s, u"quorvel@example.com"_s}));
    QVERIFY(window.emailPassword().isEmpty());
    QVERIFY2(!email->status().isEmpty(), "the failure is shown in row 5");
    // The message may say what went wrong but must not carry the password. The first page's status
    // line stays empty, because the failure belongs to the email page.
    QVERIFY(!email->status().contains(u"s3cret"_s));
    QVERIFY(window.RptStatus().isEmpty());
}

void TestMainWindow::menus() {
    test::WindowFixture fixture;
    MainWindow &window = fixture.start();

    const QList<QAction *> bar = window.menuBar()->actions();
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar[0]->text(), u"File"_s);
    QCOMPARE(bar[1]->text(), u"Help"_s);

    // The texts are compared whole, tab and shortcut included, and in order. A renamed, moved or
    // added entry has to be entered here too.
    const struct {
        const char *menu;
        QStringList entries;
    } expected[] = {
        {"menu_file", {u"Create Quorvel\tCtrl+N"_s, u"Exit\tCtrl+E"_s}},
        {"menu_help", {u"About\tCtrl+A"_s}},
    };
    for (const auto &menu : expected) {
        const QMenu *found = window.findChild<QMenu *>(QLatin1String(menu.menu));
        QVERIFY(found);
        QVERIFY(!found->isTearOffEnabled());
        QStringList texts;
        for (const QAction *action : found->actions()) {
            QVERIFY(!action->isSeparator());
            // Shown, not bound; and no mnemonic letter.
            QVERIFY(action->shortcut().isEmpty());
            QVERIFY(!action->text().contains(u'&'));
            texts.append(action->text());
        }
        QCOMPARE(texts, menu.entries);
    }
    // The search goes through the whole window, so it also catches a shortcut bound to an action
    // that is in neither menu. shortcuts() covers secondary key sequences as well as the first.
    for (const QAction *action : window.findChildren<QAction *>())
        QVERIFY2(action->shortcuts().isEmpty(), qPrintable(action->text()));
}

void TestMainWindow::shortcutKeysStartNothing() {
    test::WindowFixture fixture;
    MainWindow &window = fixture.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Exit would end the loop with 0 before the timer's 42; Create would ask for a folder;
    // About would open its window.
    QTimer::singleShot(0, &window, [&] {
        // A shortcut may depend on which widget has the focus, so the keys are tried on the window
        // itself, on a read-only text and on a button.
        QWidget *focusTargets[] = {&window, window.txt_RptStatus,
                                   button(window, "button_create_report")};
        for (QWidget *target : focusTargets) {
            target->setFocus();
            for (Qt::Key key : {Qt::Key_N, Qt::Key_E, Qt::Key_A})
                QTest::keyClick(window.windowHandle(), key, Qt::ControlModifier);
        }
        // An editable field handles some Ctrl keys itself, so it is tried as well. Its page, index
        // 2, has to be in front before the field can really take the focus.
        window.notebook()->setCurrentIndex(2);
        window.emailSettingsTab()->text_email_server->setFocus();
        for (Qt::Key key : {Qt::Key_N, Qt::Key_E, Qt::Key_A})
            QTest::keyClick(window.windowHandle(), key, Qt::ControlModifier);
        // Anything the key presses queued gets its turn before the loop is told to stop, so a late
        // effect still shows in the checks below.
        QCoreApplication::processEvents();
        QCoreApplication::exit(42);
    });
    // 42 means that the timer ended the loop. A triggered Exit would have made it 0. The other
    // checks cover the remaining two entries: no folder request for Create and no window for
    // About.
    QCOMPARE(QCoreApplication::exec(), 42);
    QCOMPARE(fixture.chooser.folderRequests, 0);
    QVERIFY(window.RptStatus().isEmpty());
    QVERIFY(!window.aboutWindow());
    QVERIFY(window.isVisible());
}

void TestMainWindow::exitEndsTheEventLoopWithStatusZero() {
    test::WindowFixture fixture;
    MainWindow &window = fixture.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.open_new_window();

    QAction *exit = menuEntry(window, "menu_file", u"Exit"_s);
    QVERIFY(exit);
    // The zero timer fires once exec() is running. Triggering the action directly would come too
    // early, as a request to quit has no effect on a loop that has not started.
    QTimer::singleShot(0, exit, &QAction::trigger);
    // If Exit does not end the loop, this ends it after five seconds with 42, so the test fails
    // instead of hanging.
    QTimer::singleShot(5000, &window, [] { QCoreApplication::exit(42); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(QDir(fixture.cwd()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestMainWindow::reportCommands_data() {
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("Create Report button") << false;
    QTest::newRow("File, Create Quorvel") << true;
}

// Both commands run the same job with this window as its front end: a missing output folder is
// asked for, the settings are saved, and a failure shows in the status line.
void TestMainWindow::reportCommands() {
    QFETCH(bool, fromMenu);
    test::WindowFixture fixture;
    fixture.linkResources();
    MainWindow &window = fixture.start();
    // Starts the job by the route of the current row and checks that it has finished, so the
    // status line and files read after each run() belong to that run.
    const auto run = [&] {
        if (fromMenu)
            menuEntry(window, "menu_file", u"Create Quorvel"_s)->trigger();
        else
            QTest::mouseClick(button(window, "button_create_report"), Qt::LeftButton);
        QVERIFY(test::finished(window));
    };

    // No folder set and the chooser cancelled: the settings are written all the same.
    run();
    // The chooser counts requests over the whole test, so the expected number goes 1, 2, 2: asked
    // and cancelled, asked and answered, then not asked because the folder is set.
    QCOMPARE(fixture.chooser.folderRequests, 1);
    QCOMPARE(window.RptStatus(), u"Report failed: no output folder chosen"_s);
    QCOMPARE(readFile(fixture.file(u"configurations.cnf"_s)), savedLines({"", "", ""}));

    // A folder picked: it goes into the field and the file, and the report is written there.
    const QString out = fixture.file(u"out"_s);
    QVERIFY(QDir().mkpath(out));
    fixture.chooser.folder = out;
    run();
    QCOMPARE(fixture.chooser.folderRequests, 2);
    QCOMPARE(window.reportSettingsTab()->text_rpt_path->text(), out);
    // Logo and cover are still unset, so the file holds two empty lines followed by the folder,
    // with no line end after it.
    QCOMPARE(readFile(fixture.file(u"configurations.cnf"_s)), savedLines({"", "", out.toUtf8()}));
    QCOMPARE(window.RptStatus(), u"Report created: [ %1/Quorvel.pdf ]"_s.arg(out));
    // QFileInfo gives size 0 for a missing file, so this one check covers both that the report
    // exists and that it is not empty.
    QVERIFY(QFileInfo(out + u"/Quorvel.pdf"_s).size() > 0);

    // A failing report: the reason in the status line, nothing else of the window changes.
    writeFile(fixture.file(u"broken.png"_s), "not an image");
    // The output folder is kept and only the logo is replaced by a file that is no image. The
    // failure thus comes from the report itself and not from a missing folder.
    window.reportSettingsTab()->setSettings({fixture.file(u"broken.png"_s), QString(), out});
    run();
    QCOMPARE(fixture.chooser.folderRequests, 2);
    QVERIFY2(window.RptStatus().startsWith(u"Report failed: "_s), qPrintable(window.RptStatus()));
    QCOMPARE(window.reportSettingsTab()->text_rpt_path->text(), out);
    QCOMPARE(window.notebook()->currentIndex(), 0);
}

// The real script shell: without PowerShell on this host the report uses the sample data.
void TestMainWindow::createReportWritesTheReport() {
    test::WindowFixture fixture;
    fixture.linkResources();
    const QString out = fixture.file(u"reports"_s);
    QVERIFY(QDir().mkpath(out));
    // Two empty lines leave logo and cover unset, and the third names the folder. Because the
    // folder comes from the file, the chooser must not be asked, which the last check confirms.
    writeFile(fixture.file(u"configurations.cnf"_s), "\n\n" + out.toUtf8());
    MainWindow &window = fixture.start(true);

    QTest::mouseClick(button(window, "button_create_report"), Qt::LeftButton);
    QVERIFY(test::finished(window));
    QCOMPARE(window.RptStatus(), u"Report created: [ %1/Quorvel.pdf ]"_s.arg(out));
    // A PDF file begins with these bytes, so the check tells a real document from an empty or
    // wrongly written file.
    QVERIFY(readFile(out + u"/Quorvel.pdf"_s).startsWith("%PDF-"));
    QCOMPARE(fixture.chooser.folderRequests, 0);
}

void TestMainWindow::choosers_data() {
    QTest::addColumn<QString>("selectButton");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("answer");

    // The picked paths hold a space, capitals in the extension, a drive letter and a trailing
    // slash, so any tidying of the path would show. An empty answer stands for a cancelled dialog.
    QTest::newRow("logo picked") << "button_logo"
                                 << "text_logo" << false << "/img/Logo Co.JPG";
    QTest::newRow("logo cancelled") << "button_logo"
                                    << "text_logo" << false << "";
    QTest::newRow("cover picked") << "button_cover"
                                  << "text_cover" << false << "C:/c.gif";
    QTest::newRow("cover cancelled") << "button_cover"
                                     << "text_cover" << false << "";
    QTest::newRow("folder picked") << "button_rpt_path"
                                   << "text_rpt_path" << true << "/srv/r/";
    QTest::newRow("folder cancelled") << "button_rpt_path"
                                      << "text_rpt_path" << true << "";
}

void TestMainWindow::choosers() {
    QFETCH(QString, selectButton);
    QFETCH(QString, field);
    QFETCH(bool, folder);
    QFETCH(QString, answer);

    test::WindowFixture fixture;
    writeFile(fixture.file(u"configurations.cnf"_s), "old logo\nold cover\nold folder");
    MainWindow &window = fixture.start();
    QLineEdit *edit = window.findChild<QLineEdit *>(field);
    const QString before = edit->text();
    // The earlier value must not be empty. Otherwise a cancel that cleared the field would look
    // the same as one that left it alone.
    QVERIFY(!before.isEmpty());
    // Read-only means that a path gets into the field through the chooser or by loading, not by
    // typing.
    QVERIFY(edit->isReadOnly());

    (folder ? fixture.chooser.folder : fixture.chooser.file) = answer;
    QTest::mouseClick(window.findChild<QPushButton *>(selectButton), Qt::LeftButton);

    if (folder) {
        QCOMPARE(fixture.chooser.folderRequests, 1);
    } else {
        QCOMPARE(fixture.chooser.fileRequests.size(), 1);
        const test::FakePathChooser::FileRequest request = fixture.chooser.fileRequests.first();
        QCOMPARE(request.title, u"Select a File"_s);
        QCOMPARE(request.startFolder, u"/"_s);
        QCOMPARE(request.filter, u"Image File (*.jpg *.jpeg *.gif *.png)"_s);
    }
    // The path exactly as chosen; a cancel changes nothing; choosing never writes the file.
    QCOMPARE(edit->text(), answer.isEmpty() ? before : answer);
    QCOMPARE(readFile(fixture.file(u"configurations.cnf"_s)),
             QByteArray("old logo\nold cover\nold folder"));
}

void TestMainWindow::savedSettingsComeBackAfterRestart() {
    test::WindowFixture fixture;
    {
        MainWindow &window = fixture.start();
        // One fake chooser serves both file buttons, so its answer has to be changed before each
        // click.
        fixture.chooser.file = u"/img/logo.png"_s;
        QTest::mouseClick(button(window, "button_logo"), Qt::LeftButton);
        fixture.chooser.file = u"/img/cover.jpg"_s;
        QTest::mouseClick(button(window, "button_cover"), Qt::LeftButton);
        fixture.chooser.folder = u"/srv/reports"_s;
        QTest::mouseClick(button(window, "button_rpt_path"), Qt::LeftButton);
        QTest::mouseClick(button(window, "button_save_report_settings"), Qt::LeftButton);

        EmailSettingsTab *email = window.emailSettingsTab();
        QTest::keyClicks(email->text_email_server, u"smtp.example.com"_s);
        QTest::keyClicks(email->text_email_port, u"587"_s);
        email->checkbuttonTLS->click();
        QTest::keyClicks(email->text_email_username, u"reports"_s);
        // The blank, the quotes and the dollar signs must survive encryption, the file and
        // decryption unchanged.
        QTest::keyClicks(email->text_email_password, u"pa$$ \"word\""_s);
        QTest::keyClicks(email->text_email_addr_from, u"Quorvel <q@example.com>"_s);
        QTest::keyClicks(email->text_email_addr, u"a@example.com,  b@example.com "_s);
        QTest::keyClicks(email->text_testemail_addr, u"test@example.com"_s);
        // The TLS box takes effect as soon as it is clicked, while the typed password counts only
        // once it is saved. The next checks hold both states, before and after the click on Save.
        QVERIFY(window.tlsEnabled());
        QVERIFY(window.emailPassword().isEmpty());
        QTest::mouseClick(email->button_save, Qt::LeftButton);
        QCOMPARE(window.emailPassword(), u"pa$$ \"word\""_s);
        // Saving leaves the typed password in its field.
        QCOMPARE(email->passwordText(), u"pa$$ \"word\""_s);
        QVERIFY(email->status().isEmpty());
        QVERIFY(window.RptStatus().isEmpty());
    }
    // A plain fragment of the password is searched for, so the check fails if the password were
    // written in clear text, with or without its special characters.
    QVERIFY(!readFile(fixture.file(u"email-configurations.cnf"_s)).contains("word"));

    // The second start reads the files that the first window saved. The block above keeps
    // references to the first window out of reach from here on.
    MainWindow &window = fixture.start();
    QCOMPARE(window.reportSettingsTab()->settings(),
             (ReportSettings{u"/img/logo.png"_s, u"/img/cover.jpg"_s, u"/srv/reports"_s}));
    const EmailSettingsTab *email = window.emailSettingsTab();
    // Trimmed on loading, like every line of the file.
    QCOMPARE(email->settings(),
             (MailFields{u"smtp.example.com"_s, u"587"_s, true, u"reports"_s,
                         u"a@example.com,  b@example.com"_s, u"Quorvel <q@example.com>"_s}));
    QCOMPARE(window.emailPassword(), u"pa$$ \"word\""_s);
    QVERIFY(email->passwordText().isEmpty());
    // The test address was typed before saving, but it has no line in the file, so it is empty
    // again after the restart.
    QVERIFY(email->text_testemail_addr->text().isEmpty());
}

void TestMainWindow::failedSaveIsShownAndKeepsTheEarlierFile() {
    test::WindowFixture fixture;
    // A folder where each file should be: neither can be replaced.
    QVERIFY(QDir().mkpath(fixture.file(u"configurations.cnf"_s)));
    QVERIFY(QDir().mkpath(fixture.file(u"email-configurations.cnf"_s)));
    MainWindow &window = fixture.start();
    // Loading a folder instead of a file says so in the status line and in row 5.
    QVERIFY(!window.RptStatus().isEmpty());
    QVERIFY(!window.emailSettingsTab()->status().isEmpty());
    // Both status texts are cleared first, so whatever appears after the clicks must come from
    // saving and not from the failed loading.
    window.showStatus(QString());
    window.emailSettingsTab()->showStatus(QString());

    // Each failure is shown on the page whose "Save" was clicked; the report settings' also in
    // the first page's status line.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.notebook()->setCurrentIndex(1);
    QTest::mouseClick(button(window, "button_save_report_settings"), Qt::LeftButton);
    const QString reason = window.reportSettingsTab()->status();
    QVERIFY2(reason.contains(u"configurations.cnf"_s), qPrintable(reason));
    // The tool tip carries the same text as the status, so the two have to be set together.
    QCOMPARE(window.reportSettingsTab()->txt_RptSettingsStatus->toolTip(), reason);
    QCOMPARE(window.RptStatus(), reason);

    EmailSettingsTab *email = window.emailSettingsTab();
    QTest::keyClicks(email->text_email_password, u"new password"_s);
    QTest::mouseClick(email->button_save, Qt::LeftButton);
    QVERIFY2(email->status().contains(u"email-configurations.cnf"_s), qPrintable(email->status()));
    // The password in memory changes only with a saved file.
    QVERIFY(window.emailPassword().isEmpty());
    // The folder is still in place: a failed save must not remove what stands at the file's path.
    QVERIFY(QFileInfo(fixture.file(u"email-configurations.cnf"_s)).isDir());
}

// A line break pasted into a field would shift every later line of its file: every single-line
// field turns it into a space, the port field refuses it, and a path holding one is not saved.
void TestMainWindow::pastedLineBreaksNeverReachTheFiles() {
    test::WindowFixture fixture;
    const QByteArray earlierReport("old logo\nold cover\nold folder");
    writeFile(fixture.file(u"configurations.cnf"_s), earlierReport);
    MainWindow &window = fixture.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.notebook()->setCurrentIndex(2);
    EmailSettingsTab *email = window.emailSettingsTab();
    // Goes through the clipboard and Ctrl+V, as a user would. Calling setText() on the field would
    // skip the handling of pasted text that this test is about.
    const auto paste = [](QLineEdit *field, const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };

    QLineEdit *const fields[] = {email->text_email_server,   email->text_email_username,
                                 email->text_email_password, email->text_email_addr_from,
                                 email->text_email_addr,     email->text_testemail_addr};
    for (QLineEdit *field : fields) {
        // The text holds the three kinds of line break. CRLF becomes one space and not two, and
        // the break at the end becomes a space as well, hence the trailing blank in the expected
        // text.
        paste(field, u"first\r\nsecond\nthird\r"_s);
        QCOMPARE(field->text(), u"first second third "_s);
    }
    QTest::keyClicks(email->text_email_port, u"587"_s);
    // The paste is refused as a whole: the digits 25 are not taken over either, and the 587 typed
    // before stays.
    paste(email->text_email_port, u"25\n"_s);
    QCOMPARE(email->text_email_port->text(), u"587"_s);
    QTest::mouseClick(email->button_save, Qt::LeftButton);
    QVERIFY(email->status().isEmpty());

    // A chosen path may hold a line break (a file name can): it is kept, but not saved.
    window.notebook()->setCurrentIndex(1);
    fixture.chooser.file = u"/img/com\npany.png"_s;
    QTest::mouseClick(button(window, "button_logo"), Qt::LeftButton);
    QCOMPARE(window.reportSettingsTab()->text_logo->text(), u"/img/com\npany.png"_s);
    QTest::mouseClick(button(window, "button_save_report_settings"), Qt::LeftButton);
    const QString reason = window.reportSettingsTab()->status();
    QVERIFY2(reason.contains(u"\"Company Logo\" holds a line break"_s), qPrintable(reason));
    // The refused save must leave the earlier file byte for byte, not just skip the logo line.
    QCOMPARE(readFile(fixture.file(u"configurations.cnf"_s)), earlierReport);

    // Every line back where it belongs, the password included.
    MainWindow &again = fixture.start();
    // The trailing blank is gone from the text fields because lines are trimmed on loading. The
    // false in the middle is the TLS box, which was not touched.
    QCOMPARE(again.emailSettingsTab()->settings(),
             (MailFields{u"first second third"_s, u"587"_s, false, u"first second third"_s,
                         u"first second third"_s, u"first second third"_s}));
    // The password keeps its trailing blank. It is stored inside the encrypted token, so trimming
    // the line cannot reach it.
    QCOMPARE(again.emailPassword(), u"first second third "_s);
    QVERIFY(again.emailSettingsTab()->status().isEmpty());
    QCOMPARE(again.reportSettingsTab()->settings(),
             (ReportSettings{u"old logo"_s, u"old cover"_s, u"old folder"_s}));
}

// The installed program keeps its settings in a folder of the user's; the working directory's
// files are neither read nor written then.
void TestMainWindow::settingsLiveInTheFolderGiven() {
    test::WindowFixture fixture;
    fixture.linkResources();
    const QString folder = fixture.file(u"config/quorvel"_s);
    QVERIFY(QDir().mkpath(folder));
    // These values differ from anything the test sets, so they would show at once if the working
    // directory's file were read, and a change to them would show if it were written.
    const QByteArray workingDirectory("cwd logo\ncwd cover\ncwd folder");
    writeFile(fixture.file(u"configurations.cnf"_s), workingDirectory);
    {
        MainWindow &window = fixture.start(false, folder);
        // Default settings prove that the window looked only in the given folder, which is still
        // empty, and did not fall back on the working directory.
        QCOMPARE(window.reportSettingsTab()->settings(), ReportSettings());
        // The report job asks for the missing folder and saves the settings there too.
        const QString out = fixture.file(u"out"_s);
        QVERIFY(QDir().mkpath(out));
        fixture.chooser.folder = out;
        QTest::mouseClick(button(window, "button_create_report"), Qt::LeftButton);
        QVERIFY(test::finished(window));
        QCOMPARE(readFile(folder + u"/configurations.cnf"_s), savedLines({"", "", out.toUtf8()}));
        QTest::keyClicks(window.emailSettingsTab()->text_email_server, u"smtp.example.com"_s);
        QTest::mouseClick(window.emailSettingsTab()->button_save, Qt::LeftButton);
        QVERIFY(window.emailSettingsTab()->status().isEmpty());
    }
    // Both working directory files are covered: the existing one is unchanged, and the email file,
    // saved above, was not created there.
    QCOMPARE(readFile(fixture.file(u"configurations.cnf"_s)), workingDirectory);
    QVERIFY(!QFileInfo::exists(fixture.file(u"email-configurations.cnf"_s)));

    // Starting again with the same folder shows that both files are also read from it, the one
    // saved by the report job and the one saved by the Save button.
    MainWindow &window = fixture.start(false, folder);
    QCOMPARE(window.reportSettingsTab()->settings().outputFolder, fixture.file(u"out"_s));
    QCOMPARE(window.emailSettingsTab()->settings().server, u"smtp.example.com"_s);
}

// Supplies main(), which creates the application object and runs the test class. The include after
// it is needed because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
