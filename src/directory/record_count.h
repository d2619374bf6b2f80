// How many records a record set holds, told from its JSON text without parsing it into memory:
// a progress line can say "collected 100,000 users" at the cost of one pass over the text.
#pragma once

#include <QStringView>

namespace quorvel {

// The number of elements of the JSON array that `json` holds (white space around it allowed);
// -1 when the text is not one well-formed-looking array (an object, an empty text, an array
// that never ends). Only strings and nesting are followed: the elements themselves are not
// checked, which the report does when it reads the set.
[[nodiscard]] qsizetype countJsonRecords(QStringView json);

} // namespace quorvel
