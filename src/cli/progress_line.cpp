// Rewriting one terminal line with a carriage return and blanks: no escape sequences, so that
// any terminal (TERM=dumb included) shows it the same.
#include "cli/progress_line.h"

#include "cli/console.h"
#include "cli/standard_streams.h"

namespace quorvel {

ProgressLine::ProgressLine(std::FILE *stream, bool terminal, int columns)
    : m_stream(stream)
    , m_terminal(terminal)
    , m_columns(columns > 1 ? columns : 80) {}

ProgressLine ProgressLine::forStandardError() {
    const TerminalShape shape = standardErrorTerminal();
    return {stderr, shape.terminal, shape.columns};
}

void ProgressLine::show(const QString &text) {
    m_text = text;
    if (!m_terminal) {
        printText(m_stream, text + u'\n');
        return;
    }
    draw(text);
}

void ProgressLine::clear() {
    if (m_terminal && m_drawn > 0)
        draw(QString());
}

void ProgressLine::redraw() {
    if (m_terminal && !m_text.isEmpty())
        draw(m_text);
}

void ProgressLine::finish() {
    clear();
    m_text.clear();
}

void ProgressLine::draw(const QString &text) {
    // A line longer than the terminal would wrap, and the carriage return would go back to its
    // last row only.
    const QString shown = text.left(m_columns - 1);
    QString line = u'\r' + shown;
    if (shown.size() < m_drawn)
        line += QString(m_drawn - shown.size(), u' ') + u'\r' + shown;
    printText(m_stream, line);
    m_drawn = shown.size();
}

} // namespace quorvel
