// Checking a Result in a test: a failure fails the test with the failure's own message.
#pragma once

#include "common/result.h"

#include <QString>
#include <QTest>

namespace quorvel::test {

template <typename T> QString failureText(const Result<T> &result) {
    return result.ok() ? QString() : result.failure().message;
}

} // namespace quorvel::test

#define QUORVEL_VERIFY_OK(expression)                                                              \
    do {                                                                                           \
        const auto &quorvelResult = (expression);                                                  \
        QVERIFY2(quorvelResult.ok(), qPrintable(quorvel::test::failureText(quorvelResult)));       \
    } while (false)
