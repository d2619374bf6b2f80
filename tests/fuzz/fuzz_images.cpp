// Fuzz target: the image readers the report uses for the logo and the cover. The input is one
// image file; each decoder gets its bytes, and the file reader the report calls gets it through
// a file. Refusing it with our Error is the expected answer; anything else is a fault.
#include "common/error.h"
#include "fuzz/fuzz_input.h"
#include "pdf/gif_image.h"
#include "pdf/image_file.h"
#include "pdf/jpeg_info.h"
#include "pdf/png_image.h"

#include <cstdio>
#include <cstdlib>

using namespace quorvel;

namespace {

void fail(const char *what, int width, int height) {
    std::fprintf(stderr, "%s: %dx%d\n", what, width, height);
    std::abort();
}

// A decoded image must be within the bounds and hold the pixels its size promises.
void checkPixels(const DecodedImage &image, const char *what) {
    const auto pixels =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (!imageSizeAllowed(image.width, image.height) || image.rgb.size() != pixels * 3 ||
        (!image.alpha.empty() && image.alpha.size() != pixels)) {
        std::fprintf(stderr, "%s gave %dx%d with %zu colour and %zu alpha bytes\n", what,
                     image.width, image.height, image.rgb.size(), image.alpha.size());
        std::abort();
    }
}

void checkJpegInfo(const JpegInfo &info) {
    if (!imageSizeAllowed(info.width, info.height) ||
        (info.components != 1 && info.components != 3 && info.components != 4))
        fail("checkJpeg took an image it cannot embed", info.width, info.height);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        checkJpegInfo(checkJpeg(bytes));
    } catch (const Error &) {
    }
    if (const std::optional<PngStream> stream = readPngStream(bytes)) {
        if (stream->width <= 0 || stream->height <= 0 ||
            (stream->colours != 1 && stream->colours != 3))
            fail("readPngStream gave a stream it cannot describe", stream->width, stream->height);
    }
    try {
        checkPixels(decodePng(bytes), "decodePng");
    } catch (const Error &) {
    }
    try {
        checkPixels(decodeGif(bytes), "decodeGif");
    } catch (const Error &) {
    }
    try {
        const ImageFile image = readImageFile(fuzz::scratchFile(QStringLiteral("image"), bytes));
        if (image.bytes != bytes)
            fail("readImageFile did not keep the bytes it read", 0, 0);
        if (image.format == ImageFile::Format::Jpeg)
            checkJpegInfo(image.jpeg);
        else
            checkPixels(image.pixels, "readImageFile");
    } catch (const Error &) {
    }
    return 0;
}
