// PNG decoding from memory with libpng's simplified interface, which reports errors instead of
// aborting.
#include "pdf/png_image.h"

#include "common/error.h"
#include "pdf/image_format.h"

#include <QString>

#include <png.h>
#include <zlib.h>

#include <utility>

namespace quorvel {

namespace {

// The size in the header chunk, which a PNG must begin with; nothing when it does not, and
// libpng then says what is wrong.
std::optional<std::pair<qint64, qint64>> declaredSize(const QByteArray &file) {
    // Signature, chunk length, type, width and height end at byte 24, so the reads below stay
    // inside the file.
    if (file.size() < 24 || file.mid(12, 4) != "IHDR")
        return std::nullopt;
    const auto big32 = [&](qsizetype at) {
        // Each byte is made unsigned and widened before shifting, so a large size stays positive
        // for the check.
        return (qint64(quint8(file[at])) << 24) | (qint64(quint8(file[at + 1])) << 16) |
               (qint64(quint8(file[at + 2])) << 8) | qint64(quint8(file[at + 3]));
    };
    return std::pair{big32(16), big32(20)};
}

} // namespace

DecodedImage decodePng(const QByteArray &file) {
    // Checks the declared size before libpng is given the file.
    if (const auto size = declaredSize(file))
        checkImageSize(size->first, size->second);

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    const auto failure = [&] {
        // The message lives inside `png`, so it is copied before the image is released.
        const QString reason = QString::fromUtf8(png.message);
        png_image_free(&png);
        return Error(QStringLiteral("it is not a readable PNG file (%1)").arg(reason));
    };
    if (!png_image_begin_read_from_memory(&png, file.constData(), std::size_t(file.size())))
        throw failure();
    // Checks the size as libpng read it, which also covers a file whose header declaredSize()
    // could not find, before the pixel buffer is allocated from it.
    checkImageSize(png.width, png.height);

    const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Asks libpng to convert whatever the file holds, palette, grey or 16-bit, to 8-bit RGB, with
    // alpha only where the file has it. A 100 × 50 image with alpha takes 20,000 bytes.
    png.format = hasAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const std::size_t count = std::size_t(png.width) * png.height;
    std::vector<unsigned char> pixels(count * (hasAlpha ? 4 : 3));
    // A row stride of 0 means rows without padding, which the index arithmetic below relies on.
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
        throw failure();

    DecodedImage image;
    image.width = int(png.width);
    image.height = int(png.height);
    if (hasAlpha) {
        // Split in place: the alpha values out, the colours moved down over them.
        image.alpha.resize(count);
        // Must run upwards: pixel i moves from 4i to 3i, so writes stay behind the pixels still to
        // be read. Pixel 1 is read from bytes 4 to 7 and written to 3 to 5.
        for (std::size_t i = 0; i < count; ++i) {
            image.alpha[i] = pixels[i * 4 + 3];
            pixels[i * 3] = pixels[i * 4];
            pixels[i * 3 + 1] = pixels[i * 4 + 1];
            pixels[i * 3 + 2] = pixels[i * 4 + 2];
        }
        pixels.resize(count * 3);
    }
    image.rgb = std::move(pixels);
    return image;
}

} // namespace quorvel

namespace quorvel {

// Walks the chunks and gathers the compressed pixel data without inflating it. Returns nothing for
// a file that is damaged or whose pixels a PDF cannot take as they are.
std::optional<PngStream> readPngStream(const QByteArray &file) {
    if (imageFormatOf(file) != ImageFormat::Png)
        return std::nullopt;
    const auto big32 = [&](qsizetype at) {
        return (quint32(quint8(file[at])) << 24) | (quint32(quint8(file[at + 1])) << 16) |
               (quint32(quint8(file[at + 2])) << 8) | quint32(quint8(file[at + 3]));
    };
    PngStream stream;
    bool header = false;
    // A chunk has 12 bytes besides its data: length, type and checksum. A file that ends before
    // IEND leaves the loop and yields nothing.
    for (qsizetype at = kPngSignature.size(); at + 12 <= file.size();) {
        const quint32 length = big32(at);
        if (length > quint32(file.size() - at - 12))
            return std::nullopt;
        const QByteArray type = file.mid(at + 4, 4);
        const char *body = file.constData() + at + 8;
        const quint32 crc = big32(at + 8 + qsizetype(length));
        // The checksum covers the type and the data but not the length field, hence the start at
        // `at` + 4 and the 4 extra bytes.
        if (crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(file.constData() + at + 4),
                  length + 4) != crc)
            return std::nullopt;
        if (type == "IHDR") {
            if (length != 13)
                return std::nullopt;
            stream.width = int(big32(at + 8));
            stream.height = int(big32(at + 12));
            const int depth = quint8(body[8]);
            const int colourType = quint8(body[9]);
            const bool plain =
                quint8(body[10]) == 0 && quint8(body[11]) == 0 && quint8(body[12]) == 0;
            // Only 8-bit grey (type 0) and RGB (type 2) without interlacing pass, since the
            // predictor expects plain rows from top to bottom. Palettes and alpha channels are
            // turned away here.
            if (depth != 8 || (colourType != 0 && colourType != 2) || !plain || stream.width <= 0 ||
                stream.height <= 0)
                return std::nullopt;
            stream.colours = colourType == 2 ? 3 : 1;
            header = true;
        } else if (type == "tRNS") {
            return std::nullopt; // a transparent colour needs a mask
        } else if (type == "IDAT") {
            // One compressed stream may be split over several IDAT chunks, so their data is joined
            // in file order.
            stream.data.append(body, qsizetype(length));
        } else if (type == "IEND") {
            if (header && !stream.data.isEmpty())
                return stream;
            return std::nullopt;
        }
        // The header chunk starts at 8 with 13 data bytes, so the next one is at 8 + 12 + 13 = 33.
        at += 12 + qsizetype(length);
    }
    return std::nullopt;
}

} // namespace quorvel
