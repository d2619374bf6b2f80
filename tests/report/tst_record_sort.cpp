// Ordering records by a text key, and the code-point order that every sort of the report uses.
#include "report/record_sort.h"
#include "report_fixture.h"

#include <QTest>

// Lets recordWithoutTextKeyFails_data carry a RecordValue in a test table column. The macro
// specialises a Qt template, so it stands at global scope, and it needs the qualified name because
// the using directives come after it.
Q_DECLARE_METATYPE(quorvel::RecordValue)

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

// Users named as given; each remembers its position in ClientID.
std::vector<UserRecord> users(const QStringList &names) {
    std::vector<UserRecord> records;
    for (qsizetype i = 0; i < names.size(); ++i) {
        UserRecord user;
        user.account = RecordValue::text(names.at(i));
        // The input position travels with the record as its number, so equal names can still be
        // told apart after sorting.
        user.clientId = RecordValue::number(i);
        records.push_back(user);
    }
    return records;
}

// Flattens a sorted list to "name#position" strings. One string comparison then checks the order
// of the names and, among ties, which input record came first: "admin#1" is the second name given.
QStringList accounts(const RecordList<UserRecord> &list) {
    QStringList names;
    for (const UserRecord *user : list)
        names << user->account.text() + u'#' + user->clientId.text();
    return names;
}

} // namespace

class TestRecordSort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ordersByFoldedTextThenCodePoints_data();
    void ordersByFoldedTextThenCodePoints();
    void recordWithoutTextKeyFails_data();
    void recordWithoutTextKeyFails();
    void codePointOrder_data();
    void codePointOrder();
    void largeSetsSortAsOneSortOnAnyNumberOfThreads();
};

void TestRecordSort::ordersByFoldedTextThenCodePoints_data() {
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");
    // "Admin" and "admin" fold to the same text, so code points break the tie: A (U+0041) comes
    // before a (U+0061), although "Admin" was given last.
    QTest::newRow("case folded, upper before lower on ties")
        << QStringList{"Bob", "admin", "alice", "Admin"}
        << QStringList{"Admin#3", "admin#1", "alice#2", "Bob#0"};
    // Under case folding ß becomes ss, so three of the names tie. Their own code points then
    // decide: S before s in the first letter, and T before t in the second, which puts "STRASSE"
    // ahead of "Straße".
    QTest::newRow("sharp s equals double s")
        << QStringList{"strasse", "STRASSE", "Straße", "strasa"}
        << QStringList{"strasa#3", "STRASSE#1", "Straße#2", "strasse#0"};
    // Four of the names share "user" once folded, so what follows the fourth letter, or its
    // absence, decides.
    QTest::newRow("same first letters, shorter first")
        << QStringList{"userB", "usera", "user", "use", "User"}
        << QStringList{"use#3", "User#4", "user#2", "usera#1", "userB#0"};
    QTest::newRow("identical texts keep their order")
        << QStringList{"b", "a", "b", "a"} << QStringList{"a#1", "a#3", "b#0", "b#2"};
    // U+1F600 lies above U+FFFD in code points, though below it in UTF-16 units.
    QTest::newRow("code points beyond the basic plane")
        << QStringList{QString::fromUcs4(U"x\U0001F600"), QStringLiteral("x\uFFFD")}
        << QStringList{QStringLiteral("x\uFFFD#1"), QString::fromUcs4(U"x\U0001F600") + "#0"};
    // Here the very first character decides. The emoji starts with the UTF-16 unit D83D, which is
    // below FF21, so comparing units would reverse the expected order.
    QTest::newRow("beyond the basic plane within the first four letters")
        << QStringList{QString::fromUcs4(U"\U0001F600"), QStringLiteral("\uFF21")}
        << QStringList{QStringLiteral("\uFF21#1"), QString::fromUcs4(U"\U0001F600") + "#0"};
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

void TestRecordSort::ordersByFoldedTextThenCodePoints() {
    QFETCH(QStringList, input);
    QFETCH(QStringList, expected);
    const std::vector<UserRecord> records = users(input);
    QCOMPARE(accounts(sort_json_by_key(records, &UserRecord::account)), expected);
}

void TestRecordSort::recordWithoutTextKeyFails_data() {
    QTest::addColumn<RecordValue>("account");
    QTest::newRow("number") << RecordValue::number(5);
    QTest::newRow("null") << RecordValue::null();
    QTest::newRow("missing") << RecordValue();
    QTest::newRow("true") << RecordValue::boolean(true);
}

void TestRecordSort::recordWithoutTextKeyFails() {
    QFETCH(RecordValue, account);
    // The second record gets the value without text. The failure message counts records from 1, so
    // index 1 is reported as "Record 2".
    std::vector<UserRecord> records = users({u"a"_s, u"b"_s});
    records[1].account = account;
    QCOMPARE(failureOf([&] { (void)sort_json_by_key(records, &UserRecord::account); }),
             QStringLiteral("Record 2 has no text under \"Account\"."));
}

void TestRecordSort::codePointOrder_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("equal") << u"WS-01"_s << u"WS-01"_s << 0;
    QTest::newRow("digits before capitals") << u"1PC"_s << u"PC"_s << -1;
    // Nothing is folded here, unlike in the sort by key: P (U+0050) and p (U+0070) differ at once.
    QTest::newRow("capitals before small letters") << u"PC2"_s << u"pc2"_s << -1;
    QTest::newRow("shorter first") << u"PC"_s << u"PC1"_s << -1;
    QTest::newRow("fullwidth A before an emoji")
        << QStringLiteral("\uFF21") << QString::fromUcs4(U"\U0001F600") << -1;
    // These are the code points on either side of the UTF-16 trap: U+10000 is stored as D800 DC00,
    // and D800 is below E000.
    QTest::newRow("U+E000 before U+10000")
        << QStringLiteral("a\uE000") << QString::fromUcs4(U"a\U00010000") << -1;
    QTest::newRow("two emoji") << QString::fromUcs4(U"\U0001F601")
                               << QString::fromUcs4(U"\U0001F600") << 1;
}

void TestRecordSort::codePointOrder() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    // Reduces the result to -1, 0 or 1, so the test fixes the sign of compareCodePoints and not
    // its magnitude.
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    QCOMPARE(sign(compareCodePoints(a, b)), order);
    // Swapping the arguments must flip the sign, or a sort could get contradictory answers for one
    // pair.
    QCOMPARE(sign(compareCodePoints(b, a)), -order);
}

// A set large enough to be sorted in pieces on several threads comes out as the one stable sort
// does on one: names that fold alike, equal names in input order, across the pieces' bounds.
void TestRecordSort::largeSetsSortAsOneSortOnAnyNumberOfThreads() {
    QStringList names;
    const QStringList stems{
        u"Admin"_s,   u"admin"_s,      u"ADMIN"_s, u"stra\u00DFe"_s,
        u"STRASSE"_s, u"\u00C9mile"_s, u"emile"_s, QString::fromUcs4(U"\U0001F600x")};
    // Both parts of a name repeat when i grows by 1,000, so there are 1,000 distinct names with 60
    // copies of each: i = 0 and i = 1000 both give "Admin0". The positions added by accounts()
    // show whether the copies kept their order.
    for (int i = 0; i < 60'000; ++i)
        names << stems.at((i * 7) % stems.size()) + QString::number((i * 7919) % 1000);
    const std::vector<UserRecord> set = users(names);
    QStringList byThreads[2];
    for (const int threads : {1, 4}) {
        qputenv("QUORVEL_THREADS", QByteArray::number(threads));
        // The comparison serves as the index: one thread fills slot 0 and four threads fill slot
        // 1.
        byThreads[threads == 4] = accounts(sort_json_by_key(set, &UserRecord::account));
    }
    // The variable belongs to the whole process, so it is removed before anything else sorts.
    qunsetenv("QUORVEL_THREADS");
    QCOMPARE(byThreads[1], byThreads[0]);
    // Two lists that had lost the same records would still be equal, so the length is checked too.
    QCOMPARE(byThreads[0].size(), names.size());
}

QTEST_GUILESS_MAIN(TestRecordSort)
#include "tst_record_sort.moc"
