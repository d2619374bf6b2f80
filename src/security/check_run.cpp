// Running the checks: each once, in the table's order.
#include "security/check_run.h"

#include "common/error.h"

#include <algorithm>

namespace quorvel::security {

// Adds exactly one outcome per call unless it throws. An empty object list has two meanings,
// nothing found or not evaluated, so readers must look at `evaluated` first.
void CheckRun::check(QLatin1StringView id, std::initializer_list<QLatin1StringView> needs,
                     const std::function<std::vector<FoundObject>()> &find) {
    // An identifier missing from the table is a programming error and throws, since the outcome
    // could not be given a definition.
    const std::optional<CheckDefinition> definition = checkNamed(id);
    if (!definition)
        throw Error(QStringLiteral("no security check \"%1\"").arg(id));
    CheckOutcome outcome{*definition, true, {}, {}};
    for (const QLatin1StringView data : needs) {
        // The first missing data set in the order of `needs` supplies the reason; the rest are not
        // looked at, and `find` is not called.
        if (const std::optional<QString> reason = m_view.unavailable(data)) {
            outcome.evaluated = false;
            outcome.reason = *reason;
            break;
        }
    }
    if (outcome.evaluated) {
        outcome.objects = find();
        // Case is ignored, and being stable the sort leaves names that differ only in case in the
        // order they were found.
        std::stable_sort(outcome.objects.begin(), outcome.objects.end(),
                         [](const FoundObject &a, const FoundObject &b) {
                             return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                         });
    }
    m_outcomes.push_back(std::move(outcome));
}

std::vector<CheckOutcome> runChecks(const SecurityView &view) {
    CheckRun run(view);
    kerberosChecks(run);
    delegationChecks(run);
    accountChecks(run);
    computerChecks(run);
    domainPolicyChecks(run);
    // Moves the outcomes out of the run, so all families must have run before this.
    std::vector<CheckOutcome> outcomes = run.takeOutcomes();
    // The table's order, whatever order the families ran in.
    const auto position = [](const CheckOutcome &outcome) {
        return std::find_if(kChecks.begin(), kChecks.end(),
                            [&](const CheckDefinition &definition) {
                                return definition.id == outcome.check.id;
                            }) -
               kChecks.begin();
    };
    std::stable_sort(
        outcomes.begin(), outcomes.end(),
        [&](const CheckOutcome &a, const CheckOutcome &b) { return position(a) < position(b); });
    return outcomes;
}

} // namespace quorvel::security
