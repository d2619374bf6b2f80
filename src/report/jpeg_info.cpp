// Walks the JPEG markers up to the first frame header.
#include "report/jpeg_info.h"

namespace quorvel {

// Steps from marker to marker without touching the compressed image data, because the frame header
// is reached first. Any malformed segment before it ends the walk with nothing.
std::optional<JpegInfo> readJpegInfo(const QByteArray &bytes) {
    const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(bytes.at(at)); };
    const qsizetype size = bytes.size();
    if (size < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return std::nullopt;
    JpegInfo info;
    qsizetype at = 2;
    while (at + 4 <= size) {
        if (byte(at) != 0xFF)
            return std::nullopt;
        const unsigned char marker = byte(at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // These markers stand alone and have no length field, so only their two bytes are skipped.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        // The big-endian length counts its own two bytes but not the marker: bytes 00 10 give 16,
        // and the next marker lies 18 bytes further on.
        const int length = (byte(at + 2) << 8) | byte(at + 3);
        if (length < 2 || at + 2 + length > size)
            return std::nullopt;
        if (marker == 0xEE && length >= 12 && bytes.mid(at + 4, 5) == "Adobe")
            info.adobeInverted = true;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Eight bytes reach exactly to the component count at offset 9, the last byte read
            // below.
            if (length < 8)
                return std::nullopt;
            info.height = (byte(at + 5) << 8) | byte(at + 6);
            info.width = (byte(at + 7) << 8) | byte(at + 8);
            info.components = byte(at + 9);
            if (info.width <= 0 || info.height <= 0 ||
                (info.components != 1 && info.components != 3 && info.components != 4))
                return std::nullopt;
            return info;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace quorvel
