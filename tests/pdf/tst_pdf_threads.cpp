// QUORVEL_THREADS: the number of the writer's threads, the cores available when unset, and a
// value that is no number of threads refused with its name rather than silently replaced.
#include "common/error.h"
#include "pdf/pdf_threads.h"

#include <QTest>
#include <QThread>

#include <algorithm>

using namespace quorvel;

class TestPdfThreads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { qunsetenv(PdfThreadsVariable); }
    void setting_data();
    void setting();
};

void TestPdfThreads::setting_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("threads"); // 0: refused
    const int cores = std::clamp(QThread::idealThreadCount(), 1, MostPdfThreads);
    QTest::newRow("unset") << QByteArray() << cores;
    QTest::newRow("blank") << QByteArray("  ") << cores;
    QTest::newRow("one, as a single-threaded writer") << QByteArray("1") << 1;
    QTest::newRow("four, spaces around") << QByteArray(" 4 ") << 4;
    QTest::newRow("the most") << QByteArray::number(MostPdfThreads) << MostPdfThreads;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("negative") << QByteArray("-2") << 0;
    QTest::newRow("too many") << QByteArray::number(MostPdfThreads + 1) << 0;
    QTest::newRow("a fraction") << QByteArray("2.5") << 0;
    QTest::newRow("a word") << QByteArray("all") << 0;
}

void TestPdfThreads::setting() {
    QFETCH(QByteArray, value);
    QFETCH(int, threads);
    if (!value.isNull())
        qputenv(PdfThreadsVariable, value);
    if (threads > 0) {
        QCOMPARE(pdfThreadsSetting(), threads);
        return;
    }
    QString message;
    try {
        (void)pdfThreadsSetting();
    } catch (const Error &error) {
        message = error.message();
    }
    QCOMPARE(message, QStringLiteral("QUORVEL_THREADS is \"%1\": set it to a whole number of "
                                     "threads from 1 to %2.")
                          .arg(QString::fromLatin1(value.trimmed()))
                          .arg(MostPdfThreads));
}

QTEST_GUILESS_MAIN(TestPdfThreads)
#include "tst_pdf_threads.moc"
