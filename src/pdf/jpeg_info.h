// A JPEG file checked for embedding as it is (PDF readers decode JPEG themselves): its size and
// colour components, after every line of it has been decoded once to prove it readable.
#pragma once

#include <QByteArray>

namespace quorvel {

struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;         // 1 grey, 3 RGB or YCbCr, 4 CMYK
    bool adobeInverted = false; // Adobe CMYK files store inverted values
};

// Throws Error with the reason when the bytes are not a JPEG that libjpeg decodes without a
// complaint about its data (a truncated file included), or declare a size beyond the bound of
// checkImageSize.
[[nodiscard]] JpegInfo checkJpeg(const QByteArray &file);

} // namespace quorvel
