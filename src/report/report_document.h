// The report document: cover, header, footer, the four sections and their assembly.
#pragma once

#include "pdf/pdf_writer.h"
#include "report/report_findings.h"
#include "report/resource_resolver.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quorvel {

class Clock;
class ReportObserver;

class ReportDocument : public PdfWriter {
public:
    // Portrait, millimetres, US Letter; finds its own images through `resources`, draws through
    // `backend` (our streaming PDF writer when null) and takes today's date from `clock` (the
    // machine's clock when null). `resources` and `clock` must outlive the document.
    explicit ReportDocument(const ResourceResolver &resources,
                            std::unique_ptr<PdfBackend> backend = nullptr,
                            const Clock *clock = nullptr);

    // Draws the whole report and writes it to `Output`; throws Error on any failure, leaving
    // no file behind and an existing one untouched.
    void CreateReport(const QString &Logo, const QString &Cover, const QString &Data,
                      const QString &Output, const QString &Groups, const QString &ComputersData);

    // Told of each section and of the writing while CreateReport runs; none when null.
    void setObserver(ReportObserver *observer) { m_observer = observer; }

    // The summary page after the cover and the changes section at the end, each when `findings`
    // holds it; none when null. `findings` must outlive CreateReport.
    void setFindings(const ReportFindings *findings) { m_findings = findings; }

    void PrintEnableDisableAccounts(const QString &Status, const QJsonArray &Data);
    void PrintGroup(const QString &GroupName, const QString &Groups);
    void PrintTimeRestriction(double CordX, double CordY, const QString &TimeRestriction);
    void PrintComputers(const QJsonArray &Computers, const QString &Status);
    void PrintSummary(const SummaryFigures &figures, const std::optional<Changes> &changes);
    void PrintChanges(const Changes &changes);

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
    void drawCover(const QString &cover);
    void printAccountSections(const QJsonArray &accounts);
    // The group loop: one block per distinct group name, in the order the names first appear.
    void printGroupSection(const QString &Groups);
    void printLogonHours(const QJsonArray &accounts);
    // One grid with its icons, day names and hour scale; `cells` holds 168 "1" or "0".
    void drawLogonHoursGrid(double CordX, double CordY, const QString &cells);
    // Enabled computers first, then by name in code-point order; stable.
    [[nodiscard]] static QJsonArray sortComputers(const QJsonArray &computers);
    [[nodiscard]] QString resourceImage(const QString &relativePath) const;
    // "Images\check.png" for a flag that shows "True", else "Images\check-Final.png".
    [[nodiscard]] QString checkBoxImage(bool ticked) const;
    void beginTableRows();
    void summaryHeading(const QString &title);
    void summaryFigure(const QString &label, qsizetype figure);
    [[nodiscard]] const QJsonArray &sortedGroupRecords(const QString &Groups);

    const ResourceResolver &m_resources;
    void sectionStarted(const QString &title, qsizetype count, const QString &unit);

    const Clock &m_clock;
    ReportObserver *m_observer = nullptr;
    const ReportFindings *m_findings = nullptr;
    QString m_groupsText;
    std::optional<QJsonArray> m_sortedGroups;
};

} // namespace quorvel
