// Where the desktop program keeps its settings files, as its command line says:
//   quorvel                      the working directory, as when started by hand from a folder
//   quorvel --settings-dir DIR   the folder DIR
//   quorvel --user-settings      $XDG_CONFIG_HOME/quorvel (else ~/.config/quorvel), as the
//                                installed desktop entry starts it
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// The user's own settings folder: "quorvel" in the configuration folder, beside the
// per-user settings passphrase.
[[nodiscard]] QString userSettingsFolder();

struct StartOptions {
    // Empty for the working directory.
    QString settingsFolder;
    // Set when --help or --version was given: the program prints it and ends.
    QString helpText;
};

// What `arguments` (the program's name first) ask for. Throws Error for an unknown option, a
// missing DIR, or both options at once.
[[nodiscard]] StartOptions startOptionsFromArguments(const QStringList &arguments);

// Creates `folder` when it is missing, readable by its owner only, as the passphrase beside it
// is. A folder that cannot be made shows later, when a "Save" says why it failed.
void prepareSettingsFolder(const QString &folder);

} // namespace quorvel
