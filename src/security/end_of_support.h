// When Microsoft ends security updates for each Windows version, as the operating systems of
// computer accounts name them.
#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace quorvel::security {

struct EndOfSupport {
    QString product; // as the table names it
    QDate date;
};

// The end of support of the system `operatingSystem` / `version` names (the computer
// account's operatingSystem and operatingSystemVersion), nothing for a system the table does
// not know or whose end is not yet dated. Editions with longer support (LTSC, Extended Security
// Updates aside) take their later date, so that no supported system is reported.
[[nodiscard]] std::optional<EndOfSupport> endOfSupport(const QString &operatingSystem,
                                                       const QString &version);

// Where the dates come from, and when the table was last checked against it.
inline constexpr const char *kEndOfSupportSource =
    "Microsoft Lifecycle Policy (learn.microsoft.com/lifecycle/products), checked 2026-12-01";

} // namespace quorvel::security
