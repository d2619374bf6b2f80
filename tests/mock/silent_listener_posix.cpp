// The silent mail server of the tests.
#include "mock/silent_listener.h"

#include <initializer_list>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel::test {

// The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname reads it
// back. If a step fails, m_port stays 0.
SilentListener::SilentListener()
    : m_listener(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const int fd = static_cast<int>(m_listener);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
        ::listen(fd, 4) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
    for (const qintptr fd : {m_listener, m_client})
        if (fd >= 0)
            ::close(static_cast<int>(fd));
}

// A negative descriptor is ignored by poll, so after a failed socket call this waits out the
// timeout and returns false. The accepted connection is kept in m_client, which holds it open
// until the destructor.
bool SilentListener::waitForClient(int timeoutMs) {
    pollfd pending{static_cast<int>(m_listener), POLLIN, 0};
    if (::poll(&pending, 1, timeoutMs) != 1)
        return false;
    m_client = ::accept(static_cast<int>(m_listener), nullptr, nullptr);
    return m_client >= 0;
}

} // namespace quorvel::test
