// Compact JSON of record sets.
#include "directory/json_text.h"

namespace quorvel::json_text {

namespace {

void appendEscape(QString &out, char16_t unit) {
    static constexpr char16_t hex[] = u"0123456789abcdef";
    out += QStringLiteral("\\u");
    for (int shift = 12; shift >= 0; shift -= 4)
        out += QChar(hex[(unit >> shift) & 0xf]);
}

} // namespace

void appendString(QString &out, QStringView text) {
    out += u'"';
    qsizetype plainFrom = 0;
    const auto flush = [&](qsizetype upTo) {
        if (upTo > plainFrom)
            out += text.mid(plainFrom, upTo - plainFrom);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool high = QChar::isHighSurrogate(c);
        const bool paired = high && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (c >= 0x20 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c))
            continue;
        if (paired) {
            ++i;
            continue;
        }
        flush(i);
        plainFrom = i + 1;
        switch (c) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\b':
            out += QStringLiteral("\\b");
            break;
        case u'\f':
            out += QStringLiteral("\\f");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            // Other control characters, and a surrogate without its partner, which UTF-8 cannot
            // carry.
            appendEscape(out, c);
        }
    }
    flush(text.size());
    out += u'"';
}

QString str(QStringView text) {
    QString token;
    appendString(token, text);
    return token;
}

void appendValue(QString &out, const RecordValue &value) {
    switch (value.kind()) {
    case RecordValue::Kind::Missing:
    case RecordValue::Kind::Null:
        out += QStringLiteral("null");
        return;
    case RecordValue::Kind::Boolean:
        out += value.textIs(QLatin1StringView("True")) ? QStringLiteral("true")
                                                       : QStringLiteral("false");
        return;
    case RecordValue::Kind::Number:
    case RecordValue::Kind::Composite:
        out += value.text();
        return;
    case RecordValue::Kind::Text:
        break;
    }
    appendString(out, value.text());
}

QString array(const QStringList &objects) {
    return u'[' + objects.join(u',') + u']';
}

} // namespace quorvel::json_text
