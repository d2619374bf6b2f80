// The libharu backend. libharu reports errors through a callback from C code, so the callback
// only records the error and every call that can fail is followed by a check that throws.
#include "pdf/haru_backend.h"

#include "common/atomic_file.h"
#include "common/error.h"
#include "pdf/image_file.h"
#include "pdf/pdf_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <hpdf.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace quorvel {

namespace {

// Draws the page model into a libharu document held in memory and writes it to a file at the end.
// draw() aims at the newest page and drawLater() at the page that was newest when its handle was
// reserved; both go through drawOn(), which turns millimetres from the top-left corner into points
// from the bottom-left. Each page remembers the colours and line width in force, while fonts and
// images are loaded once per document. save() comes last, when the pages are complete.
constexpr double k = PdfWriter::kPointsPerMm;

// Empty because libharu has already stored the code in the document's error object, where check()
// finds it. An exception thrown here would have to unwind through C frames.
void recordError(HPDF_STATUS, HPDF_STATUS, void *) {}

// What the content stream of one page has in force, so unchanged state is not written again.
struct PageState {
    // Empty until first set on the page, so the first colour or width is written even where it
    // equals the PDF default.
    std::optional<Rgb> fill;
    std::optional<Rgb> stroke;
    std::optional<double> lineWidth;
};

class HaruBackend final : public PdfBackend {
public:
    HaruBackend()
        : m_pdf(HPDF_New(recordError, nullptr)) {
        if (!m_pdf)
            throw Error(QStringLiteral("The PDF library could not start (out of memory?)."));
        HPDF_SetCompressionMode(m_pdf, HPDF_COMP_ALL);
    }
    ~HaruBackend() override { HPDF_Free(m_pdf); }
    HaruBackend(const HaruBackend &) = delete;
    HaruBackend &operator=(const HaruBackend &) = delete;

    void addPage(double widthMm, double heightMm) override {
        HPDF_Page page = HPDF_AddPage(m_pdf);
        check(QStringLiteral("adding a page"));
        HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(widthMm * k));
        HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(heightMm * k));
        // Projecting caps lengthen a stroked line by half its width at both ends: one 0.2 mm wide
        // reaches 0.1 mm further each way.
        HPDF_Page_SetLineCap(page, HPDF_PROJECTING_SCUARE_END);
        m_pages.push_back({page, heightMm, {}});
    }

    // With no page yet the index is -1, which becomes a huge size_t and makes at() in drawOn()
    // throw std::out_of_range.
    void draw(const DrawOp &op) override { drawOn(static_cast<int>(m_pages.size()) - 1, op); }

    // The handle is an index into m_later, not a page number: the first reservation, made on the
    // third page, returns 0 and stores 2.
    int reserveLater() override {
        m_later.push_back(static_cast<int>(m_pages.size()) - 1);
        return static_cast<int>(m_later.size()) - 1;
    }

    // The operation is appended to the content of its page, so it paints over what was drawn there
    // before.
    void drawLater(int handle, const DrawOp &op) override {
        drawOn(m_later.at(static_cast<std::size_t>(handle)), op);
    }

    void drawOn(int pageIndex, const DrawOp &op) {
        Page &page = m_pages.at(static_cast<std::size_t>(pageIndex));
        // Loaded before GSave, so that an unreadable image throws while the page's saves and
        // restores are still balanced.
        HPDF_Image image = op.kind == DrawOp::Kind::Image ? loadImage(op.imagePath) : nullptr;
        const bool rotated = op.rotation.angle != 0;
        const PageState outside = page.state;
        if (rotated) {
            HPDF_Page_GSave(page.handle);
            concatRotation(page, op.rotation);
        }
        switch (op.kind) {
        case DrawOp::Kind::Text:
            drawText(page, op);
            break;
        case DrawOp::Kind::Image:
            HPDF_Page_DrawImage(page.handle, image, pt(op.x), pdfY(page, op.y + op.h), pt(op.w),
                                pt(op.h));
            break;
        case DrawOp::Kind::Rect:
            // Colours and width must be set before the rectangle opens a path, since libharu
            // refuses such changes until the path is painted.
            if (op.paint != RectPaint::Outline)
                setFill(page, op.fillColor);
            if (op.paint != RectPaint::Fill)
                setStroke(page, op.drawColor, op.lineWidth);
            HPDF_Page_Rectangle(page.handle, pt(op.x), pdfY(page, op.y + op.h), pt(op.w), pt(op.h));
            if (op.paint == RectPaint::FillAndOutline)
                HPDF_Page_FillStroke(page.handle);
            else if (op.paint == RectPaint::Fill)
                HPDF_Page_Fill(page.handle);
            else
                HPDF_Page_Stroke(page.handle);
            break;
        case DrawOp::Kind::Line:
            setStroke(page, op.drawColor, op.lineWidth);
            HPDF_Page_MoveTo(page.handle, pt(op.x), pdfY(page, op.y));
            HPDF_Page_LineTo(page.handle, pt(op.x2), pdfY(page, op.y2));
            HPDF_Page_Stroke(page.handle);
            break;
        }
        if (rotated) {
            HPDF_Page_GRestore(page.handle);
            // GRestore brings back the colours and width from before GSave, so the record goes
            // back too. Otherwise a colour set under the rotation would seem still in force and
            // the next setFill() would wrongly skip it.
            page.state = outside;
        }
        // One check covers the whole operation, because libharu keeps an error until it is reset.
        check(QStringLiteral("drawing on page %1").arg(pageIndex + 1));
    }

    void save(const QString &path) override {
        // Builds the whole file in libharu's memory stream, so a failure here throws before the
        // target is opened.
        HPDF_SaveToStream(m_pdf);
        check(QStringLiteral("assembling the PDF document"));
        AtomicFile file(path, QStringLiteral("the report file \"%1\" cannot be written: %2"));
        file.open();
        std::vector<HPDF_BYTE> buffer(1 << 20);
        for (;;) {
            // In and out: the room in the buffer before the call, the bytes read after it, hence
            // set afresh in each round.
            HPDF_UINT32 size = static_cast<HPDF_UINT32>(buffer.size());
            const HPDF_STATUS status = HPDF_ReadFromStream(m_pdf, buffer.data(), &size);
            if (status != HPDF_OK && status != HPDF_STREAM_EOF) {
                // Throws when the document holds an error; the throw below covers a status that
                // was returned without one.
                check(QStringLiteral("reading back the PDF document"));
                throw Error(QStringLiteral("The PDF library failed while reading back the PDF "
                                           "document (error 0x%1).")
                                .arg(QString::number(status, 16)));
            }
            // Written before the end is tested, because the last bytes arrive together with
            // HPDF_STREAM_EOF: 2.5 MiB comes as 1, 1 and 0.5 MiB, the last with that status.
            file.write(QByteArrayView(reinterpret_cast<const char *>(buffer.data()), size));
            if (status == HPDF_STREAM_EOF)
                break;
        }
        file.commit();
    }

private:
    struct Page {
        HPDF_Page handle;
        double heightMm;
        PageState state;
    };

    static HPDF_REAL pt(double mm) { return static_cast<HPDF_REAL>(mm * k); }
    // PDF measures y upwards from the bottom edge: on a page 297 mm high, 20 mm from the top is
    // 277 mm up. Images and rectangles pass y + h, as PDF places them by their lower edge.
    static HPDF_REAL pdfY(const Page &page, double yMm) {
        return static_cast<HPDF_REAL>((page.heightMm - yMm) * k);
    }

    void check(const QString &step) {
        const HPDF_STATUS status = HPDF_GetError(m_pdf);
        if (status == HPDF_OK)
            return;
        // Read before the reset, which clears the detail along with the code; without the reset
        // the next check() would report this error again.
        const HPDF_STATUS detail = HPDF_GetErrorDetail(m_pdf);
        HPDF_ResetError(m_pdf);
        throw Error(QStringLiteral("The PDF library failed while %1 (error 0x%2, detail %3).")
                        .arg(step, QString::number(status, 16), QString::number(detail)));
    }

    // Turns about the pivot by a single matrix whose last two terms keep the pivot in place. With
    // 90 degrees about (100, 200) in points they are 300 and 100, so (100, 200) stays put and
    // (110, 200) lands on (100, 210), which is counter-clockwise.
    void concatRotation(Page &page, const Rotation &rotation) {
        const double a = rotation.angle * std::numbers::pi / 180;
        const double c = std::cos(a);
        const double s = std::sin(a);
        const double cx = rotation.px * k;
        const double cy = (page.heightMm - rotation.py) * k;
        HPDF_Page_Concat(page.handle, static_cast<HPDF_REAL>(c), static_cast<HPDF_REAL>(s),
                         static_cast<HPDF_REAL>(-s), static_cast<HPDF_REAL>(c),
                         static_cast<HPDF_REAL>(cx - c * cx + s * cy),
                         static_cast<HPDF_REAL>(cy - s * cx - c * cy));
    }

    void setFill(Page &page, const Rgb &colour) {
        if (page.state.fill == colour)
            return;
        HPDF_Page_SetRGBFill(page.handle, colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f);
        page.state.fill = colour;
    }

    void setStroke(Page &page, const Rgb &colour, double lineWidth) {
        if (page.state.stroke != colour) {
            HPDF_Page_SetRGBStroke(page.handle, colour.r / 255.0f, colour.g / 255.0f,
                                   colour.b / 255.0f);
            page.state.stroke = colour;
        }
        if (page.state.lineWidth != lineWidth) {
            HPDF_Page_SetLineWidth(page.handle, pt(lineWidth));
            page.state.lineWidth = lineWidth;
        }
    }

    void drawText(Page &page, const DrawOp &op) {
        std::string bytes = op.text;
        std::erase(bytes, '\0'); // the C interface ends a text at a zero byte
        if (bytes.empty())
            return;
        // Letters are painted in the fill colour, which text shares with filled rectangles, so
        // both go through the same record.
        setFill(page, op.textColor);
        HPDF_Page_BeginText(page.handle);
        HPDF_Page_SetFontAndSize(page.handle, font(op.font), static_cast<HPDF_REAL>(op.fontSizePt));
        HPDF_Page_TextOut(page.handle, pt(op.x), pdfY(page, op.y), bytes.c_str());
        HPDF_Page_EndText(page.handle);
    }

    // Indexed by the enumerator: a CoreFont added to the five needs a larger m_fonts. The encoding
    // matches the Windows-1252 bytes of DrawOp::text.
    HPDF_Font font(CoreFont which) {
        HPDF_Font &cached = m_fonts[static_cast<std::size_t>(which)];
        if (!cached) {
            cached = HPDF_GetFont(m_pdf, baseFontName(which), "WinAnsiEncoding");
            check(QStringLiteral("loading the font %1").arg(QLatin1String(baseFontName(which))));
        }
        return cached;
    }

    // Cached by path, so a logo repeated on many pages is embedded once, and a file changed after
    // its first use is not read again.
    HPDF_Image loadImage(const QString &path) {
        if (const auto found = m_images.constFind(path); found != m_images.cend())
            return *found;
        const ImageFile file = readImageFile(path);
        HPDF_Image image = nullptr;
        if (file.format == ImageFormat::Jpeg)
            image = HPDF_LoadJpegImageFromMem(
                m_pdf, reinterpret_cast<const HPDF_BYTE *>(file.bytes.constData()),
                static_cast<HPDF_UINT>(file.bytes.size()));
        else
            image = loadDecoded(file.pixels);
        // The error is cleared so that a later check() does not blame another step for it. A
        // failed image is not cached.
        if (!image || HPDF_GetError(m_pdf) != HPDF_OK) {
            HPDF_ResetError(m_pdf);
            throw Error(QStringLiteral("the image \"%1\" cannot be read").arg(path));
        }
        m_images.insert(path, image);
        return image;
    }

    // Pixels decoded by our own readers: libharu's PNG reader aborts the process on a damaged file.
    HPDF_Image loadDecoded(const DecodedImage &decoded) {
        // Eight bits per component without row padding: 2 × 1 pixels take 6 bytes of colour and 2
        // of alpha.
        HPDF_Image image = HPDF_LoadRawImageFromMem(
            m_pdf, decoded.rgb.data(), static_cast<HPDF_UINT>(decoded.width),
            static_cast<HPDF_UINT>(decoded.height), HPDF_CS_DEVICE_RGB, 8);
        if (image && !decoded.alpha.empty()) {
            HPDF_Image mask = HPDF_LoadRawImageFromMem(
                m_pdf, decoded.alpha.data(), static_cast<HPDF_UINT>(decoded.width),
                static_cast<HPDF_UINT>(decoded.height), HPDF_CS_DEVICE_GRAY, 8);
            // The alpha becomes a soft mask. If the mask cannot be made, the error libharu
            // recorded makes loadImage() throw.
            if (mask)
                HPDF_Image_AddSMask(image, mask);
        }
        return image;
    }

    // Owns the pages, fonts and images whose handles are kept below; HPDF_Free releases them
    // together, so none is freed singly.
    HPDF_Doc m_pdf;
    std::vector<Page> m_pages;
    std::vector<int> m_later; // the page of each reserved place
    HPDF_Font m_fonts[5] = {};
    QHash<QString, HPDF_Image> m_images;
};

} // namespace

std::unique_ptr<PdfBackend> makeHaruBackend() {
    return std::make_unique<HaruBackend>();
}

} // namespace quorvel
