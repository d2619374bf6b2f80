// Form XObjects: a shared drawing stored once and shown by reference wherever it recurs (/Fmn),
// and the late texts whose place on a page is kept while their text waits for the end of the
// document, such as the page count (/Fdn).
#pragma once

#include "pdf/flate.h"
#include "pdf/pdf_objects.h"

#include <QHash>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

class PdfForms {
public:
    // Every form draws with the document's one resource dictionary, object `resources`.
    PdfForms(PdfObjects &objects, FlateCompressor &flate, int resources);

    // The number n of the form /Fmn stored under `key`; nothing when none is.
    [[nodiscard]] std::optional<int> shared(const QString &key) const;
    // Writes `content`, drawn on a page of the given size, as the form stored under `key`, and
    // returns its number.
    [[nodiscard]] int addShared(const QString &key, const std::string &content, double pageWidthMm,
                                double pageHeightMm);

    // Numbers the form /Fdn of a late text on a page of the given height, written by
    // writeLate(); returns n - 1, its handle.
    [[nodiscard]] int reserveLate(double pageHeightMm);
    // The height of the page the late text `handle` stands on.
    [[nodiscard]] double latePageHeight(int handle) const;
    // Writes the late text `handle` as `content`, drawn on its page, as soon as it is known, so
    // that nothing of it waits for the end. Throws Error when it was written before.
    void writeLate(int handle, const std::string &content);
    // Writes every late text never given its content as an empty form, which its page shows all
    // the same.
    void writeUnfilledLate();

    // The "/Fmn ... /Fdn ..." entries of the XObject resources.
    void appendResources(std::string &xobjects) const;

private:
    void write(int object, const std::string &content, double widthMm, double heightMm);

    PdfObjects &m_objects;
    FlateCompressor &m_flate;
    int m_resources;
    QHash<QString, int> m_numbers; // shared-drawing key → form number
    std::vector<int> m_sharedObjects;
    struct LateText {
        int object;
        double pageHeightMm;
        bool written;
    };
    std::vector<LateText> m_late;
};

} // namespace quorvel
