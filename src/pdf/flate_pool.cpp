// The workers of the compression pool: each takes the oldest waiting stream, makes its data when
// it is to be made, compresses it with its own compressor and marks it done.
#include "pdf/flate_pool.h"

#include "common/quiet_threads.h"

namespace quorvel {

FlatePool::FlatePool(int threads) {
    const int workers = threads > 1 ? threads - 1 : 0;
    for (int i = 0; i < workers; ++i)
        m_compressors.push_back(std::make_unique<FlateCompressor>());
    try {
        startQuietThreads([this] {
            for (const std::unique_ptr<FlateCompressor> &compressor : m_compressors)
                m_workers.emplace_back([this, &compressor] { work(*compressor); });
        });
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

std::unique_ptr<FlatePool::Stream> FlatePool::deflate(std::string data) {
    const std::size_t bound = m_own.bound(data.size());
    return hand(std::make_unique<Stream>(std::move(data), bound));
}

std::unique_ptr<FlatePool::Stream> FlatePool::deflate(std::function<std::string()> make) {
    return hand(std::make_unique<Stream>(std::move(make)));
}

std::unique_ptr<FlatePool::Stream> FlatePool::hand(std::unique_ptr<Stream> stream) {
    if (m_workers.empty()) {
        compress(m_own, *stream);
        return stream;
    }
    bool batchFull = false;
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(stream.get());
        batchFull = m_queue.size() >= m_workers.size();
    }
    // Waking a sleeping worker costs the caller a system call; one call wakes the whole batch.
    if (batchFull)
        m_wake.notify_all();
    return stream;
}

void FlatePool::wait(Stream &stream) {
    if (done(stream))
        return;
    m_wake.notify_all(); // the stream may still wait for its batch to fill
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&stream] { return done(stream); });
}

std::string FlatePool::take(Stream &stream) {
    wait(stream);
    if (stream.m_failure)
        std::rethrow_exception(stream.m_failure);
    return std::move(stream.m_deflated);
}

void FlatePool::compress(FlateCompressor &compressor, Stream &stream) {
    try {
        if (stream.m_make) {
            // Made and compressed here, and the buffers freed here: only the compressed bytes,
            // in a string of their size, go to the caller's thread.
            const std::string data = stream.m_make();
            const std::string deflated = compressor.deflate(data);
            stream.m_deflated = deflated;
        } else {
            compressor.deflateInto(stream.m_data, stream.m_deflated);
        }
    } catch (...) {
        stream.m_failure = std::current_exception();
    }
    stream.m_done.store(true, std::memory_order_release);
}

void FlatePool::work(FlateCompressor &compressor) {
    for (;;) {
        Stream *stream = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            stream = m_queue.front();
            m_queue.pop_front();
        }
        compress(compressor, *stream);
        {
            // Under the lock, so that a take() between its test and its wait cannot miss it.
            const std::lock_guard lock(m_mutex);
        }
        m_done.notify_all();
    }
}

} // namespace quorvel
