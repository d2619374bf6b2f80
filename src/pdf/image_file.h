// An image file as both PDF backends take it: read once, within the size bounds, decoded in full
// once to prove it readable, and what embedding it needs.
#pragma once

#include "pdf/decoded_image.h"
#include "pdf/image_format.h"
#include "pdf/jpeg_info.h"
#include "pdf/png_image.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvel {

// An image file larger than this is refused before it is read (the largest image the bounds of
// decoded_image.h allow hardly takes a quarter of it).
constexpr qint64 kMaxImageFileBytes = 64LL * 1024 * 1024;

struct ImageFile {
    using Format = ImageFormat;
    Format format = Format::Png;
    QByteArray bytes;                   // the file as read
    JpegInfo jpeg;                      // Jpeg: the file is embedded as it is
    std::optional<PngStream> pngStream; // Png whose compressed pixels a PDF holds as they are
    DecodedImage pixels;                // Png and Gif
};

// Throws Error "the image \"<path>\" cannot be read: <reason>" when the file is missing, not a
// regular file, too large, not a PNG, JPEG or GIF, damaged, or declares a size beyond the
// bounds.
[[nodiscard]] ImageFile readImageFile(const QString &path);

} // namespace quorvel
