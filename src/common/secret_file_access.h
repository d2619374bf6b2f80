// Whether someone other than a secret file's owner can reach it (secret_file_access_posix.cpp,
// secret_file_access_win.cpp).
#pragma once

#include <QString>

#include <optional>

namespace quorvel::secret_file_access {

// Why others can read or change the file at `path` ("mode 0644", "its access list lets Everyone
// read it"), or nothing when only its owner can, or when the file cannot be looked at (reading it
// then names the reason).
[[nodiscard]] std::optional<QString> openToOthers(const QString &path);

// A command that makes the file at `path` its owner's alone, for the message that refuses it.
[[nodiscard]] QString ownerOnlyExample(const QString &path);

} // namespace quorvel::secret_file_access
