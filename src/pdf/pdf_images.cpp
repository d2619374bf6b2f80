// Embedding image files as image XObjects, in the form each kind of file allows.
#include "pdf/pdf_images.h"

#include "pdf/image_file.h"
#include "pdf/pdf_syntax.h"

#include <string_view>

namespace quorvel {

namespace {

// Decoded pixels as the compressor takes them, without a copy (they may be hundreds of MB).
std::string_view bytesView(const std::vector<unsigned char> &bytes) {
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

// The view borrows the bytes, so it is good only while the array lives. In embed() that is long
// enough, because writeStream() writes the data or copies it into its queue before returning.
std::string_view bytesView(const QByteArray &bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

PdfImages::PdfImages(PdfObjects &objects, FlatePool &flate)
    : m_objects(objects)
    , m_flate(flate) {}

int PdfImages::number(const QString &path) {
    if (const auto found = m_numbers.constFind(path); found != m_numbers.cend())
        return *found;
    // embed() runs before anything is recorded, so when it throws, the path stays unnumbered and a
    // later call tries the file again.
    m_objectsByNumber.push_back(embed(path));
    // Numbers start at 1: the first image sits at index 0 and gets number 1, which object() undoes
    // by subtracting one.
    const int number = static_cast<int>(m_objectsByNumber.size());
    m_numbers.insert(path, number);
    return number;
}

int PdfImages::object(int number) const {
    return m_objectsByNumber.at(static_cast<std::size_t>(number - 1));
}

// Picks the cheapest form the file allows, in this order: JPEG bytes, PNG stream, decoded pixels.
// The result is the PDF object number, not the n of /In.
int PdfImages::embed(const QString &path) {
    const ImageFile image = readImageFile(path);
    if (image.format == ImageFormat::Jpeg) {
        const JpegInfo &info = image.jpeg;
        const char *space = info.components == 1   ? "/DeviceGray"
                            : info.components == 3 ? "/DeviceRGB"
                                                   : "/DeviceCMYK";
        // The number is taken only once the file has been read, since PdfObjects::finish() throws
        // on an object numbered but never written.
        const int object = m_objects.newObject();
        // For a four-component JPEG flagged as inverted, the /Decode pairs, one per component,
        // flip each sample, so that 0 reads as 1 and 255 as 0.
        m_objects.writeStream(
            object,
            "/Type /XObject /Subtype /Image /Width " + pdfInteger(info.width) + " /Height " +
                pdfInteger(info.height) + " /ColorSpace " + space +
                " /BitsPerComponent 8 /Filter /DCTDecode" +
                (info.components == 4 && info.adobeInverted ? " /Decode [1 0 1 0 1 0 1 0]" : ""),
            bytesView(image.bytes));
        return object;
    }
    if (const std::optional<PngStream> &png = image.pngStream; png) {
        const int object = m_objects.newObject();
        // Predictor 15 tells the reader that each row starts with its PNG filter byte. /Colors and
        // /Columns give the row's length: 100 pixels of RGB take 1 + 300 bytes.
        m_objects.writeStream(object,
                              "/Type /XObject /Subtype /Image /Width " + pdfInteger(png->width) +
                                  " /Height " + pdfInteger(png->height) + " /ColorSpace " +
                                  (png->colours == 3 ? "/DeviceRGB" : "/DeviceGray") +
                                  " /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms"
                                  " << /Predictor 15 /Colors " +
                                  pdfInteger(png->colours) + " /BitsPerComponent 8 /Columns " +
                                  pdfInteger(png->width) + " >>",
                              bytesView(png->data));
        return object;
    }
    const DecodedImage &decoded = image.pixels;
    const std::string size =
        " /Width " + pdfInteger(decoded.width) + " /Height " + pdfInteger(decoded.height);
    // Stays empty for an image without alpha, whose dictionary then has no /SMask entry.
    std::string mask;
    if (!decoded.alpha.empty()) {
        // The mask is a gray image of the same size, numbered first because the image's dictionary
        // refers to it.
        const int maskObject = m_objects.newObject();
        m_objects.writeStream(maskObject,
                              "/Type /XObject /Subtype /Image" + size +
                                  " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter "
                                  "/FlateDecode",
                              m_flate.deflateHere(bytesView(decoded.alpha)));
        mask = " /SMask " + pdfReference(maskObject);
    }
    const int object = m_objects.newObject();
    m_objects.writeStream(object,
                          "/Type /XObject /Subtype /Image" + size +
                              " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode" +
                              mask,
                          m_flate.deflateHere(bytesView(decoded.rgb)));
    return object;
}

} // namespace quorvel
