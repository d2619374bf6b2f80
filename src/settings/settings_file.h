// Reading and writing the line-based settings files: the platform's text encoding and line end,
// tolerant reading, atomic writing.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace quorvel::settings_file {

// `name` inside `folder`; an empty folder means the current working directory at the moment
// the file is opened.
[[nodiscard]] QString pathIn(const QString &folder, const QString &name);

// The file's lines, each trimmed of white space at both ends; LF, CR LF and CR all end a line,
// and a line end after the last line adds no empty line. Nothing when the file does not exist.
// Throws Error when it exists but cannot be read, is not a regular file, holds more than 1 MiB,
// or is not text in the system encoding.
[[nodiscard]] std::optional<QStringList> readLines(const QString &path);

// A setting's value with the label the user knows it by on its page.
struct LabelledValue {
    QLatin1StringView label;
    const QString &value;
};

// Throws Error naming the first setting whose value holds a line break, which would shift
// every later line of the file; the file is not touched.
void refuseLineBreaks(const QString &path, std::initializer_list<LabelledValue> values);

// Replaces the file with `lines` joined by the platform's line end, none after the last. The
// earlier file stays untouched unless the whole new one was written. Throws Error on failure.
void writeLines(const QString &path, const QStringList &lines, bool ownerOnly);

} // namespace quorvel::settings_file
