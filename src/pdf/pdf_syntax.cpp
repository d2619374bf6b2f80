// Integers, points and object references of the PDF file syntax.
#include "pdf/pdf_syntax.h"

#include "pdf/pdf_writer.h"

#include <QtGlobal>

#include <charconv>

namespace quorvel {

// The longest value, the most negative 64-bit number, takes 20 characters, so the buffer suffices
// and the error can be ignored.
std::string pdfInteger(long long value) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    Q_UNUSED(error);
    return std::string(buffer, end);
}

// Fixed notation rules out exponents. 215.9 mm × 72 / 25.4 gives "612.00".
std::string pdfPoints(double mm) {
    char buffer[32];
    const auto [end, error] = std::to_chars(
        buffer, buffer + sizeof buffer, mm * PdfWriter::kPointsPerMm, std::chars_format::fixed, 2);
    Q_UNUSED(error);
    return std::string(buffer, end);
}

// The generation is 0, matching what PdfObjects::begin() writes.
std::string pdfReference(int object) {
    return pdfInteger(object) + " 0 R";
}

} // namespace quorvel
