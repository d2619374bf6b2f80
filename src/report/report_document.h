// The report document: cover, header, footer, the four sections (and the optional ones) and
// their assembly.
#pragma once

#include "directory/record_sets.h"
#include "pdf/pdf_writer.h"
#include "report/report_findings.h"
#include "report/resource_resolver.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <bitset>
#include <functional>
#include <optional>

namespace quorvel {

class Clock;
struct MemberSlot;
class PageReferenceBackend;
class PreparedSets;
class ReportObserver;

class ReportDocument : public PdfWriter {
public:
    // Portrait, millimetres, US Letter; finds its own images through `resources`, draws through
    // `backend` (our streaming PDF writer when null) and takes today's date from `clock` (the
    // machine's clock when null). `resources` and `clock` must outlive the document.
    explicit ReportDocument(const ResourceResolver &resources,
                            std::unique_ptr<PdfBackend> backend = nullptr,
                            const Clock *clock = nullptr);

    // Draws the whole report from the three sets and writes it to `Output`; throws Error on any
    // failure, leaving no file behind and an existing one untouched.
    void CreateReport(const QString &Logo, const QString &Cover, const RecordSets &Sets,
                      const QString &Output);

    // The same from the three sets as JSON texts (users, groups, computers), as the collection
    // scripts print them: each text is read into its records first.
    void CreateReport(const QString &Logo, const QString &Cover, const QString &Data,
                      const QString &Output, const QString &Groups, const QString &ComputersData);

    // Told of each section and of the writing while CreateReport runs; none when null.
    void setObserver(ReportObserver *observer) { m_observer = observer; }

    // The summary page after the cover and the changes section at the end, each when `findings`
    // holds it; none when null. `findings` must outlive CreateReport.
    void setFindings(const ReportFindings *findings) { m_findings = findings; }

    // The orders of the sets CreateReport is given, when the caller shares them with other
    // readers of the same sets; the document sorts for itself when null. `prepared` must outlive
    // CreateReport.
    void setPreparedSets(const PreparedSets *prepared) { m_prepared = prepared; }

    // The groups set as every group block reads it: the members of each group in the order of
    // their account names.
    using GroupMembers = QHash<QString, RecordList<GroupMemberRecord>>;
    // Sorts the set by account name and groups it in one pass.
    [[nodiscard]] static GroupMembers groupMembers(const std::vector<GroupMemberRecord> &groups);
    // Enabled computers first, then by name in code-point order; stable.
    [[nodiscard]] static RecordList<ComputerRecord>
    sortComputers(const std::vector<ComputerRecord> &computers);

    void PrintEnableDisableAccounts(const QString &Status, const RecordList<UserRecord> &Data);
    // One group block: the members of `GroupName` in `Groups`.
    void PrintGroup(const QString &GroupName, const GroupMembers &Groups);
    void PrintTimeRestriction(double CordX, double CordY, const QString &TimeRestriction);
    // `Computers` in their final order.
    void PrintComputers(const RecordList<ComputerRecord> &Computers, const QString &Status);
    // With `security`, its score and findings after the computers; `trend` as for PrintSecurity.
    void PrintSummary(const SummaryFigures &figures, const std::optional<Changes> &changes,
                      const security::SecurityAssessment *security = nullptr,
                      const std::vector<security::ScorePoint> &trend = {});
    void PrintChanges(const Changes &changes);
    // The security findings; `trend` holds the scores of the kept runs and this one, oldest
    // first (no chart with fewer than two).
    void PrintSecurity(const security::SecurityAssessment &assessment,
                       const std::vector<security::ScorePoint> &trend);

    QString Fecha;
    QString Logo;
    double GlobalX = 12;
    double GlobalY = 30;
    int FirstTimeinGroups = 1;
    double LastYPosition = 30;
    int Residuo = 0;

protected:
    void header() override;
    void footer() override;

private:
    ReportDocument(const ResourceResolver &resources,
                   std::pair<std::unique_ptr<PdfBackend>, PageReferenceBackend *> backend,
                   const Clock *clock);
    // A document that draws runs of `model`'s pages into `run` on another thread: the same
    // date, logo, images and moment of the report, no observer.
    ReportDocument(const ReportDocument &model, std::unique_ptr<PdfBackend> run);
    // The rows 0 to count - 1 of a section, each drawn by drawRow(document, i) on this document
    // or on one drawing a run of its pages (PdfWriter::drawRows()); each row counts as drawn.
    void drawSectionRows(std::size_t count,
                         const std::function<void(ReportDocument &, std::size_t)> &drawRow);
    void accountRow(const UserRecord &account, bool first, const QString &checked,
                    const QString &unchecked);
    // The grid and name of the account `index` of the section, at its place on the page; the
    // last place of a page opens the next one.
    void logonHoursBlock(const UserRecord &account, std::size_t index, qsizetype accounts);
    void computerRow(const ComputerRecord &computer, const QString &checked,
                     const QString &unchecked);
    // A member row of a group block in its slot, after opening `newPages` pages.
    void memberRow(const MemberSlot &slot, int newPages, const QString &text);
    void drawReport(const QString &Logo, const QString &Cover, const RecordSets &Sets,
                    const QString &Output);
    void drawCover(const QString &cover);
    void printAccountSections(const RecordList<UserRecord> &accounts);
    // The group loop: one block per distinct group name, in the order the names first appear.
    void printGroupSection(const PreparedSets &sets);
    void printLogonHours(const RecordList<UserRecord> &accounts);
    // One grid with its icons, day names and hour scale; bit 24 * day + hour tells whether that
    // hour is allowed, Sunday 0:00 first.
    void drawLogonHoursGrid(double CordX, double CordY, const std::bitset<168> &allowed);
    // What every grid has: the cell outlines, the icons, the day names and the hour scale.
    void drawLogonHoursFrame(double CordX, double CordY);
    // The image's file as the resolver names it, asked for once per document.
    [[nodiscard]] QString resourceImage(const QString &relativePath) const;
    // The moment the report is made: the clock is read once, so the date on every page and
    // every day count agree.
    [[nodiscard]] const QDateTime &reportTime();
    // "Images\check.png" for a flag that shows "True", else "Images\check-Final.png".
    [[nodiscard]] QString checkBoxImage(bool ticked) const;
    void beginTableRows();

    // Every page of the report, up to the writing.
    void drawPages(const QString &Logo, const QString &Cover, const PreparedSets &Sets);
    // The page a section (its title, or groupSection() of a group) begins on, for the summary's
    // references: called right before the section opens its first page.
    void markSectionPage(const QString &section);
    // Draws the number of the page `section` begins on, known when the document is written,
    // ending at `rightMm` on `baseline` in the current font and colour.
    void pageOf(const QString &section, double rightMm, double baseline);
    [[nodiscard]] static QString groupSection(const QString &groupName);

    // The summary page, block by block (summary_section.cpp).
    void summaryBand(const SummaryFigures &figures);
    // A block's title, and over the rows the figures' and (with `shares`) the shares' headings.
    void summaryHeading(const QString &title, const QString &figureHeading, bool shares);
    // One row: the label, its figure right-aligned in the figures' column, a share of the
    // block's basis in the next, and the page of the section it comes from (none when empty).
    void summaryRow(const QString &label, const QString &figure, const QString &share = {},
                    const QString &section = {}, bool indented = false);
    void summaryNote(const QString &text);
    void summaryAccounts(const SummaryFigures &figures);
    void summaryGroups(const SummaryFigures &figures);
    void summaryComputers(const SummaryFigures &figures);
    void summaryChanges(const Changes &changes);
    void summaryChart(const SummaryFigures &figures);
    // The score, its categories and findings (summary_security.cpp); "could not be scored"
    // without security data.
    void summarySecurity(const security::SecurityAssessment &assessment,
                         const std::vector<security::ScorePoint> &trend);
    // The kept runs' scores, newest last; `endsWithThisRun` when the last one is this run's.
    void summaryScoreTrend(const std::vector<security::ScorePoint> &trend, bool endsWithThisRun);
    // Starts a page when a block of `height` mm no longer fits; true when it did.
    bool summaryKeepTogether(double height);
    // Room for one more row of the block in hand, under its heading again on a new page.
    void summaryRowRoom();
    void drawSummaryHeading(bool continued);

    // The changes section's parts (changes_section.cpp).
    void changesTitle(const Changes &changes, bool continued);
    void changesTopicHeading(ChangeTopic topic, qsizetype count, bool continued);

    const ResourceResolver &m_resources;
    void sectionStarted(const QString &title, qsizetype count, const QString &unit);
    // One more row (an account, a member, a computer) of the section is drawn.
    void rowDrawn();
    // A progress note: to the observer when there is one, else a line on standard output.
    void progressNote(const char *line);

    const Clock &m_clock;
    ReportObserver *m_observer = nullptr;
    qsizetype m_rowsDrawn = 0; // of the section begun last
    const ReportFindings *m_findings = nullptr;
    const PreparedSets *m_prepared = nullptr;
    std::optional<QDateTime> m_reportTime;
    // The summary block in hand, whose heading a page it goes on over repeats.
    struct SummaryBlock {
        QString title;
        QString figureHeading;
        bool shares = false;
    };
    SummaryBlock m_summaryBlock;
    // Where the sections begin, and the backend that draws the summary's references to them.
    QHash<QString, int> m_sectionPages;
    PageReferenceBackend &m_pageReferences;
    mutable QHash<QString, QString> m_images; // relative path → resolved path
};

} // namespace quorvel
