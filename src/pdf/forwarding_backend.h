// A backend that hands every call on to another one: the base of backends that watch or change
// a few calls on their way to the real one.
#pragma once

#include "pdf/pdf_backend.h"

#include <memory>

namespace quorvel {

class ForwardingBackend : public PdfBackend {
public:
    explicit ForwardingBackend(std::unique_ptr<PdfBackend> inner)
        : m_inner(std::move(inner)) {}

    void addPage(double widthMm, double heightMm) override { m_inner->addPage(widthMm, heightMm); }
    void draw(const DrawOp &op) override { m_inner->draw(op); }
    [[nodiscard]] int reserveLater() override { return m_inner->reserveLater(); }
    void drawLater(int handle, const DrawOp &op) override { m_inner->drawLater(handle, op); }
    // Shared drawings go on unchanged, so that the document is drawn as it would be without
    // the backend in between.
    [[nodiscard]] bool useShared(const QString &key, double dx, double dy) override {
        return m_inner->useShared(key, dx, dy);
    }
    void beginShared(const QString &key) override { m_inner->beginShared(key); }
    void endShared() override { m_inner->endShared(); }
    [[nodiscard]] int threads() const override { return m_inner->threads(); }
    [[nodiscard]] std::shared_ptr<PdfPageRun> pageRun() const override {
        return m_inner->pageRun();
    }
    [[nodiscard]] bool takePages(PdfPageRun &run) override { return m_inner->takePages(run); }
    void save(const QString &path) override { m_inner->save(path); }

protected:
    [[nodiscard]] PdfBackend &inner() { return *m_inner; }

private:
    std::unique_ptr<PdfBackend> m_inner;
};

} // namespace quorvel
