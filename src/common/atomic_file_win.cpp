// The atomic file writer's system calls on Windows: CreateFileW with CREATE_NEW, WriteFile,
// FlushFileBuffers and MoveFileExW, which writes the rename through.
#include "common/atomic_file_system.h"

#include <QDir>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>

namespace quorvel::file_system {

int lastError() {
    return static_cast<int>(GetLastError());
}

namespace {

std::wstring native(const QString &path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// An access list that lets the user of this process alone in, inheriting nothing from the
// folder: the owner-only file of POSIX's 0600.
bool makeOwnerOnly(HANDLE file) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    const bool known = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    if (!known)
        return false;
    EXPLICIT_ACCESS_W access{};
    access.grfAccessPermissions = GENERIC_ALL;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_USER;
    access.Trustee.ptstrName =
        static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid);
    PACL list = nullptr;
    DWORD error = SetEntriesInAclW(1, &access, nullptr, &list);
    if (error == ERROR_SUCCESS)
        error = SetSecurityInfo(file, SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, list, nullptr);
    LocalFree(list);
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

// Who else may open a file is the folder's access list unless a file is made owner-only; a
// replaced file's permissions count as those others had, so that keeping them inherits again.
constexpr int InheritedPermissions = 0666;

} // namespace

Target inspect(const QString &path) {
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return {Kind::Missing};
        return {Kind::Unknown, 0, static_cast<int>(error)};
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return {Kind::Link};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return {Kind::Folder};
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return {Kind::Other};
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return {Kind::Unknown, 0, ERROR_ACCESS_DENIED};
    return {Kind::Regular, InheritedPermissions};
}

// The new file inherits its folder's access list; no one else can open it meanwhile, since it is
// shared with no one until it is closed. setPermissions() makes it owner-only where asked.
qintptr createExclusive(const QString &path, int permissions) {
    Q_UNUSED(permissions);
    const HANDLE handle = CreateFileW(native(path).c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<qintptr>(handle);
}

bool alreadyExists(int error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

bool setPermissions(qintptr handle, int permissions) {
    if ((permissions & 077) != 0)
        return true;
    return makeOwnerOnly(reinterpret_cast<HANDLE>(handle));
}

long long writeSome(qintptr handle, const char *data, long long size) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<long long>(size, 1 << 30));
    if (!WriteFile(reinterpret_cast<HANDLE>(handle), data, chunk, &written, nullptr))
        return -1;
    return written;
}

bool interrupted(int) {
    return false;
}

bool syncFile(qintptr handle) {
    return FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

bool closeFile(qintptr handle) {
    return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}

bool replaceFile(const QString &from, const QString &to) {
    return MoveFileExW(native(from).c_str(), native(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool moveToNew(const QString &from, const QString &to) {
    return MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

// MoveFileExW cannot replace a folder; it moves one within its volume.
bool renameFolder(const QString &from, const QString &to) {
    return MoveFileExW(native(from).c_str(), native(to).c_str(), 0) != 0;
}

bool hardLink(const QString &from, const QString &to) {
    return CreateHardLinkW(native(to).c_str(), native(from).c_str(), nullptr) != 0;
}

void removeFile(const QString &path) {
    DeleteFileW(native(path).c_str());
}

// A new folder inherits the access list of its parent, which in the user's folders is the
// user's own.
bool makeFolder(const QString &path, int) {
    return CreateDirectoryW(native(path).c_str(), nullptr) != 0;
}

// MOVEFILE_WRITE_THROUGH already waits for the move to reach the disk.
void syncFolder(const QString &) {}

} // namespace quorvel::file_system
