// A mail server that never says a word: a listener on 127.0.0.1 whose connections the kernel
// completes and nobody ever answers, for the tests of a send that must give up or be stopped.
#pragma once

#include <QtGlobal>

namespace quorvel::test {

class SilentListener {
public:
    // Listens on a free port; port() is 0 when that failed.
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    [[nodiscard]] int port() const { return m_port; }

    // Takes the connection once a client has made it (and then still says nothing). False when
    // none came within `timeoutMs`.
    [[nodiscard]] bool waitForClient(int timeoutMs);

private:
    // Descriptors on POSIX, SOCKET handles on Windows; -1 when there is none.
    qintptr m_listener = -1;
    qintptr m_client = -1;
    int m_port = 0;
};

} // namespace quorvel::test
