// What the page model draws in besides positions: font, size, colours and line width.
#pragma once

#include "pdf/draw_op.h"

namespace quorvel {

struct GraphicsState {
    static constexpr double kDefaultLineWidth = 0.567 / (72.0 / 25.4); // 0.200025 mm
    CoreFont font = CoreFont::Helvetica;
    double fontSizePt = 12;
    Rgb textColor;
    Rgb drawColor;
    Rgb fillColor;
    double lineWidth = kDefaultLineWidth;
    friend bool operator==(const GraphicsState &, const GraphicsState &) = default;
};

} // namespace quorvel
