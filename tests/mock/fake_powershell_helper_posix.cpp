// The fake PowerShell's helper child on POSIX: a fork that pauses.
#include "mock/fake_powershell_helper.h"

#include <unistd.h>

namespace quorvel::test {

qint64 startWaitingHelper(const char *) {
    const pid_t helper = ::fork();
    if (helper == 0)
        waitForever();
    return helper > 0 ? helper : 0;
}

void useBinaryOutput() {}

void waitForever() {
    for (;;)
        ::pause();
}

} // namespace quorvel::test
