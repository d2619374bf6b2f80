// The size and colour components of a JPEG file, read from its frame header, so the file can be
// embedded as it is (PDF readers decode JPEG themselves).
#pragma once

#include <QByteArray>

#include <optional>

namespace quorvel {

struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;         // 1 grey, 3 RGB or YCbCr, 4 CMYK
    bool adobeInverted = false; // Adobe CMYK files store inverted values
};

// Nothing when the bytes are not a JPEG with a frame header.
[[nodiscard]] std::optional<JpegInfo> readJpegInfo(const QByteArray &bytes);

} // namespace quorvel
