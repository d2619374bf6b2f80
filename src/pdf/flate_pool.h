// Flate compression shared out to a small pool of threads, each with its own compressor. The
// compressed bytes do not depend on the thread that made them, so a file written with any number
// of threads is the same file. The caller's thread allocates and frees every buffer: the workers
// only fill them, so they never contend with it for the heap.
#pragma once

#include "pdf/flate.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvel {

class FlatePool {
public:
    // One stream handed to the pool: its data and, once done, its compressed bytes or the
    // failure.
    class Stream {
    public:
        Stream(std::string data, std::size_t bound)
            : m_data(std::move(data))
            , m_deflated(bound, '\0') {}
        explicit Stream(std::function<std::string()> make)
            : m_make(std::move(make)) {}

    private:
        friend class FlatePool;
        std::function<std::string()> m_make; // makes the data on the worker, when set
        std::string m_data;
        std::string m_deflated;
        std::exception_ptr m_failure;
        std::atomic<bool> m_done{false};
    };

    // `threads` counts the calling thread: with 1, every stream is compressed on the caller as it
    // is handed in; with n > 1, on n - 1 workers while the caller goes on. Throws Error when a
    // compressor cannot start.
    explicit FlatePool(int threads);
    // Stops the workers; streams still waiting are never compressed.
    ~FlatePool();
    FlatePool(const FlatePool &) = delete;
    FlatePool &operator=(const FlatePool &) = delete;

    [[nodiscard]] std::size_t workers() const { return m_workers.size(); }

    // Hands `data` in for compression, now or later. Workers are woken a batch at a time; wait()
    // and take() wake them before they wait. The stream must outlive the pool's work on it:
    // wait() for it before it is destroyed.
    [[nodiscard]] std::unique_ptr<Stream> deflate(std::string data);
    // Hands in the data `make` returns, made on the worker that compresses it. `make` itself
    // is destroyed with the stream, on the caller's thread.
    [[nodiscard]] std::unique_ptr<Stream> deflate(std::function<std::string()> make);
    [[nodiscard]] static bool done(const Stream &stream) {
        return stream.m_done.load(std::memory_order_acquire);
    }
    // Waits until `stream` is done.
    void wait(Stream &stream);
    // The compressed bytes of `stream`, waiting for them; throws the compressor's Error.
    [[nodiscard]] std::string take(Stream &stream);
    // `data` compressed on the calling thread, for data too large to hand over by copy.
    [[nodiscard]] std::string deflateHere(std::string_view data) { return m_own.deflate(data); }

private:
    [[nodiscard]] std::unique_ptr<Stream> hand(std::unique_ptr<Stream> stream);
    void work(FlateCompressor &compressor);
    static void compress(FlateCompressor &compressor, Stream &stream);
    void stop();

    FlateCompressor m_own;
    std::vector<std::unique_ptr<FlateCompressor>> m_compressors; // one per worker
    std::mutex m_mutex;
    std::condition_variable m_wake; // a stream waits, or the pool stops
    std::condition_variable m_done; // a stream is done
    std::deque<Stream *> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace quorvel
