// Outside values cut for messages.
#include "common/excerpt.h"

namespace quorvel {

QString excerpt(QStringView value) {
    if (value.size() <= kExcerptLength)
        return value.toString();
    qsizetype kept = kExcerptLength;
    if (value.at(kept).isLowSurrogate())
        --kept;
    return value.first(kept).toString() + QChar(0x2026);
}

} // namespace quorvel
