// The tests' platform on Windows: process handles, copied programs and the local AppData folder.
#include "mock/test_platform.h"

#include <QFile>

#include <windows.h>

namespace quorvel::test {

bool processIsRunning(qint64 pid) {
    if (pid <= 0)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                 static_cast<DWORD>(pid));
    if (process == nullptr)
        return false;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

bool placeProgram(const QString &program, const QString &path) {
    return QFile::copy(program, path);
}

const char *userConfigVariable() {
    return "LOCALAPPDATA";
}

} // namespace quorvel::test
