// The group membership section: one block per group, a title with the member count and the
// members in up to four columns, placed by the layout fields that the previous block left.
#include "common/error.h"
#include "common/excerpt.h"
#include "directory/record_text.h"
#include "report/group_layout.h"
#include "report/report_document.h"

#include "report/record_sort.h"

#include <QStringList>

namespace quorvel {

namespace {

// Where the header of a new page leaves the cursor: a line feed of 20 from the top margin.
constexpr double kHeaderCursorY = PdfWriter::kMargin + 20;

QString memberText(const GroupMemberRecord &member, const QString &groupName) {
    for (RecordValue GroupMemberRecord::*field :
         {&GroupMemberRecord::givenName, &GroupMemberRecord::surname,
          &GroupMemberRecord::accountName}) {
        if ((member.*field).isMissing())
            throw Error(QStringLiteral("A member record of the group \"%1\" has no field \"%2\"; "
                                       "the group membership set is incomplete.")
                            .arg(excerpt(groupName), keyOf(field)));
    }
    return nameWithAccount(member.givenName.text(), member.surname.text(),
                           member.accountName.text());
}

} // namespace

// A block's members are the records of its group (compared as text, letter case counting) in the
// order of the whole set sorted by account name; one pass over the sorted set gives every block
// its members, so the section's work grows with the set, not with the set times its groups.
ReportDocument::GroupMembers
ReportDocument::groupMembers(const std::vector<GroupMemberRecord> &groups) {
    GroupMembers members;
    for (const GroupMemberRecord *record :
         sort_json_by_key(groups, &GroupMemberRecord::accountName))
        members[record->group.text()].push_back(record);
    return members;
}

void ReportDocument::PrintGroup(const QString &GroupName, const GroupMembers &Groups) {
    static const RecordList<GroupMemberRecord> none;
    const auto found = Groups.constFind(GroupName);
    const RecordList<GroupMemberRecord> &members = found == Groups.cend() ? none : *found;
    const auto count = static_cast<int>(members.size());

    // Rows are formed before anything is drawn, so a broken record leaves no half block behind.
    QStringList rows;
    rows.reserve(count);
    for (const GroupMemberRecord *member : members)
        rows.append(memberText(*member, GroupName));

    const GroupLayoutState before{FirstTimeinGroups, LastYPosition, Residuo, GlobalX, GlobalY, y()};
    const GroupBlockPlan plan = planGroupBlock(before, count, kHeaderCursorY);

    if (plan.newPageFirst)
        addPage(Orientation::Landscape);
    m_sectionPages.insert(groupSection(GroupName), pageNo());
    FirstTimeinGroups = 0;
    GlobalX = kGroupFirstColumnX;
    GlobalY = plan.top;

    setTextColor(0, 106, 128);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 12);
    setXY(kGroupFirstColumnX, plan.top);
    cell(0, -8,
         GroupName + QStringLiteral(" ( ") + QString::number(count) + QStringLiteral(" Accounts )"),
         Align::Left, After::NextLine);

    setFont(QStringLiteral("Times"), QString(), 9);
    setTextColor(0, 0, 0);

    drawSectionRows(
        static_cast<std::size_t>(rows.size()), [&](ReportDocument &document, std::size_t row) {
            const MemberSlot &slot = plan.slots[row];
            const int pagesBefore = row == 0 ? 0 : plan.slots[row - 1].page;
            document.memberRow(slot, slot.page - pagesBefore, rows.at(static_cast<qsizetype>(row)));
        });
    int page = plan.slots.empty() ? 0 : plan.slots.back().page;
    for (; page < plan.pageChanges; ++page)
        addPage(Orientation::Landscape);

    GlobalX = plan.after.GlobalX;
    GlobalY = plan.after.GlobalY;
    LastYPosition = plan.after.LastYPosition;
    Residuo = plan.after.Residuo;
}

void ReportDocument::memberRow(const MemberSlot &slot, int newPages, const QString &text) {
    for (int page = 0; page < newPages; ++page) {
        addPage(Orientation::Landscape);
        GlobalX = kGroupFirstColumnX;
        GlobalY = kGroupContinuationTop;
    }
    GlobalX = slot.x;
    setXY(slot.x, slot.y);
    cell(kGroupColumnWidth, kGroupRowHeight, text, Align::Left, After::NextLine);
    GlobalY = slot.y + kGroupRowHeight;
}

} // namespace quorvel
