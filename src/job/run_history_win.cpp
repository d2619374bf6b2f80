// Removing a tree on Windows: a reparse point (a symbolic link or a junction) is a link and is
// removed as itself, never entered.
#include "job/run_history_files.h"

#include <QDir>

#include <string>

#include <windows.h>

namespace quorvel::history_files {

namespace {

// Deletes a folder tree depth first through the Win32 API. removeTree checks the top path,
// removeEntries empties it, calling itself for real subfolders, and each folder is removed once
// empty. Errors travel up as Win32 codes, 0 meaning success, and removeTree turns the first into
// text. A failure does not stop work on the remaining siblings, so a failed call can leave the
// tree partly removed.
std::wstring native(const QString &path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

QString reasonOf(DWORD error) {
    return qt_error_string(static_cast<int>(error));
}

DWORD removeEntries(const QString &folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(native(folder + QStringLiteral("/*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD failure = 0;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        // The listing includes these two; following ".." would climb into the parent folder and
        // delete there.
        if (name == u"." || name == u"..")
            continue;
        const QString path = folder + u'/' + name;
        DWORD error = 0;
        // Tested before the plain folder case because a junction carries both attributes; the
        // other order would enter it and delete its target's contents.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // The link itself: a folder link goes with RemoveDirectory, a file link with
            // DeleteFile.
            const bool removed = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                                     ? RemoveDirectoryW(native(path).c_str())
                                     : DeleteFileW(native(path).c_str());
            if (!removed)
                error = GetLastError();
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            error = removeEntries(path);
            // Skipped when the subfolder could not be emptied, so the underlying error is reported
            // rather than "not empty".
            if (error == 0 && !RemoveDirectoryW(native(path).c_str()))
                error = GetLastError();
        } else if (!DeleteFileW(native(path).c_str())) {
            error = GetLastError();
        }
        if (failure == 0)
            failure = error;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return failure;
}

} // namespace

QString removeTree(const QString &path) {
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return reasonOf(GetLastError());
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return QStringLiteral("it is not a folder");
    if (const DWORD error = removeEntries(path); error != 0)
        return reasonOf(error);
    if (!RemoveDirectoryW(native(path).c_str()))
        return reasonOf(GetLastError());
    return {};
}

} // namespace quorvel::history_files
