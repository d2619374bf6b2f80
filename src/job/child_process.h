// One child process run to its end within a time limit: it reads an empty standard input, it
// and every process it starts are kept together, and past the limit they are all stopped.
#pragma once

#include "job/script_shell.h"

#include <QProcess>

namespace quorvel {

// Starts `process` (program, arguments, environment and output channels already set) and waits
// until it has ended. Throws Error "<name> could not be started (...)" when it cannot start,
// and "<name> did not finish within N s" when it is still running after `limit.timeout`; by
// then it and its own children have been killed.
void runWithinLimit(QProcess &process, const ChildLimit &limit);

} // namespace quorvel
