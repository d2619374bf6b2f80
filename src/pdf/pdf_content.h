// Writes drawing operations as PDF content-stream operators, in points from the bottom-left
// corner, setting only the state that changes and joining runs of equal rectangles into one path.
#pragma once

#include "pdf/draw_op.h"
#include "pdf/pdf_resources.h"

#include <optional>
#include <string>

namespace quorvel {

class PdfContent {
public:
    // `heightMm` is the height of the page the coordinates belong to; room for `expectedBytes`
    // of operators is made at once.
    explicit PdfContent(double heightMm, std::size_t expectedBytes = 4096);

    void text(const DrawOp &op, int fontNumber);
    void rect(const DrawOp &op);
    void line(const DrawOp &op);
    void image(const DrawOp &op, int imageNumber);
    // Shows the form XObject `number` of `kind` (a shared or a late form), moved by (dx, dy)
    // millimetres.
    void form(PdfResource kind, int number, double dx = 0, double dy = 0);

    // The operators so far; the content ends in the state it began.
    [[nodiscard]] std::string finish();
    // The fonts, images and forms the operators name.
    [[nodiscard]] const PdfResourceUse &resources() const { return m_resources; }

private:
    // What a path of rectangles is painted with; colours it does not paint with stay zero.
    struct PathStyle {
        Rgb fill;
        Rgb stroke;
        double lineWidth;
        RectPaint paint;
        friend bool operator==(const PathStyle &, const PathStyle &) = default;
    };

    void prepare(const DrawOp &op);
    void setRotation(const Rotation &rotation);
    void closePath();
    void setFill(const Rgb &colour);
    void setStroke(const Rgb &colour, double lineWidth);
    void number(double points);
    void hundredths(long long value); // a number of points given in hundredths

    void x(double mm);
    void y(double mm);
    void colour(const Rgb &colour);

    std::string m_out;
    PdfResourceUse m_resources;
    double m_heightMm;
    Rotation m_rotation;
    // What is in force inside the current q ... Q (or at the top); unknown after a change of level.
    std::optional<Rgb> m_fill;
    std::optional<Rgb> m_stroke;
    std::optional<double> m_lineWidth;
    std::optional<std::pair<int, double>> m_font;
    bool m_pathOpen = false;
    PathStyle m_pathStyle{};
};

} // namespace quorvel
