// The fake PowerShell's helper child on Windows: the fake started again as a helper, which
// CreateProcess puts in the job object of its parent.
#include "mock/fake_powershell_helper.h"

#include <QString>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <io.h>

#include <windows.h>

namespace quorvel::test {

qint64 startWaitingHelper(const char *) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return 0;
    std::wstring commandLine = L"\"" + std::wstring(self, length) + L"\" " +
                               QString::fromLatin1(FakePowershellHelperArgument).toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process))
        return 0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return process.dwProcessId;
}

void useBinaryOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void waitForever() {
    for (;;)
        Sleep(INFINITE);
}

} // namespace quorvel::test
