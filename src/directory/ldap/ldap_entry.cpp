// Attribute look-up of one LDAP entry.
#include "directory/ldap/ldap_entry.h"

namespace quorvel {

void LdapEntry::add(const QString &attribute, QByteArray value) {
    // The first value creates the list and later ones are appended, so values keep the order in
    // which they were added. Every look-up below folds the name in the same way.
    m_values[attribute.toLower()].append(std::move(value));
}

bool LdapEntry::has(const QString &attribute) const {
    return m_values.contains(attribute.toLower());
}

QList<QByteArray> LdapEntry::values(const QString &attribute) const {
    return m_values.value(attribute.toLower());
}

QByteArray LdapEntry::value(const QString &attribute) const {
    const auto it = m_values.constFind(attribute.toLower());
    if (it == m_values.cend() || it->isEmpty())
        return {};
    return it->constFirst();
}

std::optional<QString> LdapEntry::text(const QString &attribute) const {
    // Checked first because value() alone can't tell an absent attribute from an empty one.
    if (!has(attribute))
        return std::nullopt;
    return QString::fromUtf8(value(attribute));
}

std::optional<qint64> LdapEntry::number(const QString &attribute) const {
    if (!has(attribute))
        return std::nullopt;
    bool ok = false;
    // Surrounding blanks are allowed, so " 42 " gives 42. Empty text, trailing letters or a number
    // beyond 64 bits clear `ok` and give nothing, not 0.
    const qint64 result = value(attribute).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return result;
}

} // namespace quorvel
