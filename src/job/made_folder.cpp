// Making the missing levels of an output folder, and taking them back.
#include "job/made_folder.h"

#include "common/atomic_file_system.h"
#include "common/error.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel {

namespace {

// The levels of `path` that do not exist, outermost first, and the nearest one that does.
struct Levels {
    QStringList missing;
    QString existing;
};

Levels levelsOf(const QString &path) {
    Levels levels;
    QString level = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A dangling symbolic link is there, though QFileInfo::exists follows it.
    while (!QFileInfo::exists(level) && !QFileInfo(level).isSymLink()) {
        levels.missing.prepend(level);
        const QString parent = QFileInfo(level).path();
        if (parent == level)
            break;
        level = parent;
    }
    levels.existing = level;
    return levels;
}

Error cannotMake(const QString &folder, const QString &reason) {
    return Error(QStringLiteral("%1 cannot be created: %2").arg(folder, reason));
}

} // namespace

void MadeFolder::checkCanMake(const QString &path, const QString &role) {
    if (path.isEmpty())
        throw Error(QStringLiteral("no output folder given"));
    const QString folder = role.arg(path);
    const QFileInfo target(path);
    if (target.exists() && !target.isDir())
        throw Error(QStringLiteral("%1 is a file").arg(folder));
    if (target.isDir())
        return;
    const Levels levels = levelsOf(path);
    const QFileInfo existing(levels.existing);
    if (!existing.isDir())
        throw cannotMake(folder, QStringLiteral("\"%1\" is not a folder").arg(levels.existing));
    if (!existing.isWritable())
        throw cannotMake(
            folder, QStringLiteral("the folder \"%1\" may not be written").arg(levels.existing));
}

MadeFolder::MadeFolder(const QString &path, const QString &role) {
    checkCanMake(path, role);
    for (const QString &level : levelsOf(path).missing) {
        // Owner-only: the folders of a run hold domain data, whatever the umask would allow.
        if (!file_system::makeFolder(level, 0700)) {
            const QString reason = qt_error_string(file_system::lastError());
            removeMade();
            throw cannotMake(role.arg(path),
                             level == QDir::cleanPath(QFileInfo(path).absoluteFilePath())
                                 ? reason
                                 : QStringLiteral("\"%1\": %2").arg(level, reason));
        }
        m_made << level;
    }
}

MadeFolder::~MadeFolder() {
    removeMade();
}

void MadeFolder::removeMade() {
    // rmdir refuses a folder that is not empty: whatever someone else put there stays.
    while (!m_made.isEmpty()) {
        if (!QDir().rmdir(m_made.takeLast()))
            break;
    }
    m_made.clear();
}

} // namespace quorvel
