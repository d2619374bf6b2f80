// The silent mail server of the tests.
#include "mock/silent_listener.h"

#include <initializer_list>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel::test {

// Binds a TCP socket to loopback and accepts a client without ever reading from it or writing to
// it. Both descriptors stay open until destruction, so the client meets a connection that hangs
// instead of one that closes.
SilentListener::SilentListener()
    : m_listener(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in `address` is still zero, so bind picks a free one; getsockname reads it back.
    if (m_listener >= 0 &&
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
        ::listen(m_listener, 4) == 0 &&
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
    for (const int fd : {m_listener, m_client})
        if (fd >= 0)
            ::close(fd);
}

bool SilentListener::waitForClient(int timeoutMs) {
    pollfd pending{m_listener, POLLIN, 0};
    if (::poll(&pending, 1, timeoutMs) != 1)
        return false;
    m_client = ::accept(m_listener, nullptr, nullptr);
    return m_client >= 0;
}

} // namespace quorvel::test
