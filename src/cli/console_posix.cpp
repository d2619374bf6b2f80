// The POSIX terminal: readpassphrase(3) owns the terminal for the read. It turns echo off,
// catches the ending signals to restore the terminal before the signal is delivered again, and
// reads the controlling terminal rather than standard input.
#include "cli/console.h"

#include <QByteArray>

#include <algorithm>
#include <array>

#include <bsd/readpassphrase.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quorvel {

namespace {

std::optional<QString> answer(const char *line) {
    if (line == nullptr || *line == '\0')
        return std::nullopt;
    return QString::fromLocal8Bit(line);
}

} // namespace

std::optional<QString> readPasswordFromConsole(const QString &prompt) {
    std::array<char, 1024> buffer{};
    const QByteArray text = prompt.toLocal8Bit();
    // RPP_REQUIRE_TTY: no terminal means no answer, never a read of standard input.
    const char *line =
        readpassphrase(text.constData(), buffer.data(), buffer.size(), RPP_REQUIRE_TTY);
    std::optional<QString> password = answer(line);
    std::fill(buffer.begin(), buffer.end(), '\0');
    return password;
}

bool standardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) != 0;
}

TerminalShape standardErrorTerminal() {
    const bool terminal = isatty(STDERR_FILENO) != 0;
    winsize size{};
    const int columns = terminal && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    return {terminal, columns};
}

} // namespace quorvel
