// The benchmark's tables of named cases (hostile reports, hostile reader files): any struct with
// a `name` and a `description`, looked up by the name the command line gives.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace quorvel::bench {

// The names of `cases`, in their order.
template <typename Case> [[nodiscard]] QStringList caseNames(const std::vector<Case> &cases) {
    QStringList names;
    for (const Case &c : cases)
        names << QLatin1String(c.name);
    return names;
}

// The case called `name`, or nullptr.
template <typename Case>
[[nodiscard]] const Case *caseNamed(const std::vector<Case> &cases, const QString &name) {
    for (const Case &c : cases) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

} // namespace quorvel::bench
