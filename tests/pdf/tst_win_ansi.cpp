// Report texts in the core fonts' Windows-1252 encoding; nothing a name holds makes it fail.
#include "pdf/win_ansi.h"

#include <QTest>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

using namespace quorvel;

namespace {

QByteArray bytesOf(const std::string &text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The reference: the whole text handed to ICU in one call, each character of the result then
// kept when it is ASCII and "?" otherwise. Only for texts whose every character needs
// transliteration, so that the text is one run.
QByteArray transliteratedAtOnce(const QString &text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> toLatin(
        icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status))
        qFatal("ICU has no Any-Latin transliterator");
    icu::UnicodeString buffer(reinterpret_cast<const UChar *>(text.utf16()),
                              static_cast<int32_t>(text.size()));
    toLatin->transliterate(buffer);
    QByteArray result;
    for (const char32_t c :
         QString(reinterpret_cast<const QChar *>(buffer.getBuffer()), buffer.length()).toUcs4())
        result.append(c < 0x80 ? char(c) : '?');
    return result;
}

// About `units` UTF-16 units cycling through `pieces`, none of which is in Windows-1252.
QString repeated(const QStringList &pieces, qsizetype units) {
    QString text;
    for (qsizetype i = 0; text.size() < units; ++i)
        text += pieces.at(i % pieces.size());
    return text;
}

} // namespace

class TestWinAnsi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodes_data();
    void encodes();
    void everyResultIsDrawable();
    void longRunsAsIfWhole_data();
    void longRunsAsIfWhole();
    void transliterationIsBoundedPerText();
};

void TestWinAnsi::encodes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("ascii") << "Administrator" << QByteArray("Administrator");
    QTest::newRow("latin-1 keeps its bytes")
        << "Jürgen Dvořák" << QByteArray("J\xfcrgen Dvor\xe1k");
    QTest::newRow("windows-1252 extras")
        << "€ „…” Š Œ ™ ž" << QByteArray("\x80 \x84\x85\x94 \x8a \x8c \x99 \x9e");
    QTest::newRow("polish") << "Łukasz" << QByteArray("Lukasz");
    QTest::newRow("control bytes pass") << QString(QChar(0x85)) << QByteArray("\x85");
    QTest::newRow("unknown symbol") << QString::fromUcs4(U"\U0001F600") << QByteArray("?");
}

void TestWinAnsi::encodes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    const std::string bytes = toWinAnsi(text);
    QCOMPARE(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), expected);
}

void TestWinAnsi::everyResultIsDrawable() {
    // Scripts without Latin letters come out as readable Latin, not as question marks.
    for (const QString &name :
         {QStringLiteral("Юлия"), QStringLiteral("Ελένη"), QStringLiteral("山田太郎")}) {
        const std::string bytes = toWinAnsi(name);
        QVERIFY2(!bytes.empty() && bytes.find('?') == std::string::npos, bytes.c_str());
        for (const char c : bytes)
            QVERIFY(static_cast<unsigned char>(c) < 0x80);
    }
}

void TestWinAnsi::longRunsAsIfWhole_data() {
    // Runs longer than the pieces ICU is given; each must come out as the run given whole would.
    QTest::addColumn<QString>("text");
    QTest::newRow("chinese") << repeated({"山田太郎", "藏文", "重庆", "沈阳", "秘鲁", "王"}, 1000);
    QTest::newRow("cyrillic") << repeated({"Юлия", "Щукина", "Ёжиков", "ЪЬ"}, 1000);
    QTest::newRow("greek") << repeated({"Ελένη", "Ευαγγελία", "ΣΟΦΟΣ", "ς"}, 1000);
    QTest::newRow("korean") << repeated({"김민수", "한글", "이서연"}, 1000);
    QTest::newRow("japanese") << repeated({"テスト", "ッチ", "ヤマダ", "ー", "さっぽろ"}, 1000);
    QTest::newRow("stacked accents") << repeated({"Ю\u0301\u0308", "ħ\u0301"}, 1000);
    QTest::newRow("mixed scripts")
        << repeated({"Łukasz", "Юлия", "Ελένη", "山田太郎", "김민수", "テスト", "Ǆ"}, 1000);
}

void TestWinAnsi::longRunsAsIfWhole() {
    QFETCH(QString, text);
    QCOMPARE(bytesOf(toWinAnsi(text)), transliteratedAtOnce(text));
}

void TestWinAnsi::transliterationIsBoundedPerText() {
    // A text has its first 1,024 units transliterated; the rest of what needs it is "?", the
    // characters Windows-1252 holds still come through.
    const QString head = repeated({"山田太郎"}, 1024);
    const QString tail = repeated({"山田太郎"}, 300'000);
    QCOMPARE(bytesOf(toWinAnsi("Name " + head + tail + " Ende")),
             "Name " + transliteratedAtOnce(head) + QByteArray(tail.size(), '?') + " Ende");

    // The allowance spans the runs of one text and starts afresh with the next text.
    QString spaced;
    for (int i = 0; i < 1100; ++i)
        spaced += QStringLiteral("Ю ");
    QByteArray expected;
    for (int i = 0; i < 1100; ++i)
        expected += i < 1024 ? "U " : "? ";
    QCOMPARE(bytesOf(toWinAnsi(spaced)), expected);
    QCOMPARE(bytesOf(toWinAnsi(spaced)), expected);
}

QTEST_GUILESS_MAIN(TestWinAnsi)
#include "tst_win_ansi.moc"
