// The resource folder and the mapping of Windows-style relative resource paths onto it.
#include "job/resource_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace quorvel {

QString installedDataFolder() {
    // The program's own folder is known only once the application object exists; before that
    // (or in a program without one) the working directory serves, as in a build tree.
    if (QCoreApplication::instance() == nullptr)
        return {};
    // The package lays out <prefix>/bin/<program> and <prefix>/share/quorvel/{Covers,Images};
    // the folder is found relative to the program, so an unpacked or relocated package works
    // too. A build tree has no such folder beside its programs.
    const QDir data(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quorvel"));
    const QFileInfo covers(data.filePath(QStringLiteral("Covers")));
    const QFileInfo images(data.filePath(QStringLiteral("Images")));
    if (!covers.isDir() || !images.isDir())
        return {};
    return data.canonicalPath();
}

QString resourceFolder() {
    const QString installed = installedDataFolder();
    return installed.isEmpty() ? QDir::currentPath() : installed;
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

const ResourceResolver &resourceFolderResolver() {
    class ResourceFolderResolver final : public ResourceResolver {
    public:
        QString path(const QString &relativePath) const override {
            return resource_path(relativePath);
        }
    };
    static const ResourceFolderResolver resolver;
    return resolver;
}

} // namespace quorvel
