// quorvel-report's side of the report job.
#include "cli/command_line_front_end.h"

#include "cli/console.h"
#include "cli/data_source_line.h"
#include "cli/standard_streams.h"
#include "common/error.h"

namespace quorvel {

CommandLineFrontEnd::CommandLineFrontEnd(ReportSettings settings, bool quiet, ProgressLine progress)
    : m_settings(std::move(settings))
    , m_quiet(quiet)
    , m_progress(progress)
    , m_outputOnTerminal(standardOutputIsTerminal()) {}

void CommandLineFrontEnd::BrowseRptPath() {
    throw Error(QStringLiteral("no output folder given"));
}

void CommandLineFrontEnd::showDataSource(const DataSource &source) {
    if (!m_quiet)
        print(stderr, dataSourceLine(source));
}

void CommandLineFrontEnd::showProgress(const ReportProgress &progress) {
    if (!m_quiet)
        m_progress.show(progressText(progress));
}

void CommandLineFrontEnd::showNote(const QString &note) {
    printOut(note);
}

void CommandLineFrontEnd::showNotice(const QString &notice) {
    if (!m_quiet)
        print(stderr, notice);
}

void CommandLineFrontEnd::printLastStatus() {
    m_progress.finish();
    printOut(m_status);
}

void CommandLineFrontEnd::printOut(const QString &line) {
    if (!m_quiet)
        print(stdout, line);
}

void CommandLineFrontEnd::printError(const QString &line) {
    print(stderr, line);
}

void CommandLineFrontEnd::print(std::FILE *stream, const QString &line) {
    const bool inTheWay = stream == stderr || m_outputOnTerminal;
    if (inTheWay)
        m_progress.clear();
    printText(stream, line + u'\n');
    if (inTheWay)
        m_progress.redraw();
}

} // namespace quorvel
