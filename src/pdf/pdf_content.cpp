// PDF content-stream operators for the page model's drawing operations.
#include "pdf/pdf_content.h"

#include "pdf/pdf_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace quorvel {

namespace {
constexpr double k = PdfWriter::kPointsPerMm;

void appendInteger(std::string &out, long long value) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    Q_UNUSED(error);
    out.append(buffer, end);
}

// PDF literal strings: parentheses and backslashes escaped, a CR kept from becoming a line end.
void appendString(std::string &out, const std::string &bytes) {
    out += '(';
    if (std::none_of(bytes.cbegin(), bytes.cend(),
                     [](char c) { return c == '(' || c == ')' || c == '\\' || c == '\r'; })) {
        out += bytes; // the common case: nothing to escape
        out += ')';
        return;
    }
    for (const char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        if (c == '\r') {
            out += "\\r";
            continue;
        }
        out += c;
    }
    out += ')';
}
} // namespace

PdfContent::PdfContent(double heightMm, std::size_t expectedBytes)
    : m_heightMm(heightMm) {
    m_out.reserve(expectedBytes);
    m_out += "2 J\n";
}

// Two decimals of a point, as precise as the page model needs (a thirtieth of a millimetre's
// tenth), and trailing zeros dropped.
void PdfContent::number(double points) {
    hundredths(std::llround(points * 100));
}

void PdfContent::hundredths(long long value) {
    // Formatted into a buffer and appended once: the content of a page is mostly numbers.
    char buffer[32];
    char *at = buffer;
    if (value < 0) {
        *at++ = '-';
        value = -value;
    }
    at = std::to_chars(at, buffer + sizeof buffer - 5, value / 100).ptr;
    if (const int fraction = static_cast<int>(value % 100); fraction != 0) {
        *at++ = '.';
        *at++ = static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
            *at++ = static_cast<char>('0' + fraction % 10);
    }
    *at++ = ' ';
    m_out.append(buffer, at);
}

void PdfContent::x(double mm) {
    number(mm * k);
}
void PdfContent::y(double mm) {
    number((m_heightMm - mm) * k);
}

void PdfContent::colour(const Rgb &c) {
    for (const std::uint8_t component : {c.r, c.g, c.b}) {
        // Components as fractions of 255 with three decimals.
        const long long thousandths = std::llround(component * 1000.0 / 255.0);
        if (thousandths == 1000) {
            m_out += "1 ";
            continue;
        }
        if (thousandths == 0) {
            m_out += "0 ";
            continue;
        }
        char digits[4] = {'0', '0', '0', 0};
        digits[0] = static_cast<char>('0' + thousandths / 100);
        digits[1] = static_cast<char>('0' + thousandths / 10 % 10);
        digits[2] = static_cast<char>('0' + thousandths % 10);
        int length = 3;
        while (length > 1 && digits[length - 1] == '0')
            --length;
        m_out += '.';
        m_out.append(digits, static_cast<std::size_t>(length));
        m_out += ' ';
    }
}

void PdfContent::setFill(const Rgb &c) {
    if (m_fill == c)
        return;
    colour(c);
    m_out += "rg\n";
    m_fill = c;
}

void PdfContent::setStroke(const Rgb &c, double lineWidth) {
    if (m_stroke != c) {
        colour(c);
        m_out += "RG\n";
        m_stroke = c;
    }
    if (m_lineWidth != lineWidth) {
        number(lineWidth * k);
        m_out += "w\n";
        m_lineWidth = lineWidth;
    }
}

void PdfContent::closePath() {
    if (!m_pathOpen)
        return;
    switch (m_pathStyle.paint) {
    case RectPaint::FillAndOutline:
        m_out += "B\n";
        break;
    case RectPaint::Fill:
        m_out += "f\n";
        break;
    case RectPaint::Outline:
        m_out += "S\n";
        break;
    }
    m_pathOpen = false;
}

void PdfContent::setRotation(const Rotation &rotation) {
    if (rotation == m_rotation)
        return;
    closePath();
    if (m_rotation.angle != 0)
        m_out += "Q\n";
    m_rotation = rotation;
    // q ... Q brackets the turn; what is set inside is forgotten at its end.
    m_fill.reset();
    m_stroke.reset();
    m_lineWidth.reset();
    m_font.reset();
    if (rotation.angle == 0)
        return;
    const double a = rotation.angle * std::numbers::pi / 180;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double cx = rotation.px * k;
    const double cy = (m_heightMm - rotation.py) * k;
    // A turn needs more precision than the two decimals of a coordinate; to_chars, unlike
    // printf, ignores the locale's decimal comma.
    m_out += "q ";
    for (const double value : {c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy}) {
        char buffer[64];
        const auto [end, error] =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        Q_UNUSED(error);
        m_out.append(buffer, end);
        m_out += ' ';
    }
    m_out += "cm\n";
}

void PdfContent::prepare(const DrawOp &op) {
    setRotation(op.rotation);
    if (op.kind != DrawOp::Kind::Rect)
        closePath();
}

void PdfContent::text(const DrawOp &op, int fontNumber) {
    if (op.text.empty())
        return;
    prepare(op);
    setFill(op.textColor);
    m_out += "BT ";
    if (m_font != std::make_pair(fontNumber, op.fontSizePt)) {
        m_out += "/F";
        appendInteger(m_out, fontNumber);
        m_out += ' ';
        number(op.fontSizePt);
        m_out += "Tf ";
        m_font = std::make_pair(fontNumber, op.fontSizePt);
        m_resources.use(PdfResource::Font, fontNumber);
    }
    x(op.x);
    y(op.y);
    m_out += "Td ";
    appendString(m_out, op.text);
    m_out += " Tj ET\n";
}

void PdfContent::rect(const DrawOp &op) {
    prepare(op);
    const bool fills = op.paint != RectPaint::Outline;
    const bool outlines = op.paint != RectPaint::Fill;
    const PathStyle style{fills ? op.fillColor : Rgb{}, outlines ? op.drawColor : Rgb{},
                          outlines ? op.lineWidth : 0, op.paint};
    if (m_pathOpen && !(m_pathStyle == style))
        closePath();
    if (!m_pathOpen) {
        if (fills)
            setFill(op.fillColor);
        if (outlines)
            setStroke(op.drawColor, op.lineWidth);
        m_pathOpen = true;
        m_pathStyle = style;
    }
    // Fill and outline of a run of equal cells in one path look exactly like cell after cell:
    // each later cell's outline redraws the edge its fill covered. Fills alone, or outlines
    // alone, paint the same union either way.
    // The size is the distance between the rounded edges, so that cells side by side share
    // their edges exactly: an outline drawn twice then lands on one pixel column, not two.
    const long long left = std::llround(op.x * k * 100);
    const long long right = std::llround((op.x + op.w) * k * 100);
    const long long bottom = std::llround((m_heightMm - op.y - op.h) * k * 100);
    const long long top = std::llround((m_heightMm - op.y) * k * 100);
    hundredths(left);
    hundredths(bottom);
    hundredths(right - left);
    hundredths(top - bottom);
    m_out += "re\n";
}

void PdfContent::line(const DrawOp &op) {
    prepare(op);
    setStroke(op.drawColor, op.lineWidth);
    x(op.x);
    y(op.y);
    m_out += "m ";
    x(op.x2);
    y(op.y2);
    m_out += "l S\n";
}

void PdfContent::image(const DrawOp &op, int imageNumber) {
    prepare(op);
    m_out += "q ";
    number(op.w * k);
    m_out += "0 0 ";
    number(op.h * k);
    x(op.x);
    y(op.y + op.h);
    m_out += "cm /I";
    appendInteger(m_out, imageNumber);
    m_out += " Do Q\n";
    m_resources.use(PdfResource::Image, imageNumber);
}

void PdfContent::form(PdfResource kind, int number_, double dx, double dy) {
    setRotation({});
    closePath();
    const bool moved = dx != 0 || dy != 0;
    if (moved) {
        m_out += "q 1 0 0 1 ";
        number(dx * k);
        number(-dy * k);
        m_out += "cm ";
    }
    m_out += '/';
    m_out += pdfResourcePrefix(kind);
    appendInteger(m_out, number_);
    m_out += " Do";
    m_out += moved ? " Q\n" : "\n";
    m_resources.use(kind, number_);
}

std::string PdfContent::finish() {
    setRotation({});
    closePath();
    return std::move(m_out);
}

} // namespace quorvel
