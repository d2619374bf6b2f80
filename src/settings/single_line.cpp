// Line breaks in setting values.
#include "settings/single_line.h"

#include <QRegularExpression>

namespace quorvel {

namespace {

// Compiled on the first call and shared afterwards. CR LF stands first in the pattern, so
// joinedLines turns "a\r\nb" into "a b" with one space, not two.
const QRegularExpression &lineBreak() {
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\r\n\u0085\u2028\u2029]"));
    return breaks;
}

} // namespace

bool holdsLineBreak(const QString &text) {
    return text.contains(lineBreak());
}

QString joinedLines(const QString &text) {
    QString joined = text;
    joined.replace(lineBreak(), QStringLiteral(" "));
    return joined;
}

} // namespace quorvel
