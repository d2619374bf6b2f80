// The one exception type of Quorvel.
#include "common/error.h"

#include <new>

namespace quorvel {

// Keeps the message as QString and as UTF-8 bytes, since what() must return a pointer that
// outlives the call.
Error::Error(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toStdString()) {}

QString failureReason(const std::exception &failure) {
    if (const auto *own = dynamic_cast<const Error *>(&failure))
        return own->message();
    if (dynamic_cast<const std::bad_alloc *>(&failure))
        return QStringLiteral("out of memory");
    // Reached by foreign exceptions; their text counts as local 8-bit.
    const QString text = QString::fromLocal8Bit(failure.what());
    return text.isEmpty() ? QStringLiteral("an unexpected internal error") : text;
}

} // namespace quorvel
