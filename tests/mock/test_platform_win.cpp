// The tests' platform on Windows: process handles, copied programs, the local AppData folder and
// access lists.
#include "mock/test_platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>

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

bool placeFolder(const QString &folder, const QString &path) {
    const QDir from(folder);
    if (!from.exists() || !QDir().mkpath(path))
        return false;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString copy = QDir(path).filePath(from.relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(copy).path()) || !QFile::copy(file, copy))
            return false;
    }
    return true;
}

void startWithoutTerminal(QProcess &process) {
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *arguments) { arguments->flags |= CREATE_NO_WINDOW; });
}

const char *userConfigVariable() {
    return "LOCALAPPDATA";
}

namespace {

// The SID of this process's user, as bytes.
std::vector<unsigned char> processUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    const bool known = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    if (!known)
        return {};
    const PSID sid = reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
    const auto *bytes = static_cast<const unsigned char *>(sid);
    return {bytes, bytes + GetLengthSid(sid)};
}

} // namespace

int fileMode(const QString &path) {
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS)
        return -1;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    bool ownerOnly = GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                     (control & SE_DACL_PROTECTED) != 0 && list != nullptr && list->AceCount == 1;
    if (ownerOnly) {
        void *entry = nullptr;
        std::vector<unsigned char> user = processUser();
        ownerOnly = GetAce(list, 0, &entry) &&
                    static_cast<ACE_HEADER *>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE &&
                    !user.empty() &&
                    EqualSid(&static_cast<ACCESS_ALLOWED_ACE *>(entry)->SidStart, user.data());
    }
    LocalFree(descriptor);
    return ownerOnly ? 0600 : 0666;
}

int platformMode(int posixMode) {
    return (posixMode & 077) == 0 ? 0600 : 0666;
}

bool setFileMode(const QString &, int) {
    return true;
}

QString missingFolderReason() {
    return qt_error_string(ERROR_PATH_NOT_FOUND);
}

} // namespace quorvel::test

namespace quorvel::test {

void endTestProgram(int status) {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    std::_Exit(status);
}

} // namespace quorvel::test
