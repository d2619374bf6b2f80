// One directory object as an LDAP search returned it: its DN and its attribute values.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

class LdapEntry {
public:
    QString dn;

    // Values appended under the attribute name, looked up ignoring letter case; the ";range="
    // option of a ranged attribute is not part of the name.
    void add(const QString &attribute, QByteArray value);

    [[nodiscard]] bool has(const QString &attribute) const;
    [[nodiscard]] QList<QByteArray> values(const QString &attribute) const;
    // The first value, null when the attribute is absent.
    [[nodiscard]] QByteArray value(const QString &attribute) const;
    // The first value as UTF-8 text; nothing when absent.
    [[nodiscard]] std::optional<QString> text(const QString &attribute) const;
    // The first value as a decimal integer; nothing when absent or not a number.
    [[nodiscard]] std::optional<qint64> number(const QString &attribute) const;

private:
    QHash<QString, QList<QByteArray>> m_values;
};

} // namespace quorvel
