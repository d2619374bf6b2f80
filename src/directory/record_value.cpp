// The values of record fields and their text forms.
#include "directory/record_value.h"

namespace quorvel {

RecordValue RecordValue::null() {
    return {Kind::Null, QStringLiteral("None")};
}

RecordValue RecordValue::boolean(bool value) {
    // Literals share one static text, so a million flags cost no allocation.
    return {Kind::Boolean, value ? QStringLiteral("True") : QStringLiteral("False")};
}

RecordValue RecordValue::number(qint64 value) {
    return {Kind::Number, QString::number(value)};
}

RecordValue RecordValue::text(QString value) {
    return {Kind::Text, std::move(value)};
}

RecordValue RecordValue::textOrNull(const std::optional<QString> &value) {
    return value ? text(*value) : null();
}

RecordValue RecordValue::ofKind(Kind kind, QString form) {
    switch (kind) {
    case Kind::Missing:
        return {};
    case Kind::Null:
        return null();
    case Kind::Boolean:
        return boolean(form == u"True");
    case Kind::Number:
    case Kind::Text:
    case Kind::Composite:
        break;
    }
    return {kind, std::move(form)};
}

} // namespace quorvel
