// What the fuzz targets share: the input cut into pieces, and a scratch folder for the inputs
// that the code under test reads from a file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

// libFuzzer's entry points, defined by each target (the initialiser by those that need one).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace quorvel::fuzz {

// The input cut at NUL bytes into at most `count` pieces; the last piece keeps any further NUL.
[[nodiscard]] QList<QByteArray> pieces(const std::uint8_t *data, std::size_t size, int count);

// Writes `bytes` to the file `name` in a folder of this process (on a RAM disk where there is
// one) and returns its path; aborts when it cannot, since the run would prove nothing.
[[nodiscard]] QString scratchFile(const QString &name, const QByteArray &bytes);

// The folder scratchFile() writes to.
[[nodiscard]] QString scratchFolder();

// Standard output of the code under test (progress notes) is of no use while fuzzing.
void silenceStandardOutput();

} // namespace quorvel::fuzz
