// How a thread of the Windows build ends: the destructors of its thread_local objects run while
// the objects are still there. Qt keeps such an object (a PCRE2 stack) in every thread that
// matched a regular expression; destroyed from freed memory, it faulted in the thread's exit,
// and the fault left the thread library's key lock taken, on which the program's exit waited.
#include <QTest>

#include <array>
#include <atomic>
#include <thread>

namespace {

constexpr quint64 kMark = 0x51756f7276656c21;

std::atomic<int> g_intactAtDestruction{-1};

// Every word of the object still holds its mark when its destructor runs, unless the object's
// storage was freed (and reused) first.
struct Marked {
    std::array<quint64, 4> words{kMark, kMark, kMark, kMark};
    ~Marked() {
        bool intact = true;
        for (const quint64 word : words)
            intact = intact && word == kMark;
        g_intactAtDestruction = intact ? 1 : 0;
    }
};

thread_local Marked t_marked;

} // namespace

class TestThreadExit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void threadLocalDestroyedBeforeItsStorage();
};

void TestThreadExit::threadLocalDestroyedBeforeItsStorage() {
    std::thread([] { t_marked.words[0] = kMark; }).join();
    QCOMPARE(g_intactAtDestruction.load(), 1);
}

QTEST_GUILESS_MAIN(TestThreadExit)
#include "tst_thread_exit.moc"
