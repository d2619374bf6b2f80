// Measuring and cutting texts in the core fonts' Windows-1252 encoding.
#include "report/fitted_text.h"

#include "pdf/pdf_writer.h"
#include "pdf/win_ansi.h"

#include <string>

namespace quorvel {

namespace {
double widthOf(std::string_view winAnsi, CoreFont font, double sizePt) {
    return advanceWidth(font, winAnsi) * sizePt / PdfWriter::kPointsPerMm;
}
} // namespace

double textWidthMm(const QString &text, CoreFont font, double sizePt) {
    return widthOf(toWinAnsi(text), font, sizePt);
}

QString fittedText(const QString &text, CoreFont font, double sizePt, double widthMm) {
    const std::string bytes = toWinAnsi(text);
    if (widthOf(bytes, font, sizePt) <= widthMm)
        return text;
    // Cut the drawn bytes, not the text: transliteration changes lengths. Latin-1 gives every
    // byte back as the character the page model turns into that byte again.
    const std::string ellipsis = "\x85"; // "…" in Windows-1252
    const double room = widthMm - widthOf(ellipsis, font, sizePt);
    std::size_t length = 0;
    double used = 0;
    while (length < bytes.size()) {
        const double next = widthOf(std::string_view(bytes).substr(length, 1), font, sizePt);
        if (used + next > room)
            break;
        used += next;
        ++length;
    }
    while (length > 0 && bytes[length - 1] == ' ')
        --length;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(length)) + QChar(0x2026);
}

} // namespace quorvel
