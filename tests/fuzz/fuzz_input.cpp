// The fuzz targets' shared helpers.
#include "fuzz/fuzz_input.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace quorvel::fuzz {

// Cuts off a piece at each NUL while there is still room for a last one. With a count of 2, the
// bytes a NUL b NUL c give "a" and "b NUL c". Empty input gives one empty piece, so the result is
// never an empty list.
QList<QByteArray> pieces(const std::uint8_t *data, std::size_t size, int count) {
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QList<QByteArray> result;
    qsizetype start = 0;
    while (result.size() + 1 < count) {
        const qsizetype nul = input.indexOf('\0', start);
        if (nul < 0)
            break;
        result << input.sliced(start, nul - start);
        start = nul + 1;
    }
    result << input.sliced(start);
    return result;
}

// The folder is static: the first call makes it, later calls in the process return the same path,
// and it is removed when the process exits normally.
QString scratchFolder() {
    static const QTemporaryDir folder((QDir(QStringLiteral("/dev/shm")).exists()
                                           ? QStringLiteral("/dev/shm")
                                           : QDir::tempPath()) +
                                      QStringLiteral("/quorvel-fuzz-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "fuzz: no scratch folder: %s\n", qPrintable(folder.errorString()));
        std::abort();
    }
    return folder.path();
}

// A second call with the same name replaces the earlier contents. A name may hold a subfolder, but
// the caller must have made that first.
QString scratchFile(const QString &name, const QByteArray &bytes) {
    const QString path = scratchFolder() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        std::abort();
    }
    return path;
}

void silenceStandardOutput() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
}

} // namespace quorvel::fuzz
