// The "Email Configurations" page: server, port, TLS, account, sender and recipients, the
// "Send Test Email" and "Save" buttons, and a one-line status in the otherwise empty row 5.
#pragma once

#include "mail/mail_fields.h"

#include <QObject>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quorvel {

class PortField;
class StatusLine;

class EmailSettingsTab : public QObject {
    Q_OBJECT

public:
    // Builds the page's widgets into `page` (create_tab_EmaiCofigurations).
    explicit EmailSettingsTab(QWidget *page);

    // The fields and the check box as they stand now (saved or not).
    [[nodiscard]] MailFields settings() const;
    // Replaces every field's whole text; the port goes through the port field's check.
    void setSettings(const MailFields &settings);

    // What is typed in the masked password field (never filled from the file).
    [[nodiscard]] QString passwordText() const;
    void clearPasswordField();

    // Replaces the page's one-line status and its tooltip.
    void showStatus(const QString &text);

    // "Send Test Email" and "Save" take clicks (false while a command runs).
    void setCommandsEnabled(bool enabled);
    [[nodiscard]] QString status() const;

    QLineEdit *text_email_server = nullptr;
    PortField *text_email_port = nullptr;
    QCheckBox *checkbuttonTLS = nullptr;
    QLineEdit *text_email_username = nullptr;
    QLineEdit *text_email_password = nullptr;
    QLineEdit *text_email_addr_from = nullptr;
    QLineEdit *text_email_addr = nullptr;
    QLineEdit *text_testemail_addr = nullptr;
    StatusLine *txt_EmailStatus = nullptr;
    QPushButton *button_test_email = nullptr;
    QPushButton *button_save = nullptr;

Q_SIGNALS:
    void sendTestEmailRequested();
    void saveRequested();
    void tlsToggled(bool enabled);
};

} // namespace quorvel
