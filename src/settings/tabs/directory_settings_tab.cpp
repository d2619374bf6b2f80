// The "Directory" page: a seven-column grid like the "Email Configurations" page beside it.
#include "settings/tabs/directory_settings_tab.h"

#include "settings/tabs/page_grid.h"
#include "settings/tabs/path_chooser.h"
#include "settings/tabs/status_line.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace quorvel {

// The tab is a child of `page`, so Qt deletes it along with the page. `chooser` is kept by
// reference and must outlive every click on "Select".
DirectorySettingsTab::DirectorySettingsTab(QWidget *page, PathChooser &chooser)
    : QObject(page)
    , m_page(page)
    , m_chooser(chooser) {
    QGridLayout *grid = sevenColumnGrid(page);

    addLabel(grid, "LDAP Server", 0, 0);
    text_ldap_uri = singleLineEntry(page, QStringLiteral("text_ldap_uri"),
                                    QStringLiteral("ldaps://dc1.example.com (empty: no LDAP)"));
    // The numbers are row, column, row span and column span: this entry covers columns 1 to 6,
    // beside the label in column 0.
    grid->addWidget(text_ldap_uri, 0, 1, 1, 6);

    addLabel(grid, "Bind User", 1, 0);
    text_ldap_user = singleLineEntry(page, QStringLiteral("text_ldap_user"),
                                     QStringLiteral("empty: Kerberos ticket"));
    // Row 1 holds two pairs: label 0, user 1 to 2, label 3, password 4 to 6.
    grid->addWidget(text_ldap_user, 1, 1, 1, 2);
    addLabel(grid, "Password", 1, 3);
    text_ldap_password = singleLineEntry(page, QStringLiteral("text_ldap_password"));
    text_ldap_password->setEchoMode(QLineEdit::Password);
    grid->addWidget(text_ldap_password, 1, 4, 1, 3);

    addLabel(grid, "CA File", 2, 0);
    text_ldap_ca_file = singleLineEntry(page, QStringLiteral("text_ldap_ca_file"),
                                        QStringLiteral("empty: the system's authorities"));
    // One column less than the server entry, which leaves column 6 for "Select".
    grid->addWidget(text_ldap_ca_file, 2, 1, 1, 5);
    button_ldap_ca_file =
        namedButton(page, QStringLiteral("Select"), QStringLiteral("button_ldap_ca_file"));
    // Handled by the tab itself, unlike the other two buttons, whose clicks are passed on as
    // signals.
    connect(button_ldap_ca_file, &QPushButton::clicked, this, &DirectorySettingsTab::BrowseCaFile);
    grid->addWidget(button_ldap_ca_file, 2, 6);

    checkbutton_single_dc =
        new QCheckBox(QStringLiteral("Read last logons from this server only"), page);
    checkbutton_single_dc->setObjectName(QStringLiteral("checkbutton_single_dc"));
    grid->addWidget(checkbutton_single_dc, 3, 0, 1, 5);
    button_test_connection = namedButton(page, QStringLiteral("Test Connection"),
                                         QStringLiteral("button_test_connection"));
    // Signal to signal: the tab does no connecting or saving of its own, and whoever listens reads
    // the fields through settings() and passwordText().
    connect(button_test_connection, &QPushButton::clicked, this,
            &DirectorySettingsTab::testConnectionRequested);
    grid->addWidget(button_test_connection, 3, 5, 1, 2);

    txt_DirectoryStatus = new StatusLine(page, QStringLiteral("txt_DirectoryStatus"));
    grid->addWidget(txt_DirectoryStatus, 4, 0, 1, 7);

    button_save =
        namedButton(page, QStringLiteral("Save"), QStringLiteral("button_save_directory_settings"));
    connect(button_save, &QPushButton::clicked, this, &DirectorySettingsTab::saveRequested);
    grid->addWidget(button_save, 5, 0, 1, 7);
    // Row 6 is empty and the only one given a stretch here, so it takes the spare height and rows
    // 0 to 5 stay together at the top.
    grid->setRowStretch(6, 1);
}

// Builds a copy, so later typing does not alter it. The password is not part of it and has to be
// fetched with passwordText().
DirectorySettings DirectorySettingsTab::settings() const {
    DirectorySettings settings;
    settings.uri = text_ldap_uri->text().trimmed();
    settings.user = text_ldap_user->text().trimmed();
    settings.caFile = text_ldap_ca_file->text().trimmed();
    settings.singleDc = checkbutton_single_dc->isChecked();
    return settings;
}

// Leaves the password field alone; clearPasswordField() empties that.
void DirectorySettingsTab::setSettings(const DirectorySettings &settings) {
    text_ldap_uri->setText(settings.uri);
    text_ldap_user->setText(settings.user);
    text_ldap_ca_file->setText(settings.caFile);
    checkbutton_single_dc->setChecked(settings.singleDc);
}

QString DirectorySettingsTab::passwordText() const {
    // Not trimmed, unlike the other entries, since a space can belong to a password.
    return text_ldap_password->text();
}

void DirectorySettingsTab::clearPasswordField() {
    text_ldap_password->clear();
}

void DirectorySettingsTab::showStatus(const QString &text) {
    txt_DirectoryStatus->showStatus(text);
}

QString DirectorySettingsTab::status() const {
    return txt_DirectoryStatus->text();
}

// Only these two buttons are switched; the entries and "Select" stay usable, so the fields can
// change while a command runs.
void DirectorySettingsTab::setCommandsEnabled(bool enabled) {
    button_test_connection->setEnabled(enabled);
    button_save->setEnabled(enabled);
}

void DirectorySettingsTab::BrowseCaFile() {
    const QString current = text_ldap_ca_file->text().trimmed();
    // The dialog starts in the folder of the present file: "/etc/ssl/ca.pem" gives "/etc/ssl". A
    // relative path is resolved against the working directory, and an empty field leaves the start
    // folder to the chooser.
    const QString start = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    const QString chosen = m_chooser.openFile(m_page, QStringLiteral("Select the CA file"), start,
                                              QStringLiteral("PEM Certificate (*.pem *.crt)"));
    // The choice only fills the field; settings() picks it up from there.
    if (!chosen.isEmpty())
        text_ldap_ca_file->setText(chosen);
}

} // namespace quorvel
