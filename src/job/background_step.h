// A step of the run done on a thread of its own while the run goes on: the CSV files and the
// history's sets written while the report is drawn. Its failure is carried to wait(), which
// throws it where the run would have met it; a step not waited for is stopped and waited for when
// it goes, so that no thread outlives the files and records it works on.
#pragma once

#include "common/background_task.h"

#include <functional>
#include <stop_token>

namespace quorvel {

class BackgroundStep {
public:
    // Told to stop when the run is (`runStop`) or when the step is abandoned.
    using Work = std::function<void(const std::stop_token &stop)>;

    // Starts `work` at once; `step` names it when memory runs out ("writing the CSV files").
    BackgroundStep(const char *step, Work work, std::stop_token runStop);
    ~BackgroundStep();
    BackgroundStep(const BackgroundStep &) = delete;
    BackgroundStep &operator=(const BackgroundStep &) = delete;

    // Waits for the work to end and throws what it threw (running out of memory as Error "out of
    // memory while <step>"). Once only.
    void wait();

private:
    // Declared first: the task's thread uses it until the task is gone.
    std::stop_source m_stop;
    BackgroundTask<bool> m_task;
};

} // namespace quorvel
