// Where the settings passphrase (the key of the stored mail password) comes from. There is no
// built-in value.
#pragma once

#include "common/result.h"

#include <QString>

namespace quorvel {

// The installation's passphrase file, fixed when Quorvel is built (QUORVEL_PASSPHRASE_FILE).
[[nodiscard]] QString installationPassphraseFile();

// The per-user passphrase file inside the user's configuration folder.
[[nodiscard]] QString userPassphraseFile();

// The settings passphrase, taken from the first of: the environment variable
// QUORVEL_SETTINGS_PASSPHRASE (when not empty), its file or its systemd credential; the first line
// of `installationFile` (when it exists); the per-user passphrase file, created with a random
// passphrase on first use and readable by its owner only. Fails when the chosen source cannot be
// used. The value is never printed.
[[nodiscard]] Result<QString>
settingsPassphrase(const QString &installationFile = installationPassphraseFile());

} // namespace quorvel
