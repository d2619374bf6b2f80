// The helper child of the fake PowerShell's "never-end" mode, which a stopped run must end too.
#pragma once

#include <QtGlobal>

namespace quorvel::test {

// The argument with which the fake starts as its own helper on Windows.
inline constexpr char FakePowershellHelperArgument[] = "--fake-powershell-helper";

// Starts a child that waits forever (a fork on POSIX; on Windows the fake itself, `program`,
// started with FakePowershellHelperArgument) and returns its process id, 0 when none started.
qint64 startWaitingHelper(const char *program);

// Makes standard output and standard error carry the answer files' bytes as they are (Windows'
// C library would turn each line feed into CR LF).
void useBinaryOutput();

// Waits until the process is ended from outside.
[[noreturn]] void waitForever();

} // namespace quorvel::test
