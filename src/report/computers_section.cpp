// The computers section: the computer list, enabled ones first, with last logon and day count.
#include "report/report_document.h"

#include "common/error.h"
#include "common/excerpt.h"
#include "directory/logon_time.h"
#include "report/record_sort.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <vector>

namespace quorvel {

namespace {
// Puts the computers into report order and draws them as one table. sortComputers returns pointers
// in sorted order; PrintComputers draws the title and headings, then lets drawSectionRows call
// computerRow for the rows. PrintComputers keeps the order it is given, so sorting has to come
// first. The pointers lead into the caller's vector, which must stay alive and unchanged until the
// rows are drawn. An unusable sort field or last logon throws an Error.
struct Column {
    const char16_t *heading;
    double width;
    Align align;
};
// Headings and rows both take their widths from here, so they line up. The first six add up to
// 238, which puts "Enabled" between x = 248 and 273; computerRow spaces that column by hand.
constexpr std::array<Column, 7> kColumns = {{
    {u"Computer Name", 55, Align::Left},
    {u"Operating System", 55, Align::Left},
    {u"Time Created", 33, Align::Center},
    {u"Last logon", 35, Align::Center},
    {u"Last logon (Days)", 30, Align::Center},
    {u"IPv4 Address", 30, Align::Center},
    {u"Enabled", 25, Align::Center},
}};

// A timestamp "yyyy-MM-dd HH:mm:ss" (four-digit year; the other fields may lack their leading
// zero) as a date and time without a time zone; the day count compares such naive values, so
// both sides are taken as UTC.
QDateTime parseTimestamp(const RecordValue &value) {
    if (value.isText()) {
        const QDateTime stamp = parseLogonTimestamp(value.text());
        if (stamp.isValid())
            return stamp;
    }
    // Reached both by values that are not text and by text that does not parse.
    throw Error(QStringLiteral("A computer's \"Lastlogon\" (%1) is not a time stamp "
                               "\"yyyy-MM-dd HH:mm:ss\".")
                    .arg(excerpt(value.text())));
}

// CompEnabled taken as a number and negated: true (-1) before false (0).
double enabledSortKey(const ComputerRecord &computer) {
    const RecordValue &value = computer.compEnabled;
    if (value.isMissing())
        throwMissingField(RecordForm<ComputerRecord>::setName, RecordKey::CompEnabled);
    if (value.kind() == RecordValue::Kind::Boolean)
        return value.text() == u"True" ? -1 : 0;
    // 1 gives -1, the same key as a true Boolean; 0 gives -0.0, which compares equal to 0.
    if (value.kind() == RecordValue::Kind::Number)
        return -value.text().toDouble();
    throw Error(QStringLiteral("A computer's \"CompEnabled\" is neither true nor false."));
}
} // namespace

RecordList<ComputerRecord>
ReportDocument::sortComputers(const std::vector<ComputerRecord> &computers) {
    // Keys are worked out before the sort, so a bad record throws before any ordering starts and
    // the comparison itself has nothing to convert or check.
    struct Keyed {
        double enabled;
        QString name;
        const ComputerRecord *computer;
    };
    std::vector<Keyed> keys;
    keys.reserve(computers.size());
    for (const ComputerRecord &computer : computers) {
        const double enabled = enabledSortKey(computer);
        if (computer.computerName.isMissing())
            throwMissingField(RecordForm<ComputerRecord>::setName, RecordKey::ComputerName);
        if (!computer.computerName.isText())
            throw Error(QStringLiteral("A computer's \"ComputerName\" is not a text."));
        // `computer` is a reference, so this is the address of the caller's element and stays
        // right while the sort moves the keys about.
        keys.push_back({enabled, computer.computerName.text(), &computer});
    }
    // The same comparison as the account lists' ties: code points, not UTF-16 code units.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed &a, const Keyed &b) {
        // With A enabled, B disabled and C enabled, the keys are -1, 0 and -1, and the order
        // becomes A, C, B. Records equal in both key and name keep their input order.
        if (a.enabled != b.enabled)
            return a.enabled < b.enabled;
        return compareCodePoints(a.name, b.name) < 0;
    });
    RecordList<ComputerRecord> sorted;
    sorted.reserve(keys.size());
    for (const Keyed &key : keys)
        sorted.push_back(key.computer);
    return sorted;
}

void ReportDocument::PrintComputers(const RecordList<ComputerRecord> &Computers,
                                    const QString &Status) {
    Q_UNUSED(Status);
    addPage(Orientation::Landscape);

    setTextColor(0, 106, 128);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 12);
    setXY(10, 27);
    // Drawn upwards from y = 27 to 19 because of the negative height; the headings below likewise
    // fill 34 up to 26.
    cell(50, -8, QStringLiteral("Computers List ( %1 Computers )").arg(Computers.size()),
         Align::Left, After::Right);

    setFont(QStringLiteral("Times"), QStringLiteral("B"), 10.5);
    setXY(10, 34);
    for (const Column &column : kColumns)
        cell(column.width, -8, QString::fromUtf16(column.heading), column.align, After::Right);

    beginTableRows();
    // Both pictures are looked up once here and shared by all rows.
    const QString checked = checkBoxImage(true);
    const QString unchecked = checkBoxImage(false);
    setXY(10, 37);
    // A row is drawn on the document passed in, not on `this`; calling a drawing method here
    // without `document.` would go to the wrong one whenever the two differ.
    drawSectionRows(Computers.size(), [&](ReportDocument &document, std::size_t row) {
        document.computerRow(*Computers[row], checked, unchecked);
    });
}

void ReportDocument::computerRow(const ComputerRecord &computer, const QString &checked,
                                 const QString &unchecked) {
    const auto field = [&computer](RecordValue ComputerRecord::*member) {
        return fieldText(computer, member);
    };
    const auto column = [&](std::size_t i, const QString &text) {
        cell(kColumns[i].width, 5, text, kColumns[i].align, After::Right);
    };
    column(0, field(&ComputerRecord::computerName));
    column(1, field(&ComputerRecord::operatingSystem));
    column(2, field(&ComputerRecord::timeCreated));

    // The lambda returns its text by value, and binding it to a const reference keeps that
    // temporary alive to the end of the method.
    const QString &lastLogon = field(&ComputerRecord::lastlogon);
    const QDateTime logon = parseTimestamp(computer.lastlogon);
    // The test asks whether there is a day count, not whether it is above zero, so a logon 0 days
    // ago prints "0". Without a count both columns change together, and the stored time stamp is
    // not shown.
    if (const std::optional<qint64> days = daysSinceLogon(logon, reportTime())) {
        column(3, lastLogon);
        column(4, QString::number(*days));
    } else {
        column(3, QStringLiteral("Never"));
        column(4, QStringLiteral("N/A"));
    }
    column(5, field(&ComputerRecord::ipv4Address));
    // An empty cell as a spacer: it moves x from 248 to 258, so the 4 wide box sits near the
    // middle of its 25 wide column.
    cell(10, 5, QString(), Align::Left, After::Right);
    image(field(&ComputerRecord::compEnabled) == u"True" ? checked : unchecked, x(), y(), 4, 4);
    // Draws no text; it ends the row by moving the cursor down 5 to the next line.
    cell(9, 5, QString(), Align::Left, After::NextLine);
}

} // namespace quorvel
