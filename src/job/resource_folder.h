// The resource folder: where the images Quorvel is installed with are found.
#pragma once

#include "report/resource_resolver.h"

#include <QString>

namespace quorvel {

// The folder of the read-only images. A program started from an installation uses the
// installation's data folder (share/quorvel beside the program's bin folder, when it holds
// Covers and Images), whatever the working directory; otherwise, as in a build tree, the
// current working directory, made absolute.
[[nodiscard]] QString resourceFolder();

// The installation's data folder of the running program, or an empty text when the program
// does not run from an installation.
[[nodiscard]] QString installedDataFolder();

// Joins the resource folder and a relative resource path written with backslashes
// ("Images\check.png"). On a case-sensitive file system each component is matched ignoring
// case, so "images\Moon.png" finds Images/Moon.png. Checks nothing: the file need not exist.
[[nodiscard]] QString resource_path(const QString &relativePath);

// resource_path() as the report's resolver of its own images.
[[nodiscard]] const ResourceResolver &resourceFolderResolver();

} // namespace quorvel
