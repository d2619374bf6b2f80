// Reading last-logon time stamps and counting the days since them.
#include "directory/logon_time.h"

#include <cmath>

namespace quorvel {

namespace {
// Reads the digits of `text` from `at` up to (not including) `stop`, at least one and at most
// `most`; -1 when there are none or too many.
int number(QStringView text, qsizetype &at, QChar stop, int most) {
    int value = 0;
    int digits = 0;
    while (at < text.size() && text[at] != stop) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9' || ++digits > most)
            return -1;
        value = value * 10 + (c - u'0');
        ++at;
    }
    if (digits == 0)
        return -1;
    ++at; // past the separator
    return value;
}
} // namespace

QDateTime parseLogonTimestamp(const QString &text) {
    qsizetype at = 0;
    const int year = text.size() > 4 && text[4] == u'-' ? number(text, at, u'-', 4) : -1;
    const int month = number(text, at, u'-', 2);
    const int day = number(text, at, u' ', 2);
    const int hour = number(text, at, u':', 2);
    const int minute = number(text, at, u':', 2);
    const int second = number(text, at, QChar(0), 2);
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (at == text.size() + 1 && year >= 0 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0 &&
        second >= 0 && date.isValid() && time.isValid())
        return QDateTime(date, time, Qt::UTC);
    return {};
}

bool isNeverLogon(const QDateTime &logon) {
    return logon.date().year() == 1600 || logon.date().year() == 1601;
}

std::optional<qint64> daysSinceLogon(const QDateTime &logon, const QDateTime &now) {
    if (isNeverLogon(logon))
        return std::nullopt;
    const QDateTime naiveNow(now.date(), now.time(), Qt::UTC);
    return static_cast<qint64>(std::floor(static_cast<double>(logon.secsTo(naiveNow)) / 86400));
}

} // namespace quorvel
