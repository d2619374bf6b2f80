// Running a step of the run on a thread of its own.
#include "job/background_step.h"

#include "common/error.h"
#include "common/quiet_threads.h"

#include <QString>

#include <new>
#include <utility>

namespace quorvel {

BackgroundStep::BackgroundStep(const char *step, Work work, std::stop_token runStop) {
    // Its thread takes no signals, so that they reach the thread that handles them.
    startQuietThreads([&] {
        m_thread = std::thread([this, step, work = std::move(work), runStop = std::move(runStop)] {
            // A stop of the run reaches the work as the step's own stop.
            const std::stop_callback relay(runStop, [this] { m_stop.request_stop(); });
            try {
                work(m_stop.get_token());
            } catch (const std::bad_alloc &) {
                m_failure = std::make_exception_ptr(
                    Error(QStringLiteral("out of memory while %1").arg(QLatin1String(step))));
            } catch (...) {
                m_failure = std::current_exception();
            }
        });
    });
}

BackgroundStep::~BackgroundStep() {
    m_stop.request_stop();
    join();
}

void BackgroundStep::join() {
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundStep::wait() {
    join();
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

} // namespace quorvel
