// A backend that draws nothing: the page model runs its whole layout over it, so that a page
// drawn early can name the pages that later sections fall on.
#pragma once

#include "common/error.h"
#include "pdf/pdf_backend.h"

namespace quorvel {

class LayoutOnlyBackend final : public PdfBackend {
public:
    void addPage(double, double) override {}
    void draw(const DrawOp &) override {}
    [[nodiscard]] int reserveLater() override { return m_reserved++; }
    void drawLater(int, const DrawOp &) override {}
    void save(const QString &) override {
        throw Error(QStringLiteral("A layout pass writes no file."));
    }

private:
    int m_reserved = 0;
};

} // namespace quorvel
