// Flate (zlib format) compression of streams with libdeflate, several times faster than zlib at
// the same ratio.
#pragma once

#include <string>
#include <string_view>

struct libdeflate_compressor;

namespace quorvel {

class FlateCompressor {
public:
    // Throws Error when libdeflate cannot start (out of memory).
    FlateCompressor();
    ~FlateCompressor();
    FlateCompressor(const FlateCompressor &) = delete;
    FlateCompressor &operator=(const FlateCompressor &) = delete;

    // Throws Error when the data cannot be compressed.
    [[nodiscard]] std::string deflate(std::string_view data);
    // The most bytes `size` bytes of data can take compressed.
    [[nodiscard]] std::size_t bound(std::size_t size) const;
    // Compresses `data` into `out`, which holds at least bound(data.size()) bytes and is cut to
    // the compressed size: nothing is allocated, so another thread may own the memory. Throws
    // Error when the data cannot be compressed.
    void deflateInto(std::string_view data, std::string &out);

private:
    libdeflate_compressor *m_compressor;
};

} // namespace quorvel
