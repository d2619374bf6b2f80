// A run of pages drawn by a page model of its own, on a thread of its own, kept as the calls its
// backend received and the shared drawings it used, so that the document's page model can hand
// them on in order: the document then gets exactly the calls it would have got drawing the run
// itself.
#pragma once

#include "pdf/draw_op.h"
#include "pdf/graphics_state.h"
#include "pdf/pdf_backend.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace quorvel {

class PdfRun final : public PdfBackend {
public:
    // One call of the run, in order.
    struct Call {
        enum class Kind : std::uint8_t { Page, Draw, Reserve, Shared };
        Kind kind = Kind::Draw;
        // Page: its size. Reserve: the place's number in the run, from 0. Shared: the use's
        // number in sharedUses().
        double width = 0;
        double height = 0;
        std::size_t index = 0;
        DrawOp op; // Draw
    };
    // Where a shared drawing was used, in which state and the state it left; the shared ops
    // [firstOp, endOp) hold its drawing when the run drew it, the first time the run used it.
    struct SharedUse {
        QString key;
        double x = 0;
        double y = 0;
        GraphicsState before;
        Rotation rotation;
        GraphicsState after;
        bool drawn = false;
        std::size_t firstOp = 0;
        std::size_t endOp = 0;
    };

    void addPage(double widthMm, double heightMm) override;
    void draw(const DrawOp &op) override;
    void take(DrawOp &&op) override;
    [[nodiscard]] int reserveLater() override;
    // Late texts belong to the document: a run only reserves their places. Throws Error.
    void drawLater(int handle, const DrawOp &op) override;
    // A run is handed on, never saved. Throws Error.
    void save(const QString &path) override;

    // The page model's own record of a shared drawing used at (x, y) in `before`, and its number;
    // its drawing, when the run draws it, goes between openShared() and closeShared(), and
    // sharedLeft() tells the state it left.
    [[nodiscard]] std::size_t useShared(const QString &key, double x, double y,
                                        const GraphicsState &before, const Rotation &rotation);
    void openShared();
    void closeShared();
    void sharedLeft(std::size_t use, const GraphicsState &after) { m_shared.at(use).after = after; }

    [[nodiscard]] std::vector<Call> &calls() { return m_calls; }
    [[nodiscard]] const std::vector<SharedUse> &sharedUses() const { return m_shared; }
    [[nodiscard]] const std::vector<DrawOp> &sharedOps() const { return m_sharedOps; }

private:
    std::vector<Call> m_calls;
    std::vector<SharedUse> m_shared;
    std::vector<DrawOp> m_sharedOps;
    int m_reserved = 0;
    bool m_inShared = false;
};

} // namespace quorvel
