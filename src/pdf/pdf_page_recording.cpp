// Recording a page's content calls and playing them into a content stream.
#include "pdf/pdf_page_recording.h"

namespace quorvel {

// Queues drawing operations with the font, image or form number each one needs, and writes nothing
// until operators() replays the queue, in order, into a fresh PdfContent. Calls that name a
// resource also note it in m_resources at once, so resources() can be read before operators()
// runs. append() joins two queues together with their notes. clear() empties both members, since
// notes that outlived their calls would put unused names in the next page's dictionary.
void PdfPageRecording::text(const DrawOp &op, int fontNumber) {
    m_calls.push_back({Call::Kind::Text, PdfResource::Font, fontNumber, 0, 0, op});
    m_resources.use(PdfResource::Font, fontNumber);
}

bool PdfPageRecording::keep(DrawOp &&op) {
    switch (op.kind) {
    case DrawOp::Kind::Text: {
        // Has to be the same sum as in drawOnto(), the enum value plus one, so that a text names
        // the same font by either route.
        const int font = static_cast<int>(op.font) + 1;
        m_calls.push_back({Call::Kind::Text, PdfResource::Font, font, 0, 0, std::move(op)});
        m_resources.use(PdfResource::Font, font);
        return true;
    }
    case DrawOp::Kind::Rect:
        // The font kind and the zeros are fillers: operators() reads only `op` for a rectangle or
        // a line, and neither notes a resource.
        m_calls.push_back({Call::Kind::Rect, PdfResource::Font, 0, 0, 0, std::move(op)});
        return true;
    case DrawOp::Kind::Line:
        m_calls.push_back({Call::Kind::Line, PdfResource::Font, 0, 0, 0, std::move(op)});
        return true;
    // Leaves before anything is moved out of `op`, so the caller can still use it.
    case DrawOp::Kind::Image:
        break;
    }
    return false;
}

void PdfPageRecording::rect(const DrawOp &op) {
    m_calls.push_back({Call::Kind::Rect, PdfResource::Font, 0, 0, 0, op});
}

void PdfPageRecording::line(const DrawOp &op) {
    m_calls.push_back({Call::Kind::Line, PdfResource::Font, 0, 0, 0, op});
}

void PdfPageRecording::image(const DrawOp &op, int imageNumber) {
    m_calls.push_back({Call::Kind::Image, PdfResource::Image, imageNumber, 0, 0, op});
    // The image is known by its number now; its path would only cost a copy on another thread.
    m_calls.back().op.imagePath.clear();
    m_resources.use(PdfResource::Image, imageNumber);
}

void PdfPageRecording::form(PdfResource kind, int number, double dx, double dy) {
    m_calls.push_back({Call::Kind::Form, kind, number, dx, dy, {}});
    m_resources.use(kind, number);
}

void PdfPageRecording::append(PdfPageRecording &&other) {
    m_calls.insert(m_calls.end(), std::make_move_iterator(other.m_calls.begin()),
                   std::make_move_iterator(other.m_calls.end()));
    // Has to come before other.clear(), which empties the notes copied here.
    m_resources.add(other.m_resources);
    other.clear();
}

void PdfPageRecording::clear() {
    m_calls.clear();
    m_resources.clear();
}

// Leaves the queue as it was, so a second call replays the same operations. A queue of 100 calls
// asks for room for 100 * 40 + 64 = 4064 bytes.
std::string PdfPageRecording::operators(double heightMm) const {
    // About forty bytes of operators per call: room made once rather than grown.
    PdfContent content(heightMm, m_calls.size() * 40 + 64);
    for (const Call &call : m_calls) {
        switch (call.kind) {
        case Call::Kind::Text:
            content.text(call.op, call.number);
            break;
        case Call::Kind::Rect:
            content.rect(call.op);
            break;
        case Call::Kind::Line:
            content.line(call.op);
            break;
        case Call::Kind::Image:
            content.image(call.op, call.number);
            break;
        case Call::Kind::Form:
            content.form(call.form, call.number, call.dx, call.dy);
            break;
        }
    }
    return content.finish();
}

} // namespace quorvel
