// Reading and writing the line-based settings files: the platform's text encoding and line end,
// tolerant reading, atomic writing.
#pragma once

#include "common/result.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace quorvel::settings_file {

// `name` inside `folder`; an empty folder means the current working directory at the moment
// the file is opened.
[[nodiscard]] QString pathIn(const QString &folder, const QString &name);

// The file's lines, each trimmed of white space at both ends; LF, CR LF and CR all end a line,
// and a line end after the last line adds no empty line. No lines when the file does not exist,
// as when it is empty. Fails when it exists but cannot be read, is not a regular file, holds
// more than 1 MiB, or is not text in the system encoding.
[[nodiscard]] Result<QStringList> readLines(const QString &path);

// A setting's value with the label the user knows it by on its page.
struct LabelledValue {
    QLatin1StringView label;
    const QString &value;
};

// Fails naming the first setting whose value holds a line break, which would shift every later
// line of the file; the file is not touched.
[[nodiscard]] Result<void> refuseLineBreaks(const QString &path,
                                            std::initializer_list<LabelledValue> values);

// Replaces the file with `lines` joined by the platform's line end, none after the last. The
// earlier file stays untouched unless the whole new one was written.
[[nodiscard]] Result<void> writeLines(const QString &path, const QStringList &lines,
                                      bool ownerOnly);

} // namespace quorvel::settings_file
