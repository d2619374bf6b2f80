// The main() of the window tests: QTEST_MAIN, except for how the program ends. Under Wine a
// window test that had written all its results could hang in its exit: after the report job's
// worker and Qt's image threads had ended, the exit's run of the thread-local destructors waited
// forever on a condition variable of MinGW's POSIX threads. On Windows the program therefore
// ends itself once Qt Test has finished and the application is gone (test_platform.h).
#pragma once

#include "mock/test_platform.h"

#include <QTest>

#define QUORVEL_GUI_TEST_MAIN(TestObject)                                                          \
    static int runTests(int argc, char *argv[]) {                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                         \
        QTEST_MAIN_SETUP()                                                                         \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }                                                                                              \
    int main(int argc, char *argv[]) {                                                             \
        quorvel::test::endTestProgram(runTests(argc, argv));                                       \
    }
