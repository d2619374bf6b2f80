// The LDAP session's watchdog thread. Shutting the socket for reading wakes a blocked read or
// poll in any library layer (TCP, TLS handshake, SASL) without closing the descriptor under the
// library's feet; writes still work, so the closing unbind does not fail.
#include "directory/ldap/ldap_watchdog.h"

#include <sys/socket.h>

namespace quorvel {

LdapWatchdog::LdapWatchdog(std::chrono::seconds limit)
    : m_limit(limit)
    , m_thread([this] { watch(); }) {}

LdapWatchdog::~LdapWatchdog() {
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void LdapWatchdog::setSocket(int socket) {
    const std::lock_guard lock(m_mutex);
    m_socket = socket;
    m_connected = m_connected || socket >= 0;
    if (m_expired && m_socket >= 0)
        ::shutdown(m_socket, SHUT_RD);
}

bool LdapWatchdog::wasConnected() const {
    const std::lock_guard lock(m_mutex);
    return m_connected;
}

void LdapWatchdog::arm() {
    {
        const std::lock_guard lock(m_mutex);
        m_deadline = std::chrono::steady_clock::now() + m_limit;
        m_armed = true;
        m_expired = false;
    }
    m_changed.notify_all();
}

bool LdapWatchdog::disarm() {
    const std::lock_guard lock(m_mutex);
    m_armed = false;
    // A deadline that passed just before the step returned has still shut the socket.
    return m_expired;
}

void LdapWatchdog::cutOff() {
    const std::lock_guard lock(m_mutex);
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RD);
}

void LdapWatchdog::watch() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (!m_armed) {
            m_changed.wait(lock);
            continue;
        }
        if (m_changed.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed &&
            std::chrono::steady_clock::now() >= m_deadline) {
            m_expired = true;
            m_armed = false;
            if (m_socket >= 0)
                ::shutdown(m_socket, SHUT_RD);
        }
    }
}

} // namespace quorvel
