// The resource folder: where the images Quorvel is installed with are found.
#pragma once

#include <QString>

namespace quorvel {

// The folder of the read-only images: the current working directory, made absolute.
[[nodiscard]] QString resourceFolder();

// Joins the resource folder and a relative resource path written with backslashes
// ("Images\check.png"). On a case-sensitive file system each component is matched ignoring
// case, so "images\Moon.png" finds Images/Moon.png. Checks nothing: the file need not exist.
[[nodiscard]] QString resource_path(const QString &relativePath);

} // namespace quorvel
