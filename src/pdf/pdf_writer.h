// The page model: millimetres from the top-left corner, US Letter pages, 10 mm margins, a cursor,
// text cells with the automatic page break, free text, images, rectangles, lines, rotation,
// fonts and colours, header and footer hooks and the "{nb}" page-count placeholder.
#pragma once

#include "pdf/draw_op.h"
#include "pdf/graphics_state.h"
#include "pdf/pdf_backend.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

class PdfRun;

enum class Orientation { Portrait, Landscape };
enum class Align { Left, Center };
enum class After { Right, NextLine };

class PdfWriter {
public:
    static constexpr double kPointsPerMm = 72.0 / 25.4;
    static constexpr double kMargin = 28.35 / kPointsPerMm;                // 10.00125
    static constexpr double kCellMargin = kMargin / 10;                    // 1.000125
    static constexpr double kLineWidth = GraphicsState::kDefaultLineWidth; // 0.567 pt
    static constexpr double kLetterShort = 215.9;
    static constexpr double kLetterLong = 279.4;

    explicit PdfWriter(std::unique_ptr<PdfBackend> backend);
    virtual ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    // Geometry of the current page.
    [[nodiscard]] double pageWidth() const { return m_at.width; }
    [[nodiscard]] double pageHeight() const { return m_at.height; }
    [[nodiscard]] double breakLine() const { return m_at.height - 2 * kMargin; }
    [[nodiscard]] int pageNo() const { return m_at.pageCount; }

    // The cursor. Negative coordinates count from the right or bottom edge.
    [[nodiscard]] double x() const { return m_at.x; }
    [[nodiscard]] double y() const { return m_at.y; }
    void setXY(double x, double y);
    void setY(double y);
    void lineFeed(double h);

    // A text cell at the cursor: may start a new page first, then moves the cursor.
    void cell(double w, double h, const QString &text, Align align, After after);
    // Free text with its baseline starting at (x, y).
    void text(double x, double y, const QString &text);
    void image(const QString &path, double x, double y, double w, double h);
    void rect(double x, double y, double w, double h, RectPaint paint = RectPaint::FillAndOutline);
    void line(double x1, double y1, double x2, double y2);
    // Everything drawn afterwards turns `angle` degrees counter-clockwise about (px, py);
    // an angle of 0 ends the rotation.
    void rotate(double angle, double px, double py);

    // "Arial" (Helvetica: "", "B", "I") or "Times" (Times-Roman: "", "B"); size in points.
    void setFont(const QString &family, const QString &style, double sizePt);
    void setTextColor(int r, int g, int b);
    void setDrawColor(int r, int g, int b);
    void setFillColor(int r, int g, int b);

    void addPage(std::optional<Orientation> orientation = std::nullopt);
    // Turns the placeholder on: "{nb}" in any drawn text becomes the total page count.
    void aliasNbPages() { m_at.aliasNbPages = true; }
    // Closes the last page and writes the document; throws Error on failure.
    void write(const QString &path);

    // Draws what `draw` draws at (x, y), which must not depend on anything but (x, y), the
    // graphics state and `key`, and must not move the cursor. A backend may keep the first such
    // drawing and show it again by reference wherever the same key and state recur.
    void drawShared(const QString &key, double x, double y, const std::function<void()> &draw);

    // Where the page model stands: the open page, the cursor and the graphics state.
    struct Position {
        GraphicsState state;
        Rotation rotation;
        Orientation orientation = Orientation::Portrait;
        double width = kLetterShort;
        double height = kLetterLong;
        double x = kMargin;
        double y = kMargin;
        int pageCount = 0;
        bool pageOpen = false;
        bool aliasNbPages = false;
        friend bool operator==(const Position &, const Position &) = default;
    };
    [[nodiscard]] Position position() const;

    // A page model of its own that draws into `run`, which its backend (given to `make`) hands
    // the calls to, and the run.
    using RunWriterMaker = std::function<std::unique_ptr<PdfWriter>(std::unique_ptr<PdfBackend>)>;
    // Draws the rows 0 to count - 1 of a table, each with drawRow(writer, i) on this page model
    // or on one made by `makeWriter`; rowStarting(i) is called on this thread, in order, before
    // row i is handed on. A row must draw from its number and the position it starts in alone.
    // When the backend draws on several threads and the rows that begin a page begin it in the
    // same position page after page, the rows after the first few pages are drawn in runs of
    // pages on as many threads and handed on in order: the document gets the calls it gets from
    // drawing row after row.
    void drawRows(std::size_t count, const RunWriterMaker &makeWriter,
                  const std::function<void(PdfWriter &, std::size_t)> &drawRow,
                  const std::function<void(std::size_t)> &rowStarting);

protected:
    virtual void header() {}
    virtual void footer() {}

private:
    // A text holding "{nb}", kept until the page count is known.
    struct PendingText {
        int handle;
        DrawOp op;
        bool centred;
        double cellX;
        double cellWidth;
    };

    [[nodiscard]] DrawOp makeOp(DrawOp::Kind kind) const;
    // An operation at (x, y) of size w × h on the open page, in the current state.
    [[nodiscard]] DrawOp boxOp(DrawOp::Kind kind, double x, double y, double w, double h) const;
    void requirePage() const;
    void drawText(double x, double y, std::string winAnsi, const std::optional<double> &centreIn,
                  double cellX);
    void emit(DrawOp &&op);
    void closePage();
    [[nodiscard]] double textWidth(const std::string &winAnsi) const;

    // Starts drawing into `run` from `position`, as a page model of a run (pdf_writer_rows.cpp).
    void startRun(const Position &position, PdfRun &run);
    void resume(const Position &position);
    // Hands the calls of `run`, drawn by `writer`, on to this page model's backend; the
    // operations go over as they are, leaving the run empty of them.
    void replayRun(const PdfWriter &writer, PdfRun &run);
    // The rows [first, end) drawn here.
    void drawRowsHere(std::size_t first, std::size_t end,
                      const std::function<void(PdfWriter &, std::size_t)> &drawRow,
                      const std::function<void(std::size_t)> &rowStarting);

    std::unique_ptr<PdfBackend> m_backend;
    Position m_at;
    bool m_inFooter = false;
    std::vector<PendingText> m_pending;
    // Where each shared drawing was first drawn, in which state, and the state it left; the
    // same key drawn in another state is another drawing.
    struct SharedDrawing {
        GraphicsState before;
        Rotation rotation;
        double x;
        double y;
        GraphicsState after;
        QString backendKey;
    };
    QHash<QString, std::vector<SharedDrawing>> m_shared;
    PdfRun *m_run = nullptr; // where a page model of a run records its shared drawings
};

} // namespace quorvel
