// Reading a record's day count without making its text.
#include "report/record_state.h"

#include <optional>
#include <type_traits>

namespace quorvel {

qint64 daysSinceLastLogon(const RecordValue &value) {
    RecordValue::Unpacked room;
    const QAnyStringView text = value.storedText(room);
    // Plain digits, what every collector writes, are counted here; anything else is read as
    // QString reads a number.
    const std::optional<qint64> digits = text.visit([](auto view) -> std::optional<qint64> {
        if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
            if (view.isEmpty() || view.size() > 18)
                return std::nullopt;
            qint64 days = 0;
            for (const char c : view) {
                if (c < '0' || c > '9')
                    return std::nullopt;
                days = days * 10 + (c - '0');
            }
            return days;
        }
        return std::nullopt;
    });
    if (digits)
        return *digits;
    bool ok = false;
    const qint64 days = value.text().toLongLong(&ok);
    return ok && days >= 0 ? days : -1;
}

} // namespace quorvel
