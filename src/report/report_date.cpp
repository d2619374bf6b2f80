// The report date text, always in English whatever the machine's locale.
#include "report/report_date.h"

#include <array>

namespace quorvel {

// Joins a fixed month table with zero-padded numbers; 5 March 2025 takes index 2 and gives "March
// 05, 2025".
QString reportDateText(const QDate &date) {
    static const std::array<QString, 12> months = {
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    // An invalid QDate has month 0; the index then wraps to a huge value and at() throws
    // std::out_of_range.
    return QStringLiteral("%1 %2, %3")
        .arg(months.at(static_cast<std::size_t>(date.month() - 1)))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

} // namespace quorvel
