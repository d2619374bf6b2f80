// The "Email Configurations" page: the port field's check on every kind of change, the two mail
// buttons (same message, outcome where the click came from), and the password rule checked
// against a real SMTP server on 127.0.0.1.
#include "mail/report_mail.h"
#include "mock/smtp_test_server.h"
#include "mock/test_files.h"
#include "settings/fernet.h"
#include "settings/tabs/email_settings_tab.h"
#include "settings/tabs/port_field.h"
#include "settings/tabs/report_settings_tab.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

using namespace quorvel;
using quorvel::test::readFile;
using quorvel::test::writeFile;
using namespace Qt::StringLiterals;

namespace {

// Works the email page with keys, clicks and pastes, and reads the results from the status texts,
// the messages handed to the sender and the settings file. prepareSend() fills the page and puts a
// report in place; sendAndWait() starts a send without a button and returns its outcome. Sending
// goes on after the click, so test::finished() has to come before any look at the result. A typed
// password counts only once Save is clicked. The sender is the fixture's recording one, except in
// the test against the local SMTP server.
const QString ServerUser = u"reporter@example.com"_s;
// Quotes, dollar signs, a semicolon and a blank are the characters that careless quoting would
// change; the password must arrive exactly like this.
const QString ServerPassword = u"right \"pa$$\"; word"_s;

// Fills the fields a send reads and puts a report where the output folder says.
void prepareSend(test::WindowFixture &fixture, MainWindow &window, const QString &server,
                 int port) {
    const QString out = fixture.file(u"out"_s);
    QVERIFY(QDir().mkpath(out));
    // Just enough of a PDF to be attached; its content is not looked at by these tests.
    writeFile(out + u"/Quorvel.pdf"_s, "%PDF-1.4\n%%EOF\n");
    // The attachment's path follows from this folder: the messages are expected to carry
    // out/Quorvel.pdf below it.
    window.reportSettingsTab()->setSettings({QString(), QString(), out});
    EmailSettingsTab *email = window.emailSettingsTab();
    // keyClicks() adds to what a field already holds, so this helper expects a window whose email
    // fields are empty.
    QTest::keyClicks(email->text_email_server, server);
    QTest::keyClicks(email->text_email_port, QString::number(port));
    QTest::keyClicks(email->text_email_username, ServerUser);
    QTest::keyClicks(email->text_email_addr_from, u"Reports <reports@example.com>"_s);
    QTest::keyClicks(email->text_email_addr, u"alice@example.com, bob@example.org"_s);
    // This address must not turn up among the recipients. Both buttons send to the two addresses
    // of the field above.
    QTest::keyClicks(email->text_testemail_addr, u"nobody@example.net"_s);
}

// The outcome of one send started directly, once it has ended; none when it did not start.
std::optional<MailOutcome> sendAndWait(MainWindow &window) {
    std::optional<MailOutcome> outcome;
    // The callback writes to a local variable by reference, so the send has to end before this
    // function returns; the wait below sees to that.
    if (!window.TestEmail([&outcome](const MailOutcome &ended) { outcome = ended; }))
        return std::nullopt;
    static_cast<void>(test::finished(window));
    return outcome;
}

// Typing one character at a time, also characters that have no key of their own here.
void type(QWidget *widget, const QString &text) {
    for (const QChar character : text) {
        // A line edit inserts the text carried by the key event and does not need a known key, so
        // digits of other scripts can be typed too.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

// The port rows test a PortField by itself; the other tests open a whole window through the
// fixture.
class TestEmailPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void portField_data();
    void portField();
    void passwordMaskedWithStars();

    void bothMailButtonsSendTheSameMessage();
    void mailFailureShowsWhereTheClickCameFrom_data();
    void mailFailureShowsWhereTheClickCameFrom();
    void typedPasswordIsSentOnlyAfterSave();
    void wrongPassphraseSaveKeepsTheStoredToken_data();
    void wrongPassphraseSaveKeepsTheStoredToken();
};

// Each row reads as start text, action, the action's text and expected result. Backspace and cut
// use no text, so theirs is empty. Qt Test turns the plain literals into QString from UTF-8, which
// the non-ASCII rows depend on.
void TestEmailPage::portField_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");

    QTest::newRow("digits typed") << ""
                                  << "type"
                                  << "587"
                                  << "587";
    // A refused character leaves the field as it was; it does not empty it.
    QTest::newRow("letter typed") << "25"
                                  << "type"
                                  << "a"
                                  << "25";
    QTest::newRow("blank typed") << "25"
                                 << "type"
                                 << " "
                                 << "25";
    QTest::newRow("minus typed") << ""
                                 << "type"
                                 << "-"
                                 << "";
    // Digits of other scripts pass the check and stay as typed; they are not turned into 0 to 9.
    QTest::newRow("Arabic-Indic digits typed") << ""
                                               << "type"
                                               << "٥٨٧"
                                               << "٥٨٧";
    // Accepted as well, though Unicode does not class the superscript two as a decimal digit.
    QTest::newRow("superscript digit typed") << "4"
                                             << "type"
                                             << "²"
                                             << "4²";
    QTest::newRow("digits pasted") << ""
                                   << "paste"
                                   << "443"
                                   << "443";
    // A paste is a single insertion, checked as one. The "5" is not picked out of "5a", so the
    // result is "2" and not "25".
    QTest::newRow("mixed text pasted is refused whole") << "2"
                                                        << "paste"
                                                        << "5a"
                                                        << "2";
    QTest::newRow("backspace deletes a digit") << "587"
                                               << "backspace"
                                               << ""
                                               << "58";
    QTest::newRow("cut deletes the selection") << "587"
                                               << "cut"
                                               << ""
                                               << "";
    // The selected "587" is deleted first, which leaves an empty field, and then the "2" is
    // inserted.
    QTest::newRow("selection replaced by a digit") << "587"
                                                   << "replace"
                                                   << "2"
                                                   << "2";
    // Two changes: the deletion of the digits passes, the insertion of the letter does not.
    QTest::newRow("selection replaced by a letter") << "587"
                                                    << "replace"
                                                    << "x"
                                                    << "";
    QTest::newRow("loaded digits") << "587"
                                   << "load"
                                   << "25"
                                   << "25";
    // Loading also takes two steps. The old "587" is already gone when "2a5" is refused, so the
    // field ends up empty, neither "587" nor "25".
    QTest::newRow("loaded text with a letter") << "587"
                                               << "load"
                                               << "2a5"
                                               << "";
}

void TestEmailPage::portField() {
    QFETCH(QString, before);
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QString, after);

    PortField field;
    field.writeText(before);
    // Makes sure the start text itself got past the check; otherwise the final comparison would be
    // about a different change.
    QCOMPARE(field.text(), before);
    // Typing then goes on behind the text, and backspace takes the last digit: "587" becomes "58".
    field.setCursorPosition(static_cast<int>(before.size()));

    if (action == u"type"_s) {
        type(&field, text);
    } else if (action == u"paste"_s) {
        QGuiApplication::clipboard()->setText(text);
        // Without this, a clipboard that did not take the text would look like a refused paste in
        // the "mixed text" row.
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        field.paste();
    } else if (action == u"backspace"_s) {
        QTest::keyClick(&field, Qt::Key_Backspace);
    } else if (action == u"cut"_s) {
        field.selectAll();
        field.cut();
    } else if (action == u"replace"_s) {
        field.selectAll();
        type(&field, text);
    } else {
        // What remains is "load", the way stored settings get into the field.
        field.writeText(text);
    }
    QCOMPARE(field.text(), after);
    QCOMPARE(field.alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
}

void TestEmailPage::passwordMaskedWithStars() {
    test::WindowFixture fixture;
    MainWindow &window = fixture.start();
    window.show();
    // The email page is the third tab, counted from 0.
    window.notebook()->setCurrentIndex(2);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *password = window.emailSettingsTab()->text_email_password;
    QTest::keyClicks(password, u"pa$$ word"_s);
    QCOMPARE(password->text(), u"pa$$ word"_s);
    // The nine characters of "pa$$ word", blank included, show as nine stars, while text() still
    // returns what was typed.
    QCOMPARE(password->displayText(), u"*********"_s);
}

void TestEmailPage::bothMailButtonsSendTheSameMessage() {
    test::WindowFixture fixture;
    MainWindow &window = fixture.start();
    prepareSend(fixture, window, u"smtp.example.com"_s, 587);
    EmailSettingsTab *email = window.emailSettingsTab();
    QTest::keyClicks(email->text_email_password, ServerPassword);
    // Needed before sending: the message takes the saved password, not the one in the field.
    QTest::mouseClick(email->button_save, Qt::LeftButton);

    QTest::mouseClick(window.findChild<QPushButton *>(u"button_send_report"_s), Qt::LeftButton);
    QVERIFY(test::finished(window));
    const QString sent = u"Email sent: [ alice@example.com, bob@example.org ]"_s;
    QCOMPARE(window.RptStatus(), sent);
    // The outcome belongs to the page of the click. The email page must stay silent about a send
    // started from the other button.
    QVERIFY(email->status().isEmpty());

    QTest::mouseClick(email->button_test_email, Qt::LeftButton);
    QVERIFY(test::finished(window));
    QCOMPARE(email->status(), sent);

    // A third send without a button, to compare the outcome that a caller gets with the text that
    // the pages show.
    const std::optional<MailOutcome> outcome = sendAndWait(window);
    QVERIFY(outcome);
    QCOMPARE(*outcome, MailOutcome::sentTo({u"alice@example.com"_s, u"bob@example.org"_s}));
    // Two clicks and one direct call make three messages, all of which have to be alike.
    QCOMPARE(fixture.sender.sent.size(), 3);
    for (const MailMessage &message : fixture.sender.sent) {
        QCOMPARE(message.server, u"smtp.example.com"_s);
        QCOMPARE(message.port, 587);
        QCOMPARE(message.user, ServerUser);
        QCOMPARE(message.password, ServerPassword);
        QCOMPARE(message.sender, u"Reports <reports@example.com>"_s);
        QCOMPARE(message.recipients, QStringList({u"alice@example.com"_s, u"bob@example.org"_s}));
        QCOMPARE(message.subject, u"Quorvel System - Test Email"_s);
        QCOMPARE(message.attachmentPath, fixture.file(u"out/Quorvel.pdf"_s));
    }
}

void TestEmailPage::mailFailureShowsWhereTheClickCameFrom_data() {
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<bool>("onEmailPage");

    // The second column says which of the two status texts must show the failure; the other has to
    // stay empty.
    QTest::newRow("Send Report by Email") << "button_send_report" << false;
    QTest::newRow("Send Test Email") << "button_test_email" << true;
}

void TestEmailPage::mailFailureShowsWhereTheClickCameFrom() {
    QFETCH(QString, buttonName);
    QFETCH(bool, onEmailPage);

    test::WindowFixture fixture;
    MainWindow &window = fixture.start();
    prepareSend(fixture, window, u"smtp.example.com"_s, 587);
    // Makes the fixture's sender fail with this reason. The page puts "Email failed: " in front of
    // it.
    fixture.sender.failure = u"The server refused the sign-in."_s;

    QTest::mouseClick(window.findChild<QPushButton *>(buttonName), Qt::LeftButton);
    QVERIFY(test::finished(window));
    const QString failed = u"Email failed: The server refused the sign-in."_s;
    QCOMPARE(onEmailPage ? window.emailSettingsTab()->status() : window.RptStatus(), failed);
    QVERIFY((onEmailPage ? window.RptStatus() : window.emailSettingsTab()->status()).isEmpty());
    // The command's outcome says so itself, for a caller that does not read the text.
    const std::optional<MailOutcome> outcome = sendAndWait(window);
    // An outcome exists although the mail failed; none would mean that the send never started.
    QVERIFY(outcome);
    QVERIFY(!outcome->sent);
    QCOMPARE(outcome->text, failed);
}

void TestEmailPage::typedPasswordIsSentOnlyAfterSave() {
    // Declared before the server, so it is destroyed after it: the certificates and the mail
    // folder exist as long as the server does.
    QTemporaryDir certificateDir;
    QVERIFY(certificateDir.isValid());
    const test::TestCertificates certificates = test::TestCertificates::make(certificateDir.path());
    // Set before any mail is sent, so that the real sender can verify the server's certificate
    // against the test's own authority.
    qputenv("QUORVEL_SMTP_CA_FILE", QFile::encodeName(certificates.caFile));
    QVERIFY(QDir(certificateDir.path()).mkpath(u"mail"_s));
    test::SmtpTestServer smtp(certificateDir.filePath(u"mail"_s), ServerUser, ServerPassword,
                              &certificates);
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));

    test::WindowFixture fixture;
    MainWindow &window = fixture.startWithRealSender();
    prepareSend(fixture, window, u"127.0.0.1"_s, smtp.port());
    EmailSettingsTab *email = window.emailSettingsTab();

    // Typed but not saved: the password in memory (none yet) is the one sent.
    QTest::keyClicks(email->text_email_password, ServerPassword);
    QTest::mouseClick(email->button_test_email, Qt::LeftButton);
    QVERIFY(test::finished(window));
    QVERIFY2(email->status().startsWith(u"Email failed: "_s), qPrintable(email->status()));
    // The failure alone could come from the answer to a sent mail; the count shows that the server
    // took no message.
    QCOMPARE(smtp.received().size(), 0);

    QTest::mouseClick(email->button_save, Qt::LeftButton);
    QTest::mouseClick(email->button_test_email, Qt::LeftButton);
    QVERIFY(test::finished(window));
    QCOMPARE(email->status(), u"Email sent: [ alice@example.com, bob@example.org ]"_s);
    // One message after two attempts: only the send that followed the Save got through.
    QCOMPARE(smtp.received().size(), 1);
    QCOMPARE(smtp.received().first()[u"login"_s].toString(), ServerUser);

    // Another password typed over it is not sent until it is saved.
    email->clearPasswordField();
    QTest::keyClicks(email->text_email_password, u"wrong"_s);
    QTest::mouseClick(window.findChild<QPushButton *>(u"button_send_report"_s), Qt::LeftButton);
    QVERIFY(test::finished(window));
    QCOMPARE(window.RptStatus(), u"Email sent: [ alice@example.com, bob@example.org ]"_s);
    // The server knows only the right password, so a second message proves that the saved one was
    // used and not "wrong".
    QCOMPARE(smtp.received().size(), 2);
    // The variable holds for the whole process, and its file disappears with the certificate
    // folder at the end of this test.
    qunsetenv("QUORVEL_SMTP_CA_FILE");
}

void TestEmailPage::wrongPassphraseSaveKeepsTheStoredToken_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("nothing typed: the token stays") << QString();
    QTest::newRow("a new password typed: it replaces the token") << u"new pa55"_s;
}

// A file saved under one passphrase, opened under another: the page says so, and a Save of the
// other fields must not replace the stored password with an empty one.
void TestEmailPage::wrongPassphraseSaveKeepsTheStoredToken() {
    QFETCH(QString, typed);
    test::WindowFixture fixture;
    const QByteArray token =
        encrypt_string(u"stored pa55"_s, u"another passphrase"_s).value().toLatin1();
    // Written before the window starts, because the page loads the file then. The token is the
    // fifth of seven lines, and no line end follows the last.
    writeFile(fixture.file(u"email-configurations.cnf"_s),
              "smtp.old.example\n25\nTrue\nreporter\n" + token + "\nadmins@example.com\nq@x");
    MainWindow &window = fixture.start();
    EmailSettingsTab *email = window.emailSettingsTab();
    QVERIFY2(email->status().contains(u"cannot be read with this settings passphrase"_s),
             qPrintable(email->status()));
    QVERIFY(email->status().contains(u"A Save keeps it"_s));
    QCOMPARE(email->text_email_server->text(), u"smtp.old.example"_s);

    email->text_email_server->setText(u"smtp.new.example"_s);
    // The first row types nothing, so Save finds an empty password field while a stored token
    // exists.
    QTest::keyClicks(email->text_email_password, typed);
    QTest::mouseClick(email->button_save, Qt::LeftButton);

    const QList<QByteArray> lines =
        readFile(fixture.file(u"email-configurations.cnf"_s)).split('\n');
    // The last value has no line end after it; one more would make split() return an eighth, empty
    // part.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QByteArray("smtp.new.example"));
    if (typed.isEmpty()) {
        // The very same token, byte for byte: under the old passphrase the password can still be
        // read.
        QCOMPARE(lines[4], token);
        return;
    }
    // The new token belongs to the passphrase the window runs under, so from now on the file can
    // be read with it.
    QCOMPARE(decrypt_string(QString::fromLatin1(lines[4]), test::Passphrase).value(), typed);
    // The saved password is also the one in memory, so a send uses it without a restart.
    QCOMPARE(window.emailPassword(), typed);
}

// Widgets, the clipboard and key events need the QApplication that this main function creates.
QTEST_MAIN(TestEmailPage)
#include "tst_email_page.moc"
