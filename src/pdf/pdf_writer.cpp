// The page model: cursor, cells, page flow and graphics state on top of a PdfBackend.
#include "pdf/pdf_writer.h"

#include "common/error.h"
#include "pdf/pdf_run.h"
#include "pdf/win_ansi.h"

#include <algorithm>

namespace quorvel {

namespace {
// Turns cursor-based drawing calls into DrawOps that carry the whole graphics state, and passes
// them to the backend. Cells, free text and shapes need an open page; cell() opens the next one
// when it runs out of room, and addPage() runs the footer of the old page and the header of the
// new one. Text holding the placeholder only reserves a place and waits in m_pending until write()
// knows the page count. drawShared() remembers the state before and after each drawing, so that a
// repeat can be shown by reference or, in a run, noted for later.
constexpr std::string_view kPageCountAlias = "{nb}";

// Pins values outside a byte instead of wrapping them: 300 becomes 255, where the cast alone would
// give 44.
std::uint8_t clampComponent(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

void replaceAll(std::string &text, std::string_view from, const std::string &to) {
    // The search goes on behind the inserted text, so a replacement is never searched again.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}
} // namespace

PdfWriter::PdfWriter(std::unique_ptr<PdfBackend> backend)
    : m_backend(std::move(backend)) {}

PdfWriter::~PdfWriter() = default;

void PdfWriter::setXY(double x, double y) {
    // Has to come first, because setY() also puts x back at the left margin.
    setY(y);
    // On a page 215.9 wide, x = -20 lands at 195.9; zero counts as the left edge.
    m_at.x = x >= 0 ? x : m_at.width + x;
}

void PdfWriter::setY(double y) {
    m_at.x = kMargin;
    m_at.y = y >= 0 ? y : m_at.height + y;
}

void PdfWriter::lineFeed(double h) {
    m_at.x = kMargin;
    m_at.y += h;
}

void PdfWriter::cell(double w, double h, const QString &text, Align align, After after) {
    requirePage();
    // On a portrait page the break line is 279.4 - 20.0025 = 259.3975, so a cell 5 high at y = 255
    // moves to a new page and one at y = 254 stays. The check is made once: a cell too tall for a
    // whole page is drawn anyway.
    if (m_at.y + h > breakLine() && !m_inFooter) {
        const double x = m_at.x;
        // The orientation is passed on because addPage() without one means portrait. It also
        // resets the cursor, so x is restored to keep the cell in its column, while y stays where
        // the header left it.
        addPage(m_at.orientation);
        m_at.x = x;
    }
    // Width 0 reaches to the right margin, measured from the cursor after a page break: from the
    // left margin of a portrait page, 195.8975.
    if (w == 0)
        w = m_at.width - kMargin - m_at.x;
    if (!text.isEmpty()) {
        std::string bytes = toWinAnsi(text);
        // The baseline sits below the cell's middle by 0.3 of the font size: for 12 pt in a cell
        // 10 high at y = 50, 50 + 5 + 1.27 = 56.27.
        const double baseline = m_at.y + h / 2 + 0.3 * m_at.state.fontSizePt / kPointsPerMm;
        if (align == Align::Left)
            drawText(m_at.x + kCellMargin, baseline, std::move(bytes), std::nullopt, m_at.x);
        else {
            // For a text with the placeholder this position is provisional; write() centres it
            // again from the cell's left edge and width.
            const double left = m_at.x + (w - textWidth(bytes)) / 2;
            drawText(left, baseline, std::move(bytes), w, m_at.x);
        }
    }
    if (after == After::Right) {
        m_at.x += w;
    } else {
        m_at.x = kMargin;
        m_at.y += h;
    }
}

void PdfWriter::text(double x, double y, const QString &text) {
    requirePage();
    drawText(x, y, toWinAnsi(text), std::nullopt, x);
}

void PdfWriter::image(const QString &path, double x, double y, double w, double h) {
    DrawOp op = boxOp(DrawOp::Kind::Image, x, y, w, h);
    op.imagePath = path;
    emit(std::move(op));
}

void PdfWriter::rect(double x, double y, double w, double h, RectPaint paint) {
    DrawOp op = boxOp(DrawOp::Kind::Rect, x, y, w, h);
    op.paint = paint;
    emit(std::move(op));
}

void PdfWriter::line(double x1, double y1, double x2, double y2) {
    DrawOp op = boxOp(DrawOp::Kind::Line, x1, y1, 0, 0);
    op.x2 = x2;
    op.y2 = y2;
    emit(std::move(op));
}

void PdfWriter::rotate(double angle, double px, double py) {
    // Angle 0 drops the pivot too, so that drawShared() finds the same rotation after any ended
    // one.
    m_at.rotation = angle == 0 ? Rotation{} : Rotation{angle, px, py};
}

void PdfWriter::setFont(const QString &family, const QString &style, double sizePt) {
    // Compared ignoring case without making lower- or upper-case copies: the report sets a font
    // for nearly every block it draws.
    const auto is = [](const QString &text, QLatin1String name) {
        return text.compare(name, Qt::CaseInsensitive) == 0;
    };
    const bool arial = is(family, QLatin1String("arial"));
    const bool times = is(family, QLatin1String("times"));
    if (arial && style.isEmpty())
        m_at.state.font = CoreFont::Helvetica;
    else if (arial && is(style, QLatin1String("B")))
        m_at.state.font = CoreFont::HelveticaBold;
    else if (arial && is(style, QLatin1String("I")))
        m_at.state.font = CoreFont::HelveticaOblique;
    else if (times && style.isEmpty())
        m_at.state.font = CoreFont::TimesRoman;
    else if (times && is(style, QLatin1String("B")))
        m_at.state.font = CoreFont::TimesBold;
    else
        throw Error(QStringLiteral("The font %1 %2 is not available.").arg(family, style));
    // Set only once the face is accepted, so a refused font leaves the state as it was.
    m_at.state.fontSizePt = sizePt;
}

void PdfWriter::setTextColor(int r, int g, int b) {
    m_at.state.textColor = {clampComponent(r), clampComponent(g), clampComponent(b)};
}

void PdfWriter::setDrawColor(int r, int g, int b) {
    m_at.state.drawColor = {clampComponent(r), clampComponent(g), clampComponent(b)};
}

void PdfWriter::setFillColor(int r, int g, int b) {
    m_at.state.fillColor = {clampComponent(r), clampComponent(g), clampComponent(b)};
}

void PdfWriter::addPage(std::optional<Orientation> orientation) {
    // Saved before closePage(), since the footer may change font and colours. The state is put
    // back twice, so that the header starts from it and the caller goes on with it. The rotation
    // is not saved: a new page starts unrotated.
    const GraphicsState before = m_at.state;
    if (m_at.pageOpen)
        closePage();
    m_at.orientation = orientation.value_or(Orientation::Portrait);
    m_at.width = m_at.orientation == Orientation::Portrait ? kLetterShort : kLetterLong;
    m_at.height = m_at.orientation == Orientation::Portrait ? kLetterLong : kLetterShort;
    m_backend->addPage(m_at.width, m_at.height);
    ++m_at.pageCount;
    m_at.pageOpen = true;
    m_at.rotation = {};
    m_at.x = kMargin;
    m_at.y = kMargin;
    m_at.state = before;
    header();
    m_at.state = before;
}

void PdfWriter::write(const QString &path) {
    if (m_at.pageCount == 0)
        addPage();
    // The last footer may itself hold the placeholder, so it has to run before the pending texts
    // are drawn.
    if (m_at.pageOpen)
        closePage();
    const std::string pageCount = std::to_string(m_at.pageCount);
    for (PendingText &pending : m_pending) {
        replaceAll(pending.op.text, kPageCountAlias, pageCount);
        // The number's width was unknown until now. In a cell 100 wide starting at x = 10, a text
        // that comes out 20 wide is moved to 10 + (100 - 20) / 2 = 50. Text that is not centred
        // keeps its x.
        if (pending.centred)
            pending.op.x = pending.cellX +
                           (pending.cellWidth - advanceWidth(pending.op.font, pending.op.text) *
                                                    pending.op.fontSizePt / kPointsPerMm) /
                               2;
        m_backend->drawLater(pending.handle, pending.op);
    }
    m_pending.clear();
    m_backend->save(path);
}

void PdfWriter::drawShared(const QString &key, double x, double y,
                           const std::function<void()> &draw) {
    requirePage();
    std::vector<SharedDrawing> &variants = m_shared[key];
    if (m_run) {
        // A run keeps every use and draws each drawing the first time the run uses it: which
        // use the document draws, it decides when it takes the run.
        const std::size_t use = m_run->useShared(key, x, y, m_at.state, m_at.rotation);
        // Drawn earlier in this run from the same state and rotation: the use is noted without
        // operations, and the state moves on as if it had been drawn.
        for (const SharedDrawing &shared : variants) {
            if (shared.before == m_at.state && shared.rotation == m_at.rotation) {
                m_at.state = shared.after;
                m_run->sharedLeft(use, m_at.state);
                return;
            }
        }
        // Holds the state from before the drawing, so it has to be built ahead of draw(), which
        // may change it.
        SharedDrawing shared{m_at.state, m_at.rotation, x, y, {}, {}};
        m_run->openShared();
        draw();
        m_run->closeShared();
        shared.after = m_at.state;
        m_run->sharedLeft(use, m_at.state);
        m_shared[key].push_back(std::move(shared));
        return;
    }
    for (const SharedDrawing &shared : variants) {
        if (shared.before == m_at.state && shared.rotation == m_at.rotation) {
            // The backend gets the shift from the first place: drawn at (20, 50) and wanted at
            // (20, 80), it is moved by (0, 30). When the backend declines, the search ends and the
            // drawing is made again below.
            if (!m_backend->useShared(shared.backendKey, x - shared.x, y - shared.y))
                break;
            m_at.state = shared.after;
            return;
        }
    }
    // The number of variants so far makes the backend's key unique: "logo" becomes "logo#0", then
    // "logo#1" for another state.
    SharedDrawing shared{
        m_at.state, m_at.rotation, x, y, {}, key + u'#' + QString::number(variants.size())};
    m_backend->beginShared(shared.backendKey);
    draw();
    m_backend->endShared();
    shared.after = m_at.state;
    m_shared[key].push_back(std::move(shared)); // looked up again: `draw` may have added keys
}

DrawOp PdfWriter::boxOp(DrawOp::Kind kind, double x, double y, double w, double h) const {
    requirePage();
    DrawOp op = makeOp(kind);
    op.x = x;
    op.y = y;
    op.w = w;
    op.h = h;
    return op;
}

// Copies the current state into the operation, so later changes of font, colour or rotation do not
// reach it.
DrawOp PdfWriter::makeOp(DrawOp::Kind kind) const {
    DrawOp op;
    op.kind = kind;
    op.font = m_at.state.font;
    op.fontSizePt = m_at.state.fontSizePt;
    op.textColor = m_at.state.textColor;
    op.drawColor = m_at.state.drawColor;
    op.fillColor = m_at.state.fillColor;
    op.lineWidth = m_at.state.lineWidth;
    op.rotation = m_at.rotation;
    return op;
}

void PdfWriter::requirePage() const {
    if (!m_at.pageOpen)
        throw Error(QStringLiteral("The report drew before its first page was opened."));
}

void PdfWriter::drawText(double x, double y, std::string winAnsi,
                         const std::optional<double> &centreIn, double cellX) {
    DrawOp op = makeOp(DrawOp::Kind::Text);
    op.x = x;
    op.y = y;
    op.text = std::move(winAnsi);
    if (m_at.aliasNbPages && op.text.find(kPageCountAlias) != std::string::npos) {
        // Reserving at this point keeps the text's place in the page's drawing order. The handle
        // is taken before `op` is moved, as braced initialisers are evaluated from left to right.
        m_pending.push_back({m_backend->reserveLater(), std::move(op), centreIn.has_value(), cellX,
                             centreIn.value_or(0)});
        return;
    }
    emit(std::move(op));
}

void PdfWriter::emit(DrawOp &&op) {
    m_backend->take(std::move(op));
}

void PdfWriter::closePage() {
    // The footer lies where cell() would otherwise break the page, so the flag holds that back.
    // The page is marked closed only afterwards, because the footer's own drawing has to pass
    // requirePage().
    m_inFooter = true;
    footer();
    m_inFooter = false;
    m_at.pageOpen = false;
}

double PdfWriter::textWidth(const std::string &winAnsi) const {
    return advanceWidth(m_at.state.font, winAnsi) * m_at.state.fontSizePt / kPointsPerMm;
}

} // namespace quorvel
