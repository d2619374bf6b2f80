// Texts cut to a column: as drawn, they fit; a text that fits stays as it is; a cut ends in "…"
// and never in a space; names the page model transliterates are cut as they are drawn.
#include "pdf/win_ansi.h"
#include "report/fitted_text.h"

#include <QTest>

using namespace quorvel;

class TestFittedText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cutToTheColumn_data();
    void cutToTheColumn();
};

void TestFittedText::cutToTheColumn_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("fitted");

    QTest::newRow("fits") << QStringLiteral("Anna Berg (aberg)") << 40.0
                          << QStringLiteral("Anna Berg (aberg)");
    QTest::newRow("cut within a word") << QStringLiteral("Maximiliane Alexandrina Montgomery")
                                       << 25.0 << QStringLiteral("Maximiliane Ale\u2026");
    QTest::newRow("no space before the ellipsis")
        << QStringLiteral("Maximiliane Alexandrina") << 20.0 << QStringLiteral("Maximiliane\u2026");
    QTest::newRow("transliterated") << QStringLiteral("\u042E\u043B\u0438\u044F "
                                                      "\u0410\u043B\u0435\u043A\u0441\u0430"
                                                      "\u043D\u0434\u0440\u043E\u0432\u0430")
                                    << 17.0 << QStringLiteral("Ulia Aleks\u2026");
    QTest::newRow("Windows-1252 letters beyond Latin-1")
        << QStringLiteral("\u0160\u0161\u017D\u017E\u0152\u0153\u0160\u0161\u017D\u017E") << 10.0
        << QStringLiteral("\u0160\u0161\u017D\u017E\u2026");
}

void TestFittedText::cutToTheColumn() {
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(QString, fitted);
    const QString cut = fittedText(text, CoreFont::TimesRoman, 9, width);
    QCOMPARE(QString::fromLatin1(toWinAnsi(cut)), QString::fromLatin1(toWinAnsi(fitted)));
    QVERIFY(textWidthMm(cut, CoreFont::TimesRoman, 9) <= width);
}

QTEST_GUILESS_MAIN(TestFittedText)
#include "tst_fitted_text.moc"
