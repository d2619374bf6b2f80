// The "Directory" page: the LDAP server the window collects from, the bind user and password,
// the CA file with a chooser, the single-DC choice, "Test Connection", a one-line status and
// "Save".
#pragma once

#include "settings/directory_settings.h"

#include <QObject>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quorvel {

class PathChooser;
class StatusLine;

class DirectorySettingsTab : public QObject {
    Q_OBJECT

public:
    // Builds the page's widgets into `page`; "Select" asks `chooser` for the CA file.
    DirectorySettingsTab(QWidget *page, PathChooser &chooser);

    // The fields as they stand now (saved or not).
    [[nodiscard]] DirectorySettings settings() const;
    void setSettings(const DirectorySettings &settings);

    // What is typed in the masked password field (never filled from the file).
    [[nodiscard]] QString passwordText() const;
    void clearPasswordField();

    void showStatus(const QString &text);
    [[nodiscard]] QString status() const;

    // "Test Connection" and "Save" take clicks (false while a command runs).
    void setCommandsEnabled(bool enabled);

    // Asks the chooser for the CA file; a cancelled choice keeps the field.
    void BrowseCaFile();

    QLineEdit *text_ldap_uri = nullptr;
    QLineEdit *text_ldap_user = nullptr;
    QLineEdit *text_ldap_password = nullptr;
    QLineEdit *text_ldap_ca_file = nullptr;
    QPushButton *button_ldap_ca_file = nullptr;
    QCheckBox *checkbutton_single_dc = nullptr;
    QPushButton *button_test_connection = nullptr;
    StatusLine *txt_DirectoryStatus = nullptr;
    QPushButton *button_save = nullptr;

Q_SIGNALS:
    void testConnectionRequested();
    void saveRequested();

private:
    QWidget *m_page;
    PathChooser &m_chooser;
};

} // namespace quorvel
