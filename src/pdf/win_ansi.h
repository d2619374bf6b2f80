// Turns report texts into the single-byte Windows-1252 encoding of the PDF core fonts.
#pragma once

#include <QString>

#include <string>

namespace quorvel {

// U+0000–U+00FF become their own byte and the other Windows-1252 characters (€, Š, ™ …) their
// Windows-1252 byte; anything else is transliterated to Latin ("Łukasz" → "Lukasz",
// "Юлия" → "Ulia"), else drawn as "?". A name never makes the report fail, and no name holds it
// long: the work grows with the text's length, and only the first 1,024 UTF-16 units of a text
// that need transliteration get it (the rest become "?").
[[nodiscard]] std::string toWinAnsi(const QString &text);

} // namespace quorvel
