// The terminal password prompt: the platform's console (console_posix.cpp, console_win.cpp), or
// the reader a test put in its place.
#include "cli/terminal_password.h"

#include "cli/console.h"

namespace quorvel {

namespace {

PasswordReader &testReader() {
    static PasswordReader reader;
    return reader;
}

} // namespace

std::optional<QString> readTerminalPassword(const QString &prompt) {
    if (testReader())
        return testReader()(prompt);
    return readPasswordFromConsole(prompt);
}

void setPasswordReaderForTesting(PasswordReader reader) {
    testReader() = std::move(reader);
}

} // namespace quorvel
