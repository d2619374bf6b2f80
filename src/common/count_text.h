// A count with its noun in English, singular or plural as the count asks: "1 member",
// "1,204 members", "0 days".
#pragma once

#include <QLocale>
#include <QString>

namespace quorvel {

// The count with thousands separators ("79,855"), whatever the machine's locale.
[[nodiscard]] inline QString groupedNumber(qint64 count) {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(count);
}

// `plural` defaults to `singular` with an "s".
[[nodiscard]] inline QString countText(qint64 count, const QString &singular,
                                       const QString &plural = {}) {
    const QString &noun =
        count == 1 ? singular : (plural.isEmpty() ? singular + QLatin1Char('s') : plural);
    return groupedNumber(count) + QLatin1Char(' ') + noun;
}

} // namespace quorvel
