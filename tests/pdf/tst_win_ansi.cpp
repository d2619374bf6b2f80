// Report texts in the core fonts' Windows-1252 encoding; nothing a name holds makes it fail.
#include "pdf/win_ansi.h"

#include <QTest>

using namespace quorvel;

class TestWinAnsi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodes_data();
    void encodes();
    void everyResultIsDrawable();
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

QTEST_GUILESS_MAIN(TestWinAnsi)
#include "tst_win_ansi.moc"
