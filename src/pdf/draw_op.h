// One drawing operation of the page model, with every coordinate in millimetres from the page's
// top-left corner and the graphics state it is drawn in.
#pragma once

#include "pdf/core_fonts.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace quorvel {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

// A turn of `angle` degrees counter-clockwise about (px, py); angle 0 means none.
struct Rotation {
    double angle = 0;
    double px = 0;
    double py = 0;
    friend bool operator==(const Rotation &, const Rotation &) = default;
};

// Where (x, y), drawn under `rotation`, lands on the page.
struct PagePoint {
    double x;
    double y;
};
[[nodiscard]] inline PagePoint pagePoint(const Rotation &rotation, double x, double y) {
    const double a = rotation.angle * std::numbers::pi / 180;
    const double dx = x - rotation.px;
    const double dy = y - rotation.py;
    return {rotation.px + dx * std::cos(a) + dy * std::sin(a),
            rotation.py + dy * std::cos(a) - dx * std::sin(a)};
}

// How a rectangle is painted: filled in the fill colour and outlined in the draw colour, or one
// of the two alone.
enum class RectPaint : std::uint8_t { FillAndOutline, Fill, Outline };

struct DrawOp {
    enum class Kind : std::uint8_t { Text, Image, Rect, Line };

    Kind kind = Kind::Text;
    // Text: baseline start (x, y). Image, Rect: top-left (x, y), size (w, h).
    // Line: from (x, y) to (x2, y2).
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    double x2 = 0;
    double y2 = 0;
    CoreFont font = CoreFont::Helvetica;
    double fontSizePt = 12;
    Rgb textColor;
    Rgb drawColor;
    Rgb fillColor;
    double lineWidth = 0;
    Rotation rotation;
    RectPaint paint = RectPaint::FillAndOutline; // Rect only
    std::string text;                            // Windows-1252 bytes
    QString imagePath;
};

} // namespace quorvel
