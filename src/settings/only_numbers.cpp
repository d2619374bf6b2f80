// The port field's check, on ICU's numeric-type property.
#include "settings/only_numbers.h"

#include <QList>

#include <unicode/uchar.h>

namespace quorvel {

bool only_numbers(const QString &change) {
    if (change.isEmpty())
        return false;
    // Code points, not UTF-16 units, so digits outside the Basic Multilingual Plane count too.
    for (const uint codePoint : change.toUcs4()) {
        const auto type = u_getIntPropertyValue(UChar32(codePoint), UCHAR_NUMERIC_TYPE);
        if (type != U_NT_DECIMAL && type != U_NT_DIGIT)
            return false;
    }
    return true;
}

} // namespace quorvel
