// Reading an image file: the input-file checks, the format from the first bytes, one full decode.
#include "report/image_file.h"

#include "common/error.h"
#include "common/input_file.h"
#include "report/gif_image.h"

#include <new>

namespace quorvel {

namespace {

// The format comes from the leading bytes alone, never from the file name. The signatures contain
// no zero byte, so each literal is compared in full. A JPEG is only checked and keeps its original
// bytes for embedding, while PNG and GIF are decoded to pixels; PNG also gets the result of
// readPngStream.
ImageFile decode(const QByteArray &bytes) {
    ImageFile image;
    image.bytes = bytes;
    if (bytes.startsWith("\xff\xd8\xff")) {
        image.format = ImageFile::Format::Jpeg;
        image.jpeg = checkJpeg(bytes);
    } else if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        image.format = ImageFile::Format::Png;
        image.pixels = decodePng(bytes);
        image.pngStream = readPngStream(bytes);
    } else if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
        image.format = ImageFile::Format::Gif;
        image.pixels = decodeGif(bytes);
    } else {
        throw Error(QStringLiteral("it is not a PNG, JPEG or GIF file"));
    }
    return image;
}

} // namespace

ImageFile readImageFile(const QString &path) {
    // Builds the error but does not throw it, so each handler below throws the same wording with
    // its own reason. Both arguments are filled in one arg call, so a percent sign in the path is
    // not taken for a placeholder.
    const auto unreadable = [&](const QString &reason) {
        return Error(QStringLiteral("The image %1 cannot be read: %2.").arg(path, reason));
    };
    try {
        return decode(readInputFile(path, kMaxImageFileBytes));
    } catch (const InputFileError &error) {
        throw unreadable(error.reason());
    } catch (const Error &error) {
        throw unreadable(error.message());
    } catch (const std::bad_alloc &) {
        throw unreadable(QStringLiteral("out of memory while decoding it"));
    }
}

} // namespace quorvel
