// Who the desktop program is to the desktop: its name, version, desktop file name (the Wayland
// app id and the X11 window class the desktop matches with quorvel.desktop) and window icon.
#pragma once

#include <QIcon>

class QGuiApplication;

namespace quorvel {

// The name and version, which --help and --version need before there is any display.
void setApplicationNames();

// The desktop file name and the window icon; needs the GUI application.
void setDesktopIdentity(QGuiApplication &application);

// The icon the package installs: from the icon theme, else the installed file beside the
// program's folder (../share/icons/...), else the copy built into the program.
[[nodiscard]] QIcon installedIcon();

} // namespace quorvel
