// A page's drawing kept as the calls its content would receive, so that its operators can be
// written (and compressed) on another thread while the next page is drawn. The resources the
// calls name are known at once, for the page's dictionary.
#pragma once

#include "pdf/draw_op.h"
#include "pdf/pdf_content.h"
#include "pdf/pdf_resources.h"

#include <cstdint>
#include <vector>

namespace quorvel {

class PdfPageRecording {
public:
    // The calls of PdfContent, kept for playInto().
    void text(const DrawOp &op, int fontNumber);
    void rect(const DrawOp &op);
    void line(const DrawOp &op);
    void image(const DrawOp &op, int imageNumber);
    void form(PdfResource kind, int number, double dx = 0, double dy = 0);
    // A text, rectangle or line kept as it is, in its own font; false, keeping nothing, for an
    // image, which needs its number.
    [[nodiscard]] bool keep(DrawOp &&op);

    // Adds the calls of `other` after these, and what they name.
    void append(PdfPageRecording &&other);

    // Forgets the calls, keeping the room they took for the next page's.
    void clear();

    // The fonts, images and forms the calls name: those of the content they are played into.
    [[nodiscard]] const PdfResourceUse &resources() const { return m_resources; }
    // A content of the page's height holding the calls' operators, as if drawn directly.
    [[nodiscard]] std::string operators(double heightMm) const;

private:
    struct Call {
        enum class Kind : std::uint8_t { Text, Rect, Line, Image, Form };
        Kind kind;
        PdfResource form = PdfResource::Font; // of a form
        int number = 0;                       // the font, image or form
        double dx = 0;
        double dy = 0;
        DrawOp op; // of all but a form
    };

    std::vector<Call> m_calls;
    PdfResourceUse m_resources;
};

// Hands `op` to `content` (a PdfContent or a PdfPageRecording, which take the same calls), its
// font by number and its image by imageNumber(path).
template <typename Content, typename ImageNumber>
void drawOnto(Content &content, const DrawOp &op, ImageNumber imageNumber) {
    switch (op.kind) {
    case DrawOp::Kind::Text:
        content.text(op, static_cast<int>(op.font) + 1);
        break;
    case DrawOp::Kind::Rect:
        content.rect(op);
        break;
    case DrawOp::Kind::Line:
        content.line(op);
        break;
    case DrawOp::Kind::Image:
        content.image(op, imageNumber(op.imagePath));
        break;
    }
}

} // namespace quorvel
