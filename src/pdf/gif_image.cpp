// GIF decoding with giflib, one line at a time, so that no buffer is sized by a declared
// dimension before it has been checked.
#include "pdf/gif_image.h"

#include "common/error.h"

#include <QString>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace quorvel {

namespace {

// Decodes the first frame of a GIF held in memory onto a canvas the size of the logical screen.
// giflib pulls its bytes through readFromMemory, with the read position kept in Source, while
// GifFile owns the giflib handle and turns error results into exceptions. decodeGif checks the
// screen size, walks the records up to the first image descriptor, checks the frame size as well,
// and then puts each line on the row that storedRowOrder gives for it. The Source must outlive the
// GifFile, because giflib keeps a pointer to it.
struct Source {
    const QByteArray &bytes;
    qsizetype at = 0;
};

int readFromMemory(GifFileType *gif, GifByteType *out, int wanted) {
    auto *source = static_cast<Source *>(gif->UserData);
    // Near the end of the data this is less than `wanted`, and 0 once everything is read; giflib
    // treats a short count as a failed read, so a truncated file ends in an error.
    const qsizetype count = std::min<qsizetype>(wanted, source->bytes.size() - source->at);
    std::memcpy(out, source->bytes.constData() + source->at, std::size_t(count));
    source->at += count;
    return int(count);
}

Error unreadable(int code) {
    return Error(QStringLiteral("it is not a readable GIF file (%1)")
                     .arg(QString::fromUtf8(GifErrorString(code))));
}

class GifFile {
public:
    explicit GifFile(Source &source) {
        int status = 0;
        m_gif = DGifOpen(&source, readFromMemory, &status);
        if (!m_gif)
            throw unreadable(status);
    }
    // Runs only for a file that opened: when the constructor throws, no destructor follows, so
    // m_gif is not null here.
    ~GifFile() {
        int status = 0;
        DGifCloseFile(m_gif, &status);
    }
    GifFile(const GifFile &) = delete;
    GifFile &operator=(const GifFile &) = delete;

    GifFileType *operator->() const { return m_gif; }
    GifFileType *get() const { return m_gif; }
    void check(int result) const {
        if (result == GIF_ERROR)
            throw unreadable(m_gif->Error);
    }

private:
    GifFileType *m_gif = nullptr;
};

// The rows of an interlaced frame in the order they are stored: every 8th from 0, every 8th
// from 4, every 4th from 2, every 2nd from 1.
std::vector<int> storedRowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(std::size_t(height));
    if (!interlaced) {
        for (int row = 0; row < height; ++row)
            rows.push_back(row);
        return rows;
    }
    // A height of 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9: each row exactly once.
    constexpr int start[] = {0, 4, 2, 1};
    constexpr int step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int row = start[pass]; row < height; row += step[pass])
            rows.push_back(row);
    return rows;
}

} // namespace

DecodedImage decodeGif(const QByteArray &file) {
    Source source{file};
    GifFile gif(source);
    checkImageSize(gif->SWidth, gif->SHeight);

    GraphicsControlBlock control{};
    // The zeroed block would name colour 0 as transparent, so a file without a graphic control
    // block needs this explicit "none".
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        gif.check(DGifGetRecordType(gif.get(), &type));
        if (type == TERMINATE_RECORD_TYPE)
            throw Error(QStringLiteral("the GIF file holds no picture"));
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            gif.check(DGifGetExtension(gif.get(), &code, &block));
            // The graphic control block before the first frame names its transparent colour.
            if (code == GRAPHICS_EXT_FUNC_CODE && block)
                gif.check(DGifExtensionToGCB(block[0], block + 1, &control));
            // The remaining sub-blocks must be read off, or the next record type would be taken
            // from the middle of this extension.
            while (block)
                gif.check(DGifGetExtensionNext(gif.get(), &block));
            continue;
        }
        if (type == IMAGE_DESC_RECORD_TYPE)
            break;
    }
    gif.check(DGifGetImageDesc(gif.get()));
    const GifImageDesc &desc = gif->Image;
    checkImageSize(desc.Width, desc.Height);

    DecodedImage image;
    image.width = gif->SWidth;
    image.height = gif->SHeight;
    const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
    // White stays wherever the frame does not reach or an index has no entry in the colour table.
    image.rgb.assign(pixels * 3, 255);
    const bool transparent = control.TransparentColor != NO_TRANSPARENT_COLOR;
    // The mask starts fully transparent and only painted pixels become 255, so screen areas
    // outside the frame stay see-through too.
    if (transparent)
        image.alpha.assign(pixels, 0);

    const ColorMapObject *map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    std::vector<GifPixelType> line(std::size_t(desc.Width));
    for (const int row : storedRowOrder(desc.Height, desc.Interlace)) {
        // Read even when the row falls outside the screen, because the lines follow one another in
        // the compressed data.
        gif.check(DGifGetLine(gif.get(), line.data(), desc.Width));
        const int y = desc.Top + row;
        if (y < 0 || y >= image.height)
            continue;
        for (int col = 0; col < desc.Width; ++col) {
            const int x = desc.Left + col;
            if (x < 0 || x >= image.width)
                continue;
            const int index = line[std::size_t(col)];
            if (transparent && index == control.TransparentColor)
                continue;
            // On a screen 100 wide, pixel (5, 2) has at = 205 and its colour starts at rgb[615].
            const std::size_t at = std::size_t(y) * std::size_t(image.width) + std::size_t(x);
            if (map && index < map->ColorCount) {
                image.rgb[at * 3] = map->Colors[index].Red;
                image.rgb[at * 3 + 1] = map->Colors[index].Green;
                image.rgb[at * 3 + 2] = map->Colors[index].Blue;
            }
            if (transparent)
                image.alpha[at] = 255;
        }
    }
    return image;
}

} // namespace quorvel
