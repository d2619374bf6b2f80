// What the checks found, check by check: the objects, or why a check could not be evaluated. The
// families of checks fill one CheckRun; accepted risks and the score are applied afterwards.
#pragma once

#include "security/security_checks.h"
#include "security/security_view.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

namespace quorvel::security {

// One object a check found, and what about it.
struct FoundObject {
    QString name;
    QString detail;
};

struct CheckOutcome {
    CheckDefinition check;
    bool evaluated = false;
    QString reason; // why it was not evaluated
    std::vector<FoundObject> objects;
};

class CheckRun {
public:
    explicit CheckRun(const SecurityView &view)
        : m_view(view) {}

    // Evaluates the check `id` of the table: not evaluated, with the reason, when any data it
    // `needs` is unavailable; else the objects `find` returns, in name order.
    void check(QLatin1StringView id, std::initializer_list<QLatin1StringView> needs,
               const std::function<std::vector<FoundObject>()> &find);

    [[nodiscard]] const SecurityView &view() const { return m_view; }
    [[nodiscard]] std::vector<CheckOutcome> takeOutcomes() { return std::move(m_outcomes); }

private:
    const SecurityView &m_view;
    std::vector<CheckOutcome> m_outcomes;
};

// The families, each in its own file.
void kerberosChecks(CheckRun &run);
void delegationChecks(CheckRun &run);
void accountChecks(CheckRun &run);
void computerChecks(CheckRun &run);
void domainPolicyChecks(CheckRun &run);

// Every check of the table over `view`, in the table's order.
[[nodiscard]] std::vector<CheckOutcome> runChecks(const SecurityView &view);

} // namespace quorvel::security
