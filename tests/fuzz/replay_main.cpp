// Replays fuzz inputs through a target's entry point once each, without libFuzzer: the test
// build runs every seed and every crash input ever found this way.
//   fuzz_<target>_replay CORPUS [MORE...]
// The first folder must hold at least one input; the others may be missing or empty. A crash
// ends the run through the sanitizers, as it would under libFuzzer.
#include "fuzz/fuzz_input.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS [MORE...]\n", argv[0]);
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const QDir folder(QString::fromLocal8Bit(argv[i]));
        const QStringList names = folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        if (i == 1 && names.isEmpty()) {
            std::fprintf(stderr, "%s holds no inputs\n", argv[i]);
            return 2;
        }
        for (const QString &name : names) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 2;
            }
            const QByteArray bytes = file.readAll();
            std::fprintf(stderr, "%s\n", qPrintable(file.fileName()));
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size()));
            ++replayed;
        }
    }
    std::fprintf(stderr, "replayed %d inputs\n", replayed);
    return 0;
}
