// One command at a time on a worker thread, with calls back to the GUI thread that can be given
// up once the window closes.
#include "shell/background_command.h"

#include "common/error.h"

#include <QThread>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace quorvel {

BackgroundCommand::BackgroundCommand(QObject *parent)
    : QObject(parent) {}

BackgroundCommand::~BackgroundCommand() {
    stopAndWait();
}

void BackgroundCommand::stopAndWait() {
    m_stop.request_stop();
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_done = nullptr;
}

bool BackgroundCommand::start(std::function<void()> work,
                              std::function<void(const QString &failure)> done) {
    if (m_thread || m_stop.stop_requested())
        return false;
    m_done = std::move(done);
    m_failure.clear();
    // Whatever escapes the work ends here, not in std::terminate: the window shows it.
    m_thread = QThread::create([this, work = std::move(work)] {
        try {
            work();
        } catch (const std::exception &failure) {
            m_failure = failureReason(failure);
        } catch (...) {
            m_failure = QStringLiteral("an unexpected failure");
        }
    });
    connect(m_thread, &QThread::finished, this, &BackgroundCommand::finish);
    m_thread->start();
    Q_EMIT runningChanged(true);
    return true;
}

void BackgroundCommand::finish() {
    // Already waited for by stopAndWait.
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const std::function<void(const QString &)> done = std::move(m_done);
    m_done = nullptr;
    Q_EMIT runningChanged(false);
    if (done)
        done(m_failure);
}

bool BackgroundCommand::callOnOwnThread(const std::function<void()> &call) const {
    if (QThread::currentThread() == thread()) {
        call();
        return true;
    }

    // The call may still be queued when a stop comes; it is then given up and, should it be
    // delivered later, skipped. Once it has begun it is waited for, since it works on the
    // caller's values.
    struct Pending {
        enum class State { Queued, Running, Finished, GivenUp };
        std::mutex mutex;
        std::condition_variable_any changed;
        State state = State::Queued;
        std::exception_ptr failure;
    };
    const auto pending = std::make_shared<Pending>();
    QMetaObject::invokeMethod(
        const_cast<BackgroundCommand *>(this),
        [pending, &call] {
            {
                const std::lock_guard lock(pending->mutex);
                if (pending->state == Pending::State::GivenUp)
                    return;
                pending->state = Pending::State::Running;
            }
            std::exception_ptr failure;
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
            {
                const std::lock_guard lock(pending->mutex);
                pending->failure = failure;
                pending->state = Pending::State::Finished;
            }
            pending->changed.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(pending->mutex);
    const auto finished = [&] { return pending->state == Pending::State::Finished; };
    pending->changed.wait(lock, m_stop.get_token(), finished);
    if (pending->state == Pending::State::Queued) {
        pending->state = Pending::State::GivenUp;
        return false;
    }
    pending->changed.wait(lock, finished);
    if (pending->failure)
        std::rethrow_exception(pending->failure);
    return true;
}

} // namespace quorvel
