// Image types by their signatures: JPEG's start-of-image marker followed by a marker, PNG's eight
// bytes, GIF's two versions.
#include "pdf/image_format.h"

namespace quorvel {

std::optional<ImageFormat> imageFormatOf(QByteArrayView bytes) {
    if (bytes.startsWith(QByteArrayView("\xff\xd8\xff", 3)))
        return ImageFormat::Jpeg;
    if (bytes.startsWith(kPngSignature))
        return ImageFormat::Png;
    if (bytes.startsWith(QByteArrayView("GIF87a", 6)) ||
        bytes.startsWith(QByteArrayView("GIF89a", 6)))
        return ImageFormat::Gif;
    return std::nullopt;
}

} // namespace quorvel
