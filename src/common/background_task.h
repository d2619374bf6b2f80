// One piece of work run on a thread of its own while the caller goes on, its result or its
// failure handed over when the caller asks for it: the sets of a domain are read side by side
// this way. Without a thread the work runs when its result is asked for, as sequential code would.
#pragma once

#include "common/quiet_threads.h"

#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace quorvel {

template <typename Result> class BackgroundTask {
public:
    // Starts `work` on a thread that takes no signals when `onThread`, else keeps it for get().
    BackgroundTask(std::function<Result()> work, bool onThread)
        : m_work(std::move(work)) {
        if (onThread)
            startQuietThreads([this] { m_thread = std::thread([this] { run(); }); });
    }
    // Waits for the work, so that nothing it uses goes before it ends; its result is dropped.
    ~BackgroundTask() {
        if (m_thread.joinable())
            m_thread.join();
    }
    BackgroundTask(const BackgroundTask &) = delete;
    BackgroundTask &operator=(const BackgroundTask &) = delete;

    // The work's result, waiting for it (or doing it here); throws what the work threw. Once.
    [[nodiscard]] Result take() {
        if (m_thread.joinable())
            m_thread.join();
        else if (!m_result && !m_failure)
            run();
        if (m_failure)
            std::rethrow_exception(m_failure);
        return std::move(*m_result);
    }

private:
    void run() {
        try {
            m_result.emplace(m_work());
        } catch (...) {
            m_failure = std::current_exception();
        }
    }

    std::function<Result()> m_work;
    std::optional<Result> m_result;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace quorvel
