// The streaming PDF writer: pages are written as soon as they are finished; the page tree, the
// fonts and the cross-reference table follow at the end, the forms of late texts as soon as
// their texts are known. Each page and form names in its resources only what it draws.
// The parts: pdf_output (the bytes on their way to the file), pdf_objects (numbered objects and
// the cross-reference table), pdf_content (a page's operators), pdf_images and pdf_forms.
#include "pdf/pdf_file_backend.h"

#include "common/error.h"
#include "pdf/flate_pool.h"
#include "pdf/pdf_content.h"
#include "pdf/pdf_forms.h"
#include "pdf/pdf_images.h"
#include "pdf/pdf_objects.h"
#include "pdf/pdf_output.h"
#include "pdf/pdf_resources.h"
#include "pdf/pdf_syntax.h"
#include "pdf/pdf_threads.h"
#include "pdf/pdf_writer.h"

#include <memory>
#include <vector>

namespace quorvel {

namespace {

constexpr int kCatalog = 1;
constexpr int kPageTree = 2;
constexpr int kProcSet = 3;
constexpr int kFirstFont = 4; // five fonts, in the order of CoreFont
constexpr int kFontCount = 5;
constexpr int kInfo = 9;
constexpr int kFirstFree = 10;

class PdfFileBackend final : public PdfBackend {
public:
    explicit PdfFileBackend(int threads)
        : m_flate(threads)
        , m_objects(m_output, kFirstFree, m_flate)
        , m_images(m_objects, m_flate)
        , m_forms(m_objects) {}

    void addPage(double widthMm, double heightMm) override {
        finishPage();
        m_page = std::make_unique<PdfContent>(heightMm);
        m_pageWidth = widthMm;
        m_pageHeight = heightMm;
    }

    void draw(const DrawOp &op) override { drawInto(target(), op); }

    int reserveLater() override {
        const int handle = m_forms.reserveLate(m_pageHeight);
        target().form(PdfResource::LateForm, handle + 1);
        return handle;
    }

    // The late form is written at once, so nothing of it waits in memory for the end.
    void drawLater(int handle, const DrawOp &op) override {
        PdfContent content(m_forms.latePageHeight(handle));
        drawInto(content, op);
        m_forms.writeLate(handle, content.finish(), resourceDictionary(content.resources()));
    }

    bool useShared(const QString &key, double dx, double dy) override {
        const std::optional<int> number = m_forms.shared(key);
        if (!number)
            return false;
        target().form(PdfResource::SharedForm, *number, dx, dy);
        return true;
    }

    void beginShared(const QString &key) override {
        m_sharedKey = key;
        m_shared = std::make_unique<PdfContent>(m_pageHeight);
    }

    void endShared() override {
        if (!m_shared)
            return;
        std::string content = m_shared->finish();
        const std::string resources = resourceDictionary(m_shared->resources());
        m_shared.reset();
        target().form(PdfResource::SharedForm,
                      m_forms.addShared(m_sharedKey, std::move(content), resources, m_pageWidth,
                                        m_pageHeight));
    }

    void save(const QString &path) override {
        finishPage();
        m_forms.writeUnfilledLate(resourceDictionary(PdfResourceUse()));
        writeDocumentObjects();
        m_objects.finish(kCatalog, kInfo);
        m_output.commit(path);
    }

private:
    // Where drawing goes: the shared drawing being recorded, else the open page.
    PdfContent &target() {
        if (m_shared)
            return *m_shared;
        if (!m_page)
            throw Error(QStringLiteral("The report drew before its first page was opened."));
        return *m_page;
    }

    void drawInto(PdfContent &content, const DrawOp &op) {
        switch (op.kind) {
        case DrawOp::Kind::Text:
            content.text(op, static_cast<int>(op.font) + 1);
            break;
        case DrawOp::Kind::Rect:
            content.rect(op);
            break;
        case DrawOp::Kind::Line:
            content.line(op);
            break;
        case DrawOp::Kind::Image:
            content.image(op, m_images.number(op.imagePath));
            break;
        }
    }

    // The resource dictionary of a content that names `used`.
    [[nodiscard]] std::string resourceDictionary(const PdfResourceUse &used) const {
        return used.dictionary(kProcSet, [this](PdfResource kind, int number) {
            switch (kind) {
            case PdfResource::Font:
                return kFirstFont + number - 1;
            case PdfResource::Image:
                return m_images.object(number);
            case PdfResource::SharedForm:
                return m_forms.sharedObject(number);
            case PdfResource::LateForm:
                return m_forms.lateObject(number);
            }
            return 0;
        });
    }

    void finishPage() {
        if (!m_page)
            return;
        const int contents = m_objects.newObject();
        m_objects.writeDeflatedStream(contents, "/Filter /FlateDecode", m_page->finish());
        const int page = m_objects.newObject();
        m_objects.write(page, "<< /Type /Page /Parent " + pdfReference(kPageTree) +
                                  " /MediaBox [0 0 " + pdfPoints(m_pageWidth) + ' ' +
                                  pdfPoints(m_pageHeight) + "] /Resources " +
                                  resourceDictionary(m_page->resources()) + " /Contents " +
                                  pdfReference(contents) + " >>");
        m_pageObjects.push_back(page);
        m_page.reset();
    }

    // The catalog, the page tree, the procedure sets every resource dictionary names, the five
    // core fonts and the document information.
    void writeDocumentObjects() {
        m_objects.write(kCatalog, "<< /Type /Catalog /Pages " + pdfReference(kPageTree) + " >>");
        std::string kids;
        kids.reserve(m_pageObjects.size() * 10);
        for (const int page : m_pageObjects)
            kids += pdfReference(page) + ' ';
        m_objects.write(kPageTree, "<< /Type /Pages /Count " +
                                       pdfInteger(static_cast<long long>(m_pageObjects.size())) +
                                       " /Kids [" + kids + "] >>");

        m_objects.write(kProcSet, "[/PDF /Text /ImageB /ImageC]");
        for (int i = 0; i < kFontCount; ++i)
            m_objects.write(kFirstFont + i,
                            std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") +
                                baseFontName(static_cast<CoreFont>(i)) +
                                " /Encoding /WinAnsiEncoding >>");
        m_objects.write(kInfo, "<< /Producer (Quorvel) >>");
    }

    PdfOutput m_output;
    FlatePool m_flate;
    PdfObjects m_objects;
    PdfImages m_images;
    PdfForms m_forms;
    std::unique_ptr<PdfContent> m_page;
    double m_pageWidth = PdfWriter::kLetterShort;
    double m_pageHeight = PdfWriter::kLetterLong;
    std::vector<int> m_pageObjects;
    std::unique_ptr<PdfContent> m_shared;
    QString m_sharedKey;
};

} // namespace

std::unique_ptr<PdfBackend> makePdfFileBackend(int threads) {
    return std::make_unique<PdfFileBackend>(threads > 0 ? threads : pdfThreadsSetting());
}

} // namespace quorvel
