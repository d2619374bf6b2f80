// Counting the elements of a JSON array by following its strings and nesting.
#include "directory/record_count.h"

namespace quorvel {

namespace {

bool isJsonSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

qsizetype countJsonRecords(QStringView json) {
    qsizetype i = 0;
    const qsizetype size = json.size();
    // A byte-order mark is what a Windows tool may put before the text.
    if (i < size && json[i] == QChar(0xFEFF))
        ++i;
    while (i < size && isJsonSpace(json[i]))
        ++i;
    if (i == size || json[i] != u'[')
        return -1;
    ++i;
    qsizetype depth = 1;
    qsizetype count = 0;
    bool inElement = false; // something of the current top-level element has been seen
    for (; i < size; ++i) {
        const QChar c = json[i];
        if (c == u'"') {
            // Skip the string, escapes included; one that never ends is no array.
            for (++i; i < size && json[i] != u'"'; ++i) {
                if (json[i] == u'\\')
                    ++i;
            }
            if (i >= size)
                return -1;
            inElement = true;
        } else if (c == u'[' || c == u'{') {
            ++depth;
            inElement = true;
        } else if (c == u']' || c == u'}') {
            if (--depth == 0) {
                if (c != u']')
                    return -1;
                for (++i; i < size; ++i) {
                    if (!isJsonSpace(json[i]))
                        return -1;
                }
                return count + (inElement ? 1 : 0);
            }
        } else if (c == u',' && depth == 1) {
            if (!inElement)
                return -1;
            ++count;
            inElement = false;
        } else if (!isJsonSpace(c)) {
            inElement = true;
        }
    }
    return -1;
}

} // namespace quorvel
