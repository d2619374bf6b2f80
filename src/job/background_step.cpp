// Running a step of the run on a thread of its own.
#include "job/background_step.h"

#include "common/error.h"

#include <QString>

#include <new>
#include <utility>

namespace quorvel {

BackgroundStep::BackgroundStep(const char *step, Work work, std::stop_token runStop)
    : m_task(
          [this, step, work = std::move(work), runStop = std::move(runStop)] {
              // A stop of the run reaches the work as the step's own stop.
              const std::stop_callback relay(runStop, [this] { m_stop.request_stop(); });
              try {
                  work(m_stop.get_token());
              } catch (const std::bad_alloc &) {
                  throw Error(QStringLiteral("out of memory while %1").arg(QLatin1String(step)));
              }
              return true;
          },
          true) {}

BackgroundStep::~BackgroundStep() {
    // The task waits for its thread when it goes, after this.
    m_stop.request_stop();
}

void BackgroundStep::wait() {
    (void)m_task.take();
}

} // namespace quorvel
