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

private:
    libdeflate_compressor *m_compressor;
};

} // namespace quorvel
