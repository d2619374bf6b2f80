// The desktop program's command line.
#include "shell/start_options.h"

#include "common/error.h"
#include "settings/settings_platform.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace quorvel {

QString userSettingsFolder() {
    return QDir(settings_platform::userConfigFolder()).filePath(QStringLiteral("quorvel"));
}

StartOptions startOptionsFromArguments(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Quorvel: the Active Directory health report, in a window."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption folder(
        QStringLiteral("settings-dir"),
        QStringLiteral("Keep configurations.cnf and email-configurations.cnf in DIR instead of "
                       "the working directory."),
        QStringLiteral("DIR"));
    const QCommandLineOption user(QStringLiteral("user-settings"),
                                  QStringLiteral("Keep the settings files in %1.")
                                      .arg(QDir::toNativeSeparators(userSettingsFolder())));
    parser.addOptions({folder, user});
    if (!parser.parse(arguments))
        throw Error(parser.errorText());
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        return {QString(), parser.helpText()};
    if (parser.isSet(version))
        return {QString(),
                QStringLiteral("quorvel %1\n").arg(QCoreApplication::applicationVersion())};
    if (!parser.positionalArguments().isEmpty())
        throw Error(QStringLiteral("unexpected argument %1")
                        .arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(folder) && parser.isSet(user))
        throw Error(QStringLiteral("--settings-dir and --user-settings exclude each other"));
    if (parser.isSet(user))
        return {userSettingsFolder(), QString()};
    if (parser.isSet(folder)) {
        if (parser.value(folder).isEmpty())
            throw Error(QStringLiteral("--settings-dir needs a folder"));
        return {parser.value(folder), QString()};
    }
    return {};
}

void prepareSettingsFolder(const QString &folder) {
    if (folder.isEmpty() || QDir(folder).exists())
        return;
    // Only a folder created here gets these permissions; an existing one has returned above and
    // keeps its own. mkpath also creates missing parents, but the mode is set on the last folder
    // alone.
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
}

} // namespace quorvel
