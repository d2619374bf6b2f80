// The standard PDF core fonts the report draws with, and their character metrics.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvel {

enum class CoreFont : std::uint8_t {
    Helvetica,
    HelveticaBold,
    HelveticaOblique,
    TimesRoman,
    TimesBold,
};

// The sum of the characters' advance widths in units of the font size (1.0 = one em).
[[nodiscard]] double advanceWidth(CoreFont font, std::string_view winAnsiText);

// The PDF base font name ("Helvetica-Bold", ...).
[[nodiscard]] const char *baseFontName(CoreFont font);

} // namespace quorvel
