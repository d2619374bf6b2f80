// Bounds each network wait of one LDAP session: when a step is still waiting at its deadline,
// the session's socket is shut down for reading under it, so the library call returns at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvel {

class LdapWatchdog {
public:
    explicit LdapWatchdog(std::chrono::seconds limit);
    ~LdapWatchdog();
    LdapWatchdog(const LdapWatchdog &) = delete;
    LdapWatchdog &operator=(const LdapWatchdog &) = delete;

    // The session's socket, once it is connected (the library's connect callback).
    void setSocket(int socket);
    // Whether a socket was ever connected, also after the library has closed it again.
    [[nodiscard]] bool wasConnected() const;

    // A step begins: its deadline is the limit from now.
    void arm();
    // The step has returned; true when its deadline passed while it waited.
    [[nodiscard]] bool disarm();

    // Shuts the socket for reading, so that nothing more is waited for on it.
    void cutOff();

private:
    void watch();

    const std::chrono::seconds m_limit;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::chrono::steady_clock::time_point m_deadline;
    int m_socket = -1;
    bool m_connected = false;
    bool m_armed = false;
    bool m_expired = false;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace quorvel
