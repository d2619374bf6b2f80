// QUORVEL_THREADS: the number of the writer's threads, the cores available when unset, and a
// value that is no number of threads refused with its name rather than silently replaced. The
// writer's workers take no signals, so a signal sent to the program reaches the thread that runs
// it (a terminal prompt waiting in read() must be interrupted).
#include "common/error.h"
#include "common/thread_count.h"
#include "pdf/flate_pool.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>
#include <QThread>

#include <algorithm>

#if defined(Q_OS_LINUX)
#include <pthread.h>
#include <signal.h>
#endif

using namespace quorvel;

class TestPdfThreads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { qunsetenv(ThreadsVariable); }
    void setting_data();
    void setting();
    void workersTakeNoSignals();
};

void TestPdfThreads::setting_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("threads"); // 0: refused
    const int cores = std::clamp(QThread::idealThreadCount(), 1, MostThreads);
    QTest::newRow("unset") << QByteArray() << cores;
    QTest::newRow("blank") << QByteArray("  ") << cores;
    QTest::newRow("one, as a single-threaded writer") << QByteArray("1") << 1;
    QTest::newRow("four, spaces around") << QByteArray(" 4 ") << 4;
    QTest::newRow("the most") << QByteArray::number(MostThreads) << MostThreads;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("negative") << QByteArray("-2") << 0;
    QTest::newRow("too many") << QByteArray::number(MostThreads + 1) << 0;
    QTest::newRow("a fraction") << QByteArray("2.5") << 0;
    QTest::newRow("a word") << QByteArray("all") << 0;
}

void TestPdfThreads::setting() {
    QFETCH(QByteArray, value);
    QFETCH(int, threads);
    if (!value.isNull())
        qputenv(ThreadsVariable, value);
    if (threads > 0) {
        QCOMPARE(threadsSetting(), threads);
        return;
    }
    QString message;
    try {
        (void)threadsSetting();
    } catch (const Error &error) {
        message = error.message();
    }
    QCOMPARE(message, QStringLiteral("QUORVEL_THREADS is \"%1\": set it to a whole number of "
                                     "threads from 1 to %2.")
                          .arg(QString::fromLatin1(value.trimmed()))
                          .arg(MostThreads));
}

#if defined(Q_OS_LINUX)
namespace {
// Each thread of this process and the signals it blocks, from /proc: tid → SigBlk (hex).
QHash<QString, QByteArray> threadSignalMasks() {
    QHash<QString, QByteArray> masks;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigBlk:"))
                masks.insert(tid, line.mid(7).trimmed());
        }
    }
    return masks;
}
} // namespace
#endif

// The threads the pool starts block every signal that can be blocked, whatever the starting
// thread blocks; the starting thread's own mask is as it was.
void TestPdfThreads::workersTakeNoSignals() {
#if defined(Q_OS_LINUX)
    const QHash<QString, QByteArray> before = threadSignalMasks();
    sigset_t mine;
    pthread_sigmask(SIG_SETMASK, nullptr, &mine);
    const FlatePool pool(4);
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1})
        QCOMPARE(sigismember(&after, signal), sigismember(&mine, signal));

    const QHash<QString, QByteArray> masks = threadSignalMasks();
    int workers = 0;
    for (auto it = masks.cbegin(); it != masks.cend(); ++it) {
        if (before.contains(it.key()))
            continue;
        ++workers;
        // SIGKILL and SIGSTOP cannot be blocked; every other bit is set.
        const unsigned long long blocked = it.value().toULongLong(nullptr, 16);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGPIPE, SIGCHLD})
            QVERIFY2(blocked & (1ULL << (signal - 1)),
                     qPrintable(QStringLiteral("thread %1 takes signal %2 (SigBlk %3)")
                                    .arg(it.key())
                                    .arg(signal)
                                    .arg(QString::fromLatin1(it.value()))));
    }
    QCOMPARE(workers, 3);
#else
    QSKIP("Per-thread signal masks are read from /proc on Linux");
#endif
}

QTEST_GUILESS_MAIN(TestPdfThreads)
#include "tst_pdf_threads.moc"
