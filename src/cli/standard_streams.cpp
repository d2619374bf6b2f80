// Checking the standard streams: each write is flushed at once so that its error comes with its
// errno, and stdio keeps a stream's error flag until the end, so nothing written is missed.
#include "cli/standard_streams.h"

#include "cli/exit_status.h"

#include <cerrno>
#include <cstring>

namespace quorvel {

namespace {

int g_outError = 0; // the errno of standard output's first failed write
int g_errError = 0;

int &errorOf(std::FILE *stream) {
    return stream == stdout ? g_outError : g_errError;
}

// Whether everything written to `stream` reached its file; when not, its first errno is kept.
bool flushed(std::FILE *stream) {
    errno = 0;
    const bool ok = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    if (!ok && errorOf(stream) == 0)
        errorOf(stream) = errno != 0 ? errno : EIO;
    return ok;
}

} // namespace

void printText(std::FILE *stream, const QString &text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    static_cast<void>(flushed(stream));
}

int finishStandardStreams(int status) {
    bool lost = false;
    if (!flushed(stdout)) {
        lost = true;
        std::fprintf(stderr, "quorvel-report: standard output could not be written: %s\n",
                     std::strerror(g_outError));
    }
    if (!flushed(stderr))
        lost = true;
    return lost && status == ReportWritten ? ReportFailed : status;
}

} // namespace quorvel
