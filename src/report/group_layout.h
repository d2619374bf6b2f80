// Where the title and the member rows of one group block go: the column arithmetic of the group
// section as a pure function, kept apart from drawing so that every case can be checked alone.
#pragma once

#include <vector>

namespace quorvel {

// The group layout fields of the report document and the cursor, as one block finds or leaves
// them.
struct GroupLayoutState {
    int FirstTimeinGroups = 1;
    double LastYPosition = 30;
    int Residuo = 0;
    double GlobalX = 12;
    double GlobalY = 30;
    double cursorY = 0;
};

// One member row: `page` counts the page changes inside the block before it (0 is the page of
// the title), (x, y) is the top-left corner of its 65 x 5 cell.
struct MemberSlot {
    int page = 0;
    double x = 0;
    double y = 0;
};

struct GroupBlockPlan {
    bool newPageFirst = false; // a landscape page opens before the title
    double top = 0;            // G: the title's cell ends here and the first row starts here
    std::vector<MemberSlot> slots;
    int pageChanges = 0;    // pages opened after the title's page, an empty last one included
    GroupLayoutState after; // fields for the next block; cursorY is the bottom of the last row
};

inline constexpr double kGroupColumnWidth = 65;
inline constexpr double kGroupRowHeight = 5;
inline constexpr double kGroupFirstColumnX = 12;
inline constexpr double kGroupAreaBottom = 195;
inline constexpr double kGroupContinuationTop = 25;
inline constexpr double kGroupNewPageCursorY = 175;
inline constexpr int kGroupColumns = 4;

// Plans a block of `memberCount` rows from the state the previous block left. `cursorAfterPage`
// is where a new page leaves the cursor (below the header), used when the block ends with an
// empty page.
[[nodiscard]] GroupBlockPlan planGroupBlock(const GroupLayoutState &before, int memberCount,
                                            double cursorAfterPage);

} // namespace quorvel
