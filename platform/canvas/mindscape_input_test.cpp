// The canvas's mouse and keyboard rules without a window: a model, a host
// that records what the rules ask, and the manual clock.
#include "platform/canvas/mindscape_input.h"

#include "platform/canvas/connector_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks what presses, moves, releases, wheel turns, keys and pan ticks leave in the model, in the
// input object and in the host's record. Rig joins the three with a clock that moves when told to,
// so double clicks and pan ticks fall at chosen times. Its helpers send left-button events, while
// tests of hovering, panning and keys call the input object directly. Most tables build a new Rig
// for a row, but the connector and key tables run on a single Rig, so there the order of rows
// matters.
struct Host : TMindscapeInputHost {
    std::vector<std::string> events;
    TmmCursor cursor = TmmCursor::Default;
    void DoModified() override { events.push_back("OnModified"); }
    void DoDoubleClick() override { events.push_back("OnDoubleClick"); }
    void DoFocusedCellChanged() override { events.push_back("OnFocusedCellChanged"); }
    void DoPickingCell() override { events.push_back("OnPickingCell"); }
    // Pointer moves, focus requests and editor requests keep the base class's empty bodies, so
    // they leave no entry in events and an empty list does not rule them out.
    void DoMouseDown(TmmButton, TmmShiftState, int, int) override { events.push_back("OnMouseDown"); }
    void DoMouseUp(TmmButton, TmmShiftState, int, int) override { events.push_back("OnMouseUp"); }
    void SetCursor(TmmCursor c) override { cursor = c; }
    // Counts from the creation of the Host, since nothing clears the list; a later expectation in
    // a test includes what its earlier steps fired.
    int Count(const std::string& name) const
    {
        int n = 0;
        for (const auto& e : events) n += e == name;
        return n;
    }
};

// The fourth value is the left button held, the first is Ctrl. Moves made with this state are
// drags.
TmmShiftState Held(bool ctrl = false) { return TmmShiftState{ctrl, false, false, true, false, false}; }
// No button is held here, which makes a move a hover; the same state goes with a release.
TmmShiftState Up(bool ctrl = false) { return TmmShiftState{ctrl, false, false, false, false, false}; }

// The input object keeps references to the model, the host and the clock, so it is declared after
// them: it is built last and destroyed first.
struct Rig {
    TMindscapeModel m;
    Host host;
    TManualClock clock;
    TMindscapeInput input{m, host, clock};
    Rig()
    {
        m.ClientWidth = 600;
        m.ClientHeight = 400;
        // With AutoArrange on, a drag would leave cells where they are, so the moving tests need
        // it off.
        m.AutoArrange = false;
        clock.Advance(10000);
    }
    // The model owns the cell and the returned pointer is borrowed. The size is written after
    // AddNoteBlock, which gives the default one. A left of -1 would not be a position, as
    // AddNoteBlock takes it to mean the centre. Cells made later lie above earlier ones.
    TmmObjectBase* Cell(int left, int top, int width = 100, int height = 75)
    {
        TmmObjectBase* c = m.AddNoteBlock(left, top);
        c->Width = width;
        c->Height = height;
        return c;
    }
    // A left click at (x, y) with a pause before it long enough not to make
    // a double click.
    void Press(int x, int y, bool ctrl = false)
    {
        // 1000 ms is well past the 500 ms double-click time, so two calls in a row stay separate
        // clicks.
        clock.Advance(1000);
        input.MouseDown(TmmButton::Left, Held(ctrl), x, y);
    }
    // The move carries no Ctrl even after a Ctrl press, so the Ctrl rows of the sizing test depend
    // on what the press decided.
    void Drag(int x, int y) { input.MouseMove(Held(), x, y); }
    void Release(int x, int y) { input.MouseUp(TmmButton::Left, Up(), x, y); }
};

// The second press comes 400 ms after the first and lands on b. Counts of one for OnMouseDown and
// OnMouseUp show that the second press and its release skip the ordinary events, and a keeps the
// focus and selection.
TEST(MindscapeInput, TwoPressesWithin500msAreADoubleClickThatChangesNothing)
{
    Rig r;
    TmmObjectBase* a = r.Cell(50, 50);
    TmmObjectBase* b = r.Cell(300, 50);
    r.Press(100, 100);
    r.Release(100, 100);
    ASSERT_EQ(r.m.FocusedCell, a);
    r.clock.Advance(400);
    r.input.MouseDown(TmmButton::Left, Held(), 350, 100);  // on b
    EXPECT_TRUE(r.input.DoubleClicking());
    r.Release(305, 55);  // over b's corner: nothing after a double click
    EXPECT_FALSE(r.input.DoubleClicking());
    EXPECT_EQ(r.host.Count("OnDoubleClick"), 1);
    EXPECT_EQ(r.host.Count("OnMouseDown"), 1);
    EXPECT_EQ(r.host.Count("OnMouseUp"), 1);
    EXPECT_EQ(r.host.Count("OnFocusedCellChanged"), 0);
    EXPECT_EQ(r.m.FocusedCell, a);
    EXPECT_TRUE(a->Selected);
    EXPECT_FALSE(b->Selected);
    // 500 ms or more apart: two ordinary presses.
    r.clock.Advance(500);
    // This press comes 500 ms after the one that made the double click and already counts as an
    // ordinary one, so b takes the focus.
    r.input.MouseDown(TmmButton::Left, Held(), 350, 100);
    EXPECT_FALSE(r.input.DoubleClicking());
    EXPECT_EQ(r.m.FocusedCell, b);
    // The first press of all is never a double click, whatever the clock says.
    Rig fresh;
    fresh.Cell(50, 50);
    TManualClock zero;
    // A second input object on the same model and host, with a clock that has not been advanced,
    // so a stored last press time of zero could be mistaken for a recent press.
    TMindscapeInput input(fresh.m, fresh.host, zero);
    input.MouseDown(TmmButton::Left, Held(), 100, 100);
    EXPECT_FALSE(input.DoubleClicking());
}

// The first drag goes 160 left and 20 up from the press point: left 30 - 160 is held at 0 and top
// becomes 40 - 20 = 20. The second is measured from the pointer's last place, -100, 60, so 10 to
// the right gives left 10, although the pointer is still far left of the canvas.
TEST(MindscapeInput, MovingStopsAtZeroAndMarksModified)
{
    Rig r;
    TmmObjectBase* a = r.Cell(30, 40);
    r.Press(60, 80);
    r.Drag(-100, 60);
    EXPECT_EQ(a->Left, 0);
    EXPECT_EQ(a->Top, 20);
    EXPECT_TRUE(a->Moving);
    EXPECT_TRUE(r.m.Modified);
    EXPECT_FALSE(r.m.ConnectorPointsValid);
    EXPECT_EQ(r.host.Count("OnModified"), 1);
    r.Drag(-90, -200);  // the last point is the pointer, not the cell
    EXPECT_EQ(a->Left, 10);
    EXPECT_EQ(a->Top, 0);
    r.Release(-90, -200);
    EXPECT_FALSE(a->Moving);
    // With AutoArrange, or without CanMoveCells, cells stay.
    for (const bool autoArrange : {true, false}) {
        Rig s;
        TmmObjectBase* c = s.Cell(30, 40);
        s.m.AutoArrange = autoArrange;
        // The two flags are set alike so that one thing at a time blocks the move: first
        // AutoArrange with moving allowed, then CanMoveCells off without AutoArrange.
        s.m.CanMoveCells = autoArrange;
        s.Press(60, 80);
        s.Drag(100, 100);
        EXPECT_EQ(c->Left, 30);
        EXPECT_FALSE(s.m.Modified);
        EXPECT_EQ(s.host.Count("OnModified"), 0);
    }
}

// The cell covers 100 to 200 across and 100 to 175 down, and the presses lie 2 or 3 pixels outside
// it. Dragging the left edge from 97 to 300 adds 203 to the left, giving 303, while the width 100
// - 203 is held at 20. The left edge follows the pointer even after the width has reached its
// minimum.
TEST(MindscapeInput, SizingEdges)
{
    // Edge band, drag, expected rectangle (left, top, width, height).
    struct Case {
        const char* name;
        int px, py, tx, ty;
        bool ctrl;
        int left, top, width, height;
    } cases[] = {
        {"left edge past the right edge", 97, 130, 300, 130, false, 303, 100, 20, 75},
        {"right edge", 202, 130, 232, 130, false, 100, 100, 130, 75},
        {"right edge below MinWidth", 202, 130, 50, 130, false, 100, 100, 20, 75},
        {"bottom edge", 150, 177, 150, 207, false, 100, 100, 100, 105},
        {"top edge", 150, 97, 150, 67, false, 100, 70, 100, 105},
        {"bottom edge with Ctrl moves", 150, 177, 150, 207, true, 100, 130, 100, 75},
        {"right edge with Ctrl moves", 202, 130, 182, 130, true, 80, 100, 100, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        TmmObjectBase* a = r.Cell(100, 100);
        // Set by hand so that finding it false afterwards proves the drag dropped the cached
        // shadow; the Ctrl rows, which move the cell, expect this too.
        a->ShadowCacheValid = true;
        r.Press(c.px, c.py, c.ctrl);
        if (c.ctrl) a->Selected = true;  // Ctrl toggled it on
        r.Drag(c.tx, c.ty);
        EXPECT_EQ(a->Left, c.left);
        EXPECT_EQ(a->Top, c.top);
        EXPECT_EQ(a->Width, c.width);
        EXPECT_EQ(a->Height, c.height);
        EXPECT_FALSE(a->ShadowCacheValid);
        EXPECT_TRUE(r.m.Modified);
        // Expected in the Ctrl rows as well, where the cell moves and keeps its size, so the
        // model's Sizing must not be read as proof that a size is changing.
        EXPECT_TRUE(r.m.Sizing);
        r.Release(c.tx, c.ty);
        EXPECT_FALSE(r.m.Sizing);
    }
}

TEST(MindscapeInput, SizingSnapsToTheGrid)
{
    Rig r;
    // The position 96, 96 is already on the grid, so snapping can show in the size alone. The
    // bottom edge is at 96 + 76 = 172, which puts the press at 174 two pixels below it.
    TmmObjectBase* a = r.Cell(96, 96, 100, 76);
    r.m.SnapToGrid = true;
    r.Press(150, 174);  // bottom band
    r.Drag(150, 209);   // snapped to 208: height 76 + 34 = 110, snapped to 112
    EXPECT_EQ(a->Height, 112);
    EXPECT_EQ(a->Width, 96);  // the size is snapped too: 100 is 4 from 96
    EXPECT_EQ(a->Top, 96);
}

// Dragging b's edge by 30 adds 30 to the three widths, and does not make them equal: 100, 80 and
// 120 become 130, 110 and 150. One OnModified covers the whole change.
TEST(MindscapeInput, SizeAllCellsWidensEveryBlockAndSetsTheDefaultWidth)
{
    Rig r;
    // The block views' sizing, with the places the test gives.
    r.m.CanSizeLeft = r.m.CanSizeTop = r.m.CanSizeBottom = false;
    r.m.SizeAllCells = r.m.SizeSetsDefaultWidth = true;
    TmmObjectBase* a = r.Cell(10, 10, 100);
    TmmObjectBase* b = r.Cell(10, 100, 80);
    TmmObjectBase* c = r.Cell(10, 200, 120);
    r.Press(92, 130);  // b's right edge band
    r.Drag(122, 130);
    EXPECT_EQ(a->Width, 130);
    EXPECT_EQ(b->Width, 110);
    EXPECT_EQ(c->Width, 150);
    // The cells are walked from the top one down, and each overwrites the default width, so the
    // bottom cell's 130 remains.
    EXPECT_EQ(r.m.DefaultCell_Width, 130);  // the first cell, processed last
    EXPECT_EQ(r.host.Count("OnModified"), 1);
}

// The point 75, 50 lies in both blocks: the lower covers 0 to 100 by 0 to 75, the upper 50 to 150
// by 30 to 105. With Ctrl the walk from the top goes on through the blocks under the pointer, so
// the lower one is visited last and keeps the focus.
TEST(MindscapeInput, CtrlClickOnOverlappingBlocksTogglesBothAndFocusesTheLower)
{
    Rig r;
    TmmObjectBase* lower = r.Cell(0, 0);
    TmmObjectBase* upper = r.Cell(50, 30);
    TmmObjectBase* other = r.Cell(300, 300);
    other->Selected = true;
    // Selected was written directly above, which leaves SelectedCount behind; without the recount
    // the later total of 3 would come out wrong.
    r.m.UpdateSelectedCount();
    r.Press(75, 50, true);
    EXPECT_TRUE(lower->Selected);
    EXPECT_TRUE(upper->Selected);
    EXPECT_TRUE(other->Selected);
    EXPECT_EQ(r.m.FocusedCell, lower);
    EXPECT_EQ(r.m.SelectedCount, 3);
    r.Release(75, 50);
    r.Press(75, 50, true);
    EXPECT_FALSE(lower->Selected);
    EXPECT_FALSE(upper->Selected);
    // Toggling a cell off does not take the focus away from it.
    EXPECT_EQ(r.m.FocusedCell, lower);
    // A plain click selects only the top cell.
    r.Release(75, 50);
    r.Press(75, 50);
    EXPECT_TRUE(upper->Selected);
    EXPECT_FALSE(lower->Selected || other->Selected);
    EXPECT_EQ(r.m.FocusedCell, upper);
    // A click on blank canvas clears the selection and the focus.
    r.Release(75, 50);
    r.Press(500, 200);
    EXPECT_EQ(r.m.SelectedCount, 0);
    EXPECT_EQ(r.m.FocusedCell, nullptr);
}

TEST(MindscapeInput, ConnectorsArePickedWithin25AndHotWithin10Pixels)
{
    Rig r;
    TmmObjectBase* a = r.Cell(0, 100);
    TmmObjectBase* b = r.Cell(400, 100);
    TmmConnector* c = a->AddConnector(b->InternalId);
    // FromPos and ToPos are computed values, so they are filled in before the test reads them to
    // find the middle of the line.
    UpdateConnectorPoints(r.m);
    ASSERT_EQ(c->FromPos.Y, c->ToPos.Y);  // a level segment
    // The middle lies between the two cells, clear of both, and on a level segment the vertical
    // offset is the distance to the line. Thus 24 pixels away still picks and 25 does not, while 9
    // is hot and 12 is not.
    const int midX = (c->FromPos.X + c->ToPos.X) / 2, y = c->FromPos.Y;
    struct Case {
        int dy;
        bool picked, hot;
    } cases[] = {{0, true, true}, {9, true, true}, {12, true, false}, {20, true, false}, {-24, true, false},
                 {25, false, false}, {40, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dy);
        // The rows share one connector: the row at 25 follows a picked one, so it also checks that
        // a miss clears the earlier focus.
        r.Press(midX, y + k.dy);
        EXPECT_EQ(r.m.FocusedConnector, k.picked ? c : nullptr);
        EXPECT_EQ(r.m.FocusedConnectorOwner, k.picked ? a : nullptr);
        r.Release(midX, y + k.dy);
        r.input.MouseMove(Up(), midX, y + k.dy);
        EXPECT_EQ(r.m.HotConnector, k.hot ? c : nullptr);
    }
}

TEST(MindscapeInput, ConnectingMode)
{
    Rig r;
    r.m.ShowConnectHandle = true;
    TmmObjectBase* a = r.Cell(50, 50);
    TmmObjectBase* b = r.Cell(300, 50);
    // The connect handle: the top right 16 x 20 pixels of a.
    r.input.MouseMove(Up(), 140, 55);
    EXPECT_EQ(r.m.HotCell, a);
    EXPECT_EQ(r.host.cursor, TmmCursor::Arrow);
    // The handle spans 134 to 150 across and 50 to 70 down, so 140, 55 is inside it. The press
    // starts connecting and still focuses a, the cell the line will come from.
    r.Press(140, 55);
    EXPECT_TRUE(r.m.Connecting);
    EXPECT_EQ(r.m.FocusedCell, a);
    r.Release(140, 55);
    // Hover while connecting: b is the hot cell, the arrow cursor, the hint.
    r.input.MouseMove(Up(), 350, 100);
    EXPECT_EQ(r.m.HotCell, b);
    EXPECT_EQ(r.host.cursor, TmmCursor::Arrow);
    EXPECT_EQ(r.input.Hint().toStdString(), "Click on a cell to create the connector line.  Click on the canvas "
                                            "blank area to cancel connector line.");
    // A click on b adds it to the selection, focuses it and ends the mode.
    r.Press(350, 100);
    // No Ctrl is held, yet a stays selected: while connecting, a click on a cell adds to the
    // selection instead of replacing it.
    EXPECT_TRUE(a->Selected);
    EXPECT_TRUE(b->Selected);
    EXPECT_EQ(r.m.FocusedCell, b);
    EXPECT_FALSE(r.m.Connecting);
    EXPECT_EQ(r.host.Count("OnPickingCell"), 1);
    r.Release(350, 100);
    // The hint is set by the handling of moves, so it is read after another move once the mode has
    // ended.
    r.input.MouseMove(Up(), 350, 100);
    EXPECT_TRUE(r.input.Hint().isEmpty());
    // Escape ends the mode without an event; a blank click ends it with one.
    r.m.Connecting = true;
    EXPECT_TRUE(r.input.KeyDown(TmmKey::Escape, Up()));
    EXPECT_FALSE(r.m.Connecting);
    EXPECT_EQ(r.host.Count("OnPickingCell"), 1);
    r.m.Connecting = true;
    r.Press(500, 300);
    EXPECT_FALSE(r.m.Connecting);
    EXPECT_EQ(r.m.FocusedCell, nullptr);
    EXPECT_EQ(r.host.Count("OnPickingCell"), 2);
}

// The corner of b spans 300 to 318 by 50 to 68. A release at 317 is inside and one at 318 is
// outside, so the count stays at 1. The place of the release decides, not the cell pressed: the
// focus was on a when the event fired.
TEST(MindscapeInput, ReleaseOverAnyCellsCornerFiresFocusedCellChanged)
{
    Rig r;
    r.Cell(50, 50);
    r.Cell(300, 50);
    r.Press(100, 100);  // a
    r.Release(317, 67);  // 17 pixels into b's corner
    EXPECT_EQ(r.host.Count("OnFocusedCellChanged"), 1);
    r.Press(100, 100);
    r.Release(318, 60);  // outside the 18 x 18 square
    EXPECT_EQ(r.host.Count("OnFocusedCellChanged"), 1);
}

// The point 160, 130 is right of and below the body, which ends at 150 and 125, but on the shadow.
// The drag of 10 right and 5 up ends in offsets of 25 and 10, so both began at 15.
TEST(MindscapeInput, ShadowDragMovesTheShadowOnly)
{
    Rig r;
    TmmObjectBase* a = r.Cell(50, 50);
    a->ShadowVisible = true;  // region 13 from (50 + 25, 50 + 25)
    r.input.MouseMove(Up(), 160, 130);
    EXPECT_EQ(r.host.cursor, TmmCursor::Arrow);
    r.Press(160, 130);
    EXPECT_TRUE(r.input.ShadowDrag());
    r.Drag(170, 125);
    EXPECT_EQ(a->ShadowOffsetX, 25);
    EXPECT_EQ(a->ShadowOffsetY, 10);
    EXPECT_EQ(a->Left, 50);
    EXPECT_TRUE(r.m.Modified);
    r.Release(170, 125);
    EXPECT_FALSE(r.input.ShadowDrag());
}

// The cell covers 50 to 150 by 50 to 125. A point in an edge band lies outside the body, so it
// changes the cursor without making the cell hot. Read-only mode keeps the hot cell but drops the
// sizing cursors.
TEST(MindscapeInput, HoverCursors)
{
    struct Case {
        const char* name;
        int x, y;
        bool readOnly;
        TmmCursor cursor;
        bool hot;
    } cases[] = {
        {"body", 100, 100, false, TmmCursor::SizeAll, true},
        {"bottom band", 100, 127, false, TmmCursor::SizeNS, false},
        {"top band", 100, 47, false, TmmCursor::SizeNS, false},
        {"left band", 47, 100, false, TmmCursor::SizeWE, false},
        {"right band", 152, 100, false, TmmCursor::SizeWE, false},
        {"blank", 400, 300, false, TmmCursor::Default, false},
        {"read-only body", 100, 100, true, TmmCursor::HandPoint, true},
        {"read-only band", 100, 127, true, TmmCursor::Default, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        TmmObjectBase* a = r.Cell(50, 50);
        r.m.ReadOnly = c.readOnly;
        r.input.MouseMove(Up(), c.x, c.y);
        EXPECT_EQ(r.host.cursor, c.cursor);
        EXPECT_EQ(r.m.HotCell, c.hot ? a : nullptr);
    }
}

// Read-only mode blocks changes to the cell, not the focus: the second press still makes a the
// focused cell.
TEST(MindscapeInput, ReadOnlyNeitherSizesNorMoves)
{
    Rig r;
    TmmObjectBase* a = r.Cell(50, 50);
    r.m.ReadOnly = true;
    r.Press(100, 127);  // bottom band
    EXPECT_FALSE(r.input.SizeBottom());
    r.Drag(100, 200);
    r.Release(100, 200);
    r.Press(100, 100);
    EXPECT_EQ(r.m.FocusedCell, a);
    r.Drag(200, 200);
    EXPECT_EQ(a->Left, 50);
    EXPECT_EQ(a->Height, 75);
    EXPECT_FALSE(r.m.Modified);
}

TEST(MindscapeInput, PanningOnThePanTimer)
{
    Rig r;
    r.Cell(0, 0, 2000, 2000);
    // The scroll ranges are worked out here from the cell's final size. Without this call the two
    // positions set next would be clamped against ranges that do not know the cell.
    r.m.UpdateView();
    r.m.SetVertPosition(100);
    r.m.SetHorzPosition(100);
    r.clock.Advance(1000);
    r.input.MouseDown(TmmButton::Middle, TmmShiftState{false, false, false, false, false, true}, 200, 200);
    EXPECT_TRUE(r.input.Panning());
    EXPECT_TRUE(r.clock.TimerActive(PanTimerId));
    // The pointer is now 30 right of and 20 above the pan's start. Each tick adds that whole
    // offset to the positions: 100, 100 becomes 130, 80, and two more ticks give 190, 40.
    r.input.MouseMove(TmmShiftState{false, false, false, false, false, true}, 230, 180);
    EXPECT_EQ(r.input.PanCursorName().toStdString(), "VT_MOVENE");
    EXPECT_EQ(r.host.cursor, TmmCursor::Pan);
    r.clock.Advance(99);
    // Nothing has moved after 99 ms: moving the pointer sets the offset, and the scrolling itself
    // waits for the tick at 100 ms.
    EXPECT_EQ(r.m.HorzPosition, 100);
    r.clock.Advance(1);
    EXPECT_EQ(r.m.HorzPosition, 130);
    EXPECT_EQ(r.m.VertPosition, 80);
    r.clock.Advance(250);  // two more ticks
    EXPECT_EQ(r.m.HorzPosition, 190);
    EXPECT_EQ(r.m.VertPosition, 40);
    r.input.MouseUp(TmmButton::Middle, Up(), 230, 180);
    EXPECT_FALSE(r.input.Panning());
    EXPECT_FALSE(r.clock.TimerActive(PanTimerId));
    r.clock.Advance(500);
    EXPECT_EQ(r.m.HorzPosition, 190);
    // Positions stay within the ranges.
    r.input.MouseDown(TmmButton::Middle, Up(), 200, 200);
    // The offset is now -100, -200. Three ticks take the horizontal position from 190 to 90 and
    // then to 0, where it stays. Neither event reports a held middle button, so panning goes by
    // the state the press set.
    r.input.MouseMove(Up(), 100, 0);
    r.clock.Advance(300);
    EXPECT_EQ(r.m.HorzPosition, 0);
    EXPECT_EQ(r.m.VertPosition, 0);
}

// Offsets of up to 7 on both axes keep the centre cursor. In these rows a diagonal needs more than
// 8 on both axes: 9, 9 gives VT_MOVESE, but -9, 8 gives VT_MOVEW.
TEST(MindscapeInput, PanCursorForOffsets)
{
    struct Case {
        int dx, dy;
        const char* name;
    } cases[] = {{0, 0, "VT_MOVEALL"},   {7, -7, "VT_MOVEALL"}, {-7, 7, "VT_MOVEALL"}, {20, -3, "VT_MOVEE"},
                 {-20, 3, "VT_MOVEW"},   {-9, 8, "VT_MOVEW"},   {20, -20, "VT_MOVENE"}, {20, 20, "VT_MOVESE"},
                 {-20, -20, "VT_MOVENW"}, {-20, 20, "VT_MOVESW"}, {8, -30, "VT_MOVEN"},  {-8, 30, "VT_MOVES"},
                 {0, 8, "VT_MOVES"},      {8, 0, "VT_MOVES"},     {9, 9, "VT_MOVESE"},   {-9, -9, "VT_MOVENW"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.input.MouseDown(TmmButton::Middle, Up(), 200, 200);
        r.input.MouseMove(Up(), 200 + c.dx, 200 + c.dy);
        EXPECT_EQ(r.input.PanCursorName().toStdString(), c.name);
    }
}

// The wheel takes its delta off the position, so -120 scrolls down to 120, and 240 would give -120
// but stops at 0.
TEST(MindscapeInput, WheelAndKeys)
{
    Rig r;
    TmmObjectBase* a = r.Cell(0, 0, 2000, 2000);
    r.m.UpdateView();
    r.input.Wheel(-120);
    EXPECT_EQ(r.m.VertPosition, 120);
    r.input.Wheel(240);
    EXPECT_EQ(r.m.VertPosition, 0);
    struct Case {
        TmmKey key;
        int horz, vert;
    } keys[] = {{TmmKey::Right, 8, 0}, {TmmKey::Down, 8, 8},     {TmmKey::PageDown, 8, 408},
                {TmmKey::Up, 8, 400},  {TmmKey::PageUp, 8, 0},   {TmmKey::Left, 0, 0},
                {TmmKey::Left, 0, 0}};
    // The rows add up on one Rig: arrows step by 8 and a page is the client height, so 8 + 400 =
    // 408, then 400 after Up and 0 after PageUp. The last Left is already at the edge and must
    // still report the key as handled.
    for (const Case& k : keys) {
        EXPECT_TRUE(r.input.KeyDown(k.key, Up()));
        EXPECT_EQ(r.m.HorzPosition, k.horz);
        EXPECT_EQ(r.m.VertPosition, k.vert);
    }
    // Widths by the numeric pad, on the selected cells, without Modified.
    TmmObjectBase* b = r.Cell(0, 0, 28, 20);
    TmmObjectBase* c = r.Cell(0, 0, 50, 20);
    b->Selected = c->Selected = true;
    // Without Ctrl the plus key is not the canvas's, so it returns false and the widths stay as
    // they were.
    EXPECT_FALSE(r.input.KeyDown(TmmKey::NumPlus, Up()));
    EXPECT_TRUE(r.input.KeyDown(TmmKey::NumPlus, Up(true)));
    EXPECT_EQ(b->Width, 32);
    EXPECT_EQ(c->Width, 54);
    EXPECT_EQ(a->Width, 2000);
    // b goes from 32 to 28 to 24 and then stops, while c takes all three steps from 54 to 42; the
    // limit holds for a cell on its own and does not stop the others.
    for (int i = 0; i < 3; ++i) r.input.KeyDown(TmmKey::NumMinus, Up(true));
    EXPECT_EQ(b->Width, 24);  // 24 - 4 would not stay above MinWidth 20
    EXPECT_EQ(c->Width, 42);
    EXPECT_FALSE(r.m.Modified);
    EXPECT_TRUE(r.host.events.empty());
    EXPECT_FALSE(r.input.KeyDown(TmmKey::Other, Up()));
}

// Now() inside a callback is the tick's own due time, not the end of the advance, and the clock
// still finishes at 320 after the last tick at 300. The second timer stops itself from within its
// callback, so it has no tick at 300.
TEST(ManualClock, FiresTimersInTimeOrder)
{
    TManualClock clock;
    std::vector<std::string> ticks;
    clock.StartTimer(1, 100, [&] { ticks.push_back("a" + std::to_string(clock.Now())); });
    clock.StartTimer(2, 150, [&] {
        ticks.push_back("b" + std::to_string(clock.Now()));
        clock.StopTimer(2);
    });
    clock.Advance(320);
    EXPECT_EQ(ticks, (std::vector<std::string>{"a100", "b150", "a200", "a300"}));
    EXPECT_EQ(clock.Now(), 320);
}

}  // namespace
