// A secret file's permission bits: any group or other bit is refused, since the secret may
// already have been seen by others.
#include "common/secret_file_access.h"

#include <QFile>
#include <QLatin1Char>

#include <sys/stat.h>

namespace quorvel::secret_file_access {

std::optional<QString> openToOthers(const QString &path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return std::nullopt;
    return QStringLiteral("mode %1").arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

QString ownerOnlyExample(const QString &) {
    return QStringLiteral("chmod 600");
}

} // namespace quorvel::secret_file_access
