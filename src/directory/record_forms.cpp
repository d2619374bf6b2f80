// The failure of a section that reads a field its record lacks.
#include "directory/record_forms.h"

#include "common/error.h"

namespace quorvel {

void throwMissingField(QLatin1StringView setName, QLatin1StringView key) {
    throw Error(QStringLiteral("A record of the %1 has no field \"%2\".").arg(setName, key));
}

} // namespace quorvel
