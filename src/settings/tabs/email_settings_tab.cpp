// The "Email Configurations" page: a seven-column grid of labels and entries, the test-mail and
// save buttons, and the status of those two buttons in row 5.
#include "settings/tabs/email_settings_tab.h"

#include "settings/tabs/page_grid.h"
#include "settings/tabs/port_field.h"
#include "settings/tabs/status_line.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

namespace quorvel {

namespace {

// Every style masks passwords with a character of its own ("●" in most); this page's field
// shows one "*" per character, at once.
class StarPasswordStyle : public QProxyStyle {
public:
    // Answers two hints itself and hands the others to the wrapped style, so the field otherwise
    // looks like its neighbours.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        // The hint's result is an int holding the character's code, so the literal converts
        // directly.
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        // A delay of 0 ms masks each typed character without showing it first.
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

EmailSettingsTab::EmailSettingsTab(QWidget *page)
    : QObject(page) {
    QGridLayout *grid = sevenColumnGrid(page);

    addLabel(grid, "Email Server", 0, 0);
    text_email_server = singleLineEntry(page, QStringLiteral("text_email_server"));
    grid->addWidget(text_email_server, 0, 1, 1, 2);
    addLabel(grid, "Port", 0, 3);
    text_email_port = new PortField(page);
    text_email_port->setObjectName(QStringLiteral("text_email_port"));
    grid->addWidget(text_email_port, 0, 4);
    addLabel(grid, "Enable TLS", 0, 5);
    checkbuttonTLS = new QCheckBox(page);
    checkbuttonTLS->setObjectName(QStringLiteral("checkbuttonTLS"));
    grid->addWidget(checkbuttonTLS, 0, 6, Qt::AlignLeft);
    connect(checkbuttonTLS, &QCheckBox::toggled, this, &EmailSettingsTab::tlsToggled);

    addLabel(grid, "Username", 1, 0);
    text_email_username = singleLineEntry(page, QStringLiteral("text_email_username"));
    grid->addWidget(text_email_username, 1, 1, 1, 2);
    addLabel(grid, "Password", 1, 3);
    text_email_password = singleLineEntry(page, QStringLiteral("text_email_password"));
    text_email_password->setEchoMode(QLineEdit::Password);
    // A widget does not own the style it is given; the field does, as its child.
    auto *stars = new StarPasswordStyle;
    stars->setParent(text_email_password);
    text_email_password->setStyle(stars);
    grid->addWidget(text_email_password, 1, 4, 1, 2);

    addLabel(grid, "Email From", 2, 0);
    text_email_addr_from = singleLineEntry(page, QStringLiteral("text_email_addr_from"));
    grid->addWidget(text_email_addr_from, 2, 1, 1, 6);

    addLabel(grid, "Email Addresses", 3, 0);
    text_email_addr = singleLineEntry(page, QStringLiteral("text_email_addr"));
    grid->addWidget(text_email_addr, 3, 1, 1, 6);

    addLabel(grid, "Test Email Address", 4, 0);
    text_testemail_addr = singleLineEntry(page, QStringLiteral("text_testemail_addr"));
    grid->addWidget(text_testemail_addr, 4, 1, 1, 4);
    button_test_email =
        namedButton(page, QStringLiteral("Send Test Email"), QStringLiteral("button_test_email"));
    connect(button_test_email, &QPushButton::clicked, this,
            &EmailSettingsTab::sendTestEmailRequested);
    grid->addWidget(button_test_email, 4, 5, 1, 2);

    // Row 5: the outcome of "Send Test Email" and "Save", a read-only line the user can scroll
    // when the reason is long.
    txt_EmailStatus = new StatusLine(page, QStringLiteral("txt_EmailStatus"));
    grid->addWidget(txt_EmailStatus, 5, 0, 1, 7);

    button_save =
        namedButton(page, QStringLiteral("Save"), QStringLiteral("button_save_email_settings"));
    connect(button_save, &QPushButton::clicked, this, &EmailSettingsTab::saveRequested);
    grid->addWidget(button_save, 6, 0, 1, 7);
    // No row has a weight: spare height stays below the last row.
    grid->setRowStretch(7, 1);
}

// The password and the test address are not part of the result; passwordText hands out the
// password separately.
MailFields EmailSettingsTab::settings() const {
    MailFields settings;
    settings.server = text_email_server->text();
    settings.port = text_email_port->text();
    settings.tls = checkbuttonTLS->isChecked();
    settings.user = text_email_username->text();
    settings.recipients = text_email_addr->text();
    settings.sender = text_email_addr_from->text();
    return settings;
}

void EmailSettingsTab::setSettings(const MailFields &settings) {
    text_email_server->setText(settings.server);
    // Unlike setText on the other fields, writeText can refuse its input: a port of "25a" leaves
    // the field empty, not at "25" or at its earlier value.
    text_email_port->writeText(settings.port);
    // Emits tlsToggled from inside this call if the state changes, at a moment when the user name,
    // recipients and sender below still hold their old texts.
    checkbuttonTLS->setChecked(settings.tls);
    text_email_username->setText(settings.user);
    text_email_addr->setText(settings.recipients);
    text_email_addr_from->setText(settings.sender);
}

QString EmailSettingsTab::passwordText() const {
    return text_email_password->text();
}

// Empties the widget only. setSettings does not touch this field, so a typed password stays until
// this is called or the user edits it.
void EmailSettingsTab::clearPasswordField() {
    text_email_password->clear();
}

void EmailSettingsTab::showStatus(const QString &text) {
    txt_EmailStatus->showStatus(text);
}

// Both buttons switch together, so neither command can be clicked while the other runs. The fields
// stay editable, so settings() may meanwhile return other values than the running command was
// given.
void EmailSettingsTab::setCommandsEnabled(bool enabled) {
    button_test_email->setEnabled(enabled);
    button_save->setEnabled(enabled);
}

// Read back from the widget itself; no second copy of the text is kept here.
QString EmailSettingsTab::status() const {
    return txt_EmailStatus->text();
}

} // namespace quorvel
