// quorvel-report from its arguments to its exit status: the options, the report run and the
// mail, each failure worded on standard error.
#pragma once

#include <QStringList>

namespace quorvel {

// `arguments` without the program's name. Returns an ExitStatus.
[[nodiscard]] int runReportCommand(const QStringList &arguments);

} // namespace quorvel
