// GIF decoding with giflib: first frame, interlacing and the transparent colour honoured.
#include "report/gif_image.h"

#include "common/error.h"

#include <QFile>

#include <gif_lib.h>

namespace quorvel {

// Reads the whole file with giflib, then paints its first frame onto a canvas of the GIF's logical
// screen size. The canvas starts white, and fully transparent if the frame names a transparent
// colour, so pixels the frame leaves out keep that background. The giflib handle is closed by hand
// on both the failure path and the normal one, so a new early exit must close it too.
DecodedImage decodeGif(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    int status = 0;
    GifFileType *gif = DGifOpenFileName(name.constData(), &status);
    const auto failure = [&](int code) {
        return Error(QStringLiteral("The image %1 is not a readable GIF file (%2).")
                         .arg(path, QString::fromUtf8(GifErrorString(code))));
    };
    if (!gif)
        throw failure(status);
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        // The code is read before closing, which frees the structure holding it.
        const int code = gif->Error;
        DGifCloseFile(gif, &status);
        throw failure(code);
    }

    const SavedImage &frame = gif->SavedImages[0];
    // A frame's own colour table takes precedence over the global one; both may be absent.
    const ColorMapObject *map =
        frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    GraphicsControlBlock control{};
    // Set beforehand because a frame without a control block leaves this structure unfilled.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, 0, &control);

    DecodedImage image;
    image.width = gif->SWidth;
    image.height = gif->SHeight;
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    image.rgb.assign(pixels * 3, 255);
    const bool transparent = control.TransparentColor != NO_TRANSPARENT_COLOR;
    if (transparent)
        image.alpha.assign(pixels, 0);

    const GifImageDesc &desc = frame.ImageDesc;
    for (int row = 0; row < desc.Height; ++row) {
        for (int col = 0; col < desc.Width; ++col) {
            const int x = desc.Left + col;
            const int y = desc.Top + row;
            // A frame may reach beyond the screen; those pixels are dropped, as they would index
            // outside the buffers.
            if (x < 0 || y < 0 || x >= image.width || y >= image.height)
                continue;
            const int index = frame.RasterBits[row * desc.Width + col];
            const std::size_t at = static_cast<std::size_t>(y) * image.width + x;
            if (transparent && index == control.TransparentColor)
                continue;
            // An index beyond the colour table leaves the pixel white but still opaque.
            if (map && index < map->ColorCount) {
                image.rgb[at * 3] = map->Colors[index].Red;
                image.rgb[at * 3 + 1] = map->Colors[index].Green;
                image.rgb[at * 3 + 2] = map->Colors[index].Blue;
            }
            if (transparent)
                image.alpha[at] = 255;
        }
    }
    DGifCloseFile(gif, &status);
    return image;
}

} // namespace quorvel
