// The terminal password prompt of both platforms. On Unix readpassphrase(3) owns the terminal
// for the read: it turns echo off, catches the ending signals to restore the terminal before
// the signal is delivered again, and reads the controlling terminal rather than standard input.
// On Windows the console's echo is turned off and a console control handler puts it back.
#include "cli/terminal_password.h"

#include <QByteArray>

#include <algorithm>
#include <array>

#ifdef Q_OS_WIN
#include <string>

#include <windows.h>
#else
#include <bsd/readpassphrase.h>
#endif

namespace quorvel {

namespace {

PasswordReader &testReader() {
    static PasswordReader reader;
    return reader;
}

#ifdef Q_OS_WIN

HANDLE g_input = INVALID_HANDLE_VALUE;
DWORD g_savedMode = 0;

BOOL WINAPI restoreOnControl(DWORD) {
    SetConsoleMode(g_input, g_savedMode);
    return FALSE; // the default handler ends the process as usual
}

std::optional<QString> readFromTerminal(const QString &prompt) {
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

#else

std::optional<QString> answer(const char *line) {
    if (line == nullptr || *line == '\0')
        return std::nullopt;
    return QString::fromLocal8Bit(line);
}

std::optional<QString> readFromTerminal(const QString &prompt) {
    std::array<char, 1024> buffer{};
    const QByteArray text = prompt.toLocal8Bit();
    // RPP_REQUIRE_TTY: no terminal means no answer, never a read of standard input.
    const char *line =
        readpassphrase(text.constData(), buffer.data(), buffer.size(), RPP_REQUIRE_TTY);
    std::optional<QString> password = answer(line);
    std::fill(buffer.begin(), buffer.end(), '\0');
    return password;
}

#endif

} // namespace

std::optional<QString> readTerminalPassword(const QString &prompt) {
    if (testReader())
        return testReader()(prompt);
    return readFromTerminal(prompt);
}

void setPasswordReaderForTesting(PasswordReader reader) {
    testReader() = std::move(reader);
}

} // namespace quorvel
