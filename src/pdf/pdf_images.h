// Image XObjects: each image file embedded once, however often it is drawn. A JPEG goes in as it
// is, an opaque 8-bit PNG with its compressed pixel data as it is, anything else as its decoded
// pixels with the alpha channel as a soft mask.
#pragma once

#include "pdf/flate_pool.h"
#include "pdf/pdf_objects.h"

#include <QHash>
#include <QString>

#include <string>
#include <vector>

namespace quorvel {

class PdfImages {
public:
    PdfImages(PdfObjects &objects, FlatePool &flate);

    // The number n of the resource /In showing the image at `path`, embedding the image on its
    // first use. Throws Error when it cannot be read.
    [[nodiscard]] int number(const QString &path);

    // Every image numbered so far: path → number.
    [[nodiscard]] const QHash<QString, int> &numbers() const { return m_numbers; }

    // The object of the image /In.
    [[nodiscard]] int object(int number) const;

private:
    [[nodiscard]] int embed(const QString &path);

    PdfObjects &m_objects;
    FlatePool &m_flate;
    QHash<QString, int> m_numbers; // path → image number
    std::vector<int> m_objectsByNumber;
};

} // namespace quorvel
