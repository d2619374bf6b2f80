// The atomic file writer: the temporary file, the checked writes, the flush to disk and the
// rename. The system calls behind them are the platform's (atomic_file_posix.cpp, _win.cpp).
#include "common/atomic_file.h"

#include "common/atomic_file_system.h"
#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <memory>
#include <vector>

namespace quorvel {

using namespace file_system;

namespace {

// The temporary is created in this folder so that the final rename stays within one folder. A bare
// name such as "a.html" gives the current directory.
QString folderOf(const QString &path) {
    return QFileInfo(path).absolutePath();
}

// Compares by text alone: "out/../a.html" and "a.html" come out equal, but links are not resolved
// and letter case counts.
QString sameForm(const QString &path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The innermost group open on this thread; null makes commit() rename at once. A new thread starts
// with null, hence Joined.
thread_local AtomicFile::Group *t_group = nullptr;

} // namespace

// Groups nest like a stack through m_outer, so they must end in reverse order, on the thread that
// opened them.
AtomicFile::Group::Group()
    : m_outer(t_group) {
    t_group = this;
}

// Also cleans up after a commit() that threw halfway: a temporary already renamed no longer has
// its old name, so removing it does nothing.
AtomicFile::Group::~Group() {
    t_group = m_outer;
    if (!m_committed) {
        for (const Pending &pending : m_pending)
            removeFile(pending.temporary);
    }
}

AtomicFile::Group::Joined::Joined(Group &group)
    : m_outer(t_group) {
    t_group = &group;
}

AtomicFile::Group::Joined::~Joined() {
    t_group = m_outer;
}

// The group owns the temporary from here on. A second commit for the same place wins: the earlier
// temporary is deleted and the new one takes its position in the rename order.
void AtomicFile::Group::hold(Pending pending) {
    const std::lock_guard lock(m_mutex);
    for (Pending &held : m_pending) {
        if (sameForm(held.path) == sameForm(pending.path)) {
            removeFile(held.temporary);
            held = std::move(pending);
            return;
        }
    }
    m_pending.push_back(std::move(pending));
}

QString AtomicFile::Group::pendingFile(const QString &path) const {
    const std::lock_guard lock(m_mutex);
    for (const Pending &held : m_pending) {
        if (sameForm(held.path) == sameForm(path))
            return held.temporary;
    }
    return {};
}

void AtomicFile::Group::commit() {
    const std::lock_guard lock(m_mutex);
    // Every place is looked at once more before the first rename.
    for (const Pending &held : m_pending) {
        // Never opened, this object only lends checkTarget() the held path and message; with no
        // descriptor and no temporary, its destructor has nothing to remove.
        AtomicFile check(held.path, held.failure);
        static_cast<void>(check.checkTarget());
    }
    for (const Pending &held : m_pending) {
        if (!replaceFile(held.temporary, held.path))
            throw Error(held.failure.arg(QDir::toNativeSeparators(held.path),
                                         qt_error_string(lastError())));
    }
    // Set only after the last rename, so that a throw above leaves the remaining temporaries to
    // the destructor.
    m_committed = true;
    // Each folder is synced once, after all renames: three files in two folders need two syncs.
    QStringList folders;
    for (const Pending &held : m_pending) {
        if (!folders.contains(folderOf(held.path)))
            folders << folderOf(held.path);
    }
    for (const QString &folder : std::as_const(folders))
        syncFolder(folder);
}

AtomicFile::AtomicFile(QString path, QString failure, Access access)
    : m_path(std::move(path))
    , m_failure(std::move(failure))
    , m_access(access) {}

AtomicFile::~AtomicFile() {
    discard();
}

// The two-argument arg() fills both places in one pass, so a "%2" inside the path is not replaced
// by the reason.
void AtomicFile::fail(const QString &reason) {
    discard();
    throw Error(m_failure.arg(QDir::toNativeSeparators(m_path), reason));
}

// The code is passed by value because discard() closes and deletes, which can overwrite the
// system's last error.
void AtomicFile::failWithSystemReason(int code) {
    fail(qt_error_string(code));
}

// Closes before removing, since Windows does not delete a file held open without sharing. Safe to
// repeat: both members are reset.
void AtomicFile::discard() noexcept {
    if (m_descriptor >= 0) {
        closeFile(m_descriptor);
        m_descriptor = -1;
    }
    if (!m_temporary.isEmpty() && !m_committed)
        removeFile(m_temporary);
    m_temporary.clear();
}

// fail() does not return, so no case falls into the next. A read-only target arrives as Unknown
// and is refused with the system's reason.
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
    // Inside a group this overrides Kept, even where the replaced file was readable by others.
    if (t_group)
        m_access = Access::OwnerOnly;
    const int earlier = checkTarget();
    // The temporary starts owner-only unless it is to get a new file's permissions, so that no
    // one can open it in the moment before tighter ones are set.
    const bool keepEarlier = m_access == Access::Kept && earlier >= 0;
    // With Kept and no earlier file, 0666 under a umask of 022 gives 0644. An earlier 0640 file
    // starts as 0600 and is set to 0640 below.
    const int created = m_access == Access::Kept && !keepEarlier ? 0666 : 0600;

    const QString prefix = folderOf(m_path) + QStringLiteral("/.") + QFileInfo(m_path).fileName();
    // Only a name already taken leads to another try; any other error ends the loop at once.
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

    // Set explicitly because the umask may have narrowed the mode at creation; a new file under
    // Kept skips this and keeps what the umask left.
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
    // If 6 of 10 bytes are accepted, the next round offers the last 4. Empty input writes nothing.
    while (left > 0) {
        const long long written = writeSome(m_descriptor, data, left);
        if (written < 0) {
            const int error = lastError();
            if (interrupted(error))
                continue;
            failWithSystemReason(error);
        }
        // Without this, a call that accepts nothing would repeat forever.
        if (written == 0)
            fail(QStringLiteral("the system accepted no more bytes"));
        data += written;
        left -= written;
    }
}

// Repeating it is harmless, which commitTogether() relies on: it finishes every file before
// commit() does so again.
void AtomicFile::finish() {
    if (m_finished)
        return;
    if (m_descriptor < 0)
        fail(QStringLiteral("the file was finished before it was opened"));
    // Must precede the rename, or a power cut could leave the new name pointing at incomplete
    // content.
    if (!syncFile(m_descriptor))
        failWithSystemReason(lastError());
    // Forgotten before closing, so that discard() after a failed close does not close the same
    // number twice.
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
    if (t_group) {
        // The group now owns the temporary; clearing the name keeps this object's destructor from
        // deleting it.
        t_group->hold({m_path, m_temporary, m_failure});
        m_committed = true;
        m_temporary.clear();
        return;
    }
    if (!replaceFile(m_temporary, m_path))
        failWithSystemReason(lastError());
    m_committed = true;
    m_temporary.clear();
    syncFolder(folderOf(m_path));
}

bool AtomicFile::commitNew() {
    finish();
    // The move itself tests whether the name is free, leaving no gap between a check and the
    // rename.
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

// If any file fails, the exception destroys `pending`, and each destructor removes its temporary.
// All temporaries exist at once, so the disk needs room for the whole set.
void AtomicFile::writeTogether(std::span<const Content> files, const QString &failure,
                               Access access) {
    std::vector<std::unique_ptr<AtomicFile>> pending;
    pending.reserve(files.size());
    for (const Content &content : files) {
        pending.push_back(std::make_unique<AtomicFile>(content.path, failure, access));
        pending.back()->open();
        pending.back()->write(content.bytes);
    }
    std::vector<AtomicFile *> written;
    written.reserve(pending.size());
    for (const auto &file : pending)
        written.push_back(file.get());
    commitTogether(written);
}

// Finishing all files first brings out a full disk before any target changes. Inside a group, the
// last loop only hands the files over.
void AtomicFile::commitTogether(std::span<AtomicFile *const> files) {
    for (AtomicFile *file : files)
        file->finish();
    // Every place is looked at once more before the first rename, so that a target that turned
    // into a link meanwhile stops them all.
    for (AtomicFile *file : files)
        static_cast<void>(file->checkTarget());
    for (AtomicFile *file : files)
        file->commit();
}

} // namespace quorvel
