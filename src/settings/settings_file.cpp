// Reading and writing the line-based settings files.
#include "settings/settings_file.h"

#include "common/atomic_file.h"
#include "common/error.h"
#include "common/input_file.h"
#include "settings/settings_platform.h"
#include "settings/single_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace quorvel::settings_file {

namespace {

QString shown(const QString &path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A settings file holds a handful of short lines; anything near this is not one.
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

} // namespace

QString pathIn(const QString &folder, const QString &name) {
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

Result<QStringList> readLines(const QString &path) {
    std::optional<QByteArray> read;
    try {
        read = readInputFileIfPresent(path, kMaxSettingsFileBytes);
    } catch (const InputFileError &error) {
        return Failure{QStringLiteral("Could not read the settings file \"%1\": %2.")
                           .arg(shown(path), error.reason())};
    }
    if (!read)
        return QStringList();
    const QByteArray &bytes = *read;
    QStringDecoder decoder(QStringConverter::System);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return Failure{QStringLiteral("Could not read the settings file \"%1\": it is not text in "
                                      "the system's encoding. Choose the settings again and save "
                                      "them.")
                           .arg(shown(path))};

    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

Result<void> refuseLineBreaks(const QString &path, std::initializer_list<LabelledValue> values) {
    for (const LabelledValue &setting : values) {
        if (holdsLineBreak(setting.value))
            return Failure{QStringLiteral("Could not save the settings file \"%1\": \"%2\" holds "
                                          "a line break. Remove it and save again.")
                               .arg(shown(path), setting.label)};
    }
    return {};
}

Result<void> writeLines(const QString &path, const QStringList &lines, bool ownerOnly) {
    const QString text = lines.join(settings_platform::lineEnd());
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder(text);
    // A code page that cannot hold a character substitutes it; decoding back reveals that.
    QStringDecoder decoder(QStringConverter::System);
    if (encoder.hasError() || QString(decoder(bytes)) != text || decoder.hasError())
        return Failure{QStringLiteral("Could not save the settings file \"%1\": a setting holds "
                                      "characters that the system's text encoding cannot store.")
                           .arg(shown(path))};

    // Owner-only is set on the temporary file before anything is written, so the content is
    // never readable by others, not even for a moment, and an older, looser file is tightened.
    try {
        AtomicFile::write(QFileInfo(path).absoluteFilePath(), bytes,
                          QStringLiteral("Could not save the settings file \"%1\": %2."),
                          ownerOnly ? AtomicFile::Access::OwnerOnly : AtomicFile::Access::Kept);
    } catch (const Error &error) {
        return Failure{error.message()};
    }
    return {};
}

} // namespace quorvel::settings_file
