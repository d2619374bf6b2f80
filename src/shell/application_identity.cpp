// The desktop program's name, version, desktop file name and icon.
#include "shell/application_identity.h"

#include "build_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace quorvel {

// Tells Qt who the program is in two steps. Name and version need no display, so main sets them
// before it answers --help; the desktop file name and icon wait for the QApplication.
void setApplicationNames() {
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationVersion(QLatin1String(QUORVEL_VERSION));
}

QIcon installedIcon() {
    const QString name = QStringLiteral("quorvel");
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    // Relative to the executable, not the working directory: a program in /usr/bin looks in
    // /usr/share.
    const QDir share(QCoreApplication::applicationDirPath() + QStringLiteral("/../share"));
    const QString installed =
        share.filePath(QStringLiteral("icons/hicolor/256x256/apps/quorvel.png"));
    if (QFileInfo::exists(installed))
        return QIcon(installed);
    return QIcon(QStringLiteral(":/quorvel/quorvel.png"));
}

void setDesktopIdentity(QGuiApplication &application) {
    // The setters are static; the parameter only makes callers have the application first.
    static_cast<void>(application);
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvel"));
    QGuiApplication::setWindowIcon(installedIcon());
}

} // namespace quorvel
