// The settings passphrase: environment, installation file, or a random per-user passphrase.
#include "settings/settings_passphrase.h"

#include "common/atomic_file.h"
#include "common/environment_secret.h"
#include "common/error.h"
#include "common/input_file.h"
#include "settings/fernet_crypto.h"
#include "settings/settings_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef QUORVEL_PASSPHRASE_FILE
#error "QUORVEL_PASSPHRASE_FILE must be defined by the build"
#endif

namespace quorvel {

namespace {

// The passphrase of a file: its first line without the line end, otherwise exactly as written.
Result<QString> readPassphraseFile(const QString &path) {
    // A passphrase is at most 32 characters; the bound keeps a wrong file out of memory.
    constexpr qint64 maxBytes = 64 * 1024;
    QByteArray line;
    try {
        // The reader throws, while the callers here work with Result, so its error becomes a
        // Failure carrying the path and the reason.
        line = readInputFile(path, maxBytes);
    } catch (const InputFileError &error) {
        return Failure{QStringLiteral("Could not read the settings passphrase file \"%1\": %2.")
                           .arg(QDir::toNativeSeparators(path), error.reason())};
    }
    // The cut keeps the line feed itself so that the loop below removes it together with a
    // carriage return before it: "abc\r\nnote" becomes "abc\r\n", then "abc". Spaces are not
    // trimmed and stay part of the passphrase.
    if (const qsizetype end = line.indexOf('\n'); end >= 0)
        line.truncate(end + 1);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // A blank first line ends up here too, even when later lines hold text.
    if (line.isEmpty())
        return Failure{QStringLiteral("The settings passphrase file \"%1\" is empty; write the "
                                      "passphrase on its first line.")
                           .arg(QDir::toNativeSeparators(path))};
    return QString::fromUtf8(line);
}

// 24 random bytes in URL-safe Base64: 32 ASCII characters, so exactly one key's worth.
Result<QString> randomPassphrase() {
    // 24 is a multiple of 3, so the Base64 text needs no "=" padding.
    const std::optional<QByteArray> random = fernet_crypto::randomBytes(24);
    if (!random)
        return Failure{QStringLiteral("Could not create a settings passphrase: the system's "
                                      "random number source failed.")};
    return QString::fromLatin1(random->toBase64(QByteArray::Base64UrlEncoding));
}

// Returns the passphrase that is in the file afterwards, whether this call wrote it or another
// process did; a token made under any other value could not be opened on the next start.
Result<QString> createUserPassphrase(const QString &path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return Failure{QStringLiteral("Could not create the folder \"%1\" for the settings "
                                      "passphrase.")
                           .arg(QDir::toNativeSeparators(folder))};
    // The execute bit is what lets the owner reach files inside a folder. A folder that already
    // existed gets these permissions as well.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Drawn before the file is opened, so a failing random source leaves no file behind.
    const Result<QString> passphrase = randomPassphrase();
    if (!passphrase)
        return passphrase;
    bool created = false;
    try {
        AtomicFile file(path,
                        QStringLiteral("Could not create the settings passphrase file \"%1\": %2."),
                        AtomicFile::Access::OwnerOnly);
        file.open();
        // The line feed is stripped again by readPassphraseFile, so later runs get the same string
        // as this one.
        file.write(QByteArray(passphrase->toLatin1() + '\n'));
        created = file.commitNew();
    } catch (const Error &error) {
        return Failure{error.message()};
    }
    // When another Quorvel created the file meanwhile, its passphrase wins.
    if (!created)
        return readPassphraseFile(path);
    return passphrase;
}

} // namespace

QString installationPassphraseFile() {
    return QStringLiteral(QUORVEL_PASSPHRASE_FILE);
}

QString userPassphraseFile() {
    return QDir(settings_platform::userConfigFolder())
        .filePath(QStringLiteral("quorvel/settings-passphrase"));
}

// The presence of a source decides, not its content: a file that exists but is unreadable or empty
// ends in a Failure instead of falling through to the next source. Falling through would yield a
// different passphrase, under which the stored passwords could not be opened.
Result<QString> settingsPassphrase(const QString &installationFile) {
    try {
        if (std::optional<QString> fromEnvironment =
                readEnvironmentSecret(kSettingsPassphraseSecret))
            return std::move(*fromEnvironment);
    } catch (const Error &error) {
        return Failure{error.message()};
    }
    if (inputFilePresent(installationFile))
        return readPassphraseFile(installationFile);
    const QString userFile = userPassphraseFile();
    if (inputFilePresent(userFile))
        return readPassphraseFile(userFile);
    // Another process may create the file after the check above; createUserPassphrase then reads
    // that file.
    return createUserPassphrase(userFile);
}

} // namespace quorvel
