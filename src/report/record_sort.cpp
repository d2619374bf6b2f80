// Reading record sets and ordering records by a text key.
#include "report/record_sort.h"

#include "common/error.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorvel {

namespace {

QString foldCase(const QString &text) {
    // ASCII folds to its lower case; only other texts need ICU.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        QString folded = text;
        for (QChar &c : folded) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
        }
        return folded;
    }
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    QString folded(text.size() * 3 + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written =
        u_strFoldCase(reinterpret_cast<UChar *>(folded.data()), static_cast<int32_t>(folded.size()),
                      source, length, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return text;
    folded.truncate(written);
    return folded;
}

bool hasSurrogates(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
}

// A text with whether it holds characters beyond U+FFFF: without them, UTF-16 code-unit order
// (Qt's fast comparison) is code-point order; with them, ICU compares by code points.
struct SortText {
    QString text;
    bool surrogates;
};

// The first four UTF-16 code units, most significant first; a shorter text is padded with
// zeros, which sort before any character, as a shorter text sorts before its extensions.
std::uint64_t sortPrefix(const QString &text) {
    std::uint64_t prefix = 0;
    for (qsizetype i = 0; i < 4; ++i)
        prefix = (prefix << 16) | (i < text.size() ? text.at(i).unicode() : 0u);
    return prefix;
}

int compareCodePoints(const SortText &a, const SortText &b) {
    if (!a.surrogates && !b.surrogates)
        return QStringView(a.text).compare(QStringView(b.text));
    return u_strCompare(
        reinterpret_cast<const UChar *>(a.text.utf16()), static_cast<int32_t>(a.text.size()),
        reinterpret_cast<const UChar *>(b.text.utf16()), static_cast<int32_t>(b.text.size()), true);
}

} // namespace

QJsonValue parseJsonText(const QString &text, const QString &what) {
    const auto firstToken =
        std::find_if(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
    if (firstToken == text.cend())
        throw Error(QStringLiteral("The %1 is empty: the collection printed nothing.").arg(what));
    // The reader takes arrays and objects; any other value is read wrapped in an array.
    const bool container = *firstToken == u'[' || *firstToken == u'{';
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        container ? text.toUtf8() : QByteArray("[") + text.toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError)
        throw Error(
            QStringLiteral("The %1 is not valid JSON (%2).").arg(what, error.errorString()));
    if (container)
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    if (document.array().size() != 1)
        throw Error(QStringLiteral("The %1 is not valid JSON (more than one value).").arg(what));
    return document.array().first();
}

QJsonArray parseRecordArray(const QString &text, const QString &what) {
    const QJsonValue value = parseJsonText(text, what);
    if (!value.isArray())
        throw Error(QStringLiteral("The %1 is not a JSON array of records.").arg(what));
    const QJsonArray records = value.toArray();
    for (const QJsonValue &record : records) {
        if (!record.isObject())
            throw Error(QStringLiteral("The %1 holds an element that is not a record.").arg(what));
    }
    return records;
}

QJsonArray sort_json_by_key(const QJsonValue &json_data, const QString &sort_key) {
    if (json_data.isObject())
        throw Error(QStringLiteral(
            "El JSON debe ser una lista de diccionarios para ordenar por una clave específica."));
    if (!json_data.isArray())
        throw Error(QStringLiteral("Formato de JSON no soportado."));

    struct Keyed {
        std::uint64_t prefix; // the folded text's first four code units, for quick decisions
        SortText folded;
        SortText plain;
        qsizetype index;
    };
    const QJsonArray records = json_data.toArray();
    std::vector<Keyed> keys;
    keys.reserve(static_cast<std::size_t>(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QJsonValue key = records.at(i).toObject().value(sort_key);
        if (!records.at(i).isObject() || !key.isString())
            throw Error(
                QStringLiteral("Record %1 has no text under \"%2\".").arg(i + 1).arg(sort_key));
        const QString plain = key.toString();
        const bool surrogates = hasSurrogates(plain);
        QString folded = foldCase(plain);
        keys.push_back(
            {sortPrefix(folded), {std::move(folded), surrogates}, {plain, surrogates}, i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed &a, const Keyed &b) {
        // Without surrogates, code-unit order is code-point order, so differing prefixes decide.
        if (a.prefix != b.prefix && !a.folded.surrogates && !b.folded.surrogates)
            return a.prefix < b.prefix;
        if (const int folded = compareCodePoints(a.folded, b.folded); folded != 0)
            return folded < 0;
        return compareCodePoints(a.plain, b.plain) < 0;
    });
    QJsonArray sorted;
    for (const Keyed &key : keys)
        sorted.append(records.at(key.index));
    return sorted;
}

} // namespace quorvel
