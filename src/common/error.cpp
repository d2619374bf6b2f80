// The one exception type of Quorvel.
#include "common/error.h"

#include <algorithm>
#include <new>

namespace quorvel {

// m_utf8 is built from m_message, not from the parameter, which has been moved from by then; this
// relies on m_message being declared first in the class. The stored copy keeps the pointer what()
// returns valid for as long as the Error is unchanged.
Error::Error(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toStdString()) {}

QString failureReason(const std::exception &failure) {
    // Comes before the general case because what() of an Error is UTF-8, which the local 8-bit
    // decoding below could garble.
    if (const auto *own = dynamic_cast<const Error *>(&failure))
        return own->message();
    if (dynamic_cast<const std::bad_alloc *>(&failure))
        return QStringLiteral("out of memory");
    const QString text = QString::fromLocal8Bit(failure.what());
    return text.isEmpty() ? QStringLiteral("an unexpected internal error") : text;
}

namespace {

// Names that begin a reason and keep their capital.
bool isProperName(QStringView word) {
    for (const char *name : {"Windows", "Quorvel", "Kerberos", "Samba", "Fernet", "Python"}) {
        if (word == QLatin1StringView(name))
            return true;
    }
    return false;
}

} // namespace

QString reportFailedText(const QString &reason) {
    QString tail = reason.trimmed();
    // A single full stop goes; an ending of two or more stays, so "wait..." keeps its dots.
    if (tail.endsWith(u'.') && !tail.endsWith(QLatin1StringView("..")))
        tail.chop(1);
    qsizetype end = 0;
    while (end < tail.size() && tail[end].isLetter())
        ++end;
    const QStringView word = QStringView(tail).left(end);
    // One capital and then only lower-case letters: "The" passes, "LDAP" does not. The empty check
    // guards word[0] here and tail[0] below.
    const bool ordinary =
        !word.isEmpty() && word[0].isUpper() &&
        std::all_of(word.begin() + 1, word.end(), [](QChar letter) { return letter.isLower(); });
    // "GetUsers.ps1" or "O'Neil": a word that goes on past its letters is a name.
    const bool continues = end < tail.size() && (tail[end].isDigit() || tail[end] == u'.' ||
                                                 tail[end] == u'_' || tail[end] == u'-');
    if (ordinary && !continues && !isProperName(word))
        tail[0] = tail[0].toLower();
    return QStringLiteral("Report failed: ") + tail;
}

} // namespace quorvel
