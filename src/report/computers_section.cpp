// The computers section: the computer list, enabled ones first, with last logon and day count.
#include "report/report_document.h"

#include "common/error.h"
#include "common/excerpt.h"
#include "directory/logon_time.h"
#include "directory/record_text.h"

#include <QJsonObject>

#include <algorithm>
#include <array>
#include <vector>

namespace quorvel {

namespace {
const QString kComputersSet = QStringLiteral("computers set");

struct Column {
    const char16_t *heading;
    double width;
    Align align;
};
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
QDateTime parseTimestamp(const QJsonValue &value) {
    if (value.isString()) {
        const QDateTime stamp = parseLogonTimestamp(value.toString());
        if (stamp.isValid())
            return stamp;
    }
    throw Error(QStringLiteral("A computer's \"Lastlogon\" (%1) is not a time stamp "
                               "\"yyyy-MM-dd HH:mm:ss\".")
                    .arg(excerpt(textForm(value))));
}

double enabledSortKey(const QJsonValue &value) {
    if (value.isBool())
        return value.toBool() ? -1 : 0;
    if (value.isDouble())
        return -value.toDouble();
    throw Error(QStringLiteral("A computer's \"CompEnabled\" is neither true nor false."));
}
} // namespace

QJsonArray ReportDocument::sortComputers(const QJsonArray &computers) {
    struct Keyed {
        double enabled;
        QString name;
        qsizetype index;
    };
    std::vector<Keyed> keys;
    keys.reserve(static_cast<std::size_t>(computers.size()));
    for (qsizetype i = 0; i < computers.size(); ++i) {
        const QJsonObject computer = computers.at(i).toObject();
        const double enabled =
            enabledSortKey(requireField(computer, QStringLiteral("CompEnabled"), kComputersSet));
        const QJsonValue name =
            requireField(computer, QStringLiteral("ComputerName"), kComputersSet);
        if (!name.isString())
            throw Error(QStringLiteral("A computer's \"ComputerName\" is not a text."));
        keys.push_back({enabled, name.toString(), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed &a, const Keyed &b) {
        if (a.enabled != b.enabled)
            return a.enabled < b.enabled;
        return QStringView(a.name).compare(QStringView(b.name), Qt::CaseSensitive) < 0;
    });
    QJsonArray sorted;
    for (const Keyed &key : keys)
        sorted.append(computers.at(key.index));
    return sorted;
}

void ReportDocument::PrintComputers(const QJsonArray &Computers, const QString &Status) {
    Q_UNUSED(Status);
    addPage(Orientation::Landscape);

    setTextColor(0, 106, 128);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 12);
    setXY(10, 27);
    cell(50, -8, QStringLiteral("Computers List ( %1 Computers )").arg(Computers.size()),
         Align::Left, After::Right);

    setFont(QStringLiteral("Times"), QStringLiteral("B"), 10.5);
    setXY(10, 34);
    for (const Column &column : kColumns)
        cell(column.width, -8, QString::fromUtf16(column.heading), column.align, After::Right);

    beginTableRows();
    const QString checked = checkBoxImage(true);
    const QString unchecked = checkBoxImage(false);
    setXY(10, 37);
    for (const QJsonValue &value : Computers) {
        const QJsonObject computer = value.toObject();
        const auto field = [&](const char16_t *name) {
            return fieldText(computer, QStringView(name), kComputersSet);
        };
        const auto column = [&](std::size_t i, const QString &text) {
            cell(kColumns[i].width, 5, text, kColumns[i].align, After::Right);
        };
        column(0, field(u"ComputerName"));
        column(1, field(u"OperatingSystem"));
        column(2, field(u"TimeCreated"));

        const QJsonValue lastLogon =
            requireField(computer, QStringLiteral("Lastlogon"), kComputersSet);
        const QDateTime logon = parseTimestamp(lastLogon);
        if (const std::optional<qint64> days = daysSinceLogon(logon, reportTime())) {
            column(3, lastLogon.toString());
            column(4, QString::number(*days));
        } else {
            column(3, QStringLiteral("Never"));
            column(4, QStringLiteral("N/A"));
        }
        column(5, field(u"IPv4Address"));
        cell(10, 5, QString(), Align::Left, After::Right);
        image(field(u"CompEnabled") == u"True" ? checked : unchecked, x(), y(), 4, 4);
        cell(9, 5, QString(), Align::Left, After::NextLine);
    }
}

} // namespace quorvel
