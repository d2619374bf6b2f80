// Reading the record sets from JSON and writing them back: text forms and kinds of every value,
// keys in any order, the sets the report refuses, and strings escaped as Qt's own writer does.
#include "common/error.h"
#include "directory/json_text.h"
#include "directory/record_reader.h"
#include "directory/sample_data_set.h"
#include "mock/failure_of.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quorvel;
using quorvel::test::failureOf;
using namespace Qt::StringLiterals;

// Lets a Kind be stored in a test table's column and fetched again. It has to stand outside any
// namespace and before the first use of the type there.
Q_DECLARE_METATYPE(quorvel::RecordValue::Kind)

namespace {

// A groups set of one record whose Surname is the JSON token given, or absent when it is empty.
QString memberWithSurname(const QString &token) {
    // The token goes in as it is, so the caller supplies the quotes of a text. With an empty token
    // the key itself is left out, which is not the same as a null.
    QString object = uR"({"Group":"G","AccountName":"a","GivenName":null,"Account":null)"_s;
    if (!token.isEmpty())
        object += uR"(,"Surname":)"_s + token;
    return u'[' + object + u"}]"_s;
}

// What Qt's own JSON writer makes of `text` as a string token.
QString qtToken(const QString &text) {
    // The text is wrapped in an array because QJsonDocument takes only an array or an object at
    // the top. For a the array is ["a"], 5 bytes, and dropping the first and last leaves the token
    // "a" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

// Readers and writer are checked against each other: a token is read, its kind and text form
// compared, and the records are written and read again. Qt's writer is the outside reference for
// the escaping of strings.
class TestRecordSets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesKeepTheirKind_data();
    void valuesKeepTheirKind();
    void keyOrderDoesNotMatter();
    void refusedSets_data();
    void refusedSets();
    void stringsEscapedAsQtDoes_data();
    void stringsEscapedAsQtDoes();
    void sampleSetsReadBackAlike();
};

void TestRecordSets::valuesKeepTheirKind_data() {
    using Kind = RecordValue::Kind;
    QTest::addColumn<QString>("token");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");    // the text form the report prints
    QTest::addColumn<QString>("written"); // what the writer gives back
    QTest::newRow("true") << u"true"_s << Kind::Boolean << u"True"_s << u"true"_s;
    QTest::newRow("false") << u"false"_s << Kind::Boolean << u"False"_s << u"false"_s;
    QTest::newRow("null") << u"null"_s << Kind::Null << u"None"_s << u"null"_s;
    QTest::newRow("number -1") << u"-1"_s << Kind::Number << u"-1"_s << u"-1"_s;
    // The decimal point is not kept: 3.0 reads as 3 and is written back as 3, still a number.
    QTest::newRow("whole number with a point") << u"3.0"_s << Kind::Number << u"3"_s << u"3"_s;
    QTest::newRow("fraction") << u"0.25"_s << Kind::Number << u"0.25"_s << u"0.25"_s;
    QTest::newRow("text -1") << uR"("-1")"_s << Kind::Text << u"-1"_s << uR"("-1")"_s;
    // Prints the same as a null or an absent key, so only the kind keeps the three apart when the
    // set is written back.
    QTest::newRow("text None") << uR"("None")"_s << Kind::Text << u"None"_s << uR"("None")"_s;
    QTest::newRow("array") << uR"([1,"a"])"_s << Kind::Composite << uR"([1,"a"])"_s
                           << uR"([1,"a"])"_s;
    // The empty token leaves the key out of the input, and the empty written form leaves it out of
    // the expected output.
    QTest::newRow("absent") << QString() << Kind::Missing << u"None"_s << QString();
}

// The report compares text forms, but a set written back (--save-data) keeps every value's kind:
// the number -1 stays a number, the text "-1" a text, and an absent key stays absent.
void TestRecordSets::valuesKeepTheirKind() {
    QFETCH(QString, token);
    QFETCH(RecordValue::Kind, kind);
    QFETCH(QString, text);
    QFETCH(QString, written);
    const std::vector<GroupMemberRecord> members = readGroupMembers(memberWithSurname(token));
    QCOMPARE(members.size(), std::size_t(1));
    QCOMPARE(members[0].surname.kind(), kind);
    QCOMPARE(members[0].surname.text(), text);
    QCOMPARE(members[0].account.kind(), RecordValue::Kind::Null);

    const QString rewritten = json_text::setText(members);
    // The writer has its own key order, Account, Group, GivenName, AccountName, Surname, whatever
    // the order of the input, which begins with Group. Changing that order breaks this string.
    const QString expected =
        uR"([{"Account":null,"Group":"G","GivenName":null,"AccountName":"a")"_s +
        (written.isEmpty() ? QString() : uR"(,"Surname":)"_s + written) + u"}]"_s;
    QCOMPARE(rewritten, expected);
    // Reading the rewritten set must give equal records, so nothing is lost on the way out and
    // back.
    QCOMPARE(readGroupMembers(rewritten), members);
}

// The first text has the writer's own key order and no white space, so writing the records of the
// shuffled one must reproduce it to the character.
void TestRecordSets::keyOrderDoesNotMatter() {
    const QString scripted =
        uR"([{"CompEnabled":true,"ClientID":null,"IPv4Address":"10.0.0.1",)"
        uR"("TimeCreated":"2024-08-17 09:40:41","Lastlogon":"2024-08-09 04:59:16",)"
        uR"("ComputerName":"PC1","OperatingSystem":"Windows 11 Pro"}])"_s;
    const QString shuffled =
        uR"([ {"OperatingSystem":"Windows 11 Pro", "ComputerName":"PC1","ClientID":null,)"
        uR"("Lastlogon":"2024-08-09 04:59:16","IPv4Address":"10.0.0.1",)"
        uR"("TimeCreated":"2024-08-17 09:40:41","CompEnabled":true} ])"_s;
    QCOMPARE(readComputers(shuffled), readComputers(scripted));
    QCOMPARE(json_text::setText(readComputers(shuffled)), scripted);
}

void TestRecordSets::refusedSets_data() {
    // The message column holds only the beginning of the failure; the rows for invalid JSON leave
    // out the reason that follows in parentheses.
    QTest::addColumn<QString>("set"); // users, groups or computers
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString notOne =
        u"El JSON debe ser una lista de diccionarios para ordenar por una clave específica."_s;
    QTest::newRow("one user as an object") << u"users"_s << uR"({"Account":"a"})"_s << notOne;
    QTest::newRow("users a number") << u"users"_s << u"42"_s << u"Formato de JSON no soportado."_s;
    QTest::newRow("users a text") << u"users"_s << uR"("users")"_s
                                  << u"Formato de JSON no soportado."_s;
    QTest::newRow("users null") << u"users"_s << u"null"_s << u"Formato de JSON no soportado."_s;
    QTest::newRow("empty") << u"groups"_s << QString()
                           << u"The groups set is empty: the collection printed nothing."_s;
    QTest::newRow("blank line") << u"users"_s << u"\n"_s
                                << u"The users set is empty: the collection printed nothing."_s;
    QTest::newRow("not JSON") << u"computers"_s << u"WARNING: module not found"_s
                              << u"The computers set is not valid JSON"_s;
    // The first array is complete, so what refuses the set is the comma and second array after it.
    QTest::newRow("two values") << u"groups"_s << u"[],[]"_s
                                << u"The groups set is not valid JSON"_s;
    QTest::newRow("one group row as an object")
        << u"groups"_s << uR"({"Group":"x"})"_s
        << u"The groups set is not a JSON array of records."_s;
    QTest::newRow("one computer as an object")
        << u"computers"_s << uR"({"ComputerName":"x"})"_s
        << u"The computers set is not a JSON array of records."_s;
    QTest::newRow("array of texts") << u"groups"_s << uR"(["a"])"_s
                                    << u"The groups set holds an element that is not a record."_s;
    QTest::newRow("user that is a number")
        << u"users"_s << uR"([{"Account":"a"},7])"_s
        << u"The users set holds an element that is not a record."_s;
}

// Any set name other than users and groups is read as computers, so a misspelt name in a row would
// go to the wrong reader. On a mismatch the actual failure is printed.
void TestRecordSets::refusedSets() {
    QFETCH(QString, set);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const QString failure = failureOf([&] {
        if (set == u"users")
            (void)readUsers(text);
        else if (set == u"groups")
            (void)readGroupMembers(text);
        else
            (void)readComputers(text);
    });
    QVERIFY2(failure.startsWith(message), qPrintable(failure));
}

void TestRecordSets::stringsEscapedAsQtDoes_data() {
    QTest::addColumn<QString>("text");
    // All 32 characters from U+0000 to U+001F, the ones JSON does not allow unescaped. Appending
    // them one by one keeps the NUL, at which a plain C string would end.
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c);
    QTest::newRow("control characters") << controls;
    QTest::newRow("quotes and backslashes") << uR"(a"b\c\\"d)"_s;
    QTest::newRow("DEL, no-break space, line separator") << u"\x7f\u00a0\u2028x"_s;
    QTest::newRow("names") << u"Jürgen Groß, Łukasz Wiśniewski, 王伟"_s;
    // Each of these takes two UTF-16 units; U+10000 is the first character that does, stored as
    // D800 DC00.
    QTest::newRow("beyond the basic plane") << QString::fromUcs4(U"\U0001F600 \U00010000");
    // No two of these form a pair: D800 is followed by x, and DC00 before DBFF is low before high.
    // DBFF is also the last unit, so the writer must not look for a partner past the end.
    QTest::newRow("lone surrogates") << u"\xD800x\xDC00"_s + QChar(0xDBFF);
    QTest::newRow("empty") << QString();
}

void TestRecordSets::stringsEscapedAsQtDoes() {
    QFETCH(QString, text);
    QCOMPARE(json_text::str(text), qtToken(text));
    // The UTF-8 writer of large sets gives the same bytes from the value where it is kept.
    QByteArray utf8;
    json_text::appendValue(utf8, RecordValue::text(text));
    QCOMPARE(utf8, qtToken(text).toUtf8());
    // And the reader gives the text back.
    GroupMemberRecord member;
    member.accountName = RecordValue::text(text);
    const std::vector<GroupMemberRecord> read =
        readGroupMembers(json_text::setText(std::vector<GroupMemberRecord>{member}));
    QCOMPARE(read.at(0).accountName.text(), text);
}

void TestRecordSets::sampleSetsReadBackAlike() {
    const RecordSets &sample = sampleRecordSets();
    QCOMPARE(readRecordSets(LoadData(), LoadGroups(), LoadComputers()), sample);
    QCOMPARE(json_text::setText(readUsers(LoadData())), LoadData());
    // The UTF-8 writer of --save-data and the history, from values as the reader keeps them.
    QByteArray utf8;
    json_text::SetWriter<UserRecord, QByteArray> writer(utf8);
    for (const UserRecord &user : readUsers(LoadData().toUtf8()))
        writer.add(user);
    writer.finish();
    QCOMPARE(utf8, LoadData().toUtf8());
}

QTEST_GUILESS_MAIN(TestRecordSets)
#include "tst_record_sets.moc"
