// The resource folder and the mapping of Windows-style relative resource paths onto it.
#include "job/resource_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace quorvel {

QString resourceFolder() {
    return QDir::currentPath();
}

namespace {
// The entry of `folder` whose name equals `name` ignoring case; `name` itself when none does.
QString matchIgnoringCase(const QDir &folder, const QString &name) {
    if (QFileInfo::exists(folder.filePath(name)))
        return name;
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}
} // namespace

QString resource_path(const QString &relativePath) {
    static const QRegularExpression separators(QStringLiteral("[\\\\/]+"));
    QString path = resourceFolder();
    for (const QString &component : relativePath.split(separators, Qt::SkipEmptyParts))
        path = QDir(path).filePath(matchIgnoringCase(QDir(path), component));
    return path;
}

} // namespace quorvel
