// The terminal of each platform (console_posix.cpp, console_win.cpp): the password prompt with
// echo off, and whether the standard streams show on a terminal.
#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// Asks on the terminal itself (never standard input) with echo off, and puts the terminal back
// even when the read is interrupted. Nothing when there is no terminal or no answer.
std::optional<QString> readPasswordFromConsole(const QString &prompt);

bool standardOutputIsTerminal();

// Whether standard error shows on a terminal, and its width in columns (0 when not known).
struct TerminalShape {
    bool terminal = false;
    int columns = 0;
};
TerminalShape standardErrorTerminal();

} // namespace quorvel
