// A backend in front of the real one that lets a page name the pages of sections drawn after
// it: the number is drawn late, once every page is known, as the page count is.
#pragma once

#include "pdf/forwarding_backend.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

class PageReferenceBackend final : public ForwardingBackend {
public:
    using ForwardingBackend::ForwardingBackend;

    // The next text drawn is a stand-in: in its place goes the number of the page `section`
    // begins on, in the stand-in's font and colour, ending at `rightMm`.
    void referNext(const QString &section, double rightMm);
    // Where each section begins; read when the document is saved.
    void setSectionPages(const QHash<QString, int> &pages) { m_pages = pages; }

    void draw(const DrawOp &op) override;
    void take(DrawOp &&op) override;
    // Draws the page numbers, then saves; throws Error for a section no page begins.
    void save(const QString &path) override;

private:
    struct Reference {
        int handle;
        DrawOp op;
        QString section;
        double rightMm;
    };

    std::optional<std::pair<QString, double>> m_next;
    std::vector<Reference> m_references;
    QHash<QString, int> m_pages;
};

} // namespace quorvel
