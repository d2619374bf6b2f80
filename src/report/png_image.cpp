// PNG decoding with libpng's simplified interface, which reports errors instead of aborting.
#include "report/png_image.h"

#include "common/error.h"

#include <QFile>

#include <png.h>

namespace quorvel {

// Reads the image in libpng's two steps, header first and then pixels, and splits the result into
// the colour and alpha buffers of DecodedImage. Without alpha the pixel buffer is moved straight
// into rgb and alpha stays empty. A failure in either step throws an Error that carries libpng's
// own message.
DecodedImage decodePng(const QString &path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    const QByteArray name = QFile::encodeName(path);
    const auto failure = [&] {
        const QString reason = QString::fromUtf8(png.message);
        png_image_free(&png);
        return Error(
            QStringLiteral("The image %1 is not a readable PNG file (%2).").arg(path, reason));
    };
    if (!png_image_begin_read_from_file(&png, name.constData()))
        throw failure();

    // The format has to be settled before PNG_IMAGE_SIZE, which works out the buffer size from it:
    // 3 bytes a pixel for RGB, 4 for RGBA.
    const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = hasAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
        throw failure();

    DecodedImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    if (!hasAlpha) {
        image.rgb = std::move(pixels);
        return image;
    }
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    image.rgb.resize(count * 3);
    image.alpha.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        image.rgb[i * 3] = pixels[i * 4];
        image.rgb[i * 3 + 1] = pixels[i * 4 + 1];
        image.rgb[i * 3 + 2] = pixels[i * 4 + 2];
        image.alpha[i] = pixels[i * 4 + 3];
    }
    return image;
}

} // namespace quorvel
