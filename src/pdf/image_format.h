// The one place that tells an image file's type from its first bytes.
#pragma once

#include <QByteArrayView>

#include <optional>

namespace quorvel {

enum class ImageFormat { Jpeg, Png, Gif };

// The eight bytes every PNG file begins with.
inline constexpr QByteArrayView kPngSignature("\x89PNG\r\n\x1a\n", 8);

// The type whose signature `bytes` begin with; nothing for any other file.
[[nodiscard]] std::optional<ImageFormat> imageFormatOf(QByteArrayView bytes);

} // namespace quorvel
