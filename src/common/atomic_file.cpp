// The atomic file writer: the temporary file, the checked writes, the flush to disk and the
// rename, with the few system calls each platform needs kept at the top.
#include "common/atomic_file.h"

#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvel {

namespace {

// What is found in the target's place, looked at without following a link.
enum class Kind { Missing, Regular, Link, Folder, Other, Unknown };
struct Target {
    Kind kind;
    int permissions = 0; // of a regular file
    int error = 0;       // of Unknown
};

#ifdef Q_OS_WIN

int lastError() {
    return static_cast<int>(GetLastError());
}

std::wstring native(const QString &path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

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

// Bytes written, or -1.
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

void removeFile(const QString &path) {
    DeleteFileW(native(path).c_str());
}

// MOVEFILE_WRITE_THROUGH already waits for the move to reach the disk.
void syncFolder(const QString &) {}

#else

int lastError() {
    return errno;
}

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

Target inspect(const QString &path) {
    struct stat status {};
    if (lstat(native(path).constData(), &status) != 0) {
        if (errno == ENOENT)
            return {Kind::Missing};
        return {Kind::Unknown, 0, errno};
    }
    if (S_ISLNK(status.st_mode))
        return {Kind::Link};
    if (S_ISDIR(status.st_mode))
        return {Kind::Folder};
    if (!S_ISREG(status.st_mode))
        return {Kind::Other};
    // A file its owner made read-only stays as it is, although its folder would allow the rename.
    if (access(native(path).constData(), W_OK) != 0)
        return {Kind::Unknown, 0, errno};
    return {Kind::Regular, static_cast<int>(status.st_mode & 0777)};
}

qintptr createExclusive(const QString &path, int permissions) {
    return open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                static_cast<mode_t>(permissions));
}

bool alreadyExists(int error) {
    return error == EEXIST;
}

bool setPermissions(qintptr descriptor, int permissions) {
    return fchmod(static_cast<int>(descriptor), static_cast<mode_t>(permissions)) == 0;
}

long long writeSome(qintptr descriptor, const char *data, long long size) {
    return ::write(static_cast<int>(descriptor), data, static_cast<size_t>(size));
}

bool interrupted(int error) {
    return error == EINTR;
}

bool syncFile(qintptr descriptor) {
    return fsync(static_cast<int>(descriptor)) == 0;
}

bool closeFile(qintptr descriptor) {
    return close(static_cast<int>(descriptor)) == 0;
}

bool replaceFile(const QString &from, const QString &to) {
    return rename(native(from).constData(), native(to).constData()) == 0;
}

// A hard link fails when the name is taken, so a file that appeared meanwhile is never replaced.
bool moveToNew(const QString &from, const QString &to) {
    if (link(native(from).constData(), native(to).constData()) != 0)
        return false;
    unlink(native(from).constData());
    return true;
}

void removeFile(const QString &path) {
    unlink(native(path).constData());
}

// Makes the rename itself survive a power cut. The new file is in place already when this runs,
// so a failure here cannot be reported as "the earlier file is kept": it is left unreported.
void syncFolder(const QString &folder) {
    const int descriptor = open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    static_cast<void>(fsync(descriptor));
    close(descriptor);
}

#endif

QString folderOf(const QString &path) {
    return QFileInfo(path).absolutePath();
}

} // namespace

AtomicFile::AtomicFile(QString path, QString failure, Access access)
    : m_path(std::move(path))
    , m_failure(std::move(failure))
    , m_access(access) {}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::fail(const QString &reason) {
    discard();
    throw Error(m_failure.arg(QDir::toNativeSeparators(m_path), reason));
}

void AtomicFile::failWithSystemReason(int code) {
    fail(qt_error_string(code));
}

void AtomicFile::discard() noexcept {
    if (m_descriptor >= 0) {
        closeFile(m_descriptor);
        m_descriptor = -1;
    }
    if (!m_temporary.isEmpty() && !m_committed)
        removeFile(m_temporary);
    m_temporary.clear();
}

int AtomicFile::checkTarget() {
    const Target target = inspect(m_path);
    switch (target.kind) {
    case Kind::Missing:
        return -1;
    case Kind::Regular:
        return target.permissions;
    case Kind::Link:
        fail(QStringLiteral("it is a symbolic link, and Quorvel replaces files instead of writing "
                            "through a link; remove the link or choose another place"));
    case Kind::Folder:
        fail(QStringLiteral("a folder of that name is in its place"));
    case Kind::Other:
        fail(QStringLiteral("it is not a regular file (a device, a pipe or a socket is in its "
                            "place)"));
    case Kind::Unknown:
        failWithSystemReason(target.error);
    }
    return -1;
}

void AtomicFile::open() {
    discard();
    m_finished = false;
    m_committed = false;
    const int earlier = checkTarget();
    // The temporary starts owner-only unless it is to get a new file's permissions, so that no
    // one can open it in the moment before tighter ones are set.
    const bool keepEarlier = m_access == Access::Kept && earlier >= 0;
    const int created = m_access == Access::Kept && !keepEarlier ? 0666 : 0600;

    const QString prefix = folderOf(m_path) + QStringLiteral("/.") + QFileInfo(m_path).fileName();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = prefix + QLatin1Char('.') +
                                  QString::number(QRandomGenerator::global()->generate(), 36) +
                                  QStringLiteral(".tmp");
        const qintptr descriptor = createExclusive(candidate, created);
        if (descriptor >= 0) {
            m_descriptor = descriptor;
            m_temporary = candidate;
            break;
        }
        const int error = lastError();
        if (!alreadyExists(error))
            failWithSystemReason(error);
    }
    if (m_descriptor < 0)
        fail(QStringLiteral("no unused name for a temporary file was found in its folder"));

    const int permissions = m_access == Access::OwnerOnly ? 0600 : earlier;
    if ((m_access == Access::OwnerOnly || keepEarlier) &&
        !setPermissions(m_descriptor, permissions))
        failWithSystemReason(lastError());
}

void AtomicFile::write(QByteArrayView bytes) {
    if (m_descriptor < 0 || m_finished)
        fail(QStringLiteral("the file was written to before it was opened"));
    const char *data = bytes.data();
    long long left = bytes.size();
    while (left > 0) {
        const long long written = writeSome(m_descriptor, data, left);
        if (written < 0) {
            const int error = lastError();
            if (interrupted(error))
                continue;
            failWithSystemReason(error);
        }
        if (written == 0)
            fail(QStringLiteral("the system accepted no more bytes"));
        data += written;
        left -= written;
    }
}

void AtomicFile::finish() {
    if (m_finished)
        return;
    if (m_descriptor < 0)
        fail(QStringLiteral("the file was finished before it was opened"));
    if (!syncFile(m_descriptor))
        failWithSystemReason(lastError());
    const qintptr descriptor = m_descriptor;
    m_descriptor = -1;
    // A failed close may be the first report of a failed write, on network file systems above
    // all; the temporary is not to be trusted then.
    if (!closeFile(descriptor))
        failWithSystemReason(lastError());
    m_finished = true;
}

void AtomicFile::commit() {
    finish();
    // Checked again: the place may have changed while the file was written.
    checkTarget();
    if (!replaceFile(m_temporary, m_path))
        failWithSystemReason(lastError());
    m_committed = true;
    m_temporary.clear();
    syncFolder(folderOf(m_path));
}

bool AtomicFile::commitNew() {
    finish();
    if (!moveToNew(m_temporary, m_path)) {
        const int error = lastError();
        if (alreadyExists(error)) {
            discard();
            return false;
        }
        failWithSystemReason(error);
    }
    m_committed = true;
    m_temporary.clear();
    syncFolder(folderOf(m_path));
    return true;
}

void AtomicFile::write(const QString &path, QByteArrayView bytes, const QString &failure,
                       Access access) {
    AtomicFile file(path, failure, access);
    file.open();
    file.write(bytes);
    file.commit();
}

void AtomicFile::writeTogether(std::span<const Content> files, const QString &failure,
                               Access access) {
    std::vector<std::unique_ptr<AtomicFile>> pending;
    pending.reserve(files.size());
    for (const Content &content : files) {
        pending.push_back(std::make_unique<AtomicFile>(content.path, failure, access));
        pending.back()->open();
        pending.back()->write(content.bytes);
    }
    for (const auto &file : pending)
        file->finish();
    // Every place is looked at once more before the first rename, so that a target that turned
    // into a link meanwhile stops them all.
    for (const auto &file : pending)
        static_cast<void>(file->checkTarget());
    for (const auto &file : pending)
        file->commit();
}

} // namespace quorvel
