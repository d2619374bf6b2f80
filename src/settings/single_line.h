// A settings file holds one value per line, so a value must never hold a line break: these
// find and remove them.
#pragma once

#include <QString>

namespace quorvel {

// Whether `text` holds a line break: CR, LF, NEL or a Unicode line or paragraph separator.
[[nodiscard]] bool holdsLineBreak(const QString &text);

// `text` with every line break turned into one space; CR LF counts as one break.
[[nodiscard]] QString joinedLines(const QString &text);

} // namespace quorvel
