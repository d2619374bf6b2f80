// The report document: cover, header, footer, the four sections and their assembly.
#pragma once

#include "directory/record_sets.h"
#include "report/pdf_writer.h"

#include <QString>

namespace quorvel {

class Clock;
class ReportObserver;

class ReportDocument : public PdfWriter {
public:
    // Portrait, millimetres, US Letter; draws through `backend` (our streaming PDF writer when
    // null) and takes today's date from `clock` (the machine's clock when null).
    explicit ReportDocument(std::unique_ptr<PdfBackend> backend = nullptr,
                            const Clock *clock = nullptr);

    // Draws the whole report from the three sets and writes it to `Output`; throws Error on any
    // failure, leaving no file behind and an existing one untouched. Each set is let go as soon
    // as its sections are drawn, so a caller that has no more use for them moves them in.
    void CreateReport(const QString &Logo, const QString &Cover, RecordSets Sets,
                      const QString &Output);

    // The same from the three sets as JSON texts (users, groups, computers), as the collection
    // scripts print them: each text is read into its records first.
    void CreateReport(const QString &Logo, const QString &Cover, const QString &Data,
                      const QString &Output, const QString &Groups, const QString &ComputersData);

    // Told of each section and of the writing while CreateReport runs; none when null.
    void setObserver(ReportObserver *observer) { m_observer = observer; }

    void PrintEnableDisableAccounts(const QString &Status, const RecordList<UserRecord> &Data);
    // One group block: the records of `Groups`, the whole set in the order of its account names,
    // whose group is `GroupName`.
    void PrintGroup(const QString &GroupName, const RecordList<GroupMemberRecord> &Groups);
    void PrintTimeRestriction(double CordX, double CordY, const QString &TimeRestriction);
    // `Computers` in their final order.
    void PrintComputers(const RecordList<ComputerRecord> &Computers, const QString &Status);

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
    void drawReport(const QString &Logo, const QString &Cover, RecordSets &Sets,
                    const QString &Output);
    void drawCover(const QString &cover);
    void printAccountSections(const RecordList<UserRecord> &accounts);
    // The group loop: one block per distinct group name, in the order the names first appear.
    void printGroupSection(const std::vector<GroupMemberRecord> &groups);
    void printLogonHours(const RecordList<UserRecord> &accounts);
    // One grid with its icons, day names and hour scale; `cells` holds 168 "1" or "0".
    void drawLogonHoursGrid(double CordX, double CordY, const QString &cells);
    // Enabled computers first, then by name in code-point order; stable.
    [[nodiscard]] static RecordList<ComputerRecord>
    sortComputers(const std::vector<ComputerRecord> &computers);
    [[nodiscard]] QString resourceImage(const QString &relativePath) const;
    // "Images\check.png" for a flag that shows "True", else "Images\check-Final.png".
    [[nodiscard]] QString checkBoxImage(bool ticked) const;
    void beginTableRows();

    void sectionStarted(const QString &title, qsizetype count, const QString &unit);

    const Clock &m_clock;
    ReportObserver *m_observer = nullptr;
};

} // namespace quorvel
