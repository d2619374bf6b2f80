// Decodes the first frame of a GIF file into RGB pixels and an alpha mask.
#pragma once

#include "pdf/decoded_image.h"

#include <QByteArray>

namespace quorvel {

// The first frame on the logical screen, interlacing and the transparent colour honoured; later
// frames are never shown and are not read. Throws Error with the reason when the bytes are not
// a readable GIF or declare a size beyond the bound of checkImageSize.
[[nodiscard]] DecodedImage decodeGif(const QByteArray &file);

} // namespace quorvel
