// On Windows a file's access list decides who reads it, and it is inherited from the folder the
// administrator keeps the secret in; there are no mode bits to check.
#include "common/secret_file_access.h"

namespace quorvel::secret_file_access {

std::optional<QString> openToOthers(const QString &) {
    return std::nullopt;
}

} // namespace quorvel::secret_file_access
