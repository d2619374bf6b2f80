// Ordering records by a text key and reading record sets.
#include "common/error.h"
#include "report/record_sort.h"
#include "report_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {
QJsonArray records(const QStringList &names) {
    QJsonArray array;
    for (qsizetype i = 0; i < names.size(); ++i)
        array.append(QJsonObject{{QStringLiteral("Account"), names.at(i)},
                                 {QStringLiteral("n"), static_cast<int>(i)}});
    return array;
}

QStringList accounts(const QJsonArray &array) {
    QStringList names;
    for (const QJsonValue &record : array)
        names << record.toObject().value(QStringLiteral("Account")).toString() +
                     (record.toObject().contains(QStringLiteral("n"))
                          ? u'#' + QString::number(
                                       record.toObject().value(QStringLiteral("n")).toInt())
                          : QString());
    return names;
}

} // namespace

class TestRecordSort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ordersByFoldedTextThenCodePoints_data();
    void ordersByFoldedTextThenCodePoints();
    void refusesWhatIsNotAnArray_data();
    void refusesWhatIsNotAnArray();
    void recordWithoutTextKeyFails();
    void recordSetsMustBeArraysOfObjects_data();
    void recordSetsMustBeArraysOfObjects();
};

void TestRecordSort::ordersByFoldedTextThenCodePoints_data() {
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("case folded, upper before lower on ties")
        << QStringList{"Bob", "admin", "alice", "Admin"}
        << QStringList{"Admin#3", "admin#1", "alice#2", "Bob#0"};
    QTest::newRow("sharp s equals double s")
        << QStringList{"strasse", "STRASSE", "Straße", "strasa"}
        << QStringList{"strasa#3", "STRASSE#1", "Straße#2", "strasse#0"};
    QTest::newRow("same first letters, shorter first")
        << QStringList{"userB", "usera", "user", "use", "User"}
        << QStringList{"use#3", "User#4", "user#2", "usera#1", "userB#0"};
    QTest::newRow("identical texts keep their order")
        << QStringList{"b", "a", "b", "a"} << QStringList{"a#1", "a#3", "b#0", "b#2"};
    // U+1F600 lies above U+FFFD in code points, though below it in UTF-16 units.
    QTest::newRow("code points beyond the basic plane")
        << QStringList{QString::fromUcs4(U"x\U0001F600"), QStringLiteral("x\uFFFD")}
        << QStringList{QStringLiteral("x\uFFFD#1"), QString::fromUcs4(U"x\U0001F600") + "#0"};
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

void TestRecordSort::ordersByFoldedTextThenCodePoints() {
    QFETCH(QStringList, input);
    QFETCH(QStringList, expected);
    QCOMPARE(accounts(sort_json_by_key(records(input), QStringLiteral("Account"))), expected);
}

void TestRecordSort::refusesWhatIsNotAnArray_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("single object") << R"({"Account":"a"})"
                                   << "El JSON debe ser una lista de diccionarios para ordenar "
                                      "por una clave específica.";
    QTest::newRow("number") << "42"
                            << "Formato de JSON no soportado.";
    QTest::newRow("text") << R"("users")"
                          << "Formato de JSON no soportado.";
    QTest::newRow("null") << "null"
                          << "Formato de JSON no soportado.";
}

void TestRecordSort::refusesWhatIsNotAnArray() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    const QJsonValue value = parseJsonText(text, QStringLiteral("users set"));
    QCOMPARE(failureOf([&] { (void)sort_json_by_key(value, QStringLiteral("Account")); }), message);
}

void TestRecordSort::recordWithoutTextKeyFails() {
    const QJsonArray array{QJsonObject{{QStringLiteral("Account"), 5}}};
    QVERIFY(
        !failureOf([&] { (void)sort_json_by_key(array, QStringLiteral("Account")); }).isEmpty());
    const QJsonArray missing{QJsonObject{{QStringLiteral("Other"), QStringLiteral("x")}}};
    QVERIFY(
        !failureOf([&] { (void)sort_json_by_key(missing, QStringLiteral("Account")); }).isEmpty());
}

void TestRecordSort::recordSetsMustBeArraysOfObjects_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("empty") << ""
                           << "empty";
    QTest::newRow("blank line") << "\n"
                                << "empty";
    QTest::newRow("not JSON") << "WARNING: module not found"
                              << "not valid JSON";
    QTest::newRow("two values") << "[],[]"
                                << "not valid JSON";
    QTest::newRow("single object") << R"({"Group":"x"})"
                                   << "not a JSON array";
    QTest::newRow("array of texts") << R"(["a"])"
                                    << "not a record";
}

void TestRecordSort::recordSetsMustBeArraysOfObjects() {
    QFETCH(QString, text);
    QFETCH(QString, fragment);
    const QString message =
        failureOf([&] { (void)parseRecordArray(text, QStringLiteral("groups set")); });
    QVERIFY2(message.contains(fragment) && message.contains(QStringLiteral("groups set")),
             qPrintable(message));
}

QTEST_GUILESS_MAIN(TestRecordSort)
#include "tst_record_sort.moc"
