// The narrow interface through which the page model produces a document: our own PDF writer
// streams the pages to a file, the libharu backend keeps them in memory, and the recording
// backend of the tests keeps every call.
#pragma once

#include "pdf/draw_op.h"

#include <QString>

#include <memory>

namespace quorvel {

class PdfPageRun;

class PdfBackend {
public:
    virtual ~PdfBackend() = default;

    // Opens a page of the given size in millimetres; the page opened before is finished.
    virtual void addPage(double widthMm, double heightMm) = 0;
    // Draws on the open page. Throws Error when an image cannot be read.
    virtual void draw(const DrawOp &op) = 0;
    // The same with an operation the backend may keep as it is: a run of pages drawn elsewhere
    // hands its operations over this way rather than by copy.
    virtual void take(DrawOp &&op) { draw(op); }

    // Keeps a place on the open page for an operation known only when the document ends (a text
    // holding the page count); returns its handle for drawLater(), which fills each place once.
    [[nodiscard]] virtual int reserveLater() = 0;
    virtual void drawLater(int handle, const DrawOp &op) = 0;

    // Shared drawings: a group of operations that recurs unchanged but for its position.
    // useShared() draws the group stored under `key`, moved by (dx, dy) from where it was first
    // drawn, and answers false when the backend holds no such group; beginShared() / endShared()
    // then bracket its first drawing. Backends without shared drawings simply draw everything.
    [[nodiscard]] virtual bool useShared(const QString &key, double dx, double dy) {
        Q_UNUSED(key);
        Q_UNUSED(dx);
        Q_UNUSED(dy);
        return false;
    }
    virtual void beginShared(const QString &key) { Q_UNUSED(key); }
    virtual void endShared() {}

    // How many threads may draw the document's pages at once: those of a backend that takes
    // pages from several threads' runs in order (see PdfWriter::drawRows()), else one.
    [[nodiscard]] virtual int threads() const { return 1; }
    // A backend for another thread that records pages as this one would now, naming the images
    // and shared drawings this one has numbered; null when this one has none. Then takePages()
    // takes what it recorded as the next drawing on the open page and the pages after it, or
    // answers false, taking nothing, when the run's late texts no longer follow this one's.
    [[nodiscard]] virtual std::shared_ptr<PdfPageRun> pageRun() const { return nullptr; }
    [[nodiscard]] virtual bool takePages(PdfPageRun &run) {
        Q_UNUSED(run);
        return false;
    }

    // Writes the document to `path`, replacing a file there only when everything succeeded.
    virtual void save(const QString &path) = 0;
};

} // namespace quorvel
