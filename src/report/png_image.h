// Decodes a PNG file into 8-bit RGB pixels and, when it has one, its alpha channel.
#pragma once

#include "report/gif_image.h"

namespace quorvel {

// Any PNG colour type and depth; throws Error when the file is not a readable PNG.
[[nodiscard]] DecodedImage decodePng(const QString &path);

} // namespace quorvel
