// What every desktop-window test starts from: an empty working directory of its own, the
// settings passphrase in the environment, and the seams of the window as test doubles.
#pragma once

#include "mock/fake_path_chooser.h"
#include "mock/recording_mail_sender.h"
#include "mock/recording_script_shell.h"
#include "mock/recording_url_opener.h"
#include "mock/test_paths.h"
#include "mock/test_platform.h"
#include "settings/tabs/status_line.h"
#include "shell/main_window.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace quorvel::test {

inline const QString Passphrase = QStringLiteral("Lumen5Q8v2b");

// Waits until the window's running command (the report job or a mail send) has ended.
[[nodiscard]] inline bool finished(const MainWindow &window, int timeoutMs = 60000) {
    return QTest::qWaitFor([&] { return !window.isBusy(); }, timeoutMs);
}

class WindowFixture {
public:
    WindowFixture() {
        qputenv("QUORVEL_SETTINGS_PASSPHRASE", Passphrase.toUtf8());
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_cwd.path());
    }
    ~WindowFixture() {
        m_window.reset();
        QDir::setCurrent(m_oldCwd);
    }
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    [[nodiscard]] bool isValid() const { return m_cwd.isValid(); }
    [[nodiscard]] QString cwd() const { return m_cwd.path(); }
    [[nodiscard]] QString file(const QString &name) const { return m_cwd.filePath(name); }

    // The resource folder is the working directory: its images are linked (on Windows copied)
    // in from the source tree, so that a report can be drawn.
    void linkResources() {
        for (const QString &folder : {QStringLiteral("Covers"), QStringLiteral("Images")})
            QVERIFY(placeFolder(resourcesDir() + QLatin1Char('/') + folder, file(folder)));
    }

    // A window started in the working directory (or with its settings in `settingsFolder`);
    // `realShell` leaves the real script shell in.
    MainWindow &start(bool realShell = false, const QString &settingsFolder = {}) {
        m_window.reset();
        m_window = std::make_unique<MainWindow>(
            MainWindow::Seams{&chooser, &opener, realShell ? nullptr : &shell, &sender},
            settingsFolder);
        return *m_window;
    }
    // Starts with the platform's own mail sender (libcurl here).
    MainWindow &startWithRealSender() {
        m_window.reset();
        m_window =
            std::make_unique<MainWindow>(MainWindow::Seams{&chooser, &opener, &shell, nullptr});
        return *m_window;
    }
    void stop() { m_window.reset(); }

    FakePathChooser chooser;
    RecordingUrlOpener opener;
    RecordingScriptShell shell;
    RecordingMailSender sender;

private:
    QTemporaryDir m_cwd;
    QString m_oldCwd;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace quorvel::test
