// One child process run to its end within a time limit: it reads an empty standard input, it
// and every process it starts are kept together, and past the limit or on a stop request they
// are all stopped.
#pragma once

#include "job/script_shell.h"

#include <QProcess>

#include <stop_token>

namespace quorvel {

// Starts `process` (program, arguments, environment and output channels already set; with no
// environment set, childEnvironment()) and waits
// until it has ended. Throws Error "<name> could not be started (...)" when it cannot start,
// and "<name> did not finish within N s" when it is still running after `limit.timeout`; by
// then it and its own children have been killed. Once `stop` is stopped no child is started and
// a running one is killed the same way at once; the run then throws "<name> was stopped.".
void runWithinLimit(QProcess &process, const ChildLimit &limit, const std::stop_token &stop = {});

} // namespace quorvel
