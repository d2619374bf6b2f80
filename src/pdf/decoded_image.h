// The pixels of a decoded image, and the largest image the report takes: a bound checked on the
// size a file declares, before any memory for its pixels is taken.
#pragma once

#include <QtGlobal>

#include <vector>

namespace quorvel {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;   // width × height × 3
    std::vector<unsigned char> alpha; // width × height, empty when fully opaque
};

// A logo or a cover never comes near these (a US Letter page at 600 dpi is 5100 × 6600), while a
// file of a few dozen bytes can declare 65535 × 65535 and take gigabytes to decode. 100
// megapixels decode in at most about 500 MB.
constexpr qint64 kMaxImageSide = 16384;
constexpr qint64 kMaxImagePixels = 100'000'000;

// Whether a declared size is within the bounds above, and neither side is zero.
[[nodiscard]] constexpr bool imageSizeAllowed(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

// Throws Error with the reason ("it declares …") when a width or height is zero or negative, or
// the size is beyond the bounds above.
void checkImageSize(qint64 width, qint64 height);

} // namespace quorvel
