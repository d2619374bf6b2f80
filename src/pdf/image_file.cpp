// Reading an image file: the input-file checks, the format from the first bytes, one full decode.
#include "pdf/image_file.h"

#include "common/error.h"
#include "common/input_file.h"
#include "pdf/gif_image.h"

#include <new>

namespace quorvel {

namespace {

// The signature alone picks the decoder, never the file name. Errors thrown from here carry just
// the reason; readImageFile adds the path.
ImageFile decode(const QByteArray &bytes) {
    const std::optional<ImageFormat> format = imageFormatOf(bytes);
    if (!format)
        throw Error(QStringLiteral("it is not a PNG, JPEG or GIF file"));
    ImageFile image;
    image.format = *format;
    // QByteArray is implicitly shared, so this does not copy the file's data.
    image.bytes = bytes;
    switch (*format) {
    case ImageFormat::Jpeg:
        image.jpeg = checkJpeg(bytes);
        break;
    case ImageFormat::Png:
        image.pixels = decodePng(bytes);
        // The pixels are decoded whether or not pngStream ends up holding a value.
        image.pngStream = readPngStream(bytes);
        break;
    case ImageFormat::Gif:
        image.pixels = decodeGif(bytes);
        break;
    }
    return image;
}

} // namespace

ImageFile readImageFile(const QString &path) {
    // Both arguments go into one arg() call, so a path containing "%2" is not itself substituted.
    const auto unreadable = [&](const QString &reason) {
        return Error(QStringLiteral("the image \"%1\" cannot be read: %2").arg(path, reason));
    };
    try {
        return decode(readInputFile(path, kMaxImageFileBytes));
    } catch (const InputFileError &error) {
        throw unreadable(error.reason());
    } catch (const Error &error) {
        throw unreadable(error.message());
    } catch (const std::bad_alloc &) {
        // Running out of memory becomes an Error too, so it reaches callers like a damaged file.
        throw unreadable(QStringLiteral("out of memory while decoding it"));
    }
}

} // namespace quorvel
