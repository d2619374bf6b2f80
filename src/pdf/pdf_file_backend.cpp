// The streaming PDF writer: pages are written as soon as they are finished; the page tree, the
// fonts and the cross-reference table follow at the end, the forms of late texts as soon as
// their texts are known. Each page and form names in its resources only what it draws.
// The parts: pdf_output (the bytes on their way to the file), pdf_objects (numbered objects and
// the cross-reference table), pdf_content (a page's operators), pdf_images and pdf_forms.
#include "pdf/pdf_file_backend.h"

#include "common/error.h"
#include "common/thread_count.h"
#include "pdf/flate_pool.h"
#include "pdf/pdf_content.h"
#include "pdf/pdf_forms.h"
#include "pdf/pdf_images.h"
#include "pdf/pdf_objects.h"
#include "pdf/pdf_output.h"
#include "pdf/pdf_page_recording.h"
#include "pdf/pdf_page_run.h"
#include "pdf/pdf_resources.h"
#include "pdf/pdf_syntax.h"
#include "pdf/pdf_writer.h"

#include <memory>
#include <utility>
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
        // With workers to write them, the page is recorded; else its operators are written now.
        if (m_flate.workers() > 0)
            m_page = spareRecording();
        else
            m_pageContent = std::make_unique<PdfContent>(heightMm);
        m_pageWidth = widthMm;
        m_pageHeight = heightMm;
    }

    void draw(const DrawOp &op) override {
        onTarget([&](auto &content) { drawInto(content, op); });
    }

    void take(DrawOp &&op) override {
        // Only a page's recording keeps operations; the others write them at once.
        if (op.kind != DrawOp::Kind::Image && !m_shared && m_page && m_page->keep(std::move(op)))
            return;
        draw(op);
    }

    int reserveLater() override {
        const int handle = m_forms.reserveLate(m_pageHeight);
        onTarget([&](auto &content) { content.form(PdfResource::LateForm, handle + 1); });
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
        onTarget([&](auto &content) { content.form(PdfResource::SharedForm, *number, dx, dy); });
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
        const int number = m_forms.addShared(m_sharedKey, std::move(content), resources,
                                             m_pageWidth, m_pageHeight);
        onTarget([&](auto &page) { page.form(PdfResource::SharedForm, number); });
    }

    [[nodiscard]] int threads() const override { return static_cast<int>(m_flate.workers()) + 1; }

    [[nodiscard]] std::shared_ptr<PdfPageRun> pageRun() const override {
        if (m_flate.workers() == 0)
            return nullptr;
        return std::make_shared<PdfPageRun>(m_images.numbers(), m_forms.sharedNumbers(),
                                            m_forms.lateCount());
    }

    // The late texts are reserved here, in the run's order and between the same pages as when
    // drawn here, so that every object keeps its number.
    bool takePages(PdfPageRun &run) override {
        if (!m_page || m_shared || run.firstLate() != m_forms.lateCount())
            return false;
        m_page->append(std::move(run.head()));
        for (int i = 0; i < run.headLateTexts(); ++i)
            (void)m_forms.reserveLate(m_pageHeight);
        for (PdfPageRun::Page &page : run.pages()) {
            finishPage();
            m_page = std::move(page.recording);
            m_pageWidth = page.width;
            m_pageHeight = page.height;
            for (int i = 0; i < page.lateTexts; ++i)
                (void)m_forms.reserveLate(m_pageHeight);
        }
        return true;
    }

    void save(const QString &path) override {
        finishPage();
        m_forms.writeUnfilledLate(resourceDictionary(PdfResourceUse()));
        writeDocumentObjects();
        m_objects.finish(kCatalog, kInfo);
        m_output.commit(path);
    }

private:
    // A page recording no stream waits for any more, emptied, or a new one: the recordings and
    // their room go round instead of being allocated and freed page after page.
    std::shared_ptr<PdfPageRecording> spareRecording() {
        for (const std::shared_ptr<PdfPageRecording> &spare : m_spareRecordings) {
            // Every other holder lives on this thread, so the count is exact.
            if (spare.use_count() == 1) {
                spare->clear();
                return spare;
            }
        }
        auto recording = std::make_shared<PdfPageRecording>();
        if (m_spareRecordings.size() < 4 * m_flate.workers() + 8)
            m_spareRecordings.push_back(recording);
        return recording;
    }

    // Calls `draw` with where drawing goes: the shared drawing being recorded, else the open
    // page (its recording or its content).
    template <typename Draw> void onTarget(Draw draw) {
        if (m_shared) {
            draw(*m_shared);
            return;
        }
        if (m_page) {
            draw(*m_page);
            return;
        }
        if (!m_pageContent)
            throw Error(QStringLiteral("The report drew before its first page was opened."));
        draw(*m_pageContent);
    }

    // PdfContent or PdfPageRecording, which take the same calls.
    template <typename Content> void drawInto(Content &content, const DrawOp &op) {
        drawOnto(content, op, [this](const QString &path) { return m_images.number(path); });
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
        if (!m_page && !m_pageContent)
            return;
        const PdfResourceUse &used = m_page ? m_page->resources() : m_pageContent->resources();
        const int contents = m_objects.newObject();
        // A recorded page's operators are written on the thread that compresses them.
        if (m_page)
            m_objects.writeDeflatedStream(
                contents, "/Filter /FlateDecode",
                [page = m_page, height = m_pageHeight] { return page->operators(height); });
        else
            m_objects.writeDeflatedStream(contents, "/Filter /FlateDecode",
                                          m_pageContent->finish());
        const int page = m_objects.newObject();
        m_objects.write(
            page, "<< /Type /Page /Parent " + pdfReference(kPageTree) + " /MediaBox [0 0 " +
                      pdfPoints(m_pageWidth) + ' ' + pdfPoints(m_pageHeight) + "] /Resources " +
                      resourceDictionary(used) + " /Contents " + pdfReference(contents) + " >>");
        m_pageObjects.push_back(page);
        m_page.reset();
        m_pageContent.reset();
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
    // Shared with the compression of its operators, which may outlast the page.
    std::shared_ptr<PdfPageRecording> m_page;
    std::unique_ptr<PdfContent> m_pageContent;
    std::vector<std::shared_ptr<PdfPageRecording>> m_spareRecordings;
    double m_pageWidth = PdfWriter::kLetterShort;
    double m_pageHeight = PdfWriter::kLetterLong;
    std::vector<int> m_pageObjects;
    std::unique_ptr<PdfContent> m_shared;
    QString m_sharedKey;
};

} // namespace

std::unique_ptr<PdfBackend> makePdfFileBackend(int threads) {
    return std::make_unique<PdfFileBackend>(threads > 0 ? threads : threadsSetting());
}

} // namespace quorvel
