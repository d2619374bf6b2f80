// The words of the progress line, shared by the window and the command line.
#include "job/report_progress.h"

#include <QLocale>

namespace quorvel {

QString progressText(const ReportProgress &progress) {
    // Grouped digits read better in a long count, and the texts around them are English.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QString text;
    switch (progress.step) {
    case ReportProgress::Step::Collecting:
        if (progress.count >= 0)
            text =
                QStringLiteral("%1 %2 %3")
                    .arg(progress.sampleData ? QStringLiteral("read") : QStringLiteral("collected"),
                         english.toString(progress.count), progress.unit);
        else
            text = (progress.sampleData ? QStringLiteral("reading the sample ")
                                        : QStringLiteral("collecting ")) +
                   progress.subject;
        break;
    case ReportProgress::Step::Drawing:
        text = progress.subject;
        if (progress.count >= 0)
            text += QStringLiteral(": ") + english.toString(progress.count) + QLatin1Char(' ') +
                    progress.unit;
        break;
    case ReportProgress::Step::Writing:
        text = QStringLiteral("writing the report file");
        break;
    }
    return text + QStringLiteral(" (%1 s)").arg(progress.elapsedMs / 1000);
}

} // namespace quorvel
