// The image size bound.
#include "pdf/decoded_image.h"

#include "common/error.h"

#include <QString>

namespace quorvel {

// Turns the bounds of imageSizeAllowed into an Error that words the reason, testing for an empty
// side first so that zero and negative sizes get their own message.
void checkImageSize(qint64 width, qint64 height) {
    if (width <= 0 || height <= 0)
        throw Error(QStringLiteral("it declares a size of %1 x %2 pixels, an empty picture")
                        .arg(width)
                        .arg(height));
    // Both sides are positive here, so only the upper bounds can fail: 16384 x 6103 passes, 16384
    // x 6104 is over 100 million.
    if (!imageSizeAllowed(width, height))
        throw Error(QStringLiteral("it declares a size of %1 x %2 pixels, more than the %3 pixels "
                                   "a side and %4 million pixels in all that an image may have")
                        .arg(width)
                        .arg(height)
                        .arg(kMaxImageSide)
                        .arg(kMaxImagePixels / 1'000'000));
}

} // namespace quorvel
