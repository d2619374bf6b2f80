// The record reader's hostile files: each is written in pieces and read back through
// readUsersFile, timed on its own.
#include "bench/reader_cases.h"

#include "bench/named_cases.h"
#include "common/error.h"
#include "directory/record_reader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace quorvel::bench {

namespace {

// Each case is a head, one filler byte repeated for the asked size, and a tail. runReaderCase()
// finds the case by name, writes the three parts to a file in a temporary folder, and starts the
// clock only when the file is closed. An Error from the reader becomes the outcome text, while an
// unknown name or a failed write throws to the caller.
struct ReaderCase {
    const char *name;
    const char *description;
    QByteArray head;
    char filler;
    QByteArray tail;
};

const std::vector<ReaderCase> &readerCases() {
    // Static, because caseNamed() returns a pointer into this vector and readerCase() passes it on
    // as a reference.
    static const std::vector<ReaderCase> cases{
        {"spaces", "spaces inside [ ]", "[", ' ', "]"},
        {"zeros", "zero bytes", {}, '\0', {}},
        {"open-string", "one text that never ends", "[{\"Account\":\"", 'a', {}},
        {"brackets", "opening brackets", {}, '[', {}},
    };
    return cases;
}

const ReaderCase &readerCase(const QString &name) {
    if (const ReaderCase *c = caseNamed(readerCases(), name))
        return *c;
    throw Error(QStringLiteral("There is no reader case \"%1\".").arg(name));
}

} // namespace

QStringList readerCaseNames() {
    return caseNames(readerCases());
}

QString readerCaseDescription(const QString &name) {
    return QLatin1String(readerCase(name).description);
}

double runReaderCase(const QString &name, int mebibytes, QString &outcome) {
    const ReaderCase &c = readerCase(name);
    QTemporaryDir folder;
    if (!folder.isValid())
        throw Error(QStringLiteral("No temporary folder for the reader case."));
    const QString path = folder.filePath(QStringLiteral("users.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("%1 cannot be written.").arg(path));
    const QByteArray block(1024 * 1024, c.filler);
    // After a short write `written` stays false and the && skips the writes that follow; flush()
    // brings out a failure still hidden in the buffer.
    bool written = file.write(c.head) == c.head.size();
    for (int i = 0; written && i < mebibytes; ++i)
        written = file.write(block) == block.size();
    written = written && file.write(c.tail) == c.tail.size() && file.flush();
    file.close();
    if (!written)
        throw Error(QStringLiteral("%1 cannot be written.").arg(path));

    QElapsedTimer timer;
    timer.start();
    try {
        // The qint64 keeps 2 << 30 = 2147483648 from overflowing a 32-bit int.
        const std::vector<UserRecord> users = readUsersFile(path, qint64(2) << 30);
        outcome = QStringLiteral("%1 records").arg(users.size());
    } catch (const Error &error) {
        outcome = error.message();
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace quorvel::bench
