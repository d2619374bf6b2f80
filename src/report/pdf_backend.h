// The narrow interface through which the page model produces a document: the libharu backend
// writes a PDF, the recording backend of the tests keeps every call.
#pragma once

#include "report/draw_op.h"

#include <QString>

namespace quorvel {

class PdfBackend {
public:
    virtual ~PdfBackend() = default;

    // Adds a page of the given size in millimetres; pages are numbered from 0 in this order.
    virtual void addPage(double widthMm, double heightMm) = 0;
    // Draws on a page added before. Throws Error when an image cannot be read.
    virtual void draw(int pageIndex, const DrawOp &op) = 0;
    // Writes the document to `path`, replacing a file there only when everything succeeded.
    virtual void save(const QString &path) = 0;
};

} // namespace quorvel
