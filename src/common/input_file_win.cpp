// Opening an input file on Windows: its attributes judged before it is opened (a folder or a
// link is refused without opening it), then opened for reading with others still free to write
// or delete it, and checked again on the handle: a disk file, the size within its bound.
#include "common/open_input_file.h"

#include <QDir>

#include <algorithm>
#include <string>

#include <windows.h>

namespace quorvel {

namespace {

std::wstring native(const QString &path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

bool isMissing(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
           code == ERROR_INVALID_NAME || code == ERROR_BAD_NETPATH;
}

QString systemReason(DWORD code) {
    if (isMissing(code))
        return QStringLiteral("it does not exist");
    if (code == ERROR_CANT_RESOLVE_FILENAME)
        return QStringLiteral("its symbolic links form a loop");
    return qt_error_string(static_cast<int>(code));
}

HANDLE handleOf(qintptr handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

std::optional<OpenInputFile> OpenInputFile::open(const QString &path, qint64 maxBytes,
                                                 bool missingIsNothing) {
    if (path.isEmpty())
        throw InputFileError(path, QStringLiteral("no file was named"));
    const std::wstring name = native(path);
    const auto refuse = [&](DWORD code) -> std::optional<OpenInputFile> {
        if (missingIsNothing && isMissing(code))
            return std::nullopt;
        throw InputFileError(path, systemReason(code));
    };

    WIN32_FILE_ATTRIBUTE_DATA named{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &named))
        return refuse(GetLastError());
    if (named.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw InputFileError(path, QStringLiteral("it is a folder, not a file"));
    if (named.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        throw InputFileError(path, QStringLiteral("it is a device, not a regular file"));

    const HANDLE opened = CreateFileW(name.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return refuse(GetLastError());
    OpenInputFile file(path, reinterpret_cast<qintptr>(opened));
    // A name such as CON or \\.\pipe\x opens something that is no file on a disk.
    if (GetFileType(opened) != FILE_TYPE_DISK)
        throw InputFileError(path, QStringLiteral("it is not a regular file"));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(opened, &information))
        throw InputFileError(path, systemReason(GetLastError()));
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw InputFileError(path, QStringLiteral("it is a folder, not a file"));
    const qint64 size =
        (qint64(information.nFileSizeHigh) << 32) | qint64(information.nFileSizeLow);
    if (size > maxBytes)
        throw InputFileError(path, tooLarge(maxBytes));
    file.m_size = size;
    return file;
}

OpenInputFile::~OpenInputFile() {
    if (m_handle != NoHandle)
        CloseHandle(handleOf(m_handle));
}

qint64 OpenInputFile::read(char *into, qint64 bytes) {
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<qint64>(bytes, 1 << 30));
    if (!ReadFile(handleOf(m_handle), into, chunk, &got, nullptr))
        throw InputFileError(m_path, systemReason(GetLastError()));
    return got;
}

bool inputFilePresent(const QString &path) {
    if (path.isEmpty())
        return false;
    if (GetFileAttributesW(native(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    return !isMissing(GetLastError());
}

} // namespace quorvel
