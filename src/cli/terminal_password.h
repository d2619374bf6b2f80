// Asking for a password on the terminal: never echoed, and the terminal is given back as it was
// on every way out (the answer, end of input, Ctrl-C, SIGTERM and the other ending signals).
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

// Shows `prompt` on the controlling terminal and reads one line without echo. Nothing when the
// process has no terminal (cron, a service), and nothing when the line is empty or input ended
// before it: an empty password is never an answer. A signal that ends the process while it
// waits still ends it, after the terminal is restored.
[[nodiscard]] std::optional<QString> readTerminalPassword(const QString &prompt);

// Test hook: answers every later readTerminalPassword in place of the terminal; an empty
// function gives the terminal back.
using PasswordReader = std::function<std::optional<QString>(const QString &prompt)>;
void setPasswordReaderForTesting(PasswordReader reader);

} // namespace quorvel
