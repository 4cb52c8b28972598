// The link type tables and the task status text.
#include "app/links/link_types.h"

#include <gtest/gtest.h>

namespace {

// A literal table checks both the folder types that can be linked and those that cannot; 1300, 0
// and -1 must give 0, which is no link type.
TEST(LinkTypes, AChosenFolderTypeGivesItsLinkType)
{
    const std::pair<int, TLinkItemType> cases[] = {
        {101, ltJournal}, {102, ltJournal}, {201, ltNote}, {202, ltNote}, {302, ltTask}, {401, ltMindMap},
        {402, ltMindMap}, {403, ltMindMapBlock}, {501, ltPlannerFolder}, {502, ltPlanner}, {503, ltPlannerEvent},
        {602, ltContact}, {801, ltAppointmentFolder}, {802, ltAppointment}, {1102, ltBookmark}, {1400, ltMail},
        {1502, ltResource}, {1740, ltSpreadsheet}, {1750, ltFinanceTransaction}, {1300, 0}, {0, 0}, {-1, 0},
    };
    // The folder type is streamed into the failure text, since one EXPECT line serves every row of
    // the table.
    for (const auto& [folderType, link] : cases)
        EXPECT_EQ(LinkTypeOfFolderType(folderType), link) << folderType;
}

TEST(LinkTypes, NamesAndHeaders)
{
    EXPECT_EQ(LinkItemTypeName(ltMindMapBlock), "Zurezuvid Note Block");
    EXPECT_EQ(LinkItemTypeName(ltFinanceTransaction), "Finance Transaction");
    EXPECT_EQ(LinkItemTypeName(ltFile), "");
    // 4242 is no code of the enum, so the lookup has to fall back to the empty name.
    EXPECT_EQ(LinkItemTypeName(4242), "");
    // Kinds that share a header share its caption.
    EXPECT_EQ(RelatedLinkHeaderOf(ltPlanner), RelatedLinkHeaderOf(ltPlannerEvent));
    // These compare addresses, not texts: both kinds must lead to the very same header entry, so
    // equal captions in two entries would fail.
    EXPECT_EQ(RelatedLinkHeaderOf(ltMindMap), RelatedLinkHeaderOf(ltMindMapBlock));
    EXPECT_EQ(RelatedLinkHeaderOf(ltSpreadsheet), RelatedLinkHeaderOf(ltFinanceTransaction));
    EXPECT_STREQ(RelatedLinkHeaderOf(ltPlanner)->Caption, "Year Planners");
    EXPECT_EQ(RelatedLinkHeaderOf(ltPlanner)->LinkId, -2);
    EXPECT_EQ(RelatedLinkHeaderOf(ltContact)->LinkId, -2);
    EXPECT_EQ(RelatedLinkHeaderOf(ltNote)->LinkId, -1);
    EXPECT_EQ(RelatedLinkHeaderOf(ltFile)->Section, -1);
    EXPECT_EQ(RelatedLinkHeaderOf(ltAppointmentFolder), nullptr);
    EXPECT_EQ(RelatedLinkHeaderOf(ltPlannerFolder), nullptr);
    EXPECT_EQ(LinkTypeInfo(ltBookmark)->FolderType, 1102);
}

TEST(LinkTypes, TaskStatusTextCountsWholeDays)
{
    // The fraction is deliberate: days are counted between whole days, not by subtracting the raw
    // values. Due 46004.5 gives 46004 - 46000 = 4 days, and 45999.9 gives -1, "yesterday",
    // although only 0.35 of a day lies between.
    const TDateTime today = 46000.25;  // a morning
    struct TCase {
        bool done;
        TDateTime due;
        const char* text;
    } cases[] = {
        {true, 46000.75, "Task is Closed"},
        {false, 0, "Waiting"},
        {false, 46000.9, "Waiting, Due today."},
        {false, 46001.1, "Waiting, Due tomorrow."},
        {false, 46004.5, "Waiting, Due in 4 days."},
        // Yesterday evening is a day ago, whatever the hour now.
        {false, 45999.9, "Waiting, Due yesterday."},
        {false, 45997.0, "Waiting, Overdue by 3 days."},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TaskStatusText(c.done, "Waiting", c.due, today), c.text) << c.due;
}

} // namespace
