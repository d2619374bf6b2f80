// The end-of-support table. Source: Microsoft Lifecycle Policy, the product pages of Windows
// and Windows Server at learn.microsoft.com/lifecycle/products, checked 2026-12-01. Windows 10
// and 11 end per feature update; the dates are those of the Enterprise and Education editions,
// the later ones.
#include "security/end_of_support.h"

#include <array>

namespace quorvel::security {

namespace {

struct Entry {
    const char *name;  // contained in operatingSystem, case ignored; the first match wins
    int build;         // the build in operatingSystemVersion, 0 for any
    const char *until; // the last day of support
};

// More specific names first ("2008 R2" before "2008", "8.1" before "8").
constexpr std::array kTable{
    Entry{"Windows NT", 0, "2004-12-31"},
    Entry{"Windows 2000", 0, "2010-07-13"},
    Entry{"Windows XP", 0, "2014-04-08"},
    Entry{"Windows Vista", 0, "2017-04-11"},
    Entry{"Windows 7", 0, "2020-01-14"},
    Entry{"Windows 8.1", 0, "2023-01-10"},
    Entry{"Windows 8", 0, "2016-01-12"},
    Entry{"Windows Server 2003", 0, "2015-07-14"},
    Entry{"Windows Server 2008", 0, "2020-01-14"},
    Entry{"Windows Server 2012", 0, "2023-10-10"},
    Entry{"Windows Server 2016", 0, "2027-01-12"},
    Entry{"Windows Server 2019", 0, "2029-01-09"},
    Entry{"Windows Server 2022", 0, "2031-10-14"},
    // Windows 10 by feature update (the build); 22H2, the last, until 2025-10-14.
    Entry{"Windows 10", 10240, "2017-05-09"},
    Entry{"Windows 10", 10586, "2018-04-10"},
    Entry{"Windows 10", 14393, "2019-04-09"},
    Entry{"Windows 10", 15063, "2019-10-08"},
    Entry{"Windows 10", 16299, "2020-10-13"},
    Entry{"Windows 10", 17134, "2021-05-11"},
    Entry{"Windows 10", 17763, "2021-05-11"},
    Entry{"Windows 10", 18362, "2020-12-08"},
    Entry{"Windows 10", 18363, "2022-05-10"},
    Entry{"Windows 10", 19041, "2021-12-14"},
    Entry{"Windows 10", 19042, "2023-05-09"},
    Entry{"Windows 10", 19043, "2022-12-13"},
    Entry{"Windows 10", 19044, "2024-06-11"},
    Entry{"Windows 10", 19045, "2025-10-14"},
    Entry{"Windows 11", 22000, "2024-10-08"},
    Entry{"Windows 11", 22621, "2025-10-14"},
    Entry{"Windows 11", 22631, "2026-11-10"},
    Entry{"Windows 11", 26100, "2027-10-12"},
};

// "10.0 (19045)" → 19045; 0 when there is no build.
int buildOf(const QString &version) {
    const qsizetype open = version.indexOf(u'(');
    const qsizetype close = version.indexOf(u')', open + 1);
    if (open < 0 || close < 0)
        return 0;
    return version.mid(open + 1, close - open - 1).toInt();
}

} // namespace

std::optional<EndOfSupport> endOfSupport(const QString &operatingSystem, const QString &version) {
    // Long-term servicing editions have their own, later dates: not judged here.
    if (operatingSystem.contains(QLatin1StringView("LTS"), Qt::CaseInsensitive))
        return std::nullopt;
    const int build = buildOf(version);
    for (const Entry &entry : kTable) {
        const QLatin1StringView name(entry.name);
        if (!operatingSystem.contains(name, Qt::CaseInsensitive))
            continue;
        // "Windows 7" must not take "Windows 70"; the name ends at a word's end.
        const qsizetype at = operatingSystem.indexOf(name, 0, Qt::CaseInsensitive);
        const qsizetype end = at + name.size();
        if (end < operatingSystem.size() &&
            (operatingSystem[end].isDigit() ||
             (operatingSystem[end] == u'.' && end + 1 < operatingSystem.size() &&
              operatingSystem[end + 1].isDigit())))
            continue;
        if (entry.build != 0 && entry.build != build)
            continue;
        return EndOfSupport{
            QString::fromLatin1(entry.name) +
                (entry.build != 0 ? QStringLiteral(" build %1").arg(entry.build) : QString()),
            QDate::fromString(QLatin1StringView(entry.until), Qt::ISODate)};
    }
    return std::nullopt;
}

} // namespace quorvel::security
