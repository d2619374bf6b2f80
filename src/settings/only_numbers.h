// The port field's check: which insertions and deletions of its text are allowed.
#pragma once

#include <QString>

namespace quorvel {

// True when `change` (the text being inserted or deleted, not the resulting field text) is
// non-empty and every character is a decimal or digit numeral in Unicode, so other scripts'
// digits and superscript digits pass while letters, blanks and signs do not.
[[nodiscard]] bool only_numbers(const QString &change);

} // namespace quorvel
