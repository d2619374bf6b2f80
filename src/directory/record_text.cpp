// Text forms of record values.
#include "directory/record_text.h"

#include "common/error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStringBuilder>

#include <cmath>

namespace quorvel {

QString textForm(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers print as integers (-1, not -1.0); others in their shortest exact form.
        if (std::trunc(number) == number && std::fabs(number) < 1e18)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return QString::fromUtf8(
            (value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
                .toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("None");
}

QString nameWithAccount(const QString &givenName, const QString &surname, const QString &account) {
    return givenName % u' ' % surname % u" (" % account % u')';
}

QJsonValue requireField(const QJsonObject &record, QStringView field, const QString &setName) {
    const auto found = record.constFind(field);
    if (found == record.constEnd())
        throw Error(QStringLiteral("A record of the %1 has no field \"%2\".")
                        .arg(setName, field.toString()));
    return found.value();
}

QString fieldText(const QJsonObject &record, QStringView field, const QString &setName) {
    return textForm(requireField(record, field, setName));
}

} // namespace quorvel
