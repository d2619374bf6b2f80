// Compact JSON with keys in a chosen order.
#include "directory/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel::json_text {

// A function, not a global, so that no other file's static initialisation can see it unbuilt.
QString nullToken() {
    return QStringLiteral("null");
}

QString str(const QString &text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString str(const char *latin1) {
    return str(QLatin1String(latin1));
}

QString strOrNull(const std::optional<QString> &text) {
    return text ? str(*text) : nullToken();
}

QString boolean(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString object(std::initializer_list<std::pair<const char *, QString>> fields) {
    QString text = QStringLiteral("{");
    for (const auto &[key, value] : fields) {
        if (text.size() > 1)
            text += u',';
        text += str(key) + u':' + value;
    }
    return text + u'}';
}

QString array(const QStringList &tokens) {
    return u'[' + tokens.join(u',') + u']';
}

} // namespace quorvel::json_text
