// The words of the progress line, shared by the window and the command line.
#include "job/report_progress.h"

#include "common/count_text.h"

namespace quorvel {

QString progressText(const ReportProgress &progress) {
    QString text;
    switch (progress.step) {
    case ReportProgress::Step::Collecting:
        if (progress.count >= 0)
            text = (progress.sampleData ? QStringLiteral("read ") : QStringLiteral("collected ")) +
                   countText(progress.count, progress.unit);
        else
            text = (progress.sampleData ? QStringLiteral("reading the sample ")
                                        : QStringLiteral("collecting ")) +
                   progress.subject;
        break;
    case ReportProgress::Step::Drawing:
        text = progress.subject;
        if (progress.count >= 0)
            text += QStringLiteral(": ") + countText(progress.count, progress.unit);
        break;
    case ReportProgress::Step::Writing:
        text = QStringLiteral("writing the report file");
        break;
    }
    return text + QStringLiteral(" (%1 s)").arg(progress.elapsedMs / 1000);
}

} // namespace quorvel
