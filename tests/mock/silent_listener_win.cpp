// The silent mail server of the tests, on Winsock.
#include "mock/silent_listener.h"

#include <winsock2.h>

#include <initializer_list>

namespace quorvel::test {

namespace {

// Winsock is started once for the test program and left running until it ends.
bool winsockStarted() {
    // The static is initialised once, even with several threads, so a failed WSAStartup is
    // remembered too and later listeners stay at port 0.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

} // namespace

SilentListener::SilentListener() {
    if (!winsockStarted())
        return;
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET)
        return;
    // Stored before bind and listen, so the destructor closes the socket even when one of them
    // fails.
    m_listener = static_cast<qintptr>(listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
        ::listen(listener, 4) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
    for (const qintptr socket : {m_listener, m_client})
        if (socket >= 0)
            ::closesocket(static_cast<SOCKET>(socket));
}

// Polls the listener first, so that accept is called only when a connection is waiting and cannot
// block past the timeout.
bool SilentListener::waitForClient(int timeoutMs) {
    if (m_listener < 0)
        return false;
    WSAPOLLFD pending{static_cast<SOCKET>(m_listener), POLLRDNORM, 0};
    if (WSAPoll(&pending, 1, timeoutMs) != 1)
        return false;
    // SOCKET is unsigned, so failure is tested against INVALID_SOCKET rather than by sign, and
    // m_client is set only for a real connection.
    const SOCKET client = ::accept(static_cast<SOCKET>(m_listener), nullptr, nullptr);
    if (client == INVALID_SOCKET)
        return false;
    m_client = static_cast<qintptr>(client);
    return true;
}

} // namespace quorvel::test
