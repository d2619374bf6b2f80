// How the report names a person.
#include "directory/record_text.h"

#include <QStringBuilder>

namespace quorvel {

QString nameWithAccount(const QString &givenName, const QString &surname, const QString &account) {
    return givenName % u' ' % surname % u" (" % account % u')';
}

} // namespace quorvel
