// The Windows console: the password is read from CONIN$ with the console's echo turned off, and a
// console control handler puts the echo back when Ctrl-C or Ctrl-Break ends the read.
#include "cli/console.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <string>

#include <io.h>
#include <windows.h>

namespace quorvel {

namespace {

HANDLE g_input = INVALID_HANDLE_VALUE;
DWORD g_savedMode = 0;

BOOL WINAPI restoreOnControl(DWORD) {
    SetConsoleMode(g_input, g_savedMode);
    return FALSE; // the default handler ends the process as usual
}

} // namespace

std::optional<QString> readPasswordFromConsole(const QString &prompt) {
    const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE) {
        if (input != INVALID_HANDLE_VALUE)
            CloseHandle(input);
        if (output != INVALID_HANDLE_VALUE)
            CloseHandle(output);
        return std::nullopt;
    }
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    g_input = input;
    g_savedMode = mode;
    SetConsoleCtrlHandler(restoreOnControl, TRUE);
    SetConsoleMode(input, (mode & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
    const std::wstring text = prompt.toStdWString();
    DWORD written = 0;
    WriteConsoleW(output, text.data(), DWORD(text.size()), &written, nullptr);
    std::array<wchar_t, 1024> buffer{};
    DWORD read = 0;
    const bool ok = ReadConsoleW(input, buffer.data(), DWORD(buffer.size() - 1), &read, nullptr);
    SetConsoleMode(input, mode);
    SetConsoleCtrlHandler(restoreOnControl, FALSE);
    WriteConsoleW(output, L"\r\n", 2, &written, nullptr);
    CloseHandle(input);
    CloseHandle(output);
    QString line = ok ? QString::fromWCharArray(buffer.data(), int(read)) : QString();
    std::fill(buffer.begin(), buffer.end(), L'\0');
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    if (line.isEmpty())
        return std::nullopt;
    return line;
}

bool standardOutputIsTerminal() {
    return _isatty(1) != 0;
}

// A console answers for its screen buffer; a pipe, a file or Wine's plain output do not.
TerminalShape standardErrorTerminal() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (_isatty(2) == 0 || !GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return {};
    return {true, info.srWindow.Right - info.srWindow.Left + 1};
}

} // namespace quorvel
