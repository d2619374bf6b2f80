// The column arithmetic of a group block: block top, column layout, page changes and the
// layout fields handed to the next block.
#include "report/group_layout.h"

#include <cmath>

namespace quorvel {

namespace {

constexpr double kTitleHeight = 8;
// Rows that a fresh continuation page holds per column: (195 - 25) / 5.
constexpr int kRowsOnFreshPage = 34;

// Fills `count` members column by column into columns of `rows` rows from `top`; the last
// column used takes what is left.
void placeColumns(GroupBlockPlan &plan, int page, double top, int count, int rows) {
    for (int i = 0; i < count; ++i) {
        const int column = i / rows;
        const int row = i % rows;
        plan.slots.push_back(
            {page, kGroupFirstColumnX + kGroupColumnWidth * column, top + kGroupRowHeight * row});
    }
}

} // namespace

// Inside the usual range a block takes one of three shapes: it fills the rest of its page in
// four equal columns and goes on on a new page, or it ends in four equal columns, or in columns
// of q + 1 rows with a shorter last one. The continuation page follows the same shapes from
// y = 25, except that after unequal columns it leaves LastYPosition 10 mm higher than a fresh
// block would, which is what earlier reports show and what keeps the next title close.
//
// Outside that range (thousands of members, or a block top with no rows left above 195) one
// rule keeps the same promises for every size:
//  - a block top of 195 or more has no room for a single row, so the block starts on a new
//    page as if the cursor had passed 175;
//  - a block that needs at least all 4A rows left on its page fills them and changes page (the
//    usual rule also counts q = A with a remainder here, which would otherwise run a fifth row
//    past the bottom);
//  - on each continuation page the rest either fits (at most 136 members: four columns of up to
//    34 rows from y = 25) and ends the block, or fills the page and changes page again.
// So every member is drawn exactly once, in order, in at most four columns per page, every row
// ends by y = 195 and the page model's own page break never fires, and LastYPosition and
// Residuo always lie below the last rows, so the next block lands beneath them.
GroupBlockPlan planGroupBlock(const GroupLayoutState &before, int memberCount,
                              double cursorAfterPage) {
    GroupBlockPlan plan;
    plan.slots.reserve(static_cast<std::size_t>(memberCount > 0 ? memberCount : 0));
    GroupLayoutState &after = plan.after;
    after = before;

    double top = before.LastYPosition + (before.Residuo == 0 ? 10 : 15);
    const bool noRowLeft = std::floor((kGroupAreaBottom - top) / kGroupRowHeight) < 1;
    if (before.FirstTimeinGroups == 1 || before.cursorY >= kGroupNewPageCursorY || noRowLeft) {
        plan.newPageFirst = true;
        top = kGroupContinuationTop;
    }
    plan.top = top;
    after.FirstTimeinGroups = 0;
    after.GlobalX = kGroupFirstColumnX;
    after.GlobalY = top;
    after.cursorY = top - kTitleHeight;

    const int available = static_cast<int>(std::floor((kGroupAreaBottom - top) / kGroupRowHeight));
    int remaining = memberCount > 0 ? memberCount : 0;
    int page = 0;
    double rowTop = top;
    bool continuation = false;

    for (;;) {
        const int rowsLeft = continuation ? kRowsOnFreshPage : available;
        const int q = remaining / kGroupColumns;
        const int r = remaining % kGroupColumns;
        // The first page fills when the block needs every row left there; a continuation page
        // fills only when the rest does not fit on it.
        const bool fills = continuation ? remaining > kGroupColumns * rowsLeft
                                        : remaining >= kGroupColumns * rowsLeft;
        if (fills) {
            placeColumns(plan, page, rowTop, kGroupColumns * rowsLeft, rowsLeft);
            remaining -= kGroupColumns * rowsLeft;
            ++page;
            continuation = true;
            rowTop = kGroupContinuationTop;
            after.GlobalX = kGroupFirstColumnX;
            after.GlobalY = kGroupContinuationTop;
            after.cursorY = cursorAfterPage;
            after.Residuo = remaining % kGroupColumns;
            if (remaining == 0) {
                // The new page stays empty for the next block, whose title then comes at 45.
                after.LastYPosition = kGroupContinuationTop + 10;
                break;
            }
            continue;
        }
        if (r == 0) {
            placeColumns(plan, page, rowTop, remaining, q > 0 ? q : 1);
            after.LastYPosition = rowTop + kGroupRowHeight * q;
        } else {
            placeColumns(plan, page, rowTop, remaining, q + 1);
            after.LastYPosition = rowTop + kGroupRowHeight * q + (continuation ? 0 : 10);
        }
        after.Residuo = r;
        break;
    }

    plan.pageChanges = page;
    if (!plan.slots.empty() && plan.slots.back().page == page) {
        const MemberSlot &last = plan.slots.back();
        after.GlobalX = last.x;
        after.GlobalY = last.y + kGroupRowHeight;
        after.cursorY = last.y + kGroupRowHeight;
    }
    return plan;
}

} // namespace quorvel
