// The group membership section: where blocks and member rows land, page changes inside and
// between blocks, the texts and styles drawn, and records the section refuses.
#include "common/error.h"
#include "directory/record_reader.h"
#include "job/resource_folder.h"
#include "mock/recording_backend.h"
#include "report/report_document.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

// Offsets of the drawn baselines from the cells' tops: height / 2 + 0.3 x font size in mm.
constexpr double kRowBaseline = 2.5 + 0.3 * 9 * 25.4 / 72;
constexpr double kTitleBaseline = -4 + 0.3 * 12 * 25.4 / 72;
constexpr double kCellMargin = 28.35 * 25.4 / 72 / 10;

double mm(double value) {
    return std::round(value * 1000) / 1000;
}

QJsonObject member(const QString &group, const QJsonValue &account, const QJsonValue &given,
                   const QJsonValue &surname) {
    return {{QStringLiteral("Account"), QJsonValue::Null},
            {QStringLiteral("Group"), group},
            {QStringLiteral("GivenName"), given},
            {QStringLiteral("AccountName"), account},
            {QStringLiteral("Surname"), surname}};
}

// The account name of member i of a group: letter case alternates so that only a case-folded
// sort puts them in the order of i.
QString accountName(const QString &prefix, int i) {
    return (i % 2 ? prefix.toUpper() : prefix.toLower()) +
           QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
}

QString rowText(const QString &prefix, int i) {
    return QStringLiteral("Given%1 Sur%1 (%2)").arg(i).arg(accountName(prefix, i));
}

// Groups named G1, G2 ... with the given member counts; records come shuffled.
QJsonArray groupsOfSizes(const QList<int> &sizes) {
    QJsonArray records;
    QList<QJsonObject> all;
    for (int g = 0; g < sizes.size(); ++g) {
        const QString group = QStringLiteral("G%1").arg(g + 1);
        for (int i = 1; i <= sizes[g]; ++i)
            all << member(group, accountName(group, i), QStringLiteral("Given%1").arg(i),
                          QStringLiteral("Sur%1").arg(i));
    }
    QRandomGenerator random(42);
    std::shuffle(all.begin(), all.end(), random);
    for (const QJsonObject &record : all)
        records.append(record);
    return records;
}

QString jsonText(const QJsonArray &records) {
    return QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact));
}

// A document as the report assembly has it when the groups come: the cover open, the loop flag
// set.
struct Section {
    std::shared_ptr<Recording> recording = std::make_shared<Recording>();
    ReportDocument doc{resourceFolderResolver(), std::make_unique<RecordingBackend>(recording)};
    std::vector<GroupMemberRecord> members;
    ReportDocument::GroupMembers grouped;

    Section() {
        doc.Fecha = QStringLiteral("August 09, 2024");
        doc.Logo = QStringLiteral("logo.png");
        doc.addPage();
        doc.FirstTimeinGroups = 1;
    }

    // The groups text as the group loop hands it to every block: read, ordered by account name
    // and grouped.
    const ReportDocument::GroupMembers &read(const QString &groups) {
        members = readGroupMembers(groups);
        grouped = ReportDocument::groupMembers(members);
        return grouped;
    }
};

struct Row {
    int page = 0;
    double x = 0;
    double y = 0;
    QString text;
};

struct Block {
    int page = 0; // index of the title's page in the recording
    double top = 0;
    QString title;
    std::vector<Row> rows;
};

// The blocks as drawn: every Times bold text opens one, every Times regular text is a row of it.
std::vector<Block> drawnBlocks(const Recording &recording) {
    std::vector<Block> blocks;
    for (std::size_t p = 0; p < recording.pages.size(); ++p) {
        for (const DrawOp &op : recording.pages[p].ops) {
            if (op.kind != DrawOp::Kind::Text)
                continue;
            if (op.font == CoreFont::TimesBold) {
                blocks.push_back(
                    {static_cast<int>(p), mm(op.y - kTitleBaseline), decodeWinAnsi(op.text), {}});
            } else if (op.font == CoreFont::TimesRoman) {
                if (blocks.empty())
                    qFatal("a member row was drawn before any title");
                blocks.back().rows.push_back({static_cast<int>(p), mm(op.x - kCellMargin),
                                              mm(op.y - kRowBaseline), decodeWinAnsi(op.text)});
            }
        }
    }
    return blocks;
}

// "p1,p2|..." column lengths per page from the title's page on, after checking that the rows
// fill columns top-down at x = 12, 77, 142, 207 from the block top (25 on later pages), in
// drawing order, and end by y = 195. Empty when a row breaks the grid.
QString shapeOf(const Block &block, int pagesSpanned) {
    QStringList pages;
    std::size_t next = 0;
    for (int p = block.page; p < block.page + pagesSpanned; ++p) {
        const double top = p == block.page ? block.top : 25;
        QStringList columns;
        int column = 0;
        int row = 0;
        for (; next < block.rows.size() && block.rows[next].page == p; ++next) {
            const Row &r = block.rows[next];
            if (r.y != mm(top + 5 * row)) {
                ++column;
                row = 0;
                columns << QString();
            }
            if (columns.isEmpty())
                columns << QString();
            if (r.x != 12 + 65 * column || r.y != mm(top + 5 * row) || r.y + 5 > 195 || column > 3)
                return QStringLiteral("row %1 off the grid at page %2 (%3, %4)")
                    .arg(next + 1)
                    .arg(p)
                    .arg(r.x)
                    .arg(r.y);
            ++row;
            columns.last() = QString::number(row);
        }
        pages << columns.join(u',');
    }
    if (next != block.rows.size())
        return QStringLiteral("rows beyond the block's pages");
    return pages.join(u'|');
}

// One description per block: "+pages@top shape", pages counted from the previous block's title
// page (from the cover for the first block), the shape up to the block's last row; then the
// number of pages in the document.
QStringList describe(const Recording &recording) {
    const std::vector<Block> blocks = drawnBlocks(recording);
    QStringList result;
    int previousPage = 0;
    for (const Block &block : blocks) {
        const int last = block.rows.empty() ? block.page : block.rows.back().page;
        result << QStringLiteral("+%1@%2 %3")
                      .arg(block.page - previousPage)
                      .arg(block.top)
                      .arg(shapeOf(block, last - block.page + 1));
        previousPage = block.page;
    }
    result << QStringLiteral("%1 pages").arg(recording.pages.size());
    return result;
}

QStringList printBlocks(const QList<int> &sizes) {
    Section section;
    const auto &groups = section.read(jsonText(groupsOfSizes(sizes)));
    for (int g = 0; g < sizes.size(); ++g)
        section.doc.PrintGroup(QStringLiteral("G%1").arg(g + 1), groups);
    for (std::size_t p = 1; p < section.recording->pages.size(); ++p) {
        if (section.recording->pages[p].width != 279.4)
            return {QStringLiteral("page %1 is not landscape").arg(p + 1)};
    }
    return describe(*section.recording);
}

} // namespace

class TestGroupSection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blockPlacement_data();
    void blockPlacement();
    void sampleShapedBlocks_data();
    void sampleShapedBlocks();
    void everySampleOrderFillsTwoPages();
    void largeGroups_data();
    void largeGroups();
    void titleAndRowStyle();
    void nullNamesAndErrorRow();
    void groupNamesMatchExactly();
    void manyGroupsOfOneSet();
    void refusedSets_data();
    void refusedSets();
};

void TestGroupSection::blockPlacement_data() {
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QStringList>("expected");

    const QString full = QStringLiteral("34,34,34,34");
    // Each block is followed by a one-member block that shows where the next one lands.
    QTest::newRow("1") << QList<int>{1, 1} << QStringList{u"+1@25 1"_s, u"+0@50 1"_s, u"2 pages"_s};
    QTest::newRow("3") << QList<int>{3, 1}
                       << QStringList{u"+1@25 1,1,1"_s, u"+0@50 1"_s, u"2 pages"_s};
    QTest::newRow("4") << QList<int>{4, 1}
                       << QStringList{u"+1@25 1,1,1,1"_s, u"+0@40 1"_s, u"2 pages"_s};
    QTest::newRow("5") << QList<int>{5, 1}
                       << QStringList{u"+1@25 2,2,1"_s, u"+0@55 1"_s, u"2 pages"_s};
    QTest::newRow("8") << QList<int>{8, 1}
                       << QStringList{u"+1@25 2,2,2,2"_s, u"+0@45 1"_s, u"2 pages"_s};
    QTest::newRow("9") << QList<int>{9, 1}
                       << QStringList{u"+1@25 3,3,3"_s, u"+0@60 1"_s, u"2 pages"_s};
    QTest::newRow("11") << QList<int>{11, 1}
                        << QStringList{u"+1@25 3,3,3,2"_s, u"+0@60 1"_s, u"2 pages"_s};
    QTest::newRow("132") << QList<int>{132, 1}
                         << QStringList{u"+1@25 33,33,33,33"_s, u"+1@25 1"_s, u"3 pages"_s};
    QTest::newRow("133") << QList<int>{133, 1}
                         << QStringList{u"+1@25 34,34,34,31"_s, u"+1@25 1"_s, u"3 pages"_s};
    QTest::newRow("136 leaves an empty page")
        << QList<int>{136, 1} << QStringList{u"+1@25 "_s + full, u"+1@45 1"_s, u"3 pages"_s};
    QTest::newRow("136 last") << QList<int>{136} << QStringList{u"+1@25 "_s + full, u"3 pages"_s};
    QTest::newRow("140") << QList<int>{140, 1}
                         << QStringList{u"+1@25 "_s + full + u"|1,1,1,1"_s, u"+1@40 1"_s,
                                        u"3 pages"_s};
    QTest::newRow("154") << QList<int>{154, 1}
                         << QStringList{u"+1@25 "_s + full + u"|5,5,5,3"_s, u"+1@60 1"_s,
                                        u"3 pages"_s};
    QTest::newRow("268") << QList<int>{268, 1}
                         << QStringList{u"+1@25 "_s + full + u"|33,33,33,33"_s, u"+2@25 1"_s,
                                        u"4 pages"_s};
    QTest::newRow("272") << QList<int>{272, 1}
                         << QStringList{u"+1@25 "_s + full + u'|' + full, u"+2@25 1"_s,
                                        u"4 pages"_s};
    // A block of 113 leaves the next block top at 190.
    QTest::newRow("4 at 190") << QList<int>{113, 4, 1}
                              << QStringList{u"+1@25 29,29,29,26"_s, u"+0@190 1,1,1,1"_s,
                                             u"+1@45 1"_s, u"3 pages"_s};
    QTest::newRow("1 at 190") << QList<int>{113, 1, 1}
                              << QStringList{u"+1@25 29,29,29,26"_s, u"+0@190 1"_s, u"+1@25 1"_s,
                                             u"3 pages"_s};
    QTest::newRow("3 at 190") << QList<int>{113, 3, 1}
                              << QStringList{u"+1@25 29,29,29,26"_s, u"+0@190 1,1,1"_s,
                                             u"+1@25 1"_s, u"3 pages"_s};
    QTest::newRow("8 at 190") << QList<int>{113, 8, 1}
                              << QStringList{u"+1@25 29,29,29,26"_s, u"+0@190 1,1,1,1|1,1,1,1"_s,
                                             u"+1@40 1"_s, u"3 pages"_s};

    // Beyond the usual shapes: a remainder with q = A fills the page and goes on.
    QTest::newRow("137") << QList<int>{137, 1}
                         << QStringList{u"+1@25 "_s + full + u"|1"_s, u"+1@40 1"_s, u"3 pages"_s};
    QTest::newRow("139") << QList<int>{139, 1}
                         << QStringList{u"+1@25 "_s + full + u"|1,1,1"_s, u"+1@40 1"_s,
                                        u"3 pages"_s};
    QTest::newRow("5 at 190") << QList<int>{113, 5, 1}
                              << QStringList{u"+1@25 29,29,29,26"_s, u"+0@190 1,1,1,1|1"_s,
                                             u"+1@40 1"_s, u"3 pages"_s};
    QTest::newRow("269") << QList<int>{269, 1}
                         << QStringList{u"+1@25 "_s + full + u"|34,34,34,31"_s, u"+2@25 1"_s,
                                        u"4 pages"_s};
    QTest::newRow("273") << QList<int>{273, 1}
                         << QStringList{u"+1@25 "_s + full + u'|' + full + u"|1"_s, u"+2@40 1"_s,
                                        u"4 pages"_s};
    // Block tops with no row left above 195 start a new page.
    QTest::newRow("top 195") << QList<int>{117, 1, 1}
                             << QStringList{u"+1@25 30,30,30,27"_s, u"+1@25 1"_s, u"+0@50 1"_s,
                                            u"3 pages"_s};
    QTest::newRow("top 205") << QList<int>{125, 6, 1}
                             << QStringList{u"+1@25 32,32,32,29"_s, u"+1@25 2,2,2"_s, u"+0@55 1"_s,
                                            u"3 pages"_s};
}

void TestGroupSection::blockPlacement() {
    QFETCH(QList<int>, sizes);
    QFETCH(QStringList, expected);
    QCOMPARE(printBlocks(sizes), expected);
}

void TestGroupSection::sampleShapedBlocks_data() {
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QStringList>("expected");
    // The sample set's blocks: Domain Admins 8, Domain Users 154, Enterprise Admins 5,
    // Schema Admins 1, Group Policy Creator Owners 1, Administrators 11.
    QTest::newRow("Domain Admins first")
        << QList<int>{8, 154, 5, 1, 1, 11}
        << QStringList{u"+1@25 2,2,2,2"_s, u"+0@45 30,30,30,30|9,9,9,7"_s,
                       u"+1@80 2,2,1"_s,   u"+0@110 1"_s,
                       u"+0@135 1"_s,      u"+0@160 3,3,3,2"_s,
                       u"3 pages"_s};
    QTest::newRow("Domain Users first")
        << QList<int>{154, 8}
        << QStringList{u"+1@25 34,34,34,34|5,5,5,3"_s, u"+1@60 2,2,2,2"_s, u"3 pages"_s};
}

void TestGroupSection::sampleShapedBlocks() {
    QFETCH(QList<int>, sizes);
    QFETCH(QStringList, expected);
    QCOMPARE(printBlocks(sizes), expected);
}

void TestGroupSection::everySampleOrderFillsTwoPages() {
    QList<int> order{8, 154, 5, 1, 1, 11};
    std::sort(order.begin(), order.end());
    int orders = 0;
    do {
        Section section;
        const auto &groups = section.read(jsonText(groupsOfSizes(order)));
        for (int g = 0; g < order.size(); ++g)
            section.doc.PrintGroup(QStringLiteral("G%1").arg(g + 1), groups);
        QCOMPARE(section.recording->pages.size(), std::size_t(3));
        const QStringList blocks = describe(*section.recording);
        QCOMPARE(blocks.size(), 7); // six blocks and the page count
        for (const QString &block : blocks)
            QVERIFY2(!block.contains(u"off the grid"_s) && !block.contains(u"beyond"_s),
                     qPrintable(block));
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    QCOMPARE(orders, 360); // the two blocks of one member are alike: 720 orders, 360 distinct
}

void TestGroupSection::largeGroups_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("273") << 273;
    QTest::newRow("1000") << 1000;
    QTest::newRow("10000") << 10000;
}

void TestGroupSection::largeGroups() {
    QFETCH(int, size);
    Section section;
    // A one-member block first puts the big one at G = 50, then one more follows it.
    const auto &groups = section.read(jsonText(groupsOfSizes({1, size, 1})));
    for (const QString &name : {u"G1"_s, u"G2"_s, u"G3"_s})
        section.doc.PrintGroup(name, groups);

    const std::vector<Block> blocks = drawnBlocks(*section.recording);
    QCOMPARE(blocks.size(), std::size_t(3));
    const Block &big = blocks[1];
    QCOMPARE(big.title, QStringLiteral("G2 ( %1 Accounts )").arg(size));
    QCOMPARE(big.top, 50.0);

    // Every member once, in order.
    QCOMPARE(big.rows.size(), std::size_t(size));
    for (int i = 0; i < size; ++i)
        QCOMPARE(big.rows[std::size_t(i)].text, rowText(u"G2"_s, i + 1));

    // At most four columns per page, rows on the 5 mm grid ending by 195, continuation pages
    // from 25 and without a title of their own.
    const QString shape = shapeOf(big, blocks[2].page - big.page + 1);
    QVERIFY2(!shape.contains(u"off"_s) && !shape.contains(u"beyond"_s), qPrintable(shape));
    for (const QString &page : shape.split(u'|')) {
        if (!page.isEmpty())
            QVERIFY(page.split(u',').size() <= 4);
    }
    // Only the three blocks drew titles (checked above), so continuation pages carry none.
    for (std::size_t p = 1; p < section.recording->pages.size(); ++p)
        QCOMPARE(section.recording->pages[p].width, 279.4);

    // The next block lands below the last rows: on the same page under them, or on a new page.
    const Block &next = blocks[2];
    const Row &last = big.rows.back();
    if (next.page == last.page) {
        double lowest = 0;
        for (const Row &row : big.rows)
            if (row.page == last.page)
                lowest = std::max(lowest, row.y + 5);
        QVERIFY2(next.top - 8 >= lowest, qPrintable(QString::number(next.top)));
    } else {
        QCOMPARE(next.page, last.page + 1);
        QCOMPARE(next.top, 25.0);
    }
    QCOMPARE(next.rows.size(), std::size_t(1));
    QCOMPARE(next.rows[0].y, next.top);
}

void TestGroupSection::titleAndRowStyle() {
    Section section;
    const auto &groups =
        section.read(jsonText({member(u"Domain Admins"_s, u"bob"_s, u"Bob"_s, u"Builder"_s),
                               member(u"Domain Admins"_s, u"Alice"_s, u"Alice"_s, u"Liddell"_s)}));
    section.doc.setFont(u"Arial"_s, u"B"_s, 15);
    section.doc.PrintGroup(u"Domain Admins"_s, groups);

    QCOMPARE(section.recording->pages.size(), std::size_t(2));
    const RecordedPage &page = section.recording->pages[1];
    const DrawOp *title = page.findText(u"Domain Admins ( 2 Accounts )"_s);
    QVERIFY(title);
    QCOMPARE(title->font, CoreFont::TimesBold);
    QCOMPARE(title->fontSizePt, 12.0);
    QCOMPARE(title->textColor, (Rgb{0, 106, 128}));
    QCOMPARE(mm(title->x), mm(12 + kCellMargin));
    QCOMPARE(mm(title->y), 22.27);

    const DrawOp *first = page.findText(u"Alice Liddell (Alice)"_s);
    const DrawOp *second = page.findText(u"Bob Builder (bob)"_s);
    QVERIFY(first && second);
    for (const DrawOp *row : {first, second}) {
        QCOMPARE(row->font, CoreFont::TimesRoman);
        QCOMPARE(row->fontSizePt, 9.0);
        QCOMPARE(row->textColor, (Rgb{0, 0, 0}));
        QCOMPARE(mm(row->y), mm(25 + kRowBaseline));
    }
    QCOMPARE(mm(first->x), mm(12 + kCellMargin));
    QCOMPARE(mm(second->x), mm(77 + kCellMargin));
    // The cursor is left at the bottom of the last row.
    QCOMPARE(section.doc.y(), 30.0);
}

void TestGroupSection::nullNamesAndErrorRow() {
    Section section;
    const auto &groups = section.read(
        jsonText({member(u"Domain Users"_s, u"krbtgt"_s, QJsonValue::Null, QJsonValue::Null),
                  member(u"Domain Users"_s, u"Administrator"_s, QJsonValue::Null, QJsonValue::Null),
                  QJsonObject{{u"Account"_s, u"GPO-ERROR"_s},
                              {u"Group"_s, u"Schema Admins"_s},
                              {u"GivenName"_s, u"GivenName-ERROR"_s},
                              {u"AccountName"_s, u"GPO-ERROR"_s},
                              {u"Surname"_s, u"Surname-ERROR"_s}}}));
    section.doc.PrintGroup(u"Domain Users"_s, groups);
    section.doc.PrintGroup(u"Schema Admins"_s, groups);

    const std::vector<Block> blocks = drawnBlocks(*section.recording);
    QCOMPARE(blocks.size(), std::size_t(2));
    QCOMPARE(blocks[0].title, u"Domain Users ( 2 Accounts )"_s);
    QCOMPARE(blocks[0].rows.size(), std::size_t(2));
    QCOMPARE(blocks[0].rows[0].text, u"None None (Administrator)"_s);
    QCOMPARE(blocks[0].rows[1].text, u"None None (krbtgt)"_s);
    QCOMPARE(blocks[1].title, u"Schema Admins ( 1 Accounts )"_s);
    QCOMPARE(blocks[1].rows.size(), std::size_t(1));
    QCOMPARE(blocks[1].rows[0].text, u"GivenName-ERROR Surname-ERROR (GPO-ERROR)"_s);
}

void TestGroupSection::groupNamesMatchExactly() {
    Section section;
    const QJsonObject twice = member(u"Admins"_s, u"ann"_s, u"Ann"_s, u"Lee"_s);
    const auto &groups =
        section.read(jsonText({twice, member(u"admins"_s, u"bo"_s, u"Bo"_s, u"Ek"_s), twice}));
    section.doc.PrintGroup(u"Admins"_s, groups);
    section.doc.PrintGroup(u"admins"_s, groups);
    section.doc.PrintGroup(u"Admins "_s, groups);

    const std::vector<Block> blocks = drawnBlocks(*section.recording);
    QCOMPARE(blocks.size(), std::size_t(3));
    QCOMPARE(blocks[0].title, u"Admins ( 2 Accounts )"_s);
    QCOMPARE(blocks[0].rows.size(), std::size_t(2));
    QCOMPARE(blocks[0].rows[0].text, blocks[0].rows[1].text);
    QCOMPARE(blocks[1].title, u"admins ( 1 Accounts )"_s);
    QCOMPARE(blocks[1].rows.at(0).text, u"Bo Ek (bo)"_s);
    QCOMPARE(blocks[2].title, u"Admins  ( 0 Accounts )"_s);
    QVERIFY(blocks[2].rows.empty());
}

void TestGroupSection::manyGroupsOfOneSet() {
    // Members of 300 groups come interleaved; every block lists exactly its own, in order.
    QList<int> sizes;
    for (int g = 0; g < 300; ++g)
        sizes << 1 + g % 3;
    Section section;
    const auto &groups = section.read(jsonText(groupsOfSizes(sizes)));
    for (int g = 0; g < sizes.size(); ++g)
        section.doc.PrintGroup(QStringLiteral("G%1").arg(g + 1), groups);
    const std::vector<Block> blocks = drawnBlocks(*section.recording);
    QCOMPARE(blocks.size(), std::size_t(sizes.size()));
    for (int g = 0; g < sizes.size(); ++g) {
        const QString name = QStringLiteral("G%1").arg(g + 1);
        const Block &block = blocks[std::size_t(g)];
        QCOMPARE(block.title, QStringLiteral("%1 ( %2 Accounts )").arg(name).arg(sizes[g]));
        QStringList rows;
        for (const Row &row : block.rows)
            rows << row.text;
        QStringList expected;
        for (int i = 1; i <= sizes[g]; ++i)
            expected << rowText(name, i);
        QCOMPARE(rows, expected);
    }

    // Another set is grouped afresh; a group named by a number matches its text form.
    QJsonObject numbered = member(u"G1"_s, u"zed"_s, u"Zed"_s, u"Ox"_s);
    numbered.insert(u"Group"_s, 7);
    const auto &other =
        section.read(jsonText({member(u"G1"_s, u"yan"_s, u"Yan"_s, u"Li"_s), numbered}));
    section.doc.PrintGroup(u"G1"_s, other);
    section.doc.PrintGroup(u"7"_s, other);
    const std::vector<Block> after = drawnBlocks(*section.recording);
    QCOMPARE(after.size(), blocks.size() + 2);
    QCOMPARE(after[blocks.size()].title, u"G1 ( 1 Accounts )"_s);
    QCOMPARE(after[blocks.size()].rows.at(0).text, u"Yan Li (yan)"_s);
    QCOMPARE(after[blocks.size() + 1].title, u"7 ( 1 Accounts )"_s);
    QCOMPARE(after[blocks.size() + 1].rows.at(0).text, u"Zed Ox (zed)"_s);
}

void TestGroupSection::refusedSets_data() {
    QTest::addColumn<QString>("groups");
    const QJsonObject good = member(u"G"_s, u"ann"_s, u"Ann"_s, u"Lee"_s);
    QJsonObject noSurname = member(u"G"_s, u"bo"_s, u"Bo"_s, u"Ek"_s);
    noSurname.remove(u"Surname"_s);
    QTest::newRow("empty text") << QString();
    QTest::newRow("not JSON") << u"[{\"Group\":"_s;
    QTest::newRow("single object")
        << QString::fromUtf8(QJsonDocument(good).toJson(QJsonDocument::Compact));
    QTest::newRow("element not a record") << jsonText({good, 5});
    QTest::newRow("account name null")
        << jsonText({good, member(u"G"_s, QJsonValue::Null, u"Bo"_s, u"Ek"_s)});
    QTest::newRow("member without surname") << jsonText({good, noSurname});
}

void TestGroupSection::refusedSets() {
    QFETCH(QString, groups);
    Section section;
    // Whether reading, ordering or forming the rows refuses it, nothing of the block is drawn.
    QVERIFY_THROWS_EXCEPTION(Error, section.doc.PrintGroup(u"G"_s, section.read(groups)));
    // Nothing of the block is drawn.
    QCOMPARE(section.recording->pages.size(), std::size_t(1));
}

QTEST_GUILESS_MAIN(TestGroupSection)
#include "tst_group_section.moc"
