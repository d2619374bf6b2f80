// Outside values cut for messages.
#include "common/excerpt.h"

namespace quorvel {

QString excerpt(QStringView value, qsizetype length) {
    if (value.size() <= length)
        return value.toString();
    qsizetype kept = length;
    if (value.at(kept).isLowSurrogate())
        --kept;
    return value.first(kept).toString() + QChar(0x2026);
}

} // namespace quorvel
