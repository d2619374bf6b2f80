// Values from outside (record values, script output, file content, server replies) as they are
// quoted in messages: cut to a length a person can read, so a hostile value cannot make a message
// of megabytes.
#pragma once

#include <QString>
#include <QStringView>

namespace quorvel {

// The most UTF-16 units of an outside value a message quotes.
inline constexpr qsizetype kExcerptLength = 200;

// `value` itself when it has at most `length` units, else its beginning up to that length
// followed by "…"; a character outside the Basic Multilingual Plane is never cut in half.
[[nodiscard]] QString excerpt(QStringView value, qsizetype length = kExcerptLength);

} // namespace quorvel
