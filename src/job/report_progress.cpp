// The words of the progress line, shared by the window and the command line.
#include "job/report_progress.h"

#include "common/count_text.h"

#include <algorithm>

namespace quorvel {

namespace {

// Builds the progress line from a ReportProgress. progressText picks the wording by step, and the
// two helpers pick a form by which fields are set: a count of 0 or more, a done figure, or the
// subject alone. The elapsed time is appended to every line, and nothing is kept between calls.
QString collectingText(const ReportProgress &progress) {
    if (progress.count >= 0) {
        const QString verb =
            progress.fromFiles ? QStringLiteral("Read ") : QStringLiteral("Collected ");
        return verb + countText(progress.count, progress.unit);
    }
    if (progress.sampleData)
        return QStringLiteral("Reading the sample ") + progress.subject;
    return (progress.fromFiles ? QStringLiteral("Reading ") : QStringLiteral("Collecting ")) +
           progress.subject;
}

QString drawingText(const ReportProgress &progress) {
    // A count of 0 takes the plain form below, which also keeps the percentage from dividing by
    // zero.
    if (progress.count > 0 && progress.done >= 0) {
        const qsizetype done = std::min(progress.done, progress.count);
        // The percentage rounds down, so 999 of 1,000 gives 99, and 100 appears only once done
        // reaches count.
        return QStringLiteral("%1 %2 / %3 %4 %")
            .arg(progress.subject, groupedNumber(done), groupedNumber(progress.count))
            .arg(done * 100 / progress.count);
    }
    if (progress.count >= 0)
        return progress.subject + QStringLiteral(": ") + countText(progress.count, progress.unit);
    return progress.subject;
}

} // namespace

QString elapsedText(qint64 milliseconds) {
    // A negative time counts as 0. 3,723,000 ms becomes 3,723 s and shows as 1:02:03.
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    const QLatin1Char zero('0');
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, zero)
            .arg(seconds % 60, 2, 10, zero);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
}

QString progressText(const ReportProgress &progress) {
    QString text;
    switch (progress.step) {
    case ReportProgress::Step::Collecting:
        text = collectingText(progress);
        break;
    case ReportProgress::Step::Drawing:
        text = drawingText(progress);
        break;
    case ReportProgress::Step::Writing:
        text = QStringLiteral("Writing the report file");
        break;
    }
    return text + QStringLiteral(" (%1)").arg(elapsedText(progress.elapsedMs));
}

} // namespace quorvel
