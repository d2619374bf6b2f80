// The main window: menus, the notebook of three pages, and the front end of the report job,
// the settings files and the report e-mail.
#pragma once

#include "common/result.h"
#include "job/report_front_end.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace quorvel {

class EmailSettingsTab;
class MailSender;
struct MailOutcome;
class PathChooser;
class ReportSettingsTab;
class ScriptShell;
class Show_About_Window;
class UrlOpener;

class MainWindow : public QMainWindow, public ReportFrontEnd {
    Q_OBJECT

public:
    // The outside effects the window reaches through seams; each one left empty gets the real
    // implementation (dialogs, the desktop browser, Windows PowerShell, the platform's sender).
    struct Seams {
        PathChooser *chooser = nullptr;
        UrlOpener *urlOpener = nullptr;
        ScriptShell *shell = nullptr;
        MailSender *mailSender = nullptr;
    };

    // Builds the window, then loads the report settings and the e-mail settings from the
    // current working directory. Nothing is shown yet.
    MainWindow();
    explicit MainWindow(Seams seams);
    ~MainWindow() override;

    static inline const QSize Size{700, 223};

    // The report job's front end.
    [[nodiscard]] ReportSettings reportSettings() const override;
    void BrowseRptPath() override;
    // Throws Error when the file cannot be written.
    void SaveRptConfigurations() override;
    void showStatus(const QString &text) override;

    // The commands.
    void CreateReport();
    // Sends the report e-mail with the fields as they stand and `EmailPwd`; gives the outcome.
    [[nodiscard]] MailOutcome TestEmail();
    void LoadRptConfigurations();
    void LoadEmailConfigurations();
    // Fails when the file cannot be written; the earlier file and `EmailPwd` then stay.
    [[nodiscard]] Result<void> SaveEmailConfigurations();
    void open_new_window();
    void Exit_System();

    [[nodiscard]] QString RptStatus() const;
    [[nodiscard]] bool tlsEnabled() const { return ChkBoxEmailTLS; }
    [[nodiscard]] const QString &emailPassword() const { return EmailPwd; }

    [[nodiscard]] QTabWidget *notebook() const { return m_notebook; }
    [[nodiscard]] ReportSettingsTab *reportSettingsTab() const { return m_reportTab; }
    [[nodiscard]] EmailSettingsTab *emailSettingsTab() const { return m_emailTab; }
    // The About window while it is open.
    [[nodiscard]] Show_About_Window *aboutWindow() const;

    QLineEdit *txt_RptStatus = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenus();
    void create_main_widgets();
    void create_tab_main(QWidget *page);
    void create_tab_Settings(QWidget *page);
    void create_tab_EmaiCofigurations(QWidget *page);

    // The button handlers: they catch what the command throws and show it in one line.
    void onSaveReportSettings();
    void onSaveEmailSettings();
    void onSendReportByEmail();
    void onSendTestEmail();

    // Created first, before the window's title, size or any widget.
    bool ChkBoxEmailTLS = false;
    QString EmailPwd;

    std::unique_ptr<PathChooser> m_ownChooser;
    std::unique_ptr<UrlOpener> m_ownUrlOpener;
    std::unique_ptr<ScriptShell> m_ownShell;
    // After the shell: the platform's sender may run its scripts through it.
    std::unique_ptr<MailSender> m_ownMailSender;
    PathChooser *m_chooser;
    UrlOpener *m_urlOpener;
    ScriptShell *m_shell;
    MailSender *m_mailSender;

    QTabWidget *m_notebook = nullptr;
    QWidget *m_mainPage = nullptr;
    QGridLayout *m_mainGrid = nullptr;
    ReportSettingsTab *m_reportTab = nullptr;
    EmailSettingsTab *m_emailTab = nullptr;
    QPointer<Show_About_Window> m_about;
};

} // namespace quorvel
