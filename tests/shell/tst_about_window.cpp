// The About window: its texts, size, place and modal grab, and the link that opens the maker's
// web address on a left-button press only.
#include "build_config.h"
#include "settings/tabs/report_settings_tab.h"
#include "shell/hyperlink_label.h"
#include "shell/show_about_window.h"
#include "shell/window_placement.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// Takes the first entry of the menu by position, not by its text, then asks the window which About
// window is open. The result is null when the menu is absent, has no entries, or triggering the
// entry opened nothing, so a test checks or waits on it before reading it.
Show_About_Window *openFromHelpMenu(MainWindow &window) {
    const QMenu *help = window.findChild<QMenu *>(u"menu_help"_s);
    if (!help || help->actions().isEmpty())
        return nullptr;
    help->actions().first()->trigger();
    return window.aboutWindow();
}

// A click as the window system delivers it, so that a modal grab can stop it.
void clickThroughWindowSystem(MainWindow &window, QWidget *target) {
    // The click goes to the window handle in main window coordinates, and Qt then looks for the
    // widget under that point. A click sent straight to the widget would skip the modal check. The
    // handle exists only after the window has been shown, so show() must come first.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      target->mapTo(&window, target->rect().center()));
}

} // namespace

// Each test builds its own fixture and window, so the opened addresses and chooser counts start
// from nothing every time.
class TestAboutWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowAndTexts();
    void link_data();
    void link();
    void grabStopsTheMainWindow();
    void reopenedWindowIsFresh();
    void closing_data();
    void closing();
};

void TestAboutWindow::windowAndTexts() {
    test::WindowFixture fixture;
    MainWindow &window = fixture.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Show_About_Window *about = openFromHelpMenu(window);
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    // The two checks belong together: it is a top-level window of its own, yet still a child of
    // the main window.
    QVERIFY(about->isWindow());
    QCOMPARE(about->parentWidget(), &window);
    QCOMPARE(about->windowTitle(), u"About Quorvel Tool"_s);
    QCOMPARE(about->size(), QSize(400, 80));
    // Equal minimum and maximum sizes are what stops the user from resizing it.
    QCOMPARE(about->minimumSize(), about->maximumSize());
    // The place is worked out from the full screen size, not from the area left free by task bars.
    QCOMPARE(about->pos(),
             centredTopLeft(QGuiApplication::primaryScreen()->size(), QSize(400, 80)));
    QCOMPARE(about->windowModality(), Qt::ApplicationModal);
    QCOMPARE(QApplication::activeModalWidget(), about);

    QCOMPARE(about->lbk_About1->text(), u"Velmont's Active Directory Reports"_s);
    // The mask leaves only the horizontal flag, so the vertical alignment may change without
    // failing the test.
    QCOMPARE(about->lbk_About1->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    const QString makerUrl = QStringLiteral(QUORVEL_MAKER_URL);
    QCOMPARE(about->lbk_About2->text(), makerUrl);
    QCOMPARE(about->lbk_About2->url(), makerUrl);
    QCOMPARE(about->lbk_About2->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(about->lbk_About2->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!about->lbk_About2->font().underline());
    // The version under the name, above the link.
    QCOMPARE(about->lbk_Version->text(), u"Version "_s + QLatin1String(QUORVEL_VERSION));
    QCOMPARE(about->lbk_Version->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    // bottom() is the last pixel row inside a rectangle, so a strict "less than" rules out any
    // overlap of the labels.
    QVERIFY(about->lbk_About1->geometry().bottom() < about->lbk_Version->geometry().top());
    QVERIFY(about->lbk_Version->geometry().bottom() < about->lbk_About2->geometry().top());
    QVERIFY(about->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    about->close();
}

void TestAboutWindow::link_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("opens");

    QTest::newRow("left button") << Qt::LeftButton << true;
    QTest::newRow("right button") << Qt::RightButton << false;
    QTest::newRow("middle button") << Qt::MiddleButton << false;
}

void TestAboutWindow::link() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, opens);

    test::WindowFixture fixture;
    MainWindow &window = fixture.start();
    window.show();
    Show_About_Window *about = openFromHelpMenu(window);
    QVERIFY(QTest::qWaitForWindowExposed(about));

    QTest::mousePress(about->lbk_About2, button);
    QTest::mouseRelease(about->lbk_About2, button);
    // The whole list is compared, so the left button must open the address exactly once over press
    // and release together; the other buttons must leave the list empty.
    const QList<QUrl> expected =
        opens ? QList<QUrl>{QUrl(QStringLiteral(QUORVEL_MAKER_URL))} : QList<QUrl>{};
    QCOMPARE(fixture.opener.opened, expected);
    // Opening hands the address over and leaves the window as it was.
    QVERIFY(about->isVisible());
    about->close();
}

void TestAboutWindow::grabStopsTheMainWindow() {
    test::WindowFixture fixture;
    MainWindow &window = fixture.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPushButton *create = window.findChild<QPushButton *>(u"button_create_report"_s);
    QPushButton *select = window.findChild<QPushButton *>(u"button_logo"_s);

    Show_About_Window *about = openFromHelpMenu(window);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    clickThroughWindowSystem(window, create);
    QCOMPARE(fixture.chooser.folderRequests, 0);
    QVERIFY(window.RptStatus().isEmpty());

    // Closing the About window releases the grab: the same click now starts the report job,
    // which asks for the missing output folder.
    about->close();
    // The window may be deleted only when the event loop runs, so this keeps processing events
    // until the main window no longer reports it.
    QTRY_VERIFY(!window.aboutWindow());
    clickThroughWindowSystem(window, create);
    QVERIFY(test::finished(window));
    QCOMPARE(fixture.chooser.folderRequests, 1);

    // A page's buttons are stopped the same way.
    window.notebook()->setCurrentIndex(1);
    // Lets the page switch settle before the click position is computed from the button's
    // geometry.
    QApplication::processEvents();
    about = openFromHelpMenu(window);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    clickThroughWindowSystem(window, select);
    QVERIFY(fixture.chooser.fileRequests.isEmpty());
    about->close();
}

void TestAboutWindow::reopenedWindowIsFresh() {
    test::WindowFixture fixture;
    MainWindow &window = fixture.start();
    window.show();
    // QPointer turns null when the object is destroyed, so the wait below proves that closing
    // deletes the window and does not just hide it.
    QPointer<Show_About_Window> first = openFromHelpMenu(window);
    QVERIFY(first);
    first->close();
    QTRY_VERIFY(!first);

    Show_About_Window *second = openFromHelpMenu(window);
    QVERIFY(second);
    QVERIFY(QTest::qWaitForWindowExposed(second));
    QCOMPARE(second->lbk_About1->text(), u"Velmont's Active Directory Reports"_s);
    QCOMPARE(second->lbk_About2->url(), QStringLiteral(QUORVEL_MAKER_URL));
    // A count of one shows that the first window is no longer a child of the main window.
    QCOMPARE(window.findChildren<Show_About_Window *>().size(), 1);
    second->close();
}

void TestAboutWindow::closing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("the window's close button") << false;
}

void TestAboutWindow::closing() {
    QFETCH(bool, escape);
    test::WindowFixture fixture;
    MainWindow &window = fixture.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPointer<Show_About_Window> about = openFromHelpMenu(window);
    QVERIFY(QTest::qWaitForWindowExposed(about));

    // Both ways go through the window handle: Escape as a key event delivered to the window, the
    // other as a close request for the window itself.
    if (escape)
        QTest::keyClick(about->windowHandle(), Qt::Key_Escape);
    else
        about->windowHandle()->close();
    QTRY_VERIFY(!about);
    QVERIFY(!window.aboutWindow());
    // The grab went with it: the main window takes clicks again.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(window.isVisible());
}

// QTEST_MAIN creates the QApplication that widgets need before it runs the test slots.
QTEST_MAIN(TestAboutWindow)
#include "tst_about_window.moc"
