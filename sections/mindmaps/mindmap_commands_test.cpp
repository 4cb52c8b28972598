// The map commands and the property pages' rules on a canvas model without
// a window: each case builds a small map, runs one command and compares the
// blocks and connectors with what the command promises.
#include "platform/canvas/mindscape_model.h"
#include "sections/mindmaps/mindmap_commands.h"
#include "sections/mindmaps/mindmap_panels.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A canvas of fixed client size for one case. The canvas holds the blocks that block() makes, so
// their pointers are good only while this TMap lives.
struct TMap {
    TMindscapeModel canvas;
    TMap()
    {
        canvas.ClientWidth = 800;
        canvas.ClientHeight = 600;
        // New connectors start with these values, and the connecting case looks for 5, 3 and 2
        // again in what it gets.
        canvas.DefConnector_ConnectorType = 5;
        canvas.DefConnector_StaticFromPos = true;
        canvas.DefConnector_iFromPos = 3;
        canvas.DefConnector_StaticToPos = true;
        canvas.DefConnector_iToPos = 2;
        canvas.DefConnector_LineColor = 0xFF0000FFu;
    }
    TmmObjectBase* block(int Left, int Top, int Width = 100, int Height = 90)
    {
        // A new block takes its size from the canvas's default block style, so both sides are
        // written afterwards to give the cases known numbers.
        TmmObjectBase* cell = canvas.AddNoteBlock(Left, Top);
        cell->Width = Width;
        cell->Height = Height;
        return cell;
    }
    void select(std::initializer_list<TmmObjectBase*> Cells, TmmObjectBase* Focused)
    {
        // Clearing first makes the selection exactly the given blocks. The focus is set
        // separately, so a case that needs the focused block selected must also list it.
        canvas.SelectAll(false);
        for (TmmObjectBase* cell : Cells)
            canvas.SetCellSelected(cell, true);
        canvas.FocusedCell = Focused;
    }
};

// One row of the command table. The name becomes part of the test's name, so it has to be unique
// and made of letters, digits or underscores.
struct TCommandCase {
    const char* name;
    std::function<void(TMap&)> check;
};

// GoogleTest finds this overload through the namespace of TCommandCase and prints the name for a
// failed case instead of raw bytes.
void PrintTo(const TCommandCase& Case, std::ostream* Out)
{
    *Out << Case.name;
}

class MapCommands : public ::testing::TestWithParam<TCommandCase> {};

TEST_P(MapCommands, DoWhatTheyPromise)
{
    TMap map;
    GetParam().check(map);
}

const TCommandCase kCommandCases[] = {
    {"RotatingTurnsOtherSelectedBlocksFiveDegreesAboutTheFocusedCorner",
     [](TMap& m) {
         TmmObjectBase* centre = m.block(100, 100);
         TmmObjectBase* other = m.block(200, 100);
         TmmObjectBase* unselected = m.block(400, 400);
         m.select({centre, other}, centre);
         EXPECT_TRUE(RotateAroundFocused(m.canvas));
         // The other corner lies (100, 0) from the focused one. Turned by 5 degrees that is about
         // (99.6, -8.7), as tops grow downwards, so 199.6 and 91.3 round to (200, 91).
         EXPECT_EQ(other->Left, 200);
         EXPECT_EQ(other->Top, 91);
         EXPECT_EQ(centre->Left, 100);
         EXPECT_EQ(centre->Top, 100);
         EXPECT_EQ(unselected->Left, 400);
         EXPECT_FALSE(m.canvas.ConnectorPointsValid);
     }},
    {"RotatingNeedsTwoSelectedBlocks",
     [](TMap& m) {
         TmmObjectBase* only = m.block(100, 100);
         m.select({only}, only);
         EXPECT_FALSE(RotateAroundFocused(m.canvas));
     }},
    {"ArrangingFiveBlocksOnANarrowCanvasGivesRowsOfTwo",
     [](TMap& m) {
         // Margins of 10 leave the space from 10 to 340. Two blocks of 100 with a gap of 30 fill
         // 10 to 110 and 140 to 240; a third would end at 370, so it starts a new row 90 + 30 =
         // 120 lower.
         m.canvas.ClientWidth = 350;
         m.canvas.PageMarginLeft = m.canvas.PageMarginRight = m.canvas.PageMarginTop = 10;
         m.canvas.CellSpacingH = m.canvas.CellSpacingV = 30;
         std::vector<TmmObjectBase*> order;
         for (int n = 0; n < 5; ++n)
             order.push_back(m.block(500 + n, 500, 100, 90));
         ArrangeInColumns(m.canvas, order);
         const std::vector<std::pair<int, int>> expected{{10, 10}, {140, 10}, {10, 130}, {140, 130}, {10, 250}};
         for (size_t n = 0; n < order.size(); ++n) {
             EXPECT_EQ(order[n]->Left, expected[n].first) << n;
             EXPECT_EQ(order[n]->Top, expected[n].second) << n;
         }
     }},
    {"ArrangingFollowsTheGivenOrderNotTheDrawingOrder",
     [](TMap& m) {
         TmmObjectBase* first = m.block(0, 0);
         TmmObjectBase* second = m.block(0, 0);
         // The block added first is passed second. With the model's own margins and spacing it
         // lands at 10 + 100 + 10 = 120, after the one passed first.
         ArrangeInColumns(m.canvas, {second, first});
         EXPECT_EQ(second->Left, 10);
         EXPECT_EQ(first->Left, 120);
     }},
    {"ScatteringKeepsEveryBlockInsideTheCanvas",
     [](TMap& m) {
         for (int n = 0; n < 6; ++n)
             m.block(0, 0, 80 + 10 * n, 60);
         // Here bound is a switch, not a limit: 0 gives the lowest answer, 1 the highest. At the
         // highest, the block 130 wide lands at 5 + (400 - 130 - 10) - 1 = 264 and ends at 394,
         // still inside 400.
         for (int bound : {0, 1}) {
             // The smallest and the largest numbers the random source gives.
             ScatterCells(m.canvas, false, 400, 300, [bound](int Bound) { return bound ? Bound - 1 : 0; });
             for (const auto& cell : m.canvas.Cells) {
                 EXPECT_GE(cell->Left, 5);
                 EXPECT_GE(cell->Top, 5);
                 EXPECT_LE(cell->Left + cell->Width, 400);
                 EXPECT_LE(cell->Top + cell->Height, 300);
             }
         }
     }},
    {"ScatteringOnACanvasSmallerThanABlockPutsItAtFiveFive",
     [](TMap& m) {
         // The canvas less 10 pixels is 140, so a block of 200 has no room for a random place in
         // either direction.
         TmmObjectBase* big = m.block(300, 300, 200, 200);
         TmmObjectBase* fits = m.block(300, 300, 20, 20);
         int calls = 0;
         ScatterCells(m.canvas, false, 150, 150, [&calls](int Bound) {
             ++calls;
             // No number lies in [0, Bound) when Bound is zero or less, so the command must not
             // ask for one then.
             EXPECT_GT(Bound, 0);
             return Bound - 1;
         });
         EXPECT_EQ(big->Left, 5);
         EXPECT_EQ(big->Top, 5);
         // The small block has 150 - 20 - 10 = 120 places, and the largest answer, 119, puts it at
         // 124. Its left and top account for both calls; the large block asks for none.
         EXPECT_EQ(fits->Left, 5 + 150 - 20 - 10 - 1);
         EXPECT_EQ(calls, 2);
     }},
    {"ScatteringSelectedLeavesTheOthers",
     [](TMap& m) {
         TmmObjectBase* moved = m.block(300, 300);
         TmmObjectBase* kept = m.block(300, 300);
         m.select({moved}, moved);
         ScatterCells(m.canvas, true, 800, 600, [](int) { return 0; });
         EXPECT_EQ(moved->Left, 5);
         EXPECT_EQ(kept->Left, 300);
     }},
    {"CopyingTheStyleToAllKeepsTargetsAndLinkTypes",
     [](TMap& m) {
         TmmObjectBase* a = m.block(0, 0);
         TmmObjectBase* b = m.block(200, 0);
         TmmObjectBase* c = m.block(400, 0);
         TmmConnector* model = a->AddConnector(b->InternalId);
         TmmConnector* other = b->AddConnector(c->InternalId);
         TmmConnector* third = c->AddConnector(a->InternalId);
         // A link type other than the model's 3 shows that the copy leaves it alone; third keeps
         // its 0 in the same way.
         other->LinkType = 7;
         *model = TmmConnector{b->InternalId, 3, 0xFF112233u, 2, 3, true, {1, 2}, 1, true, {3, 4}, 3,
                               11, 12, 3, 0xFF445566u, 13, 14, 2, 0xFF778899u};
         // The model was filled by position, so it depends on the field order of TmmConnector.
         // Sizes 11 to 14 and the three colours all differ, so a value copied to the wrong end
         // would show.
         ApplyConnectorStyleToAll(m.canvas, *model);
         for (TmmConnector* copy : {other, third}) {
             EXPECT_EQ(copy->LineColor, 0xFF112233u);
             EXPECT_EQ(copy->LineWidth, 2);
             EXPECT_EQ(copy->ConnectorType, 3);
             EXPECT_TRUE(copy->StaticFromPos);
             EXPECT_EQ(copy->iFromPos, 1);
             EXPECT_TRUE(copy->StaticToPos);
             EXPECT_EQ(copy->iToPos, 3);
             EXPECT_EQ(copy->ToArrowHeadSize, 11);
             EXPECT_EQ(copy->ToArrowHeadTailSize, 12);
             EXPECT_EQ(copy->ToArrowHeadType, 3);
             EXPECT_EQ(copy->ToArrowColor, 0xFF445566u);
             EXPECT_EQ(copy->FromArrowHeadSize, 13);
             EXPECT_EQ(copy->FromArrowHeadTailSize, 14);
             EXPECT_EQ(copy->FromArrowHeadType, 2);
             EXPECT_EQ(copy->FromArrowColor, 0xFF778899u);
         }
         EXPECT_EQ(other->LinkToId, c->InternalId);
         EXPECT_EQ(other->LinkType, 7);
         EXPECT_EQ(third->LinkToId, a->InternalId);
         EXPECT_EQ(third->LinkType, 0);
         EXPECT_EQ(model->LinkType, 3);
     }},
    {"ADefaultConnectorGivesNewConnectorsItsStyle",
     [](TMap& m) {
         TmmObjectBase* a = m.block(0, 0);
         TmmObjectBase* b = m.block(200, 0);
         TmmConnector styled;
         styled.LineColor = 0xFF00FF00u;
         styled.ConnectorType = 2;
         styled.StaticToPos = false;
         styled.FromArrowHeadType = 3;
         // The map's constructor set type 5, a fixed end side and another line colour, so those
         // three show that this call replaced them.
         SetConnectorAsDefault(m.canvas, styled);
         TmmConnector* made = a->AddConnector(b->InternalId);
         EXPECT_EQ(made->LineColor, 0xFF00FF00u);
         EXPECT_EQ(made->ConnectorType, 2);
         EXPECT_FALSE(made->StaticToPos);
         EXPECT_EQ(made->FromArrowHeadType, 3);
     }},
    {"PickingInConnectingModeConnectsEveryOtherSelectedBlock",
     [](TMap& m) {
         TmmObjectBase* a = m.block(0, 0);
         TmmObjectBase* b = m.block(200, 0);
         TmmObjectBase* picked = m.block(400, 0);
         m.select({a, b, picked}, picked);
         // The answer is the last connector made, here b's, since b comes after a in the list. The
         // picked block is selected too but gets no connector to itself.
         TmmConnector* last = ConnectSelectedToFocused(m.canvas);
         ASSERT_EQ(a->Connectors.size(), 1u);
         ASSERT_EQ(b->Connectors.size(), 1u);
         EXPECT_TRUE(picked->Connectors.empty());
         for (TmmObjectBase* owner : {a, b}) {
             const TmmConnector& c = *owner->Connectors[0];
             EXPECT_EQ(c.LinkToId, picked->InternalId);
             EXPECT_TRUE(c.StaticFromPos);
             EXPECT_EQ(c.iFromPos, 3);
             EXPECT_TRUE(c.StaticToPos);
             EXPECT_EQ(c.iToPos, 2);
             EXPECT_EQ(c.ConnectorType, 5);
         }
         EXPECT_EQ(last, b->Connectors[0].get());
         // The focused connector belongs to b, which is no longer selected: connector focus and
         // block selection are kept apart.
         EXPECT_EQ(m.canvas.FocusedConnector, last);
         EXPECT_EQ(m.canvas.FocusedConnectorOwner, b);
         EXPECT_EQ(m.canvas.SelectedCount, 1);
         EXPECT_TRUE(picked->Selected);
         EXPECT_EQ(m.canvas.FocusedCell, picked);
     }},
    {"PickingWithOneSelectedMakesNothing",
     [](TMap& m) {
         TmmObjectBase* a = m.block(0, 0);
         m.select({a}, a);
         EXPECT_EQ(ConnectSelectedToFocused(m.canvas), nullptr);
         EXPECT_TRUE(a->Connectors.empty());
     }},
    {"ALinkedBlockGoesBelowTheFocusedOneAndIsConnectedFromTheSelection",
     [](TMap& m) {
         TmmObjectBase* a = m.block(40, 50, 100, 90);
         TmmObjectBase* b = m.block(300, 50);
         m.select({a, b}, a);
         TmmObjectBase* linked = AddLinkedBlock(m.canvas);
         EXPECT_EQ(linked->Left, 40);
         // The focused block ends at 50 + 90 = 140, and the gap of 30 puts the new one at 170.
         EXPECT_EQ(linked->Top, 50 + 90 + 30);
         ASSERT_EQ(a->Connectors.size(), 1u);
         ASSERT_EQ(b->Connectors.size(), 1u);
         // The focused block is a source here like the other selected one, whereas in connecting
         // mode it is the target.
         EXPECT_EQ(a->Connectors[0]->LinkToId, linked->InternalId);
         EXPECT_TRUE(linked->Connectors.empty());
         EXPECT_EQ(m.canvas.FocusedCell, linked);
         EXPECT_EQ(m.canvas.SelectedCount, 1);
         EXPECT_TRUE(linked->Selected);
         EXPECT_EQ(linked->RecordId, -1);
     }},
    {"TheDefaultBlockStyleTakesTheFocusedBlocksLook",
     [](TMap& m) {
         TmmObjectBase* a = m.block(0, 0, 150, 120);
         a->TitleBackground = 0xFF123456u;
         // BorderWidth packs several values: from the low byte up, 2 lines, style 1 and offset 3.
         // The default style has to carry the whole number.
         a->BorderWidth = 0x00030102u;
         a->ShadowVisible = true;
         a->ShadowBlur = 4;
         SetAsDefaultBlockStyle(m.canvas, *a);
         // Not made with block(), which would overwrite the size that is checked here.
         TmmObjectBase* next = m.canvas.AddNoteBlock(0, 0);
         EXPECT_EQ(next->Width, 150);
         EXPECT_EQ(next->Height, 120);
         EXPECT_EQ(next->TitleBackground, 0xFF123456u);
         EXPECT_EQ(next->BorderWidth, 0x00030102u);
         EXPECT_TRUE(next->ShadowVisible);
         EXPECT_EQ(next->ShadowBlur, 4);
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, MapCommands, ::testing::ValuesIn(kCommandCases),
                         [](const auto& Info) { return std::string(Info.param.name); });

// ---- Nudges

struct TNudgeCase {
    TNudgeKey key;
    bool size;
    int top, left;
    bool changed;
    int wantTop, wantLeft, wantWidth, wantHeight;
};

// Each row starts from a block of 100 by 90 with a step of 4. A top of 15 is 5 beyond the margin
// and may go to 11. Sizing Up takes the height from 90 to 86 and leaves the top alone.
TEST(MapNudges, MoveAndSizeWithTheMarginTests)
{
    const TNudgeCase cases[] = {
        {TNudgeKey::Right, false, 100, 100, true, 100, 104, 100, 90},
        {TNudgeKey::Down, false, 100, 100, true, 104, 100, 100, 90},
        {TNudgeKey::Up, false, 100, 100, true, 96, 100, 100, 90},
        {TNudgeKey::Left, false, 100, 100, true, 100, 96, 100, 90},
        // The page margin is 10: a top of 14 is not more than the step beyond it.
        {TNudgeKey::Up, false, 14, 100, false, 14, 100, 100, 90},
        {TNudgeKey::Up, false, 15, 100, true, 11, 100, 100, 90},
        {TNudgeKey::Left, false, 100, 14, false, 100, 14, 100, 90},
        {TNudgeKey::Left, true, 100, 100, true, 100, 100, 96, 90},
        {TNudgeKey::Right, true, 100, 100, true, 100, 100, 104, 90},
        {TNudgeKey::Down, true, 100, 100, true, 100, 100, 100, 94},
        {TNudgeKey::Up, true, 100, 100, true, 100, 100, 100, 86},
        // Sizing tests the top and left edges too.
        {TNudgeKey::Up, true, 14, 100, false, 14, 100, 100, 90},
        {TNudgeKey::Left, true, 100, 14, false, 100, 14, 100, 90},
    };
    for (const TNudgeCase& c : cases) {
        TMap map;
        TmmObjectBase* cell = map.block(c.left, c.top, 100, 90);
        // Both flags are set first so that clearing them can be seen. A refused nudge changes
        // nothing, so it has to leave both set.
        cell->ShadowCacheValid = true;
        map.canvas.ConnectorPointsValid = true;
        // The row number for failure messages comes from the element's address, so c must stay a
        // reference into cases and not become a copy.
        const int n = int(&c - cases);
        EXPECT_EQ(NudgeCell(map.canvas, *cell, c.key, c.size, 4), c.changed) << n;
        EXPECT_EQ(cell->Top, c.wantTop) << n;
        EXPECT_EQ(cell->Left, c.wantLeft) << n;
        EXPECT_EQ(cell->Width, c.wantWidth) << n;
        EXPECT_EQ(cell->Height, c.wantHeight) << n;
        EXPECT_EQ(cell->ShadowCacheValid, !c.changed) << n;
        EXPECT_EQ(map.canvas.ConnectorPointsValid, !c.changed) << n;
    }
}

TEST(MapNudges, SizingStopsAtTheSmallestSize)
{
    TMap map;
    // A step of 4 would take 22 to 18, which is refused outright and not cut to a limit. Top and
    // left are far beyond the margin, so the edge test is not what stops it.
    TmmObjectBase* cell = map.block(100, 100, 22, 22);
    EXPECT_FALSE(NudgeCell(map.canvas, *cell, TNudgeKey::Left, true, 4));
    EXPECT_EQ(cell->Width, 22);
    EXPECT_FALSE(NudgeCell(map.canvas, *cell, TNudgeKey::Up, true, 4));
    EXPECT_EQ(cell->Height, 22);
}

// ---- The property pages' rules

struct TSpinCase {
    TBlockSpin spin;
    double value;
    bool taken;
};

TEST(BlockPage, SpinBoxesTakeOnlyValuesInsideTheirLimits)
{
    // Border lines and offset run from 1 to 254, width from 21 to 3999; height starts at 21, top
    // and left at 0. A value outside is dropped, not moved to the limit, and 7.9 counts as 7.
    const TSpinCase cases[] = {
        {TBlockSpin::BorderWidth, 0, false},  {TBlockSpin::BorderWidth, 255, false},
        {TBlockSpin::BorderWidth, 254, true}, {TBlockSpin::BorderWidth, 1, true},
        {TBlockSpin::BorderOffset, 0, false}, {TBlockSpin::BorderOffset, 255, false},
        {TBlockSpin::BorderOffset, 7.9, true},
        {TBlockSpin::Width, 20, false},       {TBlockSpin::Width, 4000, false},
        {TBlockSpin::Width, 21, true},        {TBlockSpin::Width, 3999, true},
        {TBlockSpin::Height, 20, false},      {TBlockSpin::Height, 21, true},
        {TBlockSpin::Top, -1, false},         {TBlockSpin::Top, 0, true},
        {TBlockSpin::Left, -5, false},        {TBlockSpin::Left, 16, true},
    };
    for (const TSpinCase& c : cases) {
        TMap map;
        TmmObjectBase* a = map.block(50, 60, 100, 90);
        TmmObjectBase* b = map.block(300, 60, 120, 70);
        TmmObjectBase* untouched = map.block(500, 60, 100, 90);
        for (TmmObjectBase* cell : {a, b, untouched})
            cell->BorderWidth = 0x09030205u;  // lines 5, style 2, offset 3, top byte 9
        map.select({a, b}, a);
        const int beforeA[] = {int(a->BorderWidth), a->Width, a->Height, a->Top, a->Left};
        ApplyBlockSpin(map.canvas, c.spin, c.value);
        const int n = int(&c - cases);
        const int v = int(c.value);
        for (TmmObjectBase* cell : {a, b}) {
            switch (c.spin) {
            case TBlockSpin::BorderWidth:
                EXPECT_EQ(BorderLines(cell->BorderWidth), c.taken ? v : 5) << n;
                // The mask removes the lines byte, and the others must be unchanged: 254 turns
                // 0x09030205 into 0x090302FE, which gives 0x09030200 here.
                EXPECT_EQ(cell->BorderWidth & 0xFFFFFF00u, 0x09030200u) << n;
                break;
            case TBlockSpin::BorderOffset:
                EXPECT_EQ(BorderOffset(cell->BorderWidth), c.taken ? v : 3) << n;
                EXPECT_EQ(cell->BorderWidth & 0xFF00FFFFu, 0x09000205u) << n;
                break;
            // Having the value must agree with taken. This holds only because no block starts with
            // a value the table tries, a rule for new rows too.
            case TBlockSpin::Width: EXPECT_EQ(cell->Width == v, c.taken) << n; break;
            case TBlockSpin::Height: EXPECT_EQ(cell->Height == v, c.taken) << n; break;
            case TBlockSpin::Top: EXPECT_EQ(cell->Top == v, c.taken) << n; break;
            case TBlockSpin::Left: EXPECT_EQ(cell->Left == v, c.taken) << n; break;
            default: break;
            }
        }
        if (!c.taken) {
            EXPECT_EQ(int(a->BorderWidth), beforeA[0]) << n;
            EXPECT_EQ(a->Width, beforeA[1]) << n;
        }
        EXPECT_EQ(untouched->BorderWidth, 0x09030205u) << n;
        EXPECT_EQ(untouched->Width, 100) << n;
        EXPECT_EQ(untouched->Top, 60) << n;
    }
}

TEST(BlockPage, BorderStylesKeepEachBlocksOwnWidthAndOffset)
{
    TMap map;
    TmmObjectBase* cells[] = {map.block(0, 0), map.block(200, 0), map.block(400, 0)};
    // Only the second byte takes the style: with style 11, 0x00050307 becomes 0x00050B07, and
    // lines, offset and top byte stay.
    const std::uint32_t own[] = {0x00020001u, 0x00050307u, 0x01000004u};
    for (int n = 0; n < 3; ++n) {
        cells[n]->BorderWidth = own[n];
        cells[n]->BorderVisible = n == 1;
    }
    map.select({cells[0], cells[1], cells[2]}, cells[0]);
    ApplyBorderStyle(map.canvas, 11);  // "Diamond"
    for (int n = 0; n < 3; ++n) {
        EXPECT_TRUE(cells[n]->BorderVisible) << n;
        EXPECT_EQ(BorderStyleCode(cells[n]->BorderWidth), 11) << n;
        EXPECT_EQ(cells[n]->BorderWidth & 0xFFFF00FFu, own[n] & 0xFFFF00FFu) << n;
    }
    // -1 hides the border but leaves the style byte at 11, so the earlier style is not lost.
    ApplyBorderStyle(map.canvas, -1);
    for (TmmObjectBase* cell : cells) {
        EXPECT_FALSE(cell->BorderVisible);
        EXPECT_EQ(BorderStyleCode(cell->BorderWidth), 11);
    }
}

TEST(BlockPage, TheStyleBoxCaptions)
{
    const std::pair<int, const char*> cases[] = {
        {-1, "None"}, {0, "Single Line"}, {1, "Small Dots"}, {8, "Triangle"}, {9, "Round Rect"},
        {11, "Diamond"}, {12, "Before"}, {13, "Before"}, {14, "Before"},
    };
    // The second argument is the caption shown so far; tags 12 to 14 give it back unchanged
    // instead of a caption of their own.
    for (const auto& [tag, caption] : cases)
        EXPECT_EQ(BorderStyleBoxCaption(tag, QStringLiteral("Before")), QString::fromLatin1(caption)) << tag;
    // The count is asserted before an item is read by index. Index and tag differ: the item at 14
    // carries tag 13.
    ASSERT_EQ(kBorderStyleItems.size(), 16u);
    EXPECT_STREQ(kBorderStyleItems[14].Item, "Triangle (Left)");
    EXPECT_EQ(kBorderStyleItems[14].Tag, 13);
}

TEST(BlockPage, ValuesShownOfABlock)
{
    TMap map;
    TmmObjectBase* cell = map.block(33, 44, 155, 66);
    cell->BorderWidth = 0x00070402u;
    cell->BorderVisible = true;
    cell->ShadowBlur = 12;
    cell->ShadowIntensity = 200;
    TBlockPanelValues values = BlockPanelValuesOf(*cell);
    EXPECT_EQ(values.StyleTag, 4);
    EXPECT_EQ(values.BorderWidth, 2);
    EXPECT_EQ(values.BorderOffset, 7);
    // Sharpness runs against blur: a blur of 12 is shown as 32 - 12 = 20, and setting 30 stores a
    // blur of 2.
    EXPECT_EQ(values.Sharpness, 20);
    EXPECT_EQ(values.Opacity, 200);
    EXPECT_EQ(values.Left, 33);
    EXPECT_EQ(values.Height, 66);
    cell->BorderVisible = false;
    // A hidden border is shown as -1 although its style byte still holds 4.
    EXPECT_EQ(BlockPanelValuesOf(*cell).StyleTag, -1);
}

TEST(BlockPage, ShadowAndColourHandlersActOnTheSelection)
{
    TMap map;
    TmmObjectBase* a = map.block(0, 0);
    TmmObjectBase* b = map.block(200, 0);
    map.select({a}, a);
    a->ShadowCacheValid = true;
    SetSelectedShadowVisible(map.canvas, true);
    SetSelectedShadowSharpness(map.canvas, 30);
    SetSelectedShadowOpacity(map.canvas, 77);
    SetSelectedShadowColor(map.canvas, 0xFF010203u);
    SetSelectedTitleColor(map.canvas, 0xFF0A0B0Cu);
    SetSelectedTitleBackground(map.canvas, 0xFF0D0E0Fu);
    SetSelectedBorderColor(map.canvas, 0xFF112233u);
    EXPECT_TRUE(a->ShadowVisible);
    EXPECT_FALSE(a->ShadowCacheValid);
    EXPECT_EQ(a->ShadowBlur, 2);
    EXPECT_EQ(a->ShadowIntensity, 77);
    EXPECT_EQ(a->ShadowColor, 0xFF010203u);
    EXPECT_EQ(a->TitleFont.Color, 0xFF0A0B0Cu);
    EXPECT_EQ(a->TitleBackground, 0xFF0D0E0Fu);
    EXPECT_EQ(a->BorderColor, 0xFF112233u);
    EXPECT_FALSE(b->ShadowVisible);
    EXPECT_EQ(b->ShadowBlur, 10);
    EXPECT_NE(b->BorderColor, 0xFF112233u);
}

TEST(LinePage, AnchorsArrowsAndSpins)
{
    TmmConnector c;
    c.StaticFromPos = true;
    c.iFromPos = 1;
    // The flag picks the end: true means the From fields, false the To fields. -1 gives up the
    // fixed side, while 3 in the next call fixes that end to side 3.
    ApplyAnchor(c, true, -1);
    EXPECT_FALSE(c.StaticFromPos);
    ApplyAnchor(c, false, 3);
    EXPECT_TRUE(c.StaticToPos);
    EXPECT_EQ(c.iToPos, 3);
    EXPECT_EQ(LinePanelValuesOf(c).StartAnchor, -1);
    EXPECT_EQ(LinePanelValuesOf(c).EndAnchor, 3);
    EXPECT_FALSE(ApplyLineSpin(c, TLineSpin::StartHeadSize, 0));
    EXPECT_TRUE(ApplyLineSpin(c, TLineSpin::StartHeadSize, 12.7));
    EXPECT_TRUE(ApplyLineSpin(c, TLineSpin::EndTailSize, 3));
    EXPECT_EQ(c.FromArrowHeadSize, 12);
    EXPECT_EQ(c.ToArrowHeadTailSize, 3);
    EXPECT_EQ(AnchorCaption(-1), QStringLiteral("Automatic"));
    EXPECT_EQ(AnchorCaption(1), QStringLiteral("Bottom"));
    EXPECT_EQ(AnchorItemCaption(2), QStringLiteral("Always connect to Left of cell"));
    EXPECT_EQ(ArrowTypeCaption(2), QStringLiteral("Circle"));
    // Shape 1 is not on offer, so a position in this list is not the shape's number.
    EXPECT_EQ(kConnectorShapes, (std::array<int, 5>{0, 2, 3, 4, 5}));
}

}  // namespace
