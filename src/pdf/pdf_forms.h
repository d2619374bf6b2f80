// Form XObjects: a shared drawing stored once and shown by reference wherever it recurs (/Fmn),
// and the late texts whose place on a page is kept while their text waits for the end of the
// document, such as the page count (/Fdn). Each form carries the resource dictionary of what it
// draws.
#pragma once

#include "pdf/pdf_objects.h"

#include <QHash>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

class PdfForms {
public:
    explicit PdfForms(PdfObjects &objects);

    // The number n of the form /Fmn stored under `key`; nothing when none is.
    [[nodiscard]] std::optional<int> shared(const QString &key) const;
    // Writes `content`, drawn on a page of the given size with the resource dictionary
    // `resources`, as the form stored under `key`, and returns its number.
    [[nodiscard]] int addShared(const QString &key, std::string content,
                                const std::string &resources, double pageWidthMm,
                                double pageHeightMm);
    // Every shared drawing stored so far: key → form number.
    [[nodiscard]] const QHash<QString, int> &sharedNumbers() const { return m_numbers; }
    // The object of the form /Fmn.
    [[nodiscard]] int sharedObject(int number) const;

    // Numbers the form /Fdn of a late text on a page of the given height, written by
    // writeLate(); returns n - 1, its handle.
    [[nodiscard]] int reserveLate(double pageHeightMm);
    // Late texts reserved so far: the handle the next one gets.
    [[nodiscard]] int lateCount() const { return static_cast<int>(m_late.size()); }
    // The height of the page the late text `handle` stands on.
    [[nodiscard]] double latePageHeight(int handle) const;
    // Writes the late text `handle` as `content`, drawn on its page with the resource dictionary
    // `resources`, as soon as it is known, so that nothing of it waits for the end. Throws Error
    // when it was written before.
    void writeLate(int handle, std::string content, const std::string &resources);
    // Writes every late text never given its content as an empty form, which its page shows all
    // the same; `noResources` is the dictionary of a content that names nothing.
    void writeUnfilledLate(const std::string &noResources);
    // The object of the form /Fdn, the late text of handle n - 1.
    [[nodiscard]] int lateObject(int number) const;

private:
    void write(int object, std::string content, const std::string &resources, double widthMm,
               double heightMm);

    PdfObjects &m_objects;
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
