// A step done beside the run: its failure reaches the run where it waits, out of memory named by
// the step, and a step that is never waited for, or whose run is stopped, ends instead of keeping
// its thread.
#include "common/error.h"
#include "job/background_step.h"
#include "mock/failure_of.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <new>
#include <optional>
#include <thread>

using namespace quorvel;
using quorvel::test::failureOf;

namespace {

// Works until it is told to stop; `stopped` says that it was.
BackgroundStep::Work untilStopped(std::atomic<bool> &stopped) {
    return [&stopped](const std::stop_token &stop) {
        while (!stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopped = true;
        throw Error(QStringLiteral("stopped"));
    };
}

} // namespace

class TestBackgroundStep : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failureReachesTheWait_data();
    void failureReachesTheWait();
    void abandonedOrStoppedStepEnds();
};

void TestBackgroundStep::failureReachesTheWait_data() {
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("an error") << 1 << QStringLiteral("the CSV file \"x\" cannot be written: full");
    QTest::newRow("out of memory") << 2 << QStringLiteral("out of memory while writing the files");
}

void TestBackgroundStep::failureReachesTheWait() {
    QFETCH(int, failure);
    QFETCH(QString, message);
    BackgroundStep step("writing the files",
                        [failure](const std::stop_token &) {
                            if (failure == 1)
                                throw Error(
                                    QStringLiteral("the CSV file \"x\" cannot be written: full"));
                            if (failure == 2)
                                throw std::bad_alloc();
                        },
                        {});
    QCOMPARE(failureOf([&] { step.wait(); }), message);
}

void TestBackgroundStep::abandonedOrStoppedStepEnds() {
    std::atomic<bool> stopped = false;
    { const BackgroundStep abandoned("waiting", untilStopped(stopped), {}); }
    QVERIFY(stopped);

    stopped = false;
    std::stop_source run;
    BackgroundStep step("waiting", untilStopped(stopped), run.get_token());
    run.request_stop();
    QCOMPARE(failureOf([&] { step.wait(); }), QStringLiteral("stopped"));
    QVERIFY(stopped);
}

QTEST_GUILESS_MAIN(TestBackgroundStep)
#include "tst_background_step.moc"
