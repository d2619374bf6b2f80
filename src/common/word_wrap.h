// Breaking a text into lines at spaces, for the help text and the report's longer sentences.
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// The words of `text` (split at spaces, runs of them counting as one) joined into lines of at
// most `width` characters; a word longer than that stands on a line of its own.
[[nodiscard]] QStringList wordWrapped(const QString &text, qsizetype width);

} // namespace quorvel
