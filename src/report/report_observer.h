// What a report document tells whoever watches it draw: its progress notes, each section as it
// begins and the moment the file is written. Throwing from here ends the report like any failure:
// no file is left behind.
#pragma once

#include <QString>

namespace quorvel {

class ReportObserver {
public:
    virtual ~ReportObserver() = default;

    // "Creating report... " and "Report was created... ", which are the watcher's to show.
    virtual void progressNote(const QString &line) = 0;

    // A section begins: its step name ("Enabled accounts", "Group Domain Admins", "Logon
    // hours", "Computers") and how many of `unit` (one of them: "account", "member",
    // "computer") it lists.
    virtual void sectionStarted(const QString &title, qsizetype count, const QString &unit) = 0;

    // `done` of the section's count are drawn; told every few rows, so that a long section
    // shows how far it has come.
    virtual void rowsDrawn(qsizetype done) { static_cast<void>(done); }

    // Every page is drawn; the report file is written next.
    virtual void writingStarted() = 0;
};

} // namespace quorvel
