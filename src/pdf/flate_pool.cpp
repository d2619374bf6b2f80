// The workers of the compression pool: each takes the oldest waiting stream, compresses it with
// its own compressor and hands the bytes (or the failure) back through the stream's promise.
#include "pdf/flate_pool.h"

namespace quorvel {

FlatePool::FlatePool(int threads) {
    const int workers = threads > 1 ? threads - 1 : 0;
    for (int i = 0; i < workers; ++i)
        m_compressors.push_back(std::make_unique<FlateCompressor>());
    try {
        for (const std::unique_ptr<FlateCompressor> &compressor : m_compressors)
            m_workers.emplace_back([this, &compressor] { work(*compressor); });
    } catch (...) {
        // A thread that cannot start must not leave the started ones running.
        stop();
        throw;
    }
}

FlatePool::~FlatePool() {
    stop();
}

void FlatePool::stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread &worker : m_workers) {
        if (worker.joinable())
            worker.join();
    }
}

std::future<std::string> FlatePool::deflate(std::string data) {
    std::promise<std::string> result;
    std::future<std::string> future = result.get_future();
    if (m_workers.empty()) {
        try {
            result.set_value(m_own.deflate(data));
        } catch (...) {
            result.set_exception(std::current_exception());
        }
        return future;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back({std::move(data), std::move(result)});
    }
    m_wake.notify_one();
    return future;
}

void FlatePool::work(FlateCompressor &compressor) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        try {
            job.result.set_value(compressor.deflate(job.data));
        } catch (...) {
            job.result.set_exception(std::current_exception());
        }
    }
}

} // namespace quorvel
