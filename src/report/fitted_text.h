// Texts measured in the core fonts, and cut to a column with an ellipsis where they are longer.
#pragma once

#include "pdf/core_fonts.h"

#include <QString>

namespace quorvel {

// The width in millimetres of `text` as the page model draws it.
[[nodiscard]] double textWidthMm(const QString &text, CoreFont font, double sizePt);

// `text` when it is at most `widthMm` wide, else as much of its start as fits with "…" after it.
[[nodiscard]] QString fittedText(const QString &text, CoreFont font, double sizePt, double widthMm);

} // namespace quorvel
