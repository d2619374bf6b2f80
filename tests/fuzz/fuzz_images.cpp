// Fuzz target: the image readers the report uses for the logo and the cover. The input is one
// image file; each reader gets it (the PNG and GIF decoders through a file, as the report hands
// them a path). Refusing it with our Error is the expected answer; anything else is a fault.
#include "common/error.h"
#include "fuzz/fuzz_input.h"
#include "report/gif_image.h"
#include "report/jpeg_info.h"
#include "report/png_image.h"

#include <cstdio>
#include <cstdlib>

using namespace quorvel;

namespace {

// A decoded image must hold the pixels its size promises.
void checkPixels(const DecodedImage &image, const char *what) {
    const auto pixels =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || image.rgb.size() != pixels * 3 ||
        (!image.alpha.empty() && image.alpha.size() != pixels)) {
        std::fprintf(stderr, "%s gave %dx%d with %zu colour and %zu alpha bytes\n", what,
                     image.width, image.height, image.rgb.size(), image.alpha.size());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)readJpegInfo(bytes);
    if (const std::optional<PngStream> stream = readPngStream(bytes)) {
        if (stream->width <= 0 || stream->height <= 0 ||
            (stream->colours != 1 && stream->colours != 3))
            std::abort();
    }
    const QString path = fuzz::scratchFile(QStringLiteral("image"), bytes);
    try {
        checkPixels(decodePng(path), "decodePng");
    } catch (const Error &) {
    }
    try {
        checkPixels(decodeGif(path), "decodeGif");
    } catch (const Error &) {
    }
    return 0;
}
