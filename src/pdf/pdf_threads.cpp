// Reading the number of the PDF writer's threads from the environment.
#include "pdf/pdf_threads.h"

#include "common/error.h"
#include "common/excerpt.h"

#include <QString>
#include <QThread>

#include <algorithm>

namespace quorvel {

// Settles the thread count from the environment variable, trimmed of surrounding blanks. Unset,
// empty or blank text falls back to Qt's ideal count, clamped to the range 1 to 64. A value that
// was set is never clamped: "0", "65" or "four" throws.
int pdfThreadsSetting() {
    const QString text = qEnvironmentVariable(PdfThreadsVariable).trimmed();
    if (text.isEmpty())
        return std::clamp(QThread::idealThreadCount(), 1, MostPdfThreads);
    bool ok = false;
    const int threads = text.toInt(&ok);
    if (!ok || threads < 1 || threads > MostPdfThreads)
        throw Error(
            QStringLiteral("%1 is \"%2\": set it to a whole number of threads from 1 to %3.")
                .arg(QLatin1String(PdfThreadsVariable), excerpt(text, 40))
                .arg(MostPdfThreads));
    return threads;
}

} // namespace quorvel
