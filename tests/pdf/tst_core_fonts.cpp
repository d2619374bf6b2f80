// The width tables of the five core fonts against the fonts' published metrics: every code the
// WinAnsi encoding defines, compared with the advance width of its glyph in the metric-compatible
// URW fonts' AFM files (Debian's fonts-urw-base35).
#include "pdf/core_fonts.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <array>

using namespace quorvel;

namespace {

// The data rows pair a CoreFont with the name of an AFM file in this folder. For each row
// afmWidths reads that file into a map from glyph name to width, and the test walks the codes 0x20
// to 0xFF, turns each into a glyph name through kWinAnsiGlyphs and compares the map's width with
// what advanceWidth gives for that single byte. The fonts must be installed under this path, or
// the run ends at the first row.
const QString kAfmFolder = QStringLiteral("/usr/share/fonts/type1/urw-base35");

// The glyph of each WinAnsi code from 0x20 to 0xFF; "" where the encoding defines none.
// 0xA0 (no-break space) and 0xAD (soft hyphen) are typeset as space and hyphen.
const std::array<const char *, 224> kWinAnsiGlyphs = {
    // 0x20
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    // 0x30
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon",
    "semicolon", "less", "equal", "greater", "question",
    // 0x40
    "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    // 0x50
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash",
    "bracketright", "asciicircum", "underscore",
    // 0x60
    "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    // 0x70
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright",
    "asciitilde", "",
    // 0x80
    "Euro", "", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl",
    "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", "", "Zcaron", "",
    // 0x90
    "", "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash",
    "tilde", "trademark", "scaron", "guilsinglright", "oe", "", "zcaron", "Ydieresis",
    // 0xA0
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered",
    "macron",
    // 0xB0
    "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph",
    "periodcentered", "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter",
    "onehalf", "threequarters", "questiondown",
    // 0xC0
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla", "Egrave",
    "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis",
    // 0xD0
    "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply", "Oslash",
    "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    // 0xE0
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla", "egrave",
    "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis",
    // 0xF0
    "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide", "oslash",
    "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis"};

// Glyph name → advance width from the character metrics of an AFM file.
QHash<QString, int> afmWidths(const QString &path) {
    QFile file(path);
    // qFatal ends the whole test program, not just the current row, so a machine without the fonts
    // can't report a pass with nothing compared.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s cannot be read (scripts/install-deps installs fonts-urw-base35): %s",
               qPrintable(path), qPrintable(file.errorString()));
    // A line such as "C 32 ; WX 278 ; N space ; B 0 0 0 0 ;" yields 278 and "space". The optional
    // minus sign matters: AFM files give code -1 to glyphs outside the font's built-in encoding,
    // and those are found here by name only. Static, so the pattern is compiled once for all rows.
    static const QRegularExpression metric(
        QStringLiteral(R"(^C\s+-?\d+\s*;\s*WX\s+(\d+)\s*;\s*N\s+(\S+)\s*;)"));
    QHash<QString, int> widths;
    while (!file.atEnd()) {
        const QRegularExpressionMatch match = metric.match(QString::fromLatin1(file.readLine()));
        // Lines that aren't character metrics are passed over, and the first width given for a
        // name stands.
        if (match.hasMatch() && !widths.contains(match.captured(2)))
            widths.insert(match.captured(2), match.captured(1).toInt());
    }
    return widths;
}

} // namespace

class TestCoreFonts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyDefinedCodeHasTheStandardWidth_data();
    void everyDefinedCodeHasTheStandardWidth();
};

void TestCoreFonts::everyDefinedCodeHasTheStandardWidth_data() {
    // The enum travels through the table as an int and is cast back to CoreFont at the call of
    // advanceWidth.
    QTest::addColumn<int>("font");
    QTest::addColumn<QString>("afm");
    QTest::newRow("Helvetica") << int(CoreFont::Helvetica) << "NimbusSans-Regular.afm";
    QTest::newRow("Helvetica-Bold") << int(CoreFont::HelveticaBold) << "NimbusSans-Bold.afm";
    QTest::newRow("Helvetica-Oblique")
        << int(CoreFont::HelveticaOblique) << "NimbusSans-Italic.afm";
    QTest::newRow("Times-Roman") << int(CoreFont::TimesRoman) << "NimbusRoman-Regular.afm";
    QTest::newRow("Times-Bold") << int(CoreFont::TimesBold) << "NimbusRoman-Bold.afm";
}

void TestCoreFonts::everyDefinedCodeHasTheStandardWidth() {
    QFETCH(int, font);
    QFETCH(QString, afm);
    const QHash<QString, int> standard = afmWidths(kAfmFolder + u'/' + afm);
    QStringList wrong;
    int compared = 0;
    // An int counter, because an eight-bit one would wrap from 0xFF to 0 and never leave the loop.
    for (int code = 0x20; code <= 0xFF; ++code) {
        // The table starts at 0x20, so code 0x41 reads entry 33, "A".
        const QString glyph = QString::fromLatin1(kWinAnsiGlyphs[std::size_t(code - 0x20)]);
        if (glyph.isEmpty())
            continue;
        // A glyph the AFM file lacks is reported by name and not counted as compared.
        if (!standard.contains(glyph)) {
            wrong << QStringLiteral("0x%1 %2: not in %3").arg(code, 2, 16).arg(glyph, afm);
            continue;
        }
        // Where char is signed, codes from 0x80 up become negative values, but the byte in the
        // string is the same.
        const std::string byte(1, char(code));
        // advanceWidth answers in parts of the font size and AFM files in thousandths of it: 0.278
        // becomes 278. Rounding takes up the floating-point error of the product.
        const int ours = qRound(advanceWidth(CoreFont(font), byte) * 1000);
        if (ours != standard.value(glyph))
            wrong << QStringLiteral("0x%1 %2: %3, standard %4")
                         .arg(code, 2, 16)
                         .arg(glyph)
                         .arg(ours)
                         .arg(standard.value(glyph));
        ++compared;
    }
    // Mismatches are gathered over the whole loop, so one failure lists all the wrong codes of the
    // font.
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    // 224 table entries less the six empty ones (0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D). A name
    // dropped from the table would leave a null entry at its end, which reads as empty and would
    // be skipped in silence but for this count.
    QCOMPARE(compared, 218);
}

QTEST_GUILESS_MAIN(TestCoreFonts)
#include "tst_core_fonts.moc"
