// The main window: menus, the notebook of four pages, and the front end of the report job,
// the settings files and the report e-mail. The report job and the mail send run off the GUI
// thread, one command at a time, while the window keeps redrawing.
#pragma once

#include "common/result.h"
#include "job/report_front_end.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QGridLayout;
class QPushButton;
class QTabWidget;

namespace quorvel {

class BackgroundCommand;
class DirectorySettingsTab;
class EmailSettingsTab;
class MailSender;
struct LdapSettings;
struct MailOutcome;
class PathChooser;
class ReportSettingsTab;
class ScriptShell;
class Show_About_Window;
class StatusLine;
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

    // Builds the window, then loads the report settings and the e-mail settings from
    // `settingsFolder` (empty: the current working directory). Nothing is shown yet.
    MainWindow();
    explicit MainWindow(Seams seams, QString settingsFolder = {});
    // Stops a running command and waits for it to end.
    ~MainWindow() override;

    static inline const QSize Size{700, 223};

    // The report job's front end, on the GUI thread (the job reaches it through WorkerFrontEnd).
    [[nodiscard]] ReportSettings reportSettings() const override;
    void BrowseRptPath() override;
    // Throws Error when the file cannot be written.
    void SaveRptConfigurations() override;
    void showStatus(const QString &text) override;
    // The step after the job's last status text, in the status line.
    void showProgress(const ReportProgress &progress) override;

    // The commands. The report and the mail run off the GUI thread and return at once; while
    // one runs, the commands that could start another are disabled.
    void CreateReport();
    // Starts sending the report e-mail with the fields as they stand and `EmailPwd`, unless a
    // command is running; gives whether it started. `ended` receives the outcome on the GUI
    // thread once the send has ended.
    bool TestEmail(const std::function<void(const MailOutcome &outcome)> &ended);
    void LoadRptConfigurations();
    void LoadEmailConfigurations();
    void LoadDirectoryConfigurations();
    // Fails when the file cannot be written; the earlier file and the stored password then stay.
    [[nodiscard]] Result<void> SaveDirectoryConfigurations();
    // Starts binding to the directory the "Directory" page names, as "Create Report" would,
    // unless a command is running; the outcome shows in the page's status line.
    bool TestConnection();
    // The LDAP server, user, password (typed, else the stored one), CA file and single-DC
    // choice of the "Directory" page; nothing when it names no server.
    [[nodiscard]] std::optional<LdapSettings> directoryLdapSettings() const;
    // Fails when the file cannot be written; the earlier file and `EmailPwd` then stay.
    [[nodiscard]] Result<void> SaveEmailConfigurations();
    void open_new_window();
    // Ends the event loop with status 0; a running command is stopped first.
    void Exit_System();

    // The report written by the last successful run (empty until then), and opening it or its
    // folder through the URL opener: a double click on the status line, or its context menu.
    [[nodiscard]] const QString &reportPath() const { return m_reportPath; }
    void openReport();
    void openReportFolder();

    // Whether the report job or a mail send is running.
    [[nodiscard]] bool isBusy() const;

    [[nodiscard]] QString RptStatus() const;
    [[nodiscard]] bool tlsEnabled() const { return ChkBoxEmailTLS; }
    [[nodiscard]] const QString &emailPassword() const { return EmailPwd; }

    [[nodiscard]] QTabWidget *notebook() const { return m_notebook; }
    [[nodiscard]] ReportSettingsTab *reportSettingsTab() const { return m_reportTab; }
    [[nodiscard]] EmailSettingsTab *emailSettingsTab() const { return m_emailTab; }
    [[nodiscard]] DirectorySettingsTab *directorySettingsTab() const { return m_directoryTab; }
    // The About window while it is open.
    [[nodiscard]] Show_About_Window *aboutWindow() const;

    StatusLine *txt_RptStatus = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Closing during a command stops it; the program ends once it has.
    void closeEvent(QCloseEvent *event) override;

private:
    void createMenus();
    void create_main_widgets();
    void create_tab_main(QWidget *page);
    void create_tab_Settings(QWidget *page);
    void create_tab_EmaiCofigurations(QWidget *page);
    void create_tab_Directory(QWidget *page);

    // The button handlers: they catch what the command throws and show it in one line, on the
    // page where the click came from.
    void onSaveReportSettings();
    void onSaveEmailSettings();
    void onSaveDirectorySettings();
    void onSendReportByEmail();
    void onSendTestEmail();
    // "Sending Email..." and then the outcome's text, through `show`.
    void sendMailShowingIn(const std::function<void(const QString &text)> &show);

    // Both report buttons, the File menu's report command, "Send Test Email" and both "Save"
    // buttons; and the busy cursor over the window while they are off.
    void setCommandsEnabled(bool enabled);
    void onCommandRunning(bool running);
    void showStatusMenu(const QPoint &position);

    // Created first, before the window's title, size or any widget.
    bool ChkBoxEmailTLS = false;
    QString EmailPwd;
    // The stored directory bind password, in clear in memory only.
    QString m_directoryPassword;

    QString m_settingsFolder;
    std::unique_ptr<PathChooser> m_ownChooser;
    std::unique_ptr<UrlOpener> m_ownUrlOpener;
    std::unique_ptr<ScriptShell> m_ownShell;
    // After the shell: the platform's sender may run its scripts through it.
    std::unique_ptr<MailSender> m_ownMailSender;
    PathChooser *m_chooser;
    UrlOpener *m_urlOpener;
    ScriptShell *m_shell = nullptr;
    MailSender *m_mailSender;
    // Declared after everything its work uses, so that it is stopped and waited for first.
    std::unique_ptr<BackgroundCommand> m_command;

    QTabWidget *m_notebook = nullptr;
    QWidget *m_mainPage = nullptr;
    QGridLayout *m_mainGrid = nullptr;
    QPushButton *m_createButton = nullptr;
    QPushButton *m_sendButton = nullptr;
    QAction *m_createAction = nullptr;
    ReportSettingsTab *m_reportTab = nullptr;
    EmailSettingsTab *m_emailTab = nullptr;
    DirectorySettingsTab *m_directoryTab = nullptr;
    QPointer<Show_About_Window> m_about;

    // The job's last status text, which its progress follows in the status line.
    QString m_jobStatus;
    QString m_reportPath;
    bool m_exitWhenStopped = false;
};

} // namespace quorvel
