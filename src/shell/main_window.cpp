// The main window: start-up order, menus, the notebook and its "Report Creation" page, and the
// command boundary where every failure becomes one line on screen and on standard error.
#include "shell/main_window.h"

#include "common/error.h"
#include "common/input_file.h"
#include "job/process_script_shell.h"
#include "job/report_job.h"
#include "mail/platform_mail_sender.h"
#include "mail/report_mail.h"
#include "settings/email_settings.h"
#include "settings/report_settings.h"
#include "settings/settings_passphrase.h"
#include "settings/tabs/dialog_path_chooser.h"
#include "settings/tabs/email_settings_tab.h"
#include "settings/tabs/report_settings_tab.h"
#include "shell/desktop_url_opener.h"
#include "shell/show_about_window.h"
#include "shell/window_placement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextStream>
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

MainWindow::MainWindow(Seams seams)
    : ChkBoxEmailTLS(false)
    , EmailPwd()
    , m_chooser(seams.chooser)
    , m_urlOpener(seams.urlOpener)
    , m_shell(seams.shell)
    , m_mailSender(seams.mailSender) {
    if (!m_chooser) {
        m_ownChooser = std::make_unique<DialogPathChooser>();
        m_chooser = m_ownChooser.get();
    }
    if (!m_urlOpener) {
        m_ownUrlOpener = std::make_unique<DesktopUrlOpener>();
        m_urlOpener = m_ownUrlOpener.get();
    }
    if (!m_shell) {
        m_ownShell = std::make_unique<ProcessScriptShell>();
        m_shell = m_ownShell.get();
    }
    if (!m_mailSender) {
        m_ownMailSender = createPlatformMailSender(*m_shell);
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
}

MainWindow::~MainWindow() = default;

void MainWindow::createMenus() {
    // The shortcut texts are only shown: no key is bound anywhere, and there are no mnemonics.
    const auto entry = [this](QMenu *menu, const QString &text, const QString &shortcutText,
                              void (MainWindow::*command)()) {
        QAction *action = menu->addAction(text + QLatin1Char('\t') + shortcutText);
        connect(action, &QAction::triggered, this, command);
    };

    QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("menu_file"));
    file->setTearOffEnabled(false);
    entry(file, QStringLiteral("Create Quorvel"), QStringLiteral("Ctrl+N"),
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
                              QStringLiteral("Email Configurations")};
    QWidget *pages[3];
    for (int index = 0; index < 3; ++index) {
        pages[index] = new QWidget(m_notebook);
        m_notebook->addTab(pages[index], titles[index]);
    }
    m_notebook->setCurrentIndex(0);

    create_tab_main(pages[0]);
    create_tab_Settings(pages[1]);
    create_tab_EmaiCofigurations(pages[2]);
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

    txt_RptStatus = new QLineEdit(page);
    txt_RptStatus->setObjectName(QStringLiteral("txt_RptStatus"));
    txt_RptStatus->setReadOnly(true);
    txt_RptStatus->setAlignment(Qt::AlignCenter);
    txt_RptStatus->setFocusPolicy(Qt::ClickFocus);
    addPadded(grid, txt_RptStatus, 0, 0, 1, 3, 2, 3);

    auto *create = new QPushButton(QStringLiteral("Create Report"), page);
    create->setObjectName(QStringLiteral("button_create_report"));
    auto *mail = new QPushButton(QStringLiteral("Send Report by Email"), page);
    mail->setObjectName(QStringLiteral("button_send_report"));
    for (QPushButton *button : {create, mail})
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    addPadded(grid, create, 1, 0, 2, 3, 5, 5);
    addPadded(grid, mail, 3, 0, 2, 3, 5, 5);
    connect(create, &QPushButton::clicked, this, &MainWindow::CreateReport);
    connect(mail, &QPushButton::clicked, this, &MainWindow::onSendReportByEmail);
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

ReportSettings MainWindow::reportSettings() const {
    return m_reportTab->settings();
}

void MainWindow::BrowseRptPath() {
    m_reportTab->BrowseRptPath();
}

void MainWindow::SaveRptConfigurations() {
    saveReportSettings(m_reportTab->settings()).orThrow();
}

void MainWindow::showStatus(const QString &text) {
    txt_RptStatus->setText(text);
    txt_RptStatus->setCursorPosition(0);
}

QString MainWindow::RptStatus() const {
    return txt_RptStatus->text();
}

void MainWindow::CreateReport() {
    ReportJob job(*this, *m_shell);
    static_cast<void>(job.CreateReport());
}

MailOutcome MainWindow::TestEmail() {
    const QString reportPath = m_reportTab->settings().outputFolder + ReportJob::ReportFileName;
    // The password is the one in memory: a typed one counts only after "Save".
    const MailOutcome outcome =
        sendReportMail(m_emailTab->settings(), EmailPwd, reportPath, *m_mailSender);
    if (!outcome.sent)
        reportOnStandardError(outcome.text);
    return outcome;
}

void MainWindow::LoadRptConfigurations() {
    ReportSettings settings = m_reportTab->settings();
    if (const Result<void> loaded = loadReportSettings(settings); !loaded) {
        showStatus(loaded.failure().message);
        reportOnStandardError(loaded.failure().message);
        return;
    }
    m_reportTab->setSettings(settings);
}

void MainWindow::LoadEmailConfigurations() {
    // Without a file there is nothing to decrypt, so no passphrase is asked for (or created).
    if (!inputFilePresent(EmailSettingsFileName))
        return;
    MailFields fields = m_emailTab->settings();
    const Result<QString> passphrase = settingsPassphrase();
    const Result<void> loaded = passphrase ? loadEmailSettings(fields, EmailPwd, *passphrase)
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

Result<void> MainWindow::SaveEmailConfigurations() {
    MailFields fields = m_emailTab->settings();
    fields.tls = ChkBoxEmailTLS;
    const Result<QString> passphrase = settingsPassphrase();
    if (!passphrase)
        return passphrase.failure();
    return saveEmailSettings(fields, EmailPwd, m_emailTab->passwordText(), *passphrase);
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

void MainWindow::onSendReportByEmail() {
    showStatus(TestEmail().text);
}

void MainWindow::onSendTestEmail() {
    m_emailTab->showStatus(TestEmail().text);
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
    QCoreApplication::exit(0);
}

} // namespace quorvel
