// Shared drawings and late texts as form XObjects.
#include "pdf/pdf_forms.h"

#include "common/error.h"
#include "pdf/pdf_syntax.h"
#include "pdf/pdf_writer.h"

#include <utility>

namespace quorvel {

namespace {
// Content shorter than this is stored as it is.
constexpr std::size_t kSmallestCompressed = 160;
} // namespace

PdfForms::PdfForms(PdfObjects &objects)
    : m_objects(objects) {}

std::optional<int> PdfForms::shared(const QString &key) const {
    const auto found = m_numbers.constFind(key);
    if (found == m_numbers.cend())
        return std::nullopt;
    return *found;
}

int PdfForms::addShared(const QString &key, std::string content, const std::string &resources,
                        double pageWidthMm, double pageHeightMm) {
    const int number = static_cast<int>(m_sharedObjects.size()) + 1;
    const int object = m_objects.newObject();
    m_sharedObjects.push_back(object);
    write(object, std::move(content), resources, pageWidthMm, pageHeightMm);
    m_numbers.insert(key, number);
    return number;
}

int PdfForms::sharedObject(int number) const {
    return m_sharedObjects.at(static_cast<std::size_t>(number - 1));
}

int PdfForms::reserveLate(double pageHeightMm) {
    m_late.push_back({m_objects.newObject(), pageHeightMm, false});
    return static_cast<int>(m_late.size()) - 1;
}

double PdfForms::latePageHeight(int handle) const {
    return m_late.at(static_cast<std::size_t>(handle)).pageHeightMm;
}

void PdfForms::writeLate(int handle, std::string content, const std::string &resources) {
    LateText &late = m_late.at(static_cast<std::size_t>(handle));
    if (late.written)
        throw Error(QStringLiteral("A text of the report was placed twice."));
    // A late text may stand anywhere on a page of either orientation.
    write(late.object, std::move(content), resources, PdfWriter::kLetterLong,
          PdfWriter::kLetterLong);
    late.written = true;
}

void PdfForms::writeUnfilledLate(const std::string &noResources) {
    for (std::size_t i = 0; i < m_late.size(); ++i) {
        if (!m_late[i].written)
            writeLate(static_cast<int>(i), std::string(), noResources);
    }
}

int PdfForms::lateObject(int number) const {
    return m_late.at(static_cast<std::size_t>(number - 1)).object;
}

// The bounding box reaches well past the page, so that a form moved by its use is never cut.
void PdfForms::write(int object, std::string content, const std::string &resources, double widthMm,
                     double heightMm) {
    const std::string dictionary = "/Type /XObject /Subtype /Form /BBox [-1000 -1000 " +
                                   pdfPoints(widthMm + 400) + ' ' + pdfPoints(heightMm + 400) +
                                   "] /Resources " + resources;
    // A form of a line or two (a page number) would come out of compression no smaller.
    if (content.size() < kSmallestCompressed)
        m_objects.writeStream(object, dictionary, content);
    else
        m_objects.writeDeflatedStream(object, dictionary + " /Filter /FlateDecode",
                                      std::move(content));
}

} // namespace quorvel
