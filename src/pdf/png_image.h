// Decodes a PNG file into 8-bit RGB pixels and, when it has one, its alpha channel.
#pragma once

#include "pdf/decoded_image.h"

#include <QByteArray>

#include <optional>

namespace quorvel {

// Any PNG colour type and depth, every row decoded. Throws Error with the reason when the bytes
// are not a readable PNG or declare a size beyond the bound of checkImageSize.
[[nodiscard]] DecodedImage decodePng(const QByteArray &file);

// An opaque 8-bit grey or RGB PNG without interlacing, whose compressed pixel data a PDF can
// hold as it is (Flate with PNG predictors): no decoding and compressing again.
struct PngStream {
    int width = 0;
    int height = 0;
    int colours = 0; // 1 grey, 3 RGB
    QByteArray data; // the IDAT chunks joined
};

// The stream of such a PNG; nothing for any other PNG (it is decoded instead) or when a chunk's
// checksum is wrong. It only takes the file apart: decodePng proves the data readable.
[[nodiscard]] std::optional<PngStream> readPngStream(const QByteArray &file);

} // namespace quorvel
