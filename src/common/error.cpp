// The one exception type of Quorvel.
#include "common/error.h"

namespace quorvel {

Error::Error(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toStdString()) {}

} // namespace quorvel
