// The one-pass reader of the record sets' UTF-8 bytes against Qt's JSON reader: the same records
// for every text, every value kind, escapes and numbers, and the same message for a broken set.
#include "common/error.h"
#include "directory/json_compactor.h"
#include "directory/record_reader.h"
#include "mock/failure_of.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace quorvel;
using quorvel::test::failureOf;
using namespace Qt::StringLiterals;

namespace {

// One users set of one record: `fields` are the members, comma-separated JSON.
QByteArray usersSet(const QByteArray &fields) {
    // The brackets and braces come from here: usersSet(R"("Account":"a")") gives
    // [{"Account":"a"}]. A raw string keeps its backslashes, so the JSON reader sees the escapes,
    // while an ordinary string puts the bytes themselves in the set.
    return "[{" + fields + "}]";
}

} // namespace

// The tests work by comparison: the readers of bytes and of file pieces are held against the
// QString overload of readUsers, and fixed texts or messages are added where agreement alone could
// hide a mistake common to both.
class TestRecordReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAsQtReads_data();
    void readsAsQtReads();
    void brokenSetsFailAsBefore_data();
    void brokenSetsFailAsBefore();
    void repeatedTextsShareOneCopy();
    void readsInPiecesAsWhole_data();
    void readsInPiecesAsWhole();
    void longRunsAreBounded_data();
    void longRunsAreBounded();
};

// Each text is read from bytes and through Qt's reader; both must give the same records, and the
// field checked must read as expected (so that both cannot be wrong alike).
void TestRecordReader::readsAsQtReads_data() {
    QTest::addColumn<QByteArray>("set");
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("kind");
    QTest::newRow("text") << usersSet(R"("Account":"aberg")") << u"aberg"_s
                          << int(RecordValue::Kind::Text);
    // Empty is not absent: the text is empty but the kind stays Text, whereas null and a missing
    // key both read "None".
    QTest::newRow("empty text") << usersSet(R"("Account":"")") << QString()
                                << int(RecordValue::Kind::Text);
    QTest::newRow("true") << usersSet(R"("Account":true)") << u"True"_s
                          << int(RecordValue::Kind::Boolean);
    QTest::newRow("false") << usersSet(R"("Account":false)") << u"False"_s
                           << int(RecordValue::Kind::Boolean);
    QTest::newRow("null") << usersSet(R"("Account":null)") << u"None"_s
                          << int(RecordValue::Kind::Null);
    // The text is the same "None" as for null, so only the kind tells a key that is not there from
    // one given as null.
    QTest::newRow("missing") << usersSet(R"("Other":"x")") << u"None"_s
                             << int(RecordValue::Kind::Missing);
    QTest::newRow("integer") << usersSet(R"("Account":-1)") << u"-1"_s
                             << int(RecordValue::Kind::Number);
    // The sign of a zero is lost: -0 reads "0", while -1 above keeps its minus.
    QTest::newRow("minus zero") << usersSet(R"("Account":-0)") << u"0"_s
                                << int(RecordValue::Kind::Number);
    QTest::newRow("fraction") << usersSet(R"("Account":0.1)") << u"0.1"_s
                              << int(RecordValue::Kind::Number);
    QTest::newRow("exponent") << usersSet(R"("Account":1.5E+2)") << u"150"_s
                              << int(RecordValue::Kind::Number);
    // Numbers go through a double: 9007199254740993 is 2^53 + 1, which no double holds, so it
    // rounds to the even neighbour 2^53 = 9007199254740992.
    QTest::newRow("beyond 2^53") << usersSet(R"("Account":9007199254740993)")
                                 << u"9007199254740992"_s << int(RecordValue::Kind::Number);
    // Too large for a signed 64-bit integer, so it too is a double: 17 significant digits remain,
    // 12345678901234567, and zeros fill the last three places.
    QTest::newRow("huge") << usersSet(R"("Account":12345678901234567890)")
                          << u"12345678901234567000"_s << int(RecordValue::Kind::Number);
    QTest::newRow("escapes") << usersSet(R"("Account":"q\"b\\s\/n\nt\tr\rf\fb\b")")
                             << u"q\"b\\s/n\nt\tr\rf\fb\b"_s << int(RecordValue::Kind::Text);
    QTest::newRow("unicode escape")
        << usersSet(R"("Account":"\u00e9\u00C9")") << u"éÉ"_s << int(RecordValue::Kind::Text);
    // The two escapes make one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Decoding each
    // half by itself into UTF-8 would not give it.
    QTest::newRow("surrogate pair")
        << usersSet(R"("Account":"x\ud83d\ude00y")") << QString::fromUcs4(U"x\U0001F600y")
        << int(RecordValue::Kind::Text);
    // Sequences of two (c3 a9), three (e2 82 ac) and four bytes (f0 9f 98 80) stand side by side,
    // so a wrong length for one would also spoil the next.
    QTest::newRow("UTF-8 of every length")
        << usersSet("\"Account\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"")
        << QString::fromUcs4(U"é€\U0001F600") << int(RecordValue::Kind::Text);
    QTest::newRow("key given twice: the last counts")
        << usersSet(R"("Account":"first","Account":"last")") << u"last"_s
        << int(RecordValue::Kind::Text);
    // An unknown key's value has to be skipped as a whole, nested brackets and braces included, or
    // the reader would lose its place before it comes to Account.
    QTest::newRow("keys in any order, unknown keys passed over")
        << usersSet(R"("Extra":[1,{"a":2}],"Enabled":true,"Account":"z","More":{"k":null})")
        << u"z"_s << int(RecordValue::Kind::Text);
    // The set holds two records, the second an empty object with a line end between its braces.
    // The account is checked on the first; the comparison of the two readers covers both.
    QTest::newRow("white space everywhere")
        << QByteArray(" \r\n\t[ { \"Account\" : \"w\" } , {\n} ]\n ") << u"w"_s
        << int(RecordValue::Kind::Text);
    // A nested value is kept as compact JSON with its keys sorted: "b" comes first in the set, "a"
    // in the expected text.
    QTest::newRow("composite value")
        << usersSet(R"("Account":{"b":1,"a":[true,null]})") << uR"({"a":[true,null],"b":1})"_s
        << int(RecordValue::Kind::Composite);
    // Texts Qt takes though they are no strict JSON, or that it reads its own way.
    QTest::newRow("lone surrogate")
        << usersSet(R"("Account":"\ud800x")") << u"\xd800x"_s << int(RecordValue::Kind::Text);
    QTest::newRow("control character")
        << usersSet("\"Account\":\"a\x01\"") << u"a\x01"_s << int(RecordValue::Kind::Text);
    QTest::newRow("number ending in a dot")
        << usersSet(R"("Account":1.)") << u"1"_s << int(RecordValue::Kind::Number);
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf") + usersSet(R"("Account":"b")")
                                     << u"b"_s << int(RecordValue::Kind::Text);
    // The backslash is dropped and the letter after it stays.
    QTest::newRow("unknown escape")
        << usersSet(R"("Account":"\q")") << u"q"_s << int(RecordValue::Kind::Text);
    // The byte ff occurs nowhere in UTF-8; it becomes the replacement character U+FFFD and the set
    // is still read.
    QTest::newRow("broken UTF-8") << usersSet("\"Account\":\"a\xff\"") << u"a\xfffd"_s
                                  << int(RecordValue::Kind::Text);
}

void TestRecordReader::readsAsQtReads() {
    QFETCH(QByteArray, set);
    QFETCH(QString, account);
    QFETCH(int, kind);
    // The argument's type picks the reader: a QByteArrayView goes to the one for bytes, the
    // QString below to the reference.
    const std::vector<UserRecord> read = readUsers(QByteArrayView(set));
    QCOMPARE(read, readUsers(QString::fromUtf8(set)));
    // Must come before front(), which is undefined on an empty vector; a failed QVERIFY leaves the
    // function.
    QVERIFY(!read.empty());
    QCOMPARE(read.front().account.text(), account);
    QCOMPARE(int(read.front().account.kind()), kind);
}

void TestRecordReader::brokenSetsFailAsBefore_data() {
    QTest::addColumn<QByteArray>("users");
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QString>("message");
    // A valid set without records. With it on one side, the message can only come from the set on
    // the other side.
    const QByteArray good = "[]";
    QTest::newRow("empty") << QByteArray() << good
                           << u"The users set is empty: the collection printed nothing."_s;
    QTest::newRow("blank") << QByteArray(" \n\t") << good
                           << u"The users set is empty: the collection printed nothing."_s;
    QTest::newRow("no JSON") << QByteArray("WARNING: module not found") << good
                             << u"The users set is not valid JSON (illegal number)."_s;
    // The text is closed and it is the object that never ends, yet the message is the same as for
    // the open string in the next row.
    QTest::newRow("cut off") << QByteArray(R"([{"Account":"a")") << good
                             << u"The users set is not valid JSON (unterminated string)."_s;
    QTest::newRow("open string") << QByteArray(R"([{"Account":"a)") << good
                                 << u"The users set is not valid JSON (unterminated string)."_s;
    QTest::newRow("comma before the end")
        << QByteArray(R"([{"Account":"a"},])") << good
        << u"The users set is not valid JSON (object is missing after a comma)."_s;
    // A leading 0 is a whole number in JSON, so the 1 after it stands where a comma or a closing
    // brace is due. That is why the message speaks of the object and not of the number.
    QTest::newRow("leading zero") << QByteArray(R"([{"Account":01}])") << good
                                  << u"The users set is not valid JSON (unterminated object)."_s;
    QTest::newRow("bad unicode escape")
        << QByteArray(R"([{"Account":"\u12"}])") << good
        << u"The users set is not valid JSON (invalid escape sequence)."_s;
    QTest::newRow("garbage after")
        << QByteArray("[]x") << good
        << u"The users set is not valid JSON (garbage at the end of the document)."_s;
    // Valid JSON of the wrong shape has messages of its own: one for a single object, another for
    // a bare value such as the 42 below. The groups set words the single object differently again.
    QTest::newRow("one object")
        << QByteArray(R"({"Account":"a"})") << good
        << u"El JSON debe ser una lista de diccionarios para ordenar por una clave específica."_s;
    QTest::newRow("a number") << QByteArray("42") << good << u"Formato de JSON no soportado."_s;
    // One wrong element refuses the whole set; the good record before it does not save it.
    QTest::newRow("user not an object")
        << QByteArray(R"([{"Account":"a"},5])") << good
        << u"The users set holds an element that is not a record."_s;
    QTest::newRow("groups one object") << good << QByteArray(R"({"Group":"x"})")
                                       << u"The groups set is not a JSON array of records."_s;
    QTest::newRow("groups of texts") << good << QByteArray(R"(["a"])")
                                     << u"The groups set holds an element that is not a record."_s;
    QTest::newRow("groups broken")
        << good << QByteArray(R"([{"Group" "x"}])")
        << u"The groups set is not valid JSON (missing name separator)."_s;
}

void TestRecordReader::brokenSetsFailAsBefore() {
    QFETCH(QByteArray, users);
    QFETCH(QByteArray, groups);
    QFETCH(QString, message);
    // Users are read first, so a broken users set ends the lambda before the groups are touched.
    // The records are discarded because only the message counts here.
    QCOMPARE(failureOf([&] {
                 (void)readUsers(QByteArrayView(users));
                 (void)readGroupMembers(QByteArrayView(groups));
             }),
             message);
    // The texts as the report took them before give the same message.
    QCOMPARE(failureOf([&] {
                 (void)readRecordSets(QString::fromUtf8(users), QString::fromUtf8(groups), u"[]"_s);
             }),
             message);
}

// A million accounts repeat "N/A" and the never-logged-on date: each must be one copy.
void TestRecordReader::repeatedTextsShareOneCopy() {
    const QByteArray record = R"({"LogonHours":"N/A","LastLogonDate":"1900-01-01 00:00:00"})";
    // The joined bytes live only until the end of this statement, while the records are used
    // below, so the records cannot depend on that buffer.
    const std::vector<UserRecord> users =
        readUsers(QByteArrayView("[" + record + "," + record + "," + record + "]"));
    QCOMPARE(users.size(), 3u);
    // Sharing alone would also hold for two equally wrong texts, so the text itself is checked
    // first.
    QCOMPARE(users[2].logonHours.text(), u"N/A"_s);
    // The first and the third record: a copy has to be found again later, not just in the record
    // directly before.
    QVERIFY(users[0].logonHours.sharesTextWith(users[2].logonHours));
    QVERIFY(users[0].lastLogonDate.sharesTextWith(users[1].lastLogonDate));
}

// A set read from its file in pieces gives what the whole text gives, however the pieces cut its
// tokens: inside a key, a text, an escape, a UTF-8 sequence, a number or a literal. A text the
// plain reader does not take, or a broken one, is read whole and refused alike.
void TestRecordReader::readsInPiecesAsWhole_data() {
    // There is no column for the expected result: the test takes both the records and the message
    // from reading the same set whole, so a new row needs only its bytes.
    QTest::addColumn<QByteArray>("set");
    // One record with the tokens a cut can fall into: escapes, a surrogate pair, literals, numbers
    // with sign and exponent, and UTF-8 of two to four bytes. Its LogonHours are 84 + 84 = 168
    // digits, so even 64-byte pieces spread that text over at least three.
    const QByteArray record =
        R"({"Account":"a\"b\\c\u00e9\ud83d\ude00","Enabled":true,"GivenName":null,)"
        "\"Surname\":\"Gr\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80n\",\"DaysAgo\":-12,"
        R"("PasswordExpired":false,"ClientID":1.5e3,"LogonHours":")" +
        QByteArray(84, '0') + QByteArray(84, '1') + R"("})";
    QTest::newRow("records of every token") << "[ " + record + " ,\n" + record + "]\n";
    QTest::newRow("empty set") << QByteArray(" [ ] ");
    QTest::newRow("nested value, read whole")
        << "[" + record + R"(,{"Account":"x","More":{"k":[1]}}])";
    QTest::newRow("byte order mark, read whole") << "\xef\xbb\xbf[" + record + "]";
    // The first 40 bytes of the record end just after the quote that opens the key "Enabled", so
    // the set breaks off inside a key.
    QTest::newRow("truncated") << "[" + record + "," + record.left(40);
    QTest::newRow("text after the set") << "[" + record + "] x";
    QTest::newRow("two sets") << QByteArray("[][]");
    QTest::newRow("empty file") << QByteArray();
    // What the other reader is handed is the text less its space between tokens, cut after the
    // first byte that JSON holds nowhere: it must take or refuse it as the whole text.
    const QByteArray spaces(3000, ' ');
    // Runs of 3000 spaces are longer than the small piece sizes, so many pieces hold nothing but
    // space and the reader's state must last through them.
    QTest::newRow("space around every token, read whole")
        << "[" + spaces + record + spaces + "," + R"({ "Account" : "x" ,)" + spaces +
               R"("More" : { "k" : [ 1 , 2 ] } })" + spaces + "]" + spaces;
    // Dropping the space inside this pair would turn "tr ue" into a valid true, and the set would
    // be accepted in pieces but refused whole. The next row guards 1 2 against becoming 12 in the
    // same way.
    QTest::newRow("words kept apart") << QByteArray(R"([{"Account":tr ue}])");
    QTest::newRow("numbers kept apart") << QByteArray(R"([{"Account":1 2}])");
    // A form feed is white space to many text functions but not in JSON, so a set that starts with
    // one shows whether both ways of reading judge it alike.
    QTest::newRow("form feed before the set") << QByteArray(" \f[]");
    QTest::newRow("form feeds alone") << QByteArray(" \f\v\f ");
    // U+00A0 and U+2003 take two and three bytes in UTF-8, so the smallest pieces also cut within
    // a space.
    QTest::newRow("no-break spaces before the set")
        << QByteArray("\xc2\xa0 \xe2\x80\x83\xc2\xa0[]");
    QTest::newRow("no-break space before a word") << QByteArray("\xc2\xa0\xe2\x80\x83x");
    QTest::newRow("no-break spaces alone") << QByteArray("\xc2\xa0\xe3\x80\x80");
    QTest::newRow("zeros") << QByteArray(5000, '\0');
    QTest::newRow("zeros inside the set") << "[" + record + "," + QByteArray(5000, '\0') + "]";
    QTest::newRow("zeros inside a text") << "[{\"Account\":\"" + QByteArray(5000, '\0') + "\"}]";
    // The backslash is byte 13 and the quote it escapes is byte 14, so pieces of 1, 2 and 7 bytes
    // cut between them. If the escape were forgotten at the cut, the quote would end the text too
    // early. The array under "X" makes this a nested set as well.
    QTest::newRow("escaped quote at a cut") << QByteArray(R"([{"Account":"\"","X":[]}])");
    // Tokens out of order end the keeping where the reader stops.
    for (const char *text : {"[,]",
                             "[1,]",
                             "[1 2]",
                             R"({"a" 1})",
                             "[}",
                             "{]",
                             R"({"a":})",
                             "{,}",
                             "[1:2]",
                             "{1:2}",
                             "[[]{}]",
                             R"({"a",1})",
                             "[nul]",
                             "[truefalse]",
                             "[nulll]",
                             "]",
                             "[]]",
                             "{}{}",
                             "1 2",
                             R"("a","b")",
                             R"("a",])",
                             R"([{"Account":"x"},{"Account":"y"} {}])",
                             R"([{"Account":"x","M":[1,{"k":null}]},])",
                             R"([{"Account":"x","M":[1,{"k":null}]}])"})
        QTest::newRow(text) << QByteArray(text);
    // 1023 brackets and the set's own make 1024 nested arrays, with the record's object inside
    // them; the next row has one array more. Both readers have to draw the line at the same depth.
    QTest::newRow("nested as deep as the reader goes")
        << QByteArray(1023, '[') + R"([{"Account":"x"}])" + QByteArray(1023, ']');
    QTest::newRow("nested deeper than the reader goes")
        << QByteArray(1024, '[') + R"([{"Account":"x"}])" + QByteArray(1024, ']');
    QTest::newRow("a lone value nested deeper") << QByteArray(1024, '[');
}

void TestRecordReader::readsInPiecesAsWhole() {
    QFETCH(QByteArray, set);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"users.json"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(set) == set.size());
    // Closing writes out what QFile still buffers; before that, the reader could find a shorter
    // file.
    file.close();

    // Stays without a value when the set is refused, since the exception comes before the
    // assignment. It therefore also tells the checks below whether there are records to compare.
    std::optional<std::vector<UserRecord>> whole;
    const QString wholeFailure = failureOf([&] { whole = readUsers(QString::fromUtf8(set)); });
    // A reader that keeps two fields reads and refuses as the whole one, the others left missing.
    const FieldSelection<UserRecord> kept{&UserRecord::account, &UserRecord::surname};
    // The expected outcome for the selective reader: default records into which only the two kept
    // fields are copied. For a refused set the loop runs over an empty vector.
    std::vector<UserRecord> wholeKept;
    for (const UserRecord &user : whole.value_or(std::vector<UserRecord>{})) {
        UserRecord &keptUser = wholeKept.emplace_back();
        keptUser.account = user.account;
        keptUser.surname = user.surname;
    }
    // Pieces of one byte cut between any two bytes; the other small sizes move the cuts to other
    // places in a token, and 1 << 20 takes each of these sets in one piece.
    for (const qsizetype pieceBytes : {1, 2, 3, 7, 64, 1 << 20}) {
        std::vector<UserRecord> pieces;
        const QString failure =
            failureOf([&] { pieces = readUsersFile(path, 1 << 20, pieceBytes); });
        // Refused sets are compared by message alone, so a cut may not change the wording either.
        QCOMPARE(failure, wholeFailure);
        if (whole)
            QCOMPARE(pieces, *whole);
        std::vector<UserRecord> keptPieces;
        QCOMPARE(failureOf([&] { keptPieces = readUsersFile(path, 1 << 20, pieceBytes, kept); }),
                 wholeFailure);
        if (whole)
            QCOMPARE(keptPieces, wholeKept);
        // Room made for fewer records than come, or for more, changes nothing read.
        for (const std::size_t expected : {std::size_t{1}, std::size_t{1000}}) {
            // For the sets of two records, 1 is too few and 1000 too many: the number is a hint
            // for room and may neither cut the result short nor pad it.
            std::vector<UserRecord> sized;
            QCOMPARE(failureOf(
                         [&] { sized = readUsersFile(path, 1 << 20, pieceBytes, kept, expected); }),
                     wholeFailure);
            if (whole)
                QCOMPARE(sized, wholeKept);
        }
    }
    // The sets that give two records start with the full record. Its surname is checked against a
    // fixed text, because the comparisons above would pass if all ways of reading garbled it
    // alike.
    if (whole && whole->size() == 2)
        QCOMPARE(whole->front().surname.text(), QString::fromUcs4(U"Grü€\U0001F600n"));
}

// Runs far longer than any record: space is passed over wherever it is, a text longer than any
// directory value is refused once it ends, and one that never ends fails as unterminated.
void TestRecordReader::longRunsAreBounded_data() {
    QTest::addColumn<QByteArray>("set");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("message");
    // One byte over the longest value allowed, so the same length that is harmless as space is
    // refused as a text or a number.
    const QByteArray run(kLongestJsonValueBytes + 1, ' ');
    const QByteArray letters(kLongestJsonValueBytes + 1, 'a');
    // Three such runs in one set still pass: the limit is for a single value, not for the set as a
    // whole.
    QTest::newRow("space between records")
        << "[" + run + "{}," + run + "{}" + run + "]" << 2 << QString();
    QTest::newRow("space inside a record") << "[{\"Account\":" + run + "\"a\"}]" << 1 << QString();
    // The position counts from 0 and names the start of the value: [{"Account": takes bytes 0 to
    // 11, so the opening quote is byte 12.
    QTest::newRow("text too long")
        << "[{\"Account\":\"" + letters + "\"}]" << 0
        << u"The users set holds a value of more than 16 MiB at byte 12: no value of a "
           "directory is that long."_s;
    // These letters are over the limit too, but no closing quote comes, so the message is about
    // the missing end and not the length.
    QTest::newRow("text that never ends")
        << "[{\"Account\":\"" + letters << 0
        << u"The users set is not valid JSON (unterminated string)."_s;
    // The number starts at byte 1, right after the bracket. It is no record either, but its length
    // is what gets reported.
    QTest::newRow("number too long") << "[" + QByteArray(kLongestJsonValueBytes + 1, '1') + "]" << 0
                                     << u"The users set holds a value of more than 16 MiB at byte "
                                        "1: no value of a directory is that long."_s;
}

void TestRecordReader::longRunsAreBounded() {
    QFETCH(QByteArray, set);
    QFETCH(int, records);
    QFETCH(QString, message);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"users.json"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(set) == set.size());
    file.close();
    std::vector<UserRecord> fromFile;
    // The shift is done in qint64 because 2^31 does not fit a 32-bit int. The piece size is left
    // at its default.
    QCOMPARE(failureOf([&] { fromFile = readUsersFile(path, qint64(1) << 31); }), message);
    std::vector<UserRecord> fromText;
    // The same message is expected from the file as from the text, so a byte position has to count
    // from the start of the set, not of the piece.
    QCOMPARE(failureOf([&] { fromText = readUsers(QByteArrayView(set)); }), message);
    // A refused set leaves both vectors empty, which is why those rows give 0 records. The next
    // comparison carries the count over to the records read from the text.
    QCOMPARE(fromFile.size(), std::size_t(records));
    QCOMPARE(fromText, fromFile);
    if (records == 1)
        QCOMPARE(fromFile.front().account.text(), u"a"_s);
}

QTEST_GUILESS_MAIN(TestRecordReader)
#include "tst_record_reader.moc"
