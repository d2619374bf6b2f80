// Reading a secret from the environment, a file or a systemd credential: the one place that
// knows the _FILE variables and the credential names.
#include "common/environment_secret.h"

#include "common/error.h"
#include "common/input_file.h"
#include "common/secret_file_access.h"

#include <QDir>

namespace quorvel {

namespace {

// A password or passphrase is short; the bound keeps a wrongly named file out of memory.
constexpr qint64 kLargestSecretFile = 64 * 1024;

// The path as it was given, in the platform's separators.
QString nativePath(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// A secret others can read is a mistake to be mended, not read past.
void requireOwnerOnly(const QString &origin, const QString &path) {
    if (const std::optional<QString> why = secret_file_access::openToOthers(path))
        throw Error(
            QStringLiteral("%1 \"%2\" can be read or changed by others than its owner "
                           "(%3): make it owner-only, for example with %4")
                .arg(origin, nativePath(path), *why, secret_file_access::ownerOnlyExample(path)));
}

QString secretOfFile(const QString &origin, const QString &path) {
    requireOwnerOnly(origin, path);
    QByteArray line;
    try {
        line = readInputFile(path, kLargestSecretFile);
    } catch (const InputFileError &error) {
        throw Error(QStringLiteral("%1 \"%2\" cannot be read: %3")
                        .arg(origin, nativePath(path), error.reason()));
    }
    if (const qsizetype end = line.indexOf('\n'); end >= 0)
        line.truncate(end);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        throw Error(QStringLiteral("%1 \"%2\" is empty: write the secret on its first line")
                        .arg(origin, nativePath(path)));
    return QString::fromUtf8(line);
}

bool bothGiven(const EnvironmentSecret &secret) {
    return !qEnvironmentVariable(secret.variable).isEmpty() &&
           !qEnvironmentVariable(secret.fileVariableName().toLatin1().constData()).isEmpty();
}

QString conflictMessage(const EnvironmentSecret &secret) {
    return QStringLiteral("%1 and %2 are both set: set only one of them")
        .arg(secret.variableName(), secret.fileVariableName());
}

} // namespace

std::optional<QString> readEnvironmentSecret(const EnvironmentSecret &secret) {
    if (bothGiven(secret))
        throw Error(conflictMessage(secret));
    if (const QString value = qEnvironmentVariable(secret.variable); !value.isEmpty())
        return value;
    const QString fileVariable = secret.fileVariableName();
    if (const QString path = qEnvironmentVariable(fileVariable.toLatin1().constData());
        !path.isEmpty())
        return secretOfFile(QStringLiteral("the file of %1").arg(fileVariable), path);
    const QString credentials = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    if (credentials.isEmpty())
        return std::nullopt;
    const QString path = QDir(credentials).filePath(QLatin1String(secret.credential));
    if (!inputFilePresent(path))
        return std::nullopt;
    return secretOfFile(QStringLiteral("the credential %1").arg(QLatin1String(secret.credential)),
                        path);
}

std::optional<QString> environmentSecretConflict() {
    for (const EnvironmentSecret &secret :
         {kLdapPasswordSecret, kSmtpPasswordSecret, kSettingsPassphraseSecret}) {
        if (bothGiven(secret))
            return conflictMessage(secret);
    }
    return std::nullopt;
}

} // namespace quorvel
