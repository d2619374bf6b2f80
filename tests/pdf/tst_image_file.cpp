// Image files as the PDF backends take them: good ones decoded as they look, hostile ones (huge
// or empty declared sizes, damaged data, things that are no file) refused with the reason before
// any memory for their pixels is taken.
#include "common/error.h"
#include "mock/odd_files.h"
#include "mock/test_paths.h"
#include "pdf/image_file.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <vector>

#include <jpeglib.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A 16 x 16 colour gradient as a progressive JPEG: libjpeg's standard scan script, or one with
// a scan for every bit of every coefficient of every component (1891 scans, still a valid file).
QByteArray progressiveJpeg(bool everyBitItsOwnScan) {
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // through it. The standard one ends the process on a fatal error, so nothing here checks for
    // failures.
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the memory itself and grows it as needed.
    // Both variables hold their final values only after jpeg_finish_compress.
    jpeg_mem_dest(&compress, &buffer, &size);
    compress.image_width = 16;
    compress.image_height = 16;
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    // This needs the input colour space set above, and it clears any scan script, so the scans are
    // chosen after it.
    jpeg_set_defaults(&compress);
    // Declared outside the branch because libjpeg keeps only a pointer to the scans and reads them
    // until compression is finished.
    std::vector<jpeg_scan_info> scans;
    if (everyBitItsOwnScan) {
        // The DC coefficients of all three components share one scan at full precision. AC scans
        // may hold only one component each.
        scans.push_back({3, {0, 1, 2}, 0, 0, 0, 0});
        for (int component = 0; component < 3; ++component) {
            for (int k = 1; k < 64; ++k) {
                // The first scan of coefficient k sends it without its low 9 bits, and the loop
                // below adds one bit per scan, from 9->8 down to 1->0. That makes 10 scans a
                // coefficient, so 1 + 3 * 63 * 10 = 1891.
                scans.push_back({1, {component}, k, k, 0, 9});
                for (int bit = 9; bit > 0; --bit)
                    scans.push_back({1, {component}, k, k, bit, bit - 1});
            }
        }
        compress.scan_info = scans.data();
        compress.num_scans = int(scans.size());
    } else {
        jpeg_simple_progression(&compress);
    }
    jpeg_start_compress(&compress, TRUE);
    unsigned char row[16 * 3];
    for (JDIMENSION y = 0; y < 16; ++y) {
        // The sum can pass 255 and wraps: the last byte of the last row is 47 * 5 + 15 * 16 = 475,
        // stored as 219.
        for (int x = 0; x < 16 * 3; ++x)
            row[x] = static_cast<unsigned char>(x * 5 + y * 16);
        JSAMPROW rows[] = {row};
        jpeg_write_scanlines(&compress, rows, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    // jpeg_destroy_compress leaves the output buffer to the caller. It came from malloc, hence
    // free, and only after the bytes are copied.
    std::free(buffer);
    return bytes;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row.
class TestImageFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void goodImages_data();
    void goodImages();
    void interlacedGifDecodesAsDrawn();
    void hostileImagesRefused_data();
    void hostileImagesRefused();
    void progressiveJpegScansBounded();

private:
    // Holds the odd files made while the tests run and is removed with the test object.
    QTemporaryDir m_dir;
};

void TestImageFile::goodImages_data() {
    QTest::addColumn<QString>("path");
    // The enum travels as an int, and QFETCH must name the same type as the column.
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("stream");
    QTest::addColumn<bool>("alpha");
    QTest::newRow("jpeg") << fixturePath("images/logo.jpg") << int(ImageFile::Format::Jpeg) << false
                          << false;
    QTest::newRow("opaque png, embedded as it is")
        << fixturePath("images/opaque.png") << int(ImageFile::Format::Png) << true << false;
    QTest::newRow("gif with a transparent colour")
        << fixturePath("images/logo.gif") << int(ImageFile::Format::Gif) << false << true;
}

void TestImageFile::goodImages() {
    QFETCH(QString, path);
    QFETCH(int, format);
    QFETCH(bool, stream);
    QFETCH(bool, alpha);
    const ImageFile image = readImageFile(path);
    QCOMPARE(int(image.format), format);
    QCOMPARE(image.pngStream.has_value(), stream);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(image.bytes, file.readAll());
    // A JPEG is checked by its header facts only, and the pixel checks below are for the other
    // formats.
    if (image.format == ImageFile::Format::Jpeg) {
        QCOMPARE(image.jpeg.width, 60);
        QCOMPARE(image.jpeg.height, 20);
        QCOMPARE(image.jpeg.components, 3);
        return;
    }
    // The PNG gets here too: it has decoded pixels as well as the stream to embed.
    QCOMPARE(image.pixels.width, 60);
    QCOMPARE(image.pixels.height, 20);
    QCOMPARE(image.pixels.rgb.size(), std::size_t(60 * 20 * 3));
    // An opaque picture has an empty alpha plane, not one full of 255; otherwise there is one byte
    // per pixel, here 1200.
    QCOMPARE(image.pixels.alpha.size(), alpha ? std::size_t(60 * 20) : 0);
}

// The GIF is stored interlaced (rows 0, 8, 16, 4, 12, 2, …) and is the same picture as the
// opaque PNG: every pixel it does not make transparent must match.
void TestImageFile::interlacedGifDecodesAsDrawn() {
    const DecodedImage gif = readImageFile(fixturePath("images/logo.gif")).pixels;
    const DecodedImage png = readImageFile(fixturePath("images/opaque.png")).pixels;
    QCOMPARE(gif.width, png.width);
    QCOMPARE(gif.height, png.height);
    int opaque = 0;
    for (std::size_t i = 0; i < gif.alpha.size(); ++i) {
        if (gif.alpha[i] == 0)
            continue;
        ++opaque;
        // Alpha has one byte per pixel and rgb three, so pixel 61 (row 1, column 1) is at rgb
        // bytes 183 to 185.
        for (std::size_t c = 0; c < 3; ++c)
            QVERIFY2(gif.rgb[i * 3 + c] == png.rgb[i * 3 + c],
                     qPrintable(QStringLiteral("pixel %1").arg(i)));
    }
    // Without this, a GIF decoded with no alpha, or as wholly transparent, would pass with nothing
    // compared. More than 600 of the 1200 pixels must be opaque.
    QVERIFY(opaque > 60 * 20 / 2);
}

void TestImageFile::hostileImagesRefused_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    const QString tooLarge =
        QStringLiteral(" pixels, more than the 16384 pixels a side and 100 million pixels in all "
                       "that an image may have");
    QTest::newRow("35-byte GIF, 65535 x 65535 screen")
        << "huge-screen.gif" << QStringLiteral("it declares a size of 65535 x 65535") + tooLarge;
    QTest::newRow("69-byte PNG, 30000 x 30000 RGBA")
        << "huge-rgba.png" << QStringLiteral("it declares a size of 30000 x 30000") + tooLarge;
    QTest::newRow("PNG of 2^31 - 1 pixels")
        << "wide.png" << QStringLiteral("it declares a size of 2147483647 x 1") + tooLarge;
    // The size reported is the frame's, so checking the screen size alone would not be enough.
    QTest::newRow("GIF frame of 65535 x 65535 on a 1 x 1 screen")
        << "huge-frame.gif" << QStringLiteral("it declares a size of 65535 x 65535") + tooLarge;
    // A reason that stops at the bracket is matched as a beginning, which leaves the decoder's own
    // wording open.
    QTest::newRow("truncated GIF") << "truncated.gif"
                                   << "it is not a readable GIF file (";
    QTest::newRow("0 x 0 GIF") << "empty.gif"
                               << "it declares a size of 0 x 0 pixels, an empty picture";
    // To libjpeg this is only a warning, after which it would fill in the rest of the picture;
    // here it must refuse the file.
    QTest::newRow("truncated JPEG")
        << "truncated.jpg"
        << "it is not a readable JPEG file (Premature end of JPEG file)";
    QTest::newRow("PNG pixel data not zlib")
        << "not-zlib.png"
        << "it is not a readable PNG file (IDAT: incorrect header check)";
    QTest::newRow("PNG signature, then garbage") << "broken.png"
                                                 << "it is not a readable PNG file (";
    QTest::newRow("not an image at all") << "make_images.py"
                                         << "it is not a PNG, JPEG or GIF file";
    // Each kind is both the row's name and the file to make; kinds the platform lacks get no row.
    for (const char *kind : {"folder", "pipe", "loop", "device"}) {
        if (platformHas(QString::fromLatin1(kind)))
            QTest::newRow(kind) << QString::fromLatin1(kind)
                                << oddFileReason(QString::fromLatin1(kind));
    }
    QTest::newRow("missing") << "missing"
                             << "it does not exist";
}

void TestImageFile::hostileImagesRefused() {
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QString path = fixturePath(QStringLiteral("images/") + file);
    // Fixtures are read where they lie. Other names get a path in the temporary folder, such as
    // folder.png, where the odd file is made; "missing" is never created.
    if (!QFile::exists(path) || file == u"missing") {
        path = m_dir.filePath(file + QStringLiteral(".png"));
        if (file != u"missing")
            makeOddFile(file, path);
    }
    try {
        static_cast<void>(readImageFile(path));
        // QFAIL records the failure and returns, so the catch below sees only errors from the
        // reader.
        QFAIL("the image was read");
    } catch (const Error &error) {
        const QString start = QStringLiteral("the image \"%1\" cannot be read: ").arg(path);
        QVERIFY2(error.message().startsWith(start + reason), qPrintable(error.message()));
        // The comparison above ignores whatever follows the reason, so the ending is checked
        // separately.
        QVERIFY(!error.message().endsWith(u'.'));
    }
}

// Every scan is another pass over the whole picture; a file of thousands costs their number of
// full decodes, so beyond a thousand the file is refused.
void TestImageFile::progressiveJpegScansBounded() {
    // The standard script has ten scans for a colour picture, far below the limit, which shows
    // that progressive files as such are accepted.
    const JpegInfo plain = checkJpeg(progressiveJpeg(false));
    QCOMPARE(plain.width, 16);
    QCOMPARE(plain.components, 3);
    try {
        static_cast<void>(checkJpeg(progressiveJpeg(true)));
        QFAIL("a JPEG of 1891 scans was taken");
    } catch (const Error &error) {
        // checkJpeg gets bytes and knows no path, so the message is the bare reason without the
        // image's name in front.
        QCOMPARE(error.message(), u"it is not a readable JPEG file (more than 1000 scans)");
    }
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestImageFile)
#include "tst_image_file.moc"
