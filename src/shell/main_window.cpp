// The main window: start-up order, menus, the notebook and its "Report Creation" page, and the
// command boundary where every failure becomes one line on screen and on standard error. The
// report job and the mail send run in a BackgroundCommand; what they need of the window comes
// back to the GUI thread.
#include "shell/main_window.h"

#include "common/error.h"
#include "common/input_file.h"
#include "directory/ldap/ldap_connection_check.h"
#include "job/domain_record_source.h"
#include "job/process_script_shell.h"
#include "job/report_job.h"
#include "mail/platform_mail_sender.h"
#include "mail/report_mail.h"
#include "settings/directory_settings.h"
#include "settings/email_settings.h"
#include "settings/report_settings.h"
#include "settings/settings_file.h"
#include "settings/settings_passphrase.h"
#include "settings/tabs/dialog_path_chooser.h"
#include "settings/tabs/directory_settings_tab.h"
#include "settings/tabs/email_settings_tab.h"
#include "settings/tabs/report_settings_tab.h"
#include "settings/tabs/status_line.h"
#include "shell/background_command.h"
#include "shell/desktop_url_opener.h"
#include "shell/show_about_window.h"
#include "shell/window_placement.h"
#include "shell/worker_front_end.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace quorvel {

namespace {

// A grid cell with its own padding on each side, as the pages' layouts give it per widget.
void addPadded(QGridLayout *grid, QWidget *widget, int row, int column, int rowSpan, int columnSpan,
               int padX, int padY) {
    auto *cell = new QVBoxLayout;
    cell->setContentsMargins(padX, padY, padX, padY);
    cell->addWidget(widget);
    grid->addLayout(cell, row, column, rowSpan, columnSpan);
}

void reportOnStandardError(const QString &text) {
    QTextStream(stderr) << text << Qt::endl;
}

} // namespace

MainWindow::MainWindow()
    : MainWindow(Seams{}) {}

MainWindow::MainWindow(Seams seams, QString settingsFolder)
    : ChkBoxEmailTLS(false)
    , EmailPwd()
    , m_settingsFolder(std::move(settingsFolder))
    , m_chooser(seams.chooser)
    , m_urlOpener(seams.urlOpener)
    , m_shell(seams.shell)
    , m_mailSender(seams.mailSender)
    , m_command(std::make_unique<BackgroundCommand>()) {
    connect(m_command.get(), &BackgroundCommand::runningChanged, this,
            &MainWindow::onCommandRunning);
    if (!m_chooser) {
        m_ownChooser = std::make_unique<DialogPathChooser>();
        m_chooser = m_ownChooser.get();
    }
    if (!m_urlOpener) {
        m_ownUrlOpener = std::make_unique<DesktopUrlOpener>();
        m_urlOpener = m_ownUrlOpener.get();
    }
    if (!m_shell) {
        // Closing the window ends a running PowerShell at once.
        m_ownShell = std::make_unique<ProcessScriptShell>(m_command->stopToken());
        m_shell = m_ownShell.get();
    }
    if (!m_mailSender) {
        m_ownMailSender = createPlatformMailSender(*m_shell, m_command->stopToken());
        m_mailSender = m_ownMailSender.get();
    }

    setWindowTitle(QStringLiteral("AD Executive Summary Report"));
    createMenus();
    create_main_widgets();

    // The 700 x 223 are the window's content; the menu bar sits above it, as a native menu
    // would outside the client area.
    centralWidget()->setFixedSize(Size);
    setFixedSize(Size.width(), Size.height() + menuBar()->sizeHint().height());
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen)
        move(centredTopLeft(screen->size(), Size));

    LoadRptConfigurations();
    LoadEmailConfigurations();
    LoadDirectoryConfigurations();
}

MainWindow::~MainWindow() {
    // The command's work uses the shell, the sender and the window: it ends before they go.
    m_command->stopAndWait();
}

void MainWindow::createMenus() {
    // The shortcut texts are only shown: no key is bound anywhere, and there are no mnemonics.
    const auto entry = [this](QMenu *menu, const QString &text, const QString &shortcutText,
                              void (MainWindow::*command)()) {
        QAction *action = menu->addAction(text + QLatin1Char('\t') + shortcutText);
        connect(action, &QAction::triggered, this, command);
        return action;
    };

    QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("menu_file"));
    file->setTearOffEnabled(false);
    m_createAction = entry(file, QStringLiteral("Create Quorvel"), QStringLiteral("Ctrl+N"),
                           &MainWindow::CreateReport);
    entry(file, QStringLiteral("Exit"), QStringLiteral("Ctrl+E"), &MainWindow::Exit_System);

    QMenu *help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("menu_help"));
    help->setTearOffEnabled(false);
    entry(help, QStringLiteral("About"), QStringLiteral("Ctrl+A"), &MainWindow::open_new_window);
}

void MainWindow::create_main_widgets() {
    auto *content = new QWidget(this);
    setCentralWidget(content);
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);

    m_notebook = new QTabWidget(content);
    m_notebook->setObjectName(QStringLiteral("notebook"));
    addPadded(grid, m_notebook, 0, 0, 1, 3, 5, 5);
    // No row has a weight: the notebook keeps its natural height and spare height stays below.
    grid->setRowStretch(1, 1);

    const QString titles[] = {QStringLiteral("Report Creation"), QStringLiteral("Report Settings"),
                              QStringLiteral("Email Configurations"), QStringLiteral("Directory")};
    QWidget *pages[4];
    for (int index = 0; index < 4; ++index) {
        pages[index] = new QWidget(m_notebook);
        m_notebook->addTab(pages[index], titles[index]);
    }
    m_notebook->setCurrentIndex(0);

    create_tab_main(pages[0]);
    create_tab_Settings(pages[1]);
    create_tab_EmaiCofigurations(pages[2]);
    create_tab_Directory(pages[3]);
}

void MainWindow::create_tab_main(QWidget *page) {
    auto *grid = new QGridLayout(page);
    m_mainPage = page;
    m_mainGrid = grid;
    page->installEventFilter(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setRowStretch(0, 0);
    for (int row = 1; row <= 4; ++row)
        grid->setRowStretch(row, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 0);

    txt_RptStatus =
        new StatusLine(page, QStringLiteral("txt_RptStatus"), StatusLine::Frame::Framed);
    addPadded(grid, txt_RptStatus, 0, 0, 1, 3, 2, 3);
    // The report just written opens from here, without a button of its own.
    txt_RptStatus->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(txt_RptStatus, &QWidget::customContextMenuRequested, this, &MainWindow::showStatusMenu);
    connect(txt_RptStatus, &StatusLine::doubleClicked, this, &MainWindow::openReport);

    m_createButton = new QPushButton(QStringLiteral("Create Report"), page);
    m_createButton->setObjectName(QStringLiteral("button_create_report"));
    m_sendButton = new QPushButton(QStringLiteral("Send Report by Email"), page);
    m_sendButton->setObjectName(QStringLiteral("button_send_report"));
    for (QPushButton *button : {m_createButton, m_sendButton})
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    addPadded(grid, m_createButton, 1, 0, 2, 3, 5, 5);
    addPadded(grid, m_sendButton, 3, 0, 2, 3, 5, 5);
    connect(m_createButton, &QPushButton::clicked, this, &MainWindow::CreateReport);
    connect(m_sendButton, &QPushButton::clicked, this, &MainWindow::onSendReportByEmail);
}

void MainWindow::showStatusMenu(const QPoint &position) {
    auto *menu = new QMenu(txt_RptStatus);
    menu->setObjectName(QStringLiteral("menu_status"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool created = !m_reportPath.isEmpty();
    menu->addAction(QStringLiteral("Open report"), this, &MainWindow::openReport)
        ->setEnabled(created);
    menu->addAction(QStringLiteral("Open folder"), this, &MainWindow::openReportFolder)
        ->setEnabled(created);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Copy"), this,
                    [this] { QGuiApplication::clipboard()->setText(txt_RptStatus->text()); })
        ->setEnabled(!txt_RptStatus->text().isEmpty());
    // Not exec(): the menu must not hold up the window's own loop.
    menu->popup(txt_RptStatus->mapToGlobal(position));
}

void MainWindow::openReport() {
    if (!m_reportPath.isEmpty())
        m_urlOpener->openUrl(QUrl::fromLocalFile(QFileInfo(m_reportPath).absoluteFilePath()));
}

void MainWindow::openReportFolder() {
    if (!m_reportPath.isEmpty())
        m_urlOpener->openUrl(QUrl::fromLocalFile(QFileInfo(m_reportPath).absolutePath()));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    // The four weighted rows share the spare height equally only when it divides by four;
    // the odd pixels go to an empty row below, so that both buttons are of one height.
    if (watched == m_mainPage && event->type() == QEvent::Resize) {
        const int statusRow = txt_RptStatus->sizeHint().height() + 2 * 3;
        const int shared = m_mainPage->height() - statusRow;
        m_mainGrid->setRowMinimumHeight(5, shared > 0 ? shared % 4 : 0);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::create_tab_Settings(QWidget *page) {
    m_reportTab = new ReportSettingsTab(page, *m_chooser);
    connect(m_reportTab, &ReportSettingsTab::saveRequested, this,
            &MainWindow::onSaveReportSettings);
}

void MainWindow::create_tab_EmaiCofigurations(QWidget *page) {
    m_emailTab = new EmailSettingsTab(page);
    connect(m_emailTab, &EmailSettingsTab::tlsToggled, this,
            [this](bool enabled) { ChkBoxEmailTLS = enabled; });
    connect(m_emailTab, &EmailSettingsTab::saveRequested, this, &MainWindow::onSaveEmailSettings);
    connect(m_emailTab, &EmailSettingsTab::sendTestEmailRequested, this,
            &MainWindow::onSendTestEmail);
}

void MainWindow::create_tab_Directory(QWidget *page) {
    m_directoryTab = new DirectorySettingsTab(page, *m_chooser);
    connect(m_directoryTab, &DirectorySettingsTab::saveRequested, this,
            &MainWindow::onSaveDirectorySettings);
    connect(m_directoryTab, &DirectorySettingsTab::testConnectionRequested, this,
            &MainWindow::TestConnection);
}

ReportSettings MainWindow::reportSettings() const {
    return m_reportTab->settings();
}

void MainWindow::BrowseRptPath() {
    m_reportTab->BrowseRptPath();
}

void MainWindow::SaveRptConfigurations() {
    saveReportSettings(m_reportTab->settings(), m_settingsFolder).orThrow();
}

void MainWindow::showStatus(const QString &text) {
    m_jobStatus = text;
    txt_RptStatus->showStatus(text);
}

void MainWindow::showProgress(const ReportProgress &progress) {
    txt_RptStatus->showStatus(m_jobStatus + QStringLiteral(" - ") + progressText(progress));
}

QString MainWindow::RptStatus() const {
    return txt_RptStatus->text();
}

bool MainWindow::isBusy() const {
    return m_command->isRunning();
}

void MainWindow::setCommandsEnabled(bool enabled) {
    m_createButton->setEnabled(enabled);
    m_sendButton->setEnabled(enabled);
    m_createAction->setEnabled(enabled);
    m_reportTab->setCommandsEnabled(enabled);
    m_emailTab->setCommandsEnabled(enabled);
    m_directoryTab->setCommandsEnabled(enabled);
}

void MainWindow::onCommandRunning(bool running) {
    setCommandsEnabled(!running);
    if (running)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    if (!running && m_exitWhenStopped)
        QCoreApplication::exit(0);
}

void MainWindow::CreateReport() {
    if (isBusy())
        return;
    m_reportPath.clear();
    struct Outcome {
        QString reportPath;
        bool sampleData = false;
    };
    const auto outcome = std::make_shared<Outcome>();
    // Everything the job reads of the window or shows in it goes through the GUI thread.
    BackgroundCommand *const command = m_command.get();
    ScriptShell *const shell = m_shell;
    std::optional<LdapSettings> directory = directoryLdapSettings();
    static_cast<void>(m_command->start(
        [this, command, shell, outcome, directory] {
            WorkerFrontEnd frontEnd(*this, *command);
            DomainRecordSource source(*shell, directory);
            ReportJob job(frontEnd, source);
            job.setStopToken(command->stopToken());
            if (job.CreateReport())
                outcome->reportPath = job.reportPath();
            outcome->sampleData = job.usedSampleData();
        },
        [this, outcome](const QString &failure) {
            if (!failure.isEmpty()) {
                const QString text = reportFailedText(failure);
                showStatus(text);
                reportOnStandardError(text);
                return;
            }
            m_reportPath = outcome->reportPath;
            if (!m_reportPath.isEmpty() && outcome->sampleData)
                txt_RptStatus->showStatus(txt_RptStatus->text(), ReportJob::SampleDataNote);
        }));
}

bool MainWindow::TestEmail(const std::function<void(const MailOutcome &outcome)> &ended) {
    if (isBusy())
        return false;
    const MailFields fields = m_emailTab->settings();
    const QString reportPath = ReportJob::reportPathIn(m_reportTab->settings().outputFolder);
    // The password is the one in memory: a typed one counts only after "Save".
    const QString password = EmailPwd;
    const auto outcome = std::make_shared<MailOutcome>();
    MailSender *const sender = m_mailSender;
    return m_command->start(
        [sender, fields, password, reportPath, outcome] {
            *outcome = sendReportMail(fields, password, reportPath, *sender);
        },
        [ended, outcome](const QString &failure) {
            const MailOutcome shown = failure.isEmpty() ? *outcome : MailOutcome::failed(failure);
            if (!shown.sent)
                reportOnStandardError(shown.text);
            ended(shown);
        });
}

void MainWindow::LoadRptConfigurations() {
    ReportSettings settings = m_reportTab->settings();
    if (const Result<void> loaded = loadReportSettings(settings, m_settingsFolder); !loaded) {
        showStatus(loaded.failure().message);
        reportOnStandardError(loaded.failure().message);
        return;
    }
    m_reportTab->setSettings(settings);
}

void MainWindow::LoadEmailConfigurations() {
    // Without a file there is nothing to decrypt, so no passphrase is asked for (or created).
    if (!inputFilePresent(settings_file::pathIn(m_settingsFolder, EmailSettingsFileName)))
        return;
    MailFields fields = m_emailTab->settings();
    const Result<QString> passphrase = settingsPassphrase();
    const Result<void> loaded =
        passphrase ? loadEmailSettings(fields, EmailPwd, *passphrase, m_settingsFolder)
                   : Result<void>(passphrase.failure());
    // A password that does not decrypt still leaves the other lines loaded.
    m_emailTab->setSettings(fields);
    if (!loaded) {
        m_emailTab->showStatus(loaded.failure().message);
        reportOnStandardError(loaded.failure().message);
        return;
    }
    m_emailTab->clearPasswordField();
}

void MainWindow::LoadDirectoryConfigurations() {
    if (!inputFilePresent(settings_file::pathIn(m_settingsFolder, DirectorySettingsFileName)))
        return;
    DirectorySettings settings = m_directoryTab->settings();
    const Result<std::optional<QString>> token = readDirectorySettings(settings, m_settingsFolder);
    std::optional<Failure> failure;
    if (!token) {
        failure = token.failure();
    } else if (token->has_value()) {
        // Without a stored password there is nothing to decrypt, so no passphrase is needed.
        const Result<QString> passphrase = settingsPassphrase();
        const Result<QString> password = passphrase ? decryptDirectoryPassword(**token, *passphrase)
                                                    : Result<QString>(passphrase.failure());
        if (password)
            m_directoryPassword = *password;
        else
            failure = password.failure();
    }
    // A password that does not decrypt still leaves the other lines loaded.
    m_directoryTab->setSettings(settings);
    if (failure) {
        m_directoryTab->showStatus(failure->message);
        reportOnStandardError(failure->message);
    }
}

Result<void> MainWindow::SaveDirectoryConfigurations() {
    const DirectorySettings settings = m_directoryTab->settings();
    const QString typed = m_directoryTab->passwordText();
    // With no password to encrypt no passphrase is asked for (or created); a token in the file
    // is then kept as it is.
    if (typed.isEmpty() && m_directoryPassword.isEmpty())
        return saveDirectorySettings(settings, m_directoryPassword, typed, QString(),
                                     m_settingsFolder);
    const Result<QString> passphrase = settingsPassphrase();
    if (!passphrase)
        return passphrase.failure();
    return saveDirectorySettings(settings, m_directoryPassword, typed, *passphrase,
                                 m_settingsFolder);
}

std::optional<LdapSettings> MainWindow::directoryLdapSettings() const {
    const DirectorySettings directory = m_directoryTab->settings();
    if (directory.uri.isEmpty())
        return std::nullopt;
    LdapSettings settings;
    settings.uri = directory.uri;
    settings.user = directory.user;
    const QString typed = m_directoryTab->passwordText();
    settings.password = typed.isEmpty() ? m_directoryPassword : typed;
    settings.caFile = directory.caFile;
    settings.everyDomainController = !directory.singleDc;
    return settings;
}

bool MainWindow::TestConnection() {
    if (isBusy())
        return false;
    const std::optional<LdapSettings> directory = directoryLdapSettings();
    const auto outcome = std::make_shared<QString>();
    const bool started = m_command->start(
        [directory, outcome] {
            const std::optional<LdapSettings> settings = chosenLdapSettings(directory);
            if (!settings)
                throw Error(QStringLiteral("no LDAP server: enter its address, ldaps://HOST or "
                                           "ldap://HOST"));
            *outcome = connectionCheckText(checkLdapConnection(*settings));
        },
        [this, outcome](const QString &failure) {
            if (failure.isEmpty()) {
                m_directoryTab->showStatus(*outcome);
                return;
            }
            const QString text = QStringLiteral("Connection failed: ") + failure;
            m_directoryTab->showStatus(text);
            reportOnStandardError(text);
        });
    if (started)
        m_directoryTab->showStatus(QStringLiteral("Testing the connection..."));
    return started;
}

Result<void> MainWindow::SaveEmailConfigurations() {
    MailFields fields = m_emailTab->settings();
    fields.tls = ChkBoxEmailTLS;
    const Result<QString> passphrase = settingsPassphrase();
    if (!passphrase)
        return passphrase.failure();
    return saveEmailSettings(fields, EmailPwd, m_emailTab->passwordText(), *passphrase,
                             m_settingsFolder);
}

// A failure shows on the page whose "Save" was clicked and in the status line of the first page.
void MainWindow::onSaveReportSettings() {
    try {
        SaveRptConfigurations();
        m_reportTab->showStatus(QString());
    } catch (const Error &error) {
        m_reportTab->showStatus(error.message());
        showStatus(error.message());
        reportOnStandardError(error.message());
    }
}

void MainWindow::onSaveEmailSettings() {
    const Result<void> saved = SaveEmailConfigurations();
    if (saved) {
        m_emailTab->showStatus(QString());
        return;
    }
    m_emailTab->showStatus(saved.failure().message);
    reportOnStandardError(saved.failure().message);
}

void MainWindow::onSaveDirectorySettings() {
    const Result<void> saved = SaveDirectoryConfigurations();
    if (saved) {
        m_directoryTab->clearPasswordField();
        m_directoryTab->showStatus(QString());
        return;
    }
    m_directoryTab->showStatus(saved.failure().message);
    reportOnStandardError(saved.failure().message);
}

void MainWindow::onSendReportByEmail() {
    sendMailShowingIn([this](const QString &text) { showStatus(text); });
}

void MainWindow::onSendTestEmail() {
    sendMailShowingIn([this](const QString &text) { m_emailTab->showStatus(text); });
}

void MainWindow::sendMailShowingIn(const std::function<void(const QString &text)> &show) {
    // The outcome comes through the event loop, so it always follows the notice.
    if (TestEmail([show](const MailOutcome &outcome) { show(outcome.text); }))
        show(QStringLiteral("Sending Email..."));
}

void MainWindow::open_new_window() {
    auto *about = new Show_About_Window(this, *m_urlOpener);
    about->setAttribute(Qt::WA_DeleteOnClose);
    // Qt takes the modality when a window is shown, so the grab is set before show().
    about->setWindowModality(Qt::ApplicationModal);
    about->show();
    m_about = about;
}

Show_About_Window *MainWindow::aboutWindow() const {
    return m_about.data();
}

void MainWindow::Exit_System() {
    if (!isBusy()) {
        QCoreApplication::exit(0);
        return;
    }
    // The command ends at its next step, its child process killed, and leaves no file behind;
    // the event loop ends when it has (onCommandRunning). Until then nothing is shown.
    m_command->requestStop();
    m_exitWhenStopped = true;
    hide();
}

void MainWindow::closeEvent(QCloseEvent *event) {
    if (!isBusy()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    Exit_System();
}

} // namespace quorvel
