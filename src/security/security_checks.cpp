// Looking up the table of checks.
#include "security/security_checks.h"

#include <QString>

namespace quorvel::security {

// Looks up checks by identifier and converts severities and categories to and from their display
// words. Each search walks its list from the start and returns the first match, by value, so a
// caller holds no reference into the table. Identifiers are compared with case, severity words
// without.
std::optional<CheckDefinition> checkNamed(QLatin1StringView id) {
    for (const CheckDefinition &check : kChecks) {
        if (check.id == id)
            return check;
    }
    return std::nullopt;
}

std::optional<CheckDefinition> checkNamed(const QString &id) {
    for (const CheckDefinition &check : kChecks) {
        if (id == check.id)
            return check;
    }
    return std::nullopt;
}

QLatin1StringView severityName(Severity severity) {
    switch (severity) {
    case Severity::Critical:
        return QLatin1StringView("critical");
    case Severity::High:
        return QLatin1StringView("high");
    case Severity::Medium:
        return QLatin1StringView("medium");
    case Severity::Low:
        // Low leaves the switch for the final return; with no default, a compiler can warn about
        // an enumerator left out.
        break;
    }
    return QLatin1StringView("low");
}

std::optional<Severity> severityNamed(const QString &name) {
    for (const Severity severity :
         {Severity::Critical, Severity::High, Severity::Medium, Severity::Low}) {
        // Compares with severityName's own words, so reading and writing cannot drift apart.
        if (name.compare(severityName(severity), Qt::CaseInsensitive) == 0)
            return severity;
    }
    return std::nullopt;
}

QLatin1StringView categoryName(Category category) {
    switch (category) {
    case Category::Kerberos:
        return QLatin1StringView("Kerberos");
    case Category::Delegation:
        return QLatin1StringView("Delegation");
    case Category::Accounts:
        return QLatin1StringView("Accounts");
    case Category::Computers:
        return QLatin1StringView("Computers");
    case Category::DomainPolicy:
        break;
    }
    return QLatin1StringView("Domain policy");
}

} // namespace quorvel::security
