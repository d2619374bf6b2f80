// Making the missing levels of an output folder, and taking them back.
#include "job/made_folder.h"

#include "common/error.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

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

Error cannotMake(const QString &path, const QString &reason) {
    return Error(
        QStringLiteral("the output folder \"%1\" cannot be created: %2").arg(path, reason));
}

} // namespace

void MadeFolder::checkCanMake(const QString &path) {
    if (path.isEmpty())
        throw Error(QStringLiteral("no output folder given"));
    const QFileInfo target(path);
    if (target.exists() && !target.isDir())
        throw Error(QStringLiteral("the output folder \"%1\" is a file").arg(path));
    if (target.isDir())
        return;
    const Levels levels = levelsOf(path);
    const QFileInfo existing(levels.existing);
    if (!existing.isDir())
        throw cannotMake(path, QStringLiteral("\"%1\" is not a folder").arg(levels.existing));
    if (!existing.isWritable())
        throw cannotMake(
            path, QStringLiteral("the folder \"%1\" may not be written").arg(levels.existing));
}

MadeFolder::MadeFolder(const QString &path) {
    checkCanMake(path);
    for (const QString &level : levelsOf(path).missing) {
        // The system's reason ("Permission denied", "No such file or directory"), which
        // QDir::mkdir keeps to itself.
        std::error_code failure;
        if (!std::filesystem::create_directory(std::filesystem::path(level.toStdU16String()),
                                               failure)) {
            removeMade();
            const QString reason = failure ? QString::fromLocal8Bit(failure.message())
                                           : QStringLiteral("something else is there now");
            throw cannotMake(path, level == QDir::cleanPath(QFileInfo(path).absoluteFilePath())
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
