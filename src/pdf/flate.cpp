// Flate compression with libdeflate at level 1, its fastest: the report is written for speed.
#include "pdf/flate.h"

#include "common/error.h"

#include <libdeflate.h>

namespace quorvel {

// One libdeflate compressor is allocated here and reused by each call until the destructor frees
// it. deflate() sizes a string with bound(), then has deflateInto() fill it and cut it to the
// bytes written.
FlateCompressor::FlateCompressor()
    : m_compressor(libdeflate_alloc_compressor(1)) {
    if (!m_compressor)
        throw Error(QStringLiteral("The report could not be compressed (out of memory?)."));
}

FlateCompressor::~FlateCompressor() {
    libdeflate_free_compressor(m_compressor);
}

std::string FlateCompressor::deflate(std::string_view data) {
    std::string out(bound(data.size()), '\0');
    deflateInto(data, out);
    return out;
}

std::size_t FlateCompressor::bound(std::size_t size) const {
    return libdeflate_zlib_compress_bound(m_compressor, size);
}

void FlateCompressor::deflateInto(std::string_view data, std::string &out) {
    const std::size_t size =
        libdeflate_zlib_compress(m_compressor, data.data(), data.size(), out.data(), out.size());
    // libdeflate returns 0 when the output does not fit, which a buffer of bound() bytes rules
    // out.
    if (size == 0)
        throw Error(QStringLiteral("The report could not be compressed."));
    out.resize(size); // shorter: no allocation
}

} // namespace quorvel
