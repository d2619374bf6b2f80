// Reading record sets and ordering records by a text key.
#include "report/record_sort.h"

#include "common/error.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <vector>

namespace quorvel {

namespace {

QString foldCase(const QString &text) {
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

// Code-point order (UTF-16 code-unit order differs for characters beyond U+FFFF).
int compareCodePoints(const QString &a, const QString &b) {
    return u_strCompare(reinterpret_cast<const UChar *>(a.utf16()), static_cast<int32_t>(a.size()),
                        reinterpret_cast<const UChar *>(b.utf16()), static_cast<int32_t>(b.size()),
                        true);
}

} // namespace

QJsonValue parseJsonText(const QString &text, const QString &what) {
    if (text.trimmed().isEmpty())
        throw Error(QStringLiteral("The %1 is empty: the collection printed nothing.").arg(what));
    // Wrapping the text in an array lets the reader accept any JSON value at the top level.
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1)
        throw Error(QStringLiteral("The %1 is not valid JSON (%2).")
                        .arg(what, error.error != QJsonParseError::NoError
                                       ? error.errorString()
                                       : QStringLiteral("more than one value")));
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
        QString folded;
        QString plain;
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
        keys.push_back({foldCase(plain), plain, i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed &a, const Keyed &b) {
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
