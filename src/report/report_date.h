// The report date text of the cover and the page headers, e.g. "August 09, 2024".
#pragma once

#include <QDate>
#include <QString>

namespace quorvel {

// The month's full English name, the two-digit day, a comma and the four-digit year.
[[nodiscard]] QString reportDateText(const QDate &date);

} // namespace quorvel
