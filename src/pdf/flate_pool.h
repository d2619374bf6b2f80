// Flate compression shared out to a small pool of threads, each with its own compressor. The
// compressed bytes do not depend on the thread that made them, so a file written with any number
// of threads is the same file.
#pragma once

#include "pdf/flate.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvel {

class FlatePool {
public:
    // `threads` counts the calling thread: with 1, every stream is compressed on the caller as it
    // is handed in; with n > 1, on n - 1 workers while the caller goes on. Throws Error when a
    // compressor cannot start.
    explicit FlatePool(int threads);
    // Stops the workers; streams still waiting are dropped.
    ~FlatePool();
    FlatePool(const FlatePool &) = delete;
    FlatePool &operator=(const FlatePool &) = delete;

    // The number of streams that may usefully wait for a worker at a time.
    [[nodiscard]] std::size_t workers() const { return m_workers.size(); }

    // `data` compressed, now or later; the future holds the Error when it cannot be.
    [[nodiscard]] std::future<std::string> deflate(std::string data);
    // `data` compressed on the calling thread, for data too large to hand over by copy.
    [[nodiscard]] std::string deflateHere(std::string_view data) { return m_own.deflate(data); }

private:
    struct Job {
        std::string data;
        std::promise<std::string> result;
    };
    void work(FlateCompressor &compressor);
    void stop();

    FlateCompressor m_own;
    std::vector<std::unique_ptr<FlateCompressor>> m_compressors; // one per worker
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace quorvel
