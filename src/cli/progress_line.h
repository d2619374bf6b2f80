// The progress of a run on standard error: on a terminal one line rewritten in place, elsewhere
// (a log file, a pipe, cron's mail) one plain line per step.
#pragma once

#include <QString>

#include <cstdio>

namespace quorvel {

class ProgressLine {
public:
    // `terminal`: whether `stream` is a terminal, of `columns` columns.
    ProgressLine(std::FILE *stream, bool terminal, int columns);

    // For standard error as it is.
    [[nodiscard]] static ProgressLine forStandardError();

    void show(const QString &text);

    // Whether the line is rewritten in place; elsewhere each show() is a line of its own.
    [[nodiscard]] bool onTerminal() const { return m_terminal; }

    // Takes the line off the terminal so that another line can be printed in its place;
    // redraw() puts it back below. Nothing to do without a terminal.
    void clear();
    void redraw();

    // The run is over: the line goes and is not drawn again.
    void finish();

private:
    void draw(const QString &text);

    std::FILE *m_stream;
    bool m_terminal;
    int m_columns;
    QString m_text;        // the step shown last
    qsizetype m_drawn = 0; // characters on the terminal's line now
};

} // namespace quorvel
