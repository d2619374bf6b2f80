// Decodes the first frame of a GIF file into RGB pixels and an alpha mask.
#pragma once

#include <QString>

#include <vector>

namespace quorvel {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;   // width × height × 3
    std::vector<unsigned char> alpha; // width × height, empty when fully opaque
};

// Throws Error when the file is not a readable GIF.
[[nodiscard]] DecodedImage decodeGif(const QString &path);

} // namespace quorvel
