// Runs the window's long commands (the report job, the mail send) one at a time on a thread of
// their own, so that the window keeps redrawing and reacting; carries what the work needs of
// the window back to the GUI thread; and stops the work when the window closes.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <stop_token>

class QThread;

namespace quorvel {

class BackgroundCommand : public QObject {
    Q_OBJECT

public:
    explicit BackgroundCommand(QObject *parent = nullptr);
    // Stops the work and waits for it to end.
    ~BackgroundCommand() override;

    BackgroundCommand(const BackgroundCommand &) = delete;
    BackgroundCommand &operator=(const BackgroundCommand &) = delete;

    // Starts `work` on its own thread and gives true, unless a command is running or a stop was
    // requested. When the work has ended, `done` runs on this object's thread with the reason
    // of any exception the work let out (empty when none).
    bool start(std::function<void()> work, std::function<void(const QString &failure)> done);
    [[nodiscard]] bool isRunning() const { return m_thread != nullptr; }

    // For good: the running work should end at its next step (a child process is killed, a call
    // waiting for the GUI thread gives up), and nothing starts any more. The window is closing.
    void requestStop() { m_stop.request_stop(); }
    // Requests the stop and waits for the work to end; its `done` is not called any more.
    void stopAndWait();
    [[nodiscard]] std::stop_token stopToken() const { return m_stop.get_token(); }

    // From the work's thread: runs `call` on this object's thread and waits for it, passing on
    // whatever it throws. Gives false, without having run it, when a stop came first.
    [[nodiscard]] bool callOnOwnThread(const std::function<void()> &call) const;

Q_SIGNALS:
    void runningChanged(bool running);

private:
    void finish();

    std::stop_source m_stop;
    QThread *m_thread = nullptr;
    std::function<void(const QString &)> m_done;
    // Written by the work's thread before it ends, read after it has ended.
    QString m_failure;
};

} // namespace quorvel
