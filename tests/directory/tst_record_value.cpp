// Values of record fields in every form they are kept in (in the word, Latin-1, UTF-16, packed
// logon hours; from the heap and from an arena): the text comes back exactly, equal texts are
// equal wherever they were made, and values outlive the arena and each other's copies.
#include "directory/record_value.h"

#include <QTest>

#include <vector>

using namespace quorvel;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(quorvel::RecordValue::Kind)

namespace {

using Kind = RecordValue::Kind;

QString hoursWithOnes(std::initializer_list<int> hours) {
    QString text(168, u'0');
    for (const int hour : hours)
        text[hour] = u'1';
    return text;
}

} // namespace

class TestRecordValue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textComesBackExactly_data();
    void textComesBackExactly();
    void kindsKeepTheirOwnForms();
    void valuesOutliveTheirArenaAndCopies();
};

void TestRecordValue::textComesBackExactly_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << Kind::Text << QString();
    QTest::newRow("seven characters, in the word") << Kind::Text << u"abcdefg"_s;
    QTest::newRow("eight characters") << Kind::Text << u"abcdefgh"_s;
    QTest::newRow("Latin-1 beyond ASCII") << Kind::Text << u"Müller-Lüdenscheidt"_s;
    QTest::newRow("short Latin-1 beyond ASCII") << Kind::Text << u"Zoë"_s;
    QTest::newRow("beyond Latin-1") << Kind::Text << u"Łukasz Żółć"_s;
    QTest::newRow("short beyond Latin-1") << Kind::Text << u"€"_s;
    QTest::newRow("outside the basic plane") << Kind::Text << u"\U0001F600 smile"_s;
    QTest::newRow("lone surrogate") << Kind::Text << QString(QChar(0xD800)) + u"x"_s;
    QTest::newRow("a NUL inside") << Kind::Text << QString(QChar(0)) + u"after"_s;
    QTest::newRow("logon hours") << Kind::Text << hoursWithOnes({0, 7, 8, 100, 167});
    QTest::newRow("no logon hours") << Kind::Text << QString(168, u'0');
    QTest::newRow("168 characters, not hours") << Kind::Text << QString(167, u'1') + u"2"_s;
    QTest::newRow("169 hours") << Kind::Text << QString(169, u'1');
    QTest::newRow("long text") << Kind::Text << QString(200'000, u'x');
    QTest::newRow("long text beyond Latin-1") << Kind::Text << QString(100'000, QChar(0x416));
    QTest::newRow("number") << Kind::Number << u"-1"_s;
    QTest::newRow("long number") << Kind::Number << u"133456789012345678"_s;
    QTest::newRow("composite") << Kind::Composite << uR"({"a":[1,2]})"_s;
}

// The same text and kind from the heap, from an arena given UTF-16 and, where it fits, Latin-1:
// all read back as made, equal one another, and tell their text without making it; a week of
// logon hours gives its bits, hour by hour as its text, and nothing else gives any.
void TestRecordValue::textComesBackExactly() {
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    RecordValueArena arena;
    std::vector<RecordValue> values{RecordValue::ofKind(kind, text), arena.make(kind, text)};
    const bool latin1 =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
    const bool week =
        kind == Kind::Text && text.size() == 168 &&
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'0' || c == u'1'; });
    if (latin1)
        values.push_back(arena.make(kind, QLatin1StringView(text.toLatin1())));
    for (const RecordValue &value : values) {
        QCOMPARE(value.kind(), kind);
        QCOMPARE(value.text(), text);
        QCOMPARE(value, values.front());
        if (latin1)
            QVERIFY(value.textIs(QLatin1StringView(text.toLatin1())));
        QVERIFY(!value.textIs("something else"_L1));
        RecordValue::Unpacked room;
        QCOMPARE(value.storedText(room).toString(), text);
        QVERIFY(value.sameText(values.front()));
        QCOMPARE(value.textHash(7), values.front().textHash(7));
        const std::optional<std::bitset<168>> hours = value.hours();
        QCOMPARE(hours.has_value(), week);
        for (int hour = 0; week && hour < 168; ++hour)
            QCOMPARE(hours->test(static_cast<std::size_t>(hour)), text.at(hour) == u'1');
    }
    QVERIFY(values.front() != RecordValue::ofKind(kind, text + u"!"_s));
    QVERIFY(!values.front().sameText(RecordValue::ofKind(kind, text + u"!"_s)));
    const RecordValue otherKind =
        RecordValue::ofKind(kind == Kind::Text ? Kind::Number : Kind::Text, text);
    QVERIFY(values.front() != otherKind);
    // The text form alone counts for sameText().
    QVERIFY(values.front().sameText(otherKind));
    QCOMPARE(otherKind.textHash(), values.front().textHash());
}

void TestRecordValue::kindsKeepTheirOwnForms() {
    QCOMPARE(RecordValue().text(), u"None"_s);
    QVERIFY(RecordValue().isMissing());
    QCOMPARE(RecordValue::null().text(), u"None"_s);
    QVERIFY(RecordValue::null() != RecordValue());
    QVERIFY(RecordValue::null() != RecordValue::text("None"));
    QCOMPARE(RecordValue::boolean(false).text(), u"False"_s);
    QVERIFY(RecordValue::boolean(true).textIs("True"_L1));
    QCOMPARE(RecordValue::ofKind(Kind::Boolean, u"True"), RecordValue::boolean(true));
    QCOMPARE(RecordValue::number(-9'000'000'000).text(), u"-9000000000"_s);
    QCOMPARE(RecordValue::textOrNull(std::nullopt), RecordValue::null());
    QVERIFY(RecordValue::null().sameText(RecordValue::text("None")));
    QVERIFY(!RecordValue::boolean(false).sameText(RecordValue::boolean(true)));
    RecordValueArena arena;
    QCOMPARE(arena.make(Kind::Null, "null"_L1), RecordValue::null());
}

// Values made by an arena keep their texts after the arena is gone, through copies, moves and
// assignments; AddressSanitizer sees any block freed too soon or never.
void TestRecordValue::valuesOutliveTheirArenaAndCopies() {
    std::vector<RecordValue> kept;
    {
        RecordValueArena arena;
        // Enough blocks to fill several chunks.
        for (int i = 0; i < 60'000; ++i)
            kept.push_back(arena.make(Kind::Text, u"account-%1-of-many"_s.arg(i)));
    }
    std::vector<RecordValue> copies = kept;
    kept.erase(kept.begin(), kept.begin() + 30'000);
    RecordValue moved = std::move(copies.back());
    copies.pop_back();
    QVERIFY(copies.back().textIs("account-59998-of-many"_L1));
    copies.front() = copies.front();
    copies[1] = std::move(copies[2]);
    QCOMPARE(copies.front().text(), u"account-0-of-many"_s);
    QCOMPARE(copies[1].text(), u"account-2-of-many"_s);
    QVERIFY(copies[2].isMissing());
    QCOMPARE(moved.text(), u"account-59999-of-many"_s);
    copies.clear();
    QCOMPARE(kept.front().text(), u"account-30000-of-many"_s);
    QVERIFY(kept.front().sharesTextWith(RecordValue(kept.front())));
}

QTEST_GUILESS_MAIN(TestRecordValue)
#include "tst_record_value.moc"
