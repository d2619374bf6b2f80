// The streaming PDF writer: objects are written as soon as they are complete; the cross-reference
// table, the page tree, the shared resources and the forms of late texts follow at the end.
#include "report/pdf_file_backend.h"

#include "common/atomic_file.h"
#include "common/error.h"
#include "report/image_file.h"
#include "report/pdf_content.h"
#include "report/pdf_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <libdeflate.h>

#include <charconv>
#include <vector>

namespace quorvel {

namespace {

constexpr double k = PdfWriter::kPointsPerMm;
// Objects 1 to 9 have fixed numbers, so pages and forms can refer to the page tree and the
// resources long before writeDocumentObjects writes them. Numbers from kFirstFree on are handed
// out by newObject.
constexpr int kCatalog = 1;
constexpr int kPageTree = 2;
constexpr int kResources = 3;
constexpr int kFirstFont = 4; // five fonts, in the order of CoreFont
constexpr int kInfo = 9;
constexpr int kFirstFree = 10;

// The buffer holds any 64-bit value with its sign. std::to_chars adds no terminating zero, so the
// string is built from the range it filled.
std::string integer(long long value) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    Q_UNUSED(error);
    return std::string(buffer, end);
}

// Fixed notation matters because PDF numbers have no exponent form, and std::to_chars writes a
// decimal point whatever the locale.
std::string points(double mm) {
    char buffer[32];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, mm * k, std::chars_format::fixed, 2);
    Q_UNUSED(error);
    return std::string(buffer, end);
}

// Flate (zlib format) with libdeflate, several times faster than zlib at the same ratio.
class Compressor {
public:
    // Level 1 is libdeflate's fastest compression level.
    Compressor()
        : m_compressor(libdeflate_alloc_compressor(1)) {
        if (!m_compressor)
            throw Error(QStringLiteral("The report could not be compressed (out of memory?)."));
    }
    ~Compressor() { libdeflate_free_compressor(m_compressor); }
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;

    // The output starts at the worst-case size for this input, so one call is enough, and is then
    // cut to the size really used. Each call makes a complete zlib stream, independent of the ones
    // before.
    [[nodiscard]] std::string deflate(std::string_view data) {
        std::string out(libdeflate_zlib_compress_bound(m_compressor, data.size()), '\0');
        const std::size_t size = libdeflate_zlib_compress(m_compressor, data.data(), data.size(),
                                                          out.data(), out.size());
        if (size == 0)
            throw Error(QStringLiteral("The report could not be compressed."));
        out.resize(size);
        return out;
    }

private:
    libdeflate_compressor *m_compressor;
};

// Decoded pixels as the compressor takes them, without a copy (they may be hundreds of MB).
std::string_view bytesView(const std::vector<unsigned char> &bytes) {
    // The view borrows the vector's memory, so the vector must outlive it and stay unchanged.
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

// Page and form content is collected in memory and becomes file objects only when finished, so
// images can be written while a page is still being drawn. Finished objects pass through append
// into m_buffer and from there to the temporary file, with their offsets noted in m_offsets. At
// most one page is open, and once the next begins, the earlier one can change only through the
// late forms it reserved. save closes the last page, writes what was postponed and copies the
// result to its destination.
class PdfFileBackend final : public PdfBackend {
public:
    PdfFileBackend()
        : m_file(QDir::tempPath() + QStringLiteral("/quorvel-report-XXXXXX.pdf")) {
        if (!m_file.open())
            throw Error(QStringLiteral("No temporary file can be created for the report: %1.")
                            .arg(m_file.errorString()));
        // Slots 0 to 9 are set aside for the free head and the fixed objects, so the first call of
        // newObject returns 10.
        m_offsets.assign(kFirstFree, 0);
        m_buffer.reserve(1 << 20);
        // The four bytes above 127 in the second line are the customary hint to transfer tools
        // that a PDF is binary.
        append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    }

    // Closing the previous page must come first, since finishPage still needs that page's width
    // and height.
    void addPage(double widthMm, double heightMm) override {
        finishPage();
        m_page = std::make_unique<PdfContent>(heightMm);
        m_pageWidth = widthMm;
        m_pageHeight = heightMm;
    }

    void draw(const DrawOp &op) override { drawInto(target(), op); }

    // Places a reference to a form whose content is not known yet. The object number is taken now
    // and the page height kept, because other pages may have followed by the time save draws it.
    // Resource names count from 1 and handles from 0: the first call places /Fd1 and returns 0.
    int reserveLater() override {
        const int number = static_cast<int>(m_late.size()) + 1;
        m_late.push_back({newObject(), m_pageHeight, {}});
        target().form("Fd", number);
        return number - 1;
    }

    void drawLater(int handle, const DrawOp &op) override {
        // Only the operation is stored, so a second call for the same handle replaces the first;
        // an unknown handle makes at() throw.
        m_late.at(static_cast<std::size_t>(handle)).op = op;
    }

    // False means that the key has not been recorded yet; the caller then draws between
    // beginShared and endShared. On later uses the recorded form is placed again, shifted by dx
    // and dy.
    bool useShared(const QString &key, double dx, double dy) override {
        const auto found = m_forms.constFind(key);
        if (found == m_forms.cend())
            return false;
        target().form("Fm", *found, dx, dy);
        return true;
    }

    // From here until endShared, target() returns the form, so drawing calls go into it instead of
    // the page.
    void beginShared(const QString &key) override {
        m_formKey = key;
        m_form = std::make_unique<PdfContent>(m_pageHeight);
    }

    void endShared() override {
        if (!m_form)
            return;
        // The number comes from the count of keys but must also match the position in
        // m_formObjects, which writeDocumentObjects uses for the /Fm names. This holds as long as
        // each key is recorded only once, so useShared has to be asked first.
        const int number = static_cast<int>(m_forms.size()) + 1;
        const std::string content = m_form->finish();
        // The form has to be released before target() is called below; otherwise the reference
        // would go into the form itself and not onto the page.
        m_form.reset();
        const int object = newObject();
        m_formObjects.push_back(object);
        writeForm(object, content, m_pageWidth, m_pageHeight);
        m_forms.insert(m_formKey, number);
        target().form("Fm", number);
    }

    void save(const QString &path) override {
        // The order matters: late texts get their content before writeDocumentObjects, because
        // drawing them may still embed an image that the resources must list. The cross-reference
        // table needs every offset, and copyInto needs the buffer emptied into the temporary file.
        finishPage();
        for (std::size_t i = 0; i < m_late.size(); ++i) {
            PdfContent content(m_late[i].pageHeight);
            drawInto(content, m_late[i].op);
            // The long side of the sheet is used for both dimensions, so the box covers portrait
            // and landscape pages alike.
            writeForm(m_late[i].object, content.finish(), PdfWriter::kLetterLong,
                      PdfWriter::kLetterLong);
        }
        writeDocumentObjects();
        flush();
        copyInto(path);
    }

private:
    struct LateText {
        int object;
        double pageHeight;
        DrawOp op;
    };

    // An open shared form takes precedence over the page. The returned reference is valid only
    // until that form or page is finished.
    PdfContent &target() {
        if (m_form)
            return *m_form;
        if (!m_page)
            throw Error(QStringLiteral("The report drew before its first page was opened."));
        return *m_page;
    }

    void drawInto(PdfContent &content, const DrawOp &op) {
        switch (op.kind) {
        case DrawOp::Kind::Text:
            // CoreFont values count from 0 and the font resources from /F1, hence the added one.
            content.text(op, static_cast<int>(op.font) + 1);
            break;
        case DrawOp::Kind::Rect:
            content.rect(op);
            break;
        case DrawOp::Kind::Line:
            content.line(op);
            break;
        case DrawOp::Kind::Image:
            content.image(op, imageNumber(op.imagePath));
            break;
        }
    }

    // Reserves a number whose offset stays 0 until beginObject fills it in. Every number handed
    // out must be written before the cross-reference table, which lists each slot after 0 as an
    // object in use.
    int newObject() {
        m_offsets.push_back(0);
        return static_cast<int>(m_offsets.size()) - 1;
    }

    void append(std::string_view bytes) {
        m_buffer.append(bytes);
        // The buffer is emptied once it reaches 1 MiB. A larger piece is first buffered whole, so
        // memory use can exceed that for big images.
        if (m_buffer.size() >= (1 << 20))
            flush();
    }

    void flush() {
        if (m_buffer.empty())
            return;
        if (m_file.write(m_buffer.data(), static_cast<qint64>(m_buffer.size())) !=
            static_cast<qint64>(m_buffer.size()))
            throw Error(QStringLiteral("The report could not be written to a temporary file: %1.")
                            .arg(m_file.errorString()));
        // Counted only after a complete write, so m_written plus the buffer size remains the file
        // position of the next byte.
        m_written += m_buffer.size();
        m_buffer.clear();
    }

    void beginObject(int number) {
        // Taken before anything is appended, so it points at the first digit of the object number.
        // With 1048600 bytes flushed and 300 buffered, the offset is 1048900. Objects must not be
        // nested: one has to end before the next begins.
        m_offsets.at(static_cast<std::size_t>(number)) = m_written + m_buffer.size();
        append(integer(number));
        append(" 0 obj\n");
    }

    void writeObject(int number, std::string_view body) {
        beginObject(number);
        append(body);
        append("\nendobj\n");
    }

    // A stream object; `dictionary` holds the entries besides /Length.
    void writeStream(int number, const std::string &dictionary, const std::string &data) {
        beginObject(number);
        append("<< ");
        append(dictionary);
        append(" /Length ");
        // The length covers the data alone; the line break before endstream is not part of it.
        append(integer(static_cast<long long>(data.size())));
        append(" >>\nstream\n");
        append(data);
        append("\nendstream\nendobj\n");
    }

    // Viewers clip a form to its /BBox, so the box reaches 1000 points below and left of the
    // origin and 400 mm beyond the given size. Content drawn past the page edge, or shifted on
    // reuse, therefore stays inside the form.
    void writeForm(int object, const std::string &content, double widthMm, double heightMm) {
        writeStream(object,
                    "/Type /XObject /Subtype /Form /BBox [-1000 -1000 " + points(widthMm + 400) +
                        ' ' + points(heightMm + 400) + "] /Resources " + integer(kResources) +
                        " 0 R /Filter /FlateDecode",
                    m_compressor.deflate(content));
    }

    // Does nothing when no page is open, which lets addPage call it before the first page. The
    // content stream is written first, then the page object that refers to it; the order in
    // m_pageObjects becomes the page order of the document.
    void finishPage() {
        if (!m_page)
            return;
        const int contents = newObject();
        writeStream(contents, "/Filter /FlateDecode", m_compressor.deflate(m_page->finish()));
        const int page = newObject();
        writeObject(page, "<< /Type /Page /Parent " + integer(kPageTree) + " 0 R /MediaBox [0 0 " +
                              points(m_pageWidth) + ' ' + points(m_pageHeight) + "] /Resources " +
                              integer(kResources) + " 0 R /Contents " + integer(contents) +
                              " 0 R >>");
        m_pageObjects.push_back(page);
        m_page.reset();
    }

    // Each path is embedded once, at its first use, and later uses share the same number. Numbers
    // count from 1 in the order of m_imageObjects, which gives the /I names in the resources. If
    // embedding throws, nothing is recorded for the path.
    int imageNumber(const QString &path) {
        if (const auto found = m_images.constFind(path); found != m_images.cend())
            return *found;
        const int object = embedImage(path);
        m_imageObjects.push_back(object);
        const int number = static_cast<int>(m_imageObjects.size());
        m_images.insert(path, number);
        return number;
    }

    // Takes the cheapest route the file allows: JPEG bytes unchanged, a PNG's own compressed
    // stream where one is available, and otherwise the decoded pixels compressed again. Returns
    // the object number, not the image number.
    int embedImage(const QString &path) {
        const ImageFile image = readImageFile(path);
        if (image.format == ImageFile::Format::Jpeg) {
            const JpegInfo &info = image.jpeg;
            const char *space = info.components == 1   ? "/DeviceGray"
                                : info.components == 3 ? "/DeviceRGB"
                                                       : "/DeviceCMYK";
            const int object = newObject();
            // The /Decode array maps each of the four components from 1 down to 0, which undoes
            // the inverted storage of Adobe CMYK files.
            writeStream(object,
                        "/Type /XObject /Subtype /Image /Width " + integer(info.width) +
                            " /Height " + integer(info.height) + " /ColorSpace " + space +
                            " /BitsPerComponent 8 /Filter /DCTDecode" +
                            (info.components == 4 && info.adobeInverted
                                 ? " /Decode [1 0 1 0 1 0 1 0]"
                                 : ""),
                        image.bytes.toStdString());
            return object;
        }
        if (const std::optional<PngStream> &png = image.pngStream; png) {
            const int object = newObject();
            // The data keeps its PNG row filters, so the reader must undo them: predictor 15
            // announces a filter byte before each row, and /Colors and /Columns give the row
            // length. A row of 100 RGB pixels is 300 bytes plus that one.
            writeStream(object,
                        "/Type /XObject /Subtype /Image /Width " + integer(png->width) +
                            " /Height " + integer(png->height) + " /ColorSpace " +
                            (png->colours == 3 ? "/DeviceRGB" : "/DeviceGray") +
                            " /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms"
                            " << /Predictor 15 /Colors " +
                            integer(png->colours) + " /BitsPerComponent 8 /Columns " +
                            integer(png->width) + " >>",
                        png->data.toStdString());
            return object;
        }
        const DecodedImage &decoded = image.pixels;
        const std::string size =
            " /Width " + integer(decoded.width) + " /Height " + integer(decoded.height);
        std::string mask;
        // PDF holds transparency in a separate grey image. It is written first, as a complete
        // object, and the colour image then names it through /SMask.
        if (!decoded.alpha.empty()) {
            const int maskObject = newObject();
            writeStream(maskObject,
                        "/Type /XObject /Subtype /Image" + size +
                            " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                        m_compressor.deflate(bytesView(decoded.alpha)));
            mask = " /SMask " + integer(maskObject) + " 0 R";
        }
        const int object = newObject();
        writeStream(object,
                    "/Type /XObject /Subtype /Image" + size +
                        " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode" + mask,
                    m_compressor.deflate(bytesView(decoded.rgb)));
        return object;
    }

    // Fills the reserved numbers 1 to 9 and ends the file. No object may be added after this,
    // since the resource lists and the cross-reference table are built from the numbers given out
    // so far.
    void writeDocumentObjects() {
        writeObject(kCatalog, "<< /Type /Catalog /Pages " + integer(kPageTree) + " 0 R >>");
        std::string kids;
        kids.reserve(m_pageObjects.size() * 10);
        for (const int page : m_pageObjects)
            kids += integer(page) + " 0 R ";
        writeObject(kPageTree, "<< /Type /Pages /Count " +
                                   integer(static_cast<long long>(m_pageObjects.size())) +
                                   " /Kids [" + kids + "] >>");

        // The names must match those used in page and form content: /F for fonts, /I for images,
        // /Fm for shared drawings and /Fd for late texts, each counted from 1. All pages and forms
        // share this one dictionary.
        std::string fonts;
        for (int i = 0; i < 5; ++i)
            fonts += "/F" + integer(i + 1) + ' ' + integer(kFirstFont + i) + " 0 R ";
        std::string xobjects;
        for (std::size_t i = 0; i < m_imageObjects.size(); ++i)
            xobjects += "/I" + integer(static_cast<long long>(i + 1)) + ' ' +
                        integer(m_imageObjects[i]) + " 0 R ";
        for (std::size_t i = 0; i < m_formObjects.size(); ++i)
            xobjects += "/Fm" + integer(static_cast<long long>(i + 1)) + ' ' +
                        integer(m_formObjects[i]) + " 0 R ";
        for (std::size_t i = 0; i < m_late.size(); ++i)
            xobjects += "/Fd" + integer(static_cast<long long>(i + 1)) + ' ' +
                        integer(m_late[i].object) + " 0 R ";
        writeObject(kResources, "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font << " + fonts +
                                    ">> /XObject << " + xobjects + ">> >>");
        for (int i = 0; i < 5; ++i)
            writeObject(kFirstFont + i, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") +
                                            baseFontName(static_cast<CoreFont>(i)) +
                                            " /Encoding /WinAnsiEncoding >>");
        writeObject(kInfo, "<< /Producer (Quorvel) >>");

        // Noted before the table is appended, because startxref must give the position of the word
        // xref.
        const std::size_t xref = m_written + m_buffer.size();
        append("xref\n0 " + integer(static_cast<long long>(m_offsets.size())) +
               "\n0000000000 65535 f \n");
        for (std::size_t i = 1; i < m_offsets.size(); ++i) {
            // A cross-reference entry is exactly 20 bytes, including the space and line feed at
            // its end; the 21st is for the terminating zero, which is not written. Offset 1234
            // becomes 0000001234 00000 n.
            char entry[21];
            std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                          static_cast<unsigned long long>(m_offsets[i]));
            append(std::string_view(entry, 20));
        }
        append("trailer\n<< /Size " + integer(static_cast<long long>(m_offsets.size())) +
               " /Root " + integer(kCatalog) + " 0 R /Info " + integer(kInfo) +
               " 0 R >>\nstartxref\n" + integer(static_cast<long long>(xref)) + "\n%%EOF\n");
    }

    void copyInto(const QString &path) {
        // The buffered tail reaches the temporary file here; a full disk shows now or never.
        if (!m_file.flush())
            throw Error(QStringLiteral("The report could not be written to a temporary file: %1.")
                            .arg(m_file.errorString()));
        AtomicFile target(path, QStringLiteral("The report file %1 cannot be written: %2."));
        target.open();
        // Writing left the position at the end of the file, so reading has to start over from the
        // beginning.
        if (!m_file.seek(0))
            throw Error(QStringLiteral("The report's temporary file cannot be read back: %1.")
                            .arg(m_file.errorString()));
        std::vector<char> chunk(1 << 20);
        for (;;) {
            const qint64 read = m_file.read(chunk.data(), static_cast<qint64>(chunk.size()));
            if (read < 0)
                throw Error(QStringLiteral("The report's temporary file cannot be read back: %1.")
                                .arg(m_file.errorString()));
            if (read == 0)
                break;
            target.write(QByteArrayView(chunk.data(), read));
        }
        // After the loop the position equals the number of bytes read. Comparing it with m_written
        // before the commit keeps a shortened copy from replacing the destination.
        if (static_cast<std::size_t>(m_file.pos()) != m_written)
            throw Error(QStringLiteral("The report's temporary file cannot be read back: it "
                                       "holds fewer bytes than were written."));
        target.commit();
    }

    Compressor m_compressor;
    QTemporaryFile m_file;
    std::string m_buffer;
    // Bytes already handed to the temporary file, without those still in m_buffer.
    std::size_t m_written = 0;
    std::vector<std::size_t> m_offsets; // by object number; 0 is the free head
    // Null before the first addPage and after finishPage.
    std::unique_ptr<PdfContent> m_page;
    double m_pageWidth = PdfWriter::kLetterShort;
    double m_pageHeight = PdfWriter::kLetterLong;
    std::vector<int> m_pageObjects;
    QHash<QString, int> m_images; // path → image number
    std::vector<int> m_imageObjects;
    QHash<QString, int> m_forms; // shared-drawing key → form number
    std::vector<int> m_formObjects;
    // Set only between beginShared and endShared.
    std::unique_ptr<PdfContent> m_form;
    QString m_formKey;
    std::vector<LateText> m_late;
};

} // namespace

std::unique_ptr<PdfBackend> makePdfFileBackend() {
    return std::make_unique<PdfFileBackend>();
}

} // namespace quorvel
