// The atomic file writer's system calls on Windows: CreateFileW with CREATE_NEW, WriteFile,
// FlushFileBuffers and MoveFileExW, which writes the rename through.
#include "common/atomic_file_system.h"

#include <QDir>

#include <algorithm>
#include <string>

#include <windows.h>

namespace quorvel::file_system {

int lastError() {
    return static_cast<int>(GetLastError());
}

namespace {

std::wstring native(const QString &path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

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
    return {Kind::Regular};
}

// The file's access list decides on Windows; the permissions argument has no effect there.
qintptr createExclusive(const QString &path, int permissions) {
    Q_UNUSED(permissions);
    const HANDLE handle = CreateFileW(native(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<qintptr>(handle);
}

bool alreadyExists(int error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

bool setPermissions(qintptr, int) {
    return true;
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
