// Compact JSON of record sets.
#include "directory/json_text.h"

#include "common/utf8_text.h"

#include <array>
#include <type_traits>

namespace quorvel::json_text {

namespace {

// What a string token holds for a code unit that is not copied as it is: a short escape, else
// \u and four hex digits. `room` holds the latter while it is used.
QLatin1StringView escapeOf(char16_t unit, std::array<char, 6> &room) {
    switch (unit) {
    case u'"':
        return QLatin1StringView("\\\"");
    case u'\\':
        return QLatin1StringView("\\\\");
    case u'\b':
        return QLatin1StringView("\\b");
    case u'\f':
        return QLatin1StringView("\\f");
    case u'\n':
        return QLatin1StringView("\\n");
    case u'\r':
        return QLatin1StringView("\\r");
    case u'\t':
        return QLatin1StringView("\\t");
    default:
        break;
    }
    // Other control characters, and a surrogate without its partner, which UTF-8 cannot carry.
    static constexpr char hex[] = "0123456789abcdef";
    room = {'\\',
            'u',
            hex[(unit >> 12) & 0xf],
            hex[(unit >> 8) & 0xf],
            hex[(unit >> 4) & 0xf],
            hex[unit & 0xf]};
    return QLatin1StringView(room.data(), room.size());
}

// The one rule of the string token: `plain(from, to)` for each run of units copied as they are,
// `escaped(text)` for each unit written as an escape, in their order.
template <typename Unit, typename Plain, typename Escaped>
void scanString(const Unit *text, qsizetype size, Plain plain, Escaped escaped) {
    std::array<char, 6> room{};
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<char16_t>(text[i]);
        if (c >= 0x20 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < size &&
            QChar::isLowSurrogate(static_cast<char16_t>(text[i + 1]))) {
            ++i;
            continue;
        }
        if (i > plainFrom)
            plain(plainFrom, i);
        plainFrom = i + 1;
        escaped(escapeOf(c, room));
    }
    if (size > plainFrom)
        plain(plainFrom, size);
}

void appendAsUtf8(QByteArray &out, QAnyStringView text) {
    text.visit([&out](auto view) {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>)
            out += view.toString().toUtf8(); // never kept so
        else
            appendUtf8(out, view);
    });
}

} // namespace

void appendString(QString &out, QStringView text) {
    out += u'"';
    scanString(
        text.utf16(), text.size(),
        [&](qsizetype from, qsizetype to) { out += text.mid(from, to - from); },
        [&](QLatin1StringView escape) { out += escape; });
    out += u'"';
}

void appendString(QByteArray &out, QAnyStringView text) {
    out.append('"');
    text.visit([&out](auto view) {
        if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
            const char *latin1 = view.data();
            scanString(
                reinterpret_cast<const unsigned char *>(latin1), view.size(),
                [&](qsizetype from, qsizetype to) {
                    appendUtf8(out, QLatin1StringView(latin1 + from, to - from));
                },
                [&](QLatin1StringView escape) { appendAscii(out, escape); });
        } else {
            // Texts beyond Latin-1 are few: they take the QString token's own way to UTF-8.
            QString token;
            appendString(token, view.toString());
            out += QStringView(token).mid(1, token.size() - 2).toUtf8();
        }
    });
    out.append('"');
}

QString str(QStringView text) {
    QString token;
    appendString(token, text);
    return token;
}

namespace {

// The token of a value that is no text, in `out`'s own form; false for a text.
template <typename Out> bool appendOwnToken(Out &out, const RecordValue &value) {
    switch (value.kind()) {
    case RecordValue::Kind::Missing:
    case RecordValue::Kind::Null:
        appendAscii(out, QLatin1StringView("null"));
        return true;
    case RecordValue::Kind::Boolean:
        appendAscii(out, value.textIs(QLatin1StringView("True")) ? QLatin1StringView("true")
                                                                 : QLatin1StringView("false"));
        return true;
    case RecordValue::Kind::Number:
    case RecordValue::Kind::Composite:
    case RecordValue::Kind::Text:
        break;
    }
    return false;
}

} // namespace

void appendValue(QString &out, const RecordValue &value) {
    if (appendOwnToken(out, value))
        return;
    if (value.isText())
        appendString(out, value.text());
    else
        out += value.text(); // a number's digits, a composite value's compact JSON
}

void appendValue(QByteArray &out, const RecordValue &value) {
    if (appendOwnToken(out, value))
        return;
    RecordValue::Unpacked room;
    const QAnyStringView text = value.storedText(room);
    if (value.isText())
        appendString(out, text);
    else
        appendAsUtf8(out, text);
}

QString array(const QStringList &objects) {
    return u'[' + objects.join(u',') + u']';
}

} // namespace quorvel::json_text
