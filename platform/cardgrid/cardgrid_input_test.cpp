// The card grid's mouse and key rules without a window: a grid of three
// cards in a row, a host that records what the rules ask, the events the
// grid fires, and the manual clock.
#include "platform/cardgrid/cardgrid_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drag and hint requests go into one list, so a test can compare their order and number exactly.
// The cursor is kept only as its latest value, because a cursor change would otherwise break the
// tests that expect the list to be empty.
struct Host : TcgGridInputHost {
    std::vector<std::string> asked;
    TcgCursor cursor = TcgCursor::Default;
    QString hint;
    void SetCursor(TcgCursor c) override { cursor = c; }
    void ShowHint(const QString& text, int, int) override
    {
        hint = text;
        asked.push_back("hint " + text.toStdString());
    }
    void CancelHint() override
    {
        hint.clear();
        asked.push_back("cancel hint");
    }
    void BeginDrag() override { asked.push_back("drag"); }
};

// The state during a press, or during a move with the left button still down. Releases, hovering
// and key presses use Keys instead, which leaves the button flags false.
TcgShiftState Held(bool ctrl = false, bool shift = false)
{
    TcgShiftState s;
    s.Ctrl = ctrl;
    s.Shift = shift;
    s.Left = true;
    return s;
}

TcgShiftState Keys(bool ctrl = false, bool shift = false)
{
    TcgShiftState s;
    s.Ctrl = ctrl;
    s.Shift = shift;
    return s;
}

// The input rules are built from the grid, the host and the clock, so those three must stay
// declared above it. The handlers set in the constructor capture this, so a Rig has to stay where
// it was made.
struct Rig {
    TcgGridModel grid;
    Host host;
    TManualClock clock;
    TcgGridInput input{grid, host, clock};
    std::vector<std::string> events;

    Rig()
    {
        grid.ClientWidth = 400;
        grid.ClientHeight = 300;
        // The (0, 0) passed here is a placeholder; the layout below gives each card its place.
        for (int i = 0; i < 3; ++i)
            grid.AddCell(0, 0);
        // With margins and spacing of 10 and cards 100 wide, the lefts are 10, 10 + 100 + 10 = 120
        // and 230. Passing false keeps the default height of 75. Nearly every pointer position in
        // the tests follows from these numbers.
        grid.ArrangeCells(false);  // cards at x 10, 120, 230, y 10, 100 x 75
        grid.Refresh();
        // The handlers are attached after the layout, so building the grid records nothing and
        // each test starts with an empty event list.
        grid.OnModified = [this](TcgGridModel&) { events.push_back("OnModified"); };
        grid.OnDoubleClick = [this](TcgGridModel&) { events.push_back("OnDoubleClick"); };
        grid.OnFocusedCellChanged = [this](TcgGridModel&) { events.push_back("OnFocusedCellChanged"); };
        grid.OnScroll = [this](TcgGridModel&) { events.push_back("OnScroll"); };
        // The coordinates are stored as the grid passes them: relative to the card when one was
        // hit, content coordinates otherwise. Without a card IndexOfCell finds no match, so the
        // index reads -1.
        grid.OnMouseClickUp = [this](TcgGridModel& g, TcgButton, TcgShiftState, int x, int y, TcgCellObject* card) {
            events.push_back("OnMouseClickUp " + std::to_string(g.IndexOfCell(card)) + " " + std::to_string(x) + " " +
                             std::to_string(y));
        };
        grid.OnLaunchHyperLink = [this](TcgGridModel& g, const QString& url, TcgCellObject* card, TcgCellData* line) {
            events.push_back("OnLaunchHyperLink " + url.toStdString() + " " + std::to_string(g.IndexOfCell(card)) +
                             " " + std::to_string(line->Key));
        };
    }
    TcgCellObject& card(int i) { return *grid.Cells[static_cast<std::size_t>(i)]; }
    // A complete click without movement. The state is a copy whose Left flag is cleared before the
    // release, as the button is up by then, while Ctrl and Shift stay held for both halves.
    void click(int x, int y, TcgShiftState shift = Held())
    {
        input.MouseDown(TcgButton::Left, shift, x, y);
        shift.Left = false;
        input.MouseUp(TcgButton::Left, shift, x, y);
        // Moves well past the 500 ms double-click time, so that the next press in a test counts as
        // a new one.
        clock.Advance(1000);
    }
};

TEST(CardGridInput, TwoPressesWithin500msAreADoubleClickAndNothingElse)
{
    Rig r;
    r.click(50, 50);  // selects and focuses card 0
    r.events.clear();
    // This press starts the double-click time. It lands on card 1 and the second one below on card
    // 2, so the pair counts although the two presses hit different cards.
    r.input.MouseDown(TcgButton::Left, Held(), 160, 50);
    r.clock.Advance(100);
    r.input.MouseUp(TcgButton::Left, Keys(), 160, 50);
    r.clock.Advance(300);  // 400 ms after the first press
    // Selection and focus are emptied by hand, so that anything the second press selected or
    // focused would show up in the checks below.
    r.grid.SelectAll(false);
    r.grid.FocusedCell = nullptr;
    r.events.clear();
    r.input.MouseDown(TcgButton::Left, Held(), 270, 50);
    EXPECT_EQ(r.events, std::vector<std::string>{"OnDoubleClick"});
    EXPECT_TRUE(r.input.DoubleClickPending());
    EXPECT_EQ(r.grid.SelectedCount, 0) << "the second press selects nothing";
    EXPECT_EQ(r.grid.FocusedCell, nullptr);
    // The move is 60 pixels across and 40 down, far more than the 15 that start a drag after a
    // plain press, so it is the pending double click that holds the drag back.
    r.input.MouseMove(Held(), 330, 90);
    EXPECT_TRUE(r.host.asked.empty()) << "and starts no drag";
    r.input.MouseUp(TcgButton::Left, Keys(), 330, 90);
    EXPECT_EQ(r.events, std::vector<std::string>{"OnDoubleClick"}) << "the release raises no click";
    EXPECT_FALSE(r.input.DoubleClickPending());
    // The clock has not moved since the second press, so the next one comes exactly 500 ms later.
    // This pins the limit: 400 ms is still a double click, 500 ms is not.
    r.clock.Advance(500);
    r.input.MouseDown(TcgButton::Left, Held(), 270, 50);
    EXPECT_FALSE(r.input.DoubleClickPending()) << "500 ms after the last press is a new press";
}

TEST(CardGridInput, APlainPressSelectsFocusesAndArmsADrag)
{
    Rig r;
    r.input.MouseDown(TcgButton::Left, Held(), 160, 50);
    EXPECT_EQ(r.grid.FocusedCell, &r.card(1));
    EXPECT_EQ(r.grid.SelectedCount, 1);
    EXPECT_TRUE(r.input.DragArmed());
    // The first move is 5 pixels from the press and the second 15, so the drag threshold lies
    // between them. The host is asked once, on the move that crosses it.
    r.input.MouseMove(Held(), 165, 52);
    EXPECT_TRUE(r.host.asked.empty()) << "within the threshold";
    r.input.MouseMove(Held(), 175, 52);
    EXPECT_EQ(r.host.asked, std::vector<std::string>{"drag"});
    r.input.MouseUp(TcgButton::Left, Keys(), 175, 52);
    // The release reports the click even though a drag was begun. Card 1 starts at (120, 10), so
    // the pointer at (175, 52) becomes (55, 42).
    EXPECT_EQ(r.events, (std::vector<std::string>{"OnFocusedCellChanged", "OnMouseClickUp 1 55 42"}));

    // With AutoArrange off the same press moves the card itself: the pointer goes 40 to the right,
    // and the left side goes from 120 to 160. The host is not asked for a drag.
    Rig moving;
    moving.grid.AutoArrange = false;
    moving.input.MouseDown(TcgButton::Left, Held(), 160, 50);
    EXPECT_FALSE(moving.input.DragArmed()) << "cards move instead";
    moving.input.MouseMove(Held(), 200, 70);
    EXPECT_TRUE(moving.host.asked.empty());
    EXPECT_EQ(moving.card(1).Left, 160);
}

TEST(CardGridInput, APressThatArmsAnEdgeBeginsNoDrag)
{
    // Card 1 covers x 120 to 220 and y 10 to 85, and its edge strips are 5 pixels deep. The points
    // therefore hit the bottom, top, left and right edge in that order. Each gets its own Rig,
    // since a press leaves state behind.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{150, 83}, {150, 11}, {121, 50}, {218, 50}}) {
        Rig r;
        r.input.MouseDown(TcgButton::Left, Held(), x, y);
        EXPECT_FALSE(r.input.DragArmed()) << x << "," << y;
        r.input.MouseMove(Held(), x + 30, y + 30);
        EXPECT_TRUE(r.host.asked.empty());
    }
}

TEST(CardGridInput, CtrlClickOnASelectedCardDeselectsItAndLeavesNoneFocused)
{
    Rig r;
    r.click(50, 50);
    ASSERT_TRUE(r.card(0).Selected);
    // Ctrl toggles: the card is selected already, so this click takes it out of the selection, and
    // the focus goes with it instead of passing to another card.
    r.click(50, 50, Held(true));
    EXPECT_FALSE(r.card(0).Selected);
    EXPECT_EQ(r.grid.SelectedCount, 0);
    EXPECT_EQ(r.grid.FocusedCell, nullptr);
    r.click(160, 50, Held(true));
    r.click(270, 50, Held(true));
    EXPECT_EQ(r.grid.SelectedCount, 2) << "Ctrl adds to the selection";
}

TEST(CardGridInput, ShiftClickSelectsFromTheFirstSelectedCard)
{
    Rig r;
    r.click(50, 50);
    // The range runs from the first selected card, index 0, to the clicked one, index 2, and takes
    // in card 1 between them.
    r.click(270, 50, Held(false, true));
    EXPECT_EQ(r.grid.SelectedCount, 3);

    Rig before;
    before.click(270, 50);
    // The first selected card is index 2 and the clicked one index 0. A range from 2 to 0 holds no
    // index, so card 2 loses its selection, yet the clicked card still ends up selected.
    before.click(50, 50, Held(false, true));
    EXPECT_TRUE(before.card(0).Selected);
    EXPECT_FALSE(before.card(1).Selected);
    EXPECT_FALSE(before.card(2).Selected) << "a card before the first selected one: the range is empty";
    EXPECT_EQ(before.grid.SelectedCount, 1);
}

TEST(CardGridInput, AClickOnEmptySpaceKeepsSelectionAndFocus)
{
    Rig r;
    r.click(160, 50);
    r.events.clear();
    // The cards end at y 85, so this point lies below all of them.
    r.click(200, 250);
    EXPECT_EQ(r.grid.FocusedCell, &r.card(1));
    EXPECT_TRUE(r.card(1).Selected);
    EXPECT_EQ(r.grid.SelectedCount, 1);
    EXPECT_EQ(r.events, std::vector<std::string>{"OnMouseClickUp -1 200 250"}) << "content coordinates, no focus event";
}

TEST(CardGridInput, ALeftEdgeDraggedPastMinWidthKeepsTheWidthAndFollowsThePointer)
{
    Rig r;
    r.grid.AutoArrange = false;
    r.click(160, 50);  // select card 1 (left 120)
    r.events.clear();
    // x 121 is inside the 5-pixel strip that starts at the card's left side, 120. The card is
    // focused already, and pressing its edge adds no focus event to the list checked below.
    r.input.MouseDown(TcgButton::Left, Held(), 121, 50);
    ASSERT_TRUE(r.input.SizeLeft());
    // A move of 30 takes 30 off the width and adds 30 to the left side, so the right side stays at
    // 150 + 70 = 220.
    r.input.MouseMove(Held(), 151, 50);
    EXPECT_EQ(r.card(1).Width, 70);
    EXPECT_EQ(r.card(1).Left, 150);
    EXPECT_TRUE(r.card(1).Dragging);
    // A further 80 would leave a width of 70 - 80 = -10, so the width stops at 20. The left side
    // still takes the whole 80, from 150 to 230, and from here on the right side moves as well, to
    // 250.
    r.input.MouseMove(Held(), 231, 50);
    EXPECT_EQ(r.card(1).Width, 20) << "MinWidth";
    EXPECT_EQ(r.card(1).Left, 230) << "the left side follows the pointer";
    EXPECT_TRUE(r.grid.Modified);
    EXPECT_FALSE(r.card(1).AutoSized);
    // One OnModified for each move that resized the card; the press itself raises none.
    EXPECT_EQ(r.events, (std::vector<std::string>{"OnModified", "OnModified"}));
    EXPECT_EQ(r.card(0).Width, 100) << "only selected cards";
    r.input.MouseUp(TcgButton::Left, Keys(), 231, 50);
    EXPECT_FALSE(r.card(1).Dragging);
    EXPECT_FALSE(r.grid.Sizing);
}

TEST(CardGridInput, RightAndBottomEdgesGrowEveryCardWithResizeAllCells)
{
    Rig r;
    r.grid.ResizeAllCells = true;
    r.grid.SyncCardWidth = true;
    r.click(50, 50);
    // Card 0 ends at x 110, so its right strip begins at 105 and x 108 hits it.
    r.input.MouseDown(TcgButton::Left, Held(), 108, 50);
    ASSERT_TRUE(r.input.SizeRight());
    // The 20 pixels go to all three cards although only card 0 is selected. SyncCardWidth also
    // carries the new width to the default for new cards, and card 1 then starts at 10 + 120 + 10
    // = 140.
    r.input.MouseMove(Held(), 128, 50);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.card(i).Width, 120);
    EXPECT_EQ(r.grid.DefCellWidth, 120);
    EXPECT_EQ(r.card(1).Left, 140) << "AutoArrange lays the cards out again";
    r.input.MouseUp(TcgButton::Left, Keys(), 128, 50);

    Rig ctrl;
    ctrl.grid.AutoArrange = false;
    ctrl.click(50, 50);
    // The pointer is on the bottom edge, since y 83 is at or past 85 - 5. The top edge is armed
    // through Ctrl alone.
    ctrl.input.MouseDown(TcgButton::Left, Held(true), 50, 83);
    EXPECT_TRUE(ctrl.input.SizeBottom());
    EXPECT_TRUE(ctrl.input.SizeTop()) << "Ctrl arms the opposite edge too";
}

TEST(CardGridInput, MovingCardsWhileAutoArrangeIsOffSnapsToTheGrid)
{
    Rig r;
    r.grid.AutoArrange = false;
    r.grid.SnapToGrid = true;
    r.click(50, 50);
    r.input.MouseDown(TcgButton::Left, Held(), 50, 50);
    // The pointer moves by (21, 12), which would put the card at (31, 22). With a grid step of 10
    // and a snap distance of 5 this becomes (30, 20).
    r.input.MouseMove(Held(), 71, 62);
    EXPECT_EQ(r.card(0).Left, 30);
    EXPECT_EQ(r.card(0).Top, 20);
    // This move and the next would both carry the card to negative positions. The second one shows
    // that it stays at 0 when the pointer goes on outside the control.
    r.input.MouseMove(Held(), 0, 0);
    r.input.MouseMove(Held(), -100, -100);
    EXPECT_EQ(r.card(0).Left, 0) << "clamped at 0";
    EXPECT_EQ(r.card(0).Top, 0);
    EXPECT_TRUE(r.grid.Modified);
}

TEST(CardGridInput, AReleaseOverALinkLaunchesItBeforeTheClick)
{
    Rig r;
    TcgCellData* link = r.card(1).AddCellData(9);
    link->Kind = 1;
    link->Text = QStringLiteral("https://example.org/");
    // Line positions count from the card's top, so the link covers y 50 to 66 in content
    // coordinates and the press at y 55 hits it.
    link->LineTop = 40;
    link->LineHeight = 16;
    r.input.MouseDown(TcgButton::Left, Held(), 160, 55);
    r.input.MouseUp(TcgButton::Left, Keys(), 160, 55);
    // The launch names the card's index and the line's Key, then the click follows with the point
    // relative to the card: 160 - 120 = 40 and 55 - 10 = 45.
    EXPECT_EQ(r.events, (std::vector<std::string>{"OnFocusedCellChanged", "OnLaunchHyperLink https://example.org/ 1 9",
                                                  "OnMouseClickUp 1 40 45"}));
    r.events.clear();
    r.clock.Advance(1000);
    r.input.MouseDown(TcgButton::Right, Keys(), 160, 55);
    r.input.MouseUp(TcgButton::Right, Keys(), 160, 55);
    // The card had the focus before this press, and OnFocusedCellChanged comes all the same. A
    // press on a card's body reports the focus each time here, unlike the keys, which stay silent
    // when the focus does not change.
    EXPECT_EQ(r.events, (std::vector<std::string>{"OnFocusedCellChanged", "OnMouseClickUp 1 40 45"}))
        << "only the left button launches";
    r.events.clear();
    r.clock.Advance(1000);
    // HyperlinkAt gives no line for a card that is not expanded. The heights are not arranged
    // again here, so the same point still hits card 1 and the click is still reported.
    r.card(1).ToggleExpanded();
    r.input.MouseDown(TcgButton::Left, Held(), 160, 55);
    r.input.MouseUp(TcgButton::Left, Keys(), 160, 55);
    EXPECT_EQ(r.events, (std::vector<std::string>{"OnFocusedCellChanged", "OnMouseClickUp 1 40 45"}))
        << "not on a collapsed card";
}

TEST(CardGridInput, TheExpandBoxCollapsesACardAndArrangesAgain)
{
    Rig r;
    r.grid.AutoHeight = true;
    r.card(0).AddCellData(1)->Text = QStringLiteral("line");
    r.grid.ArrangeCells(true);
    const int expanded = r.card(0).Height;
    // The box takes the card's upper right 24 by 24 pixels, here x from 86 and y below 34. x 105
    // also lies in the right edge strip, but the hit test tries the box first. The card collapses
    // on the press, before any release.
    r.input.MouseDown(TcgButton::Left, Held(), 105, 15);
    EXPECT_TRUE(r.card(0).Collapsed);
    EXPECT_FALSE(r.card(0).Expanded);
    EXPECT_EQ(r.card(0).Height, 24);
    EXPECT_LT(r.card(0).Height, expanded);
    EXPECT_EQ(r.grid.FocusedCell, &r.card(0));
    r.input.MouseUp(TcgButton::Left, Keys(), 105, 15);
    r.clock.Advance(1000);
    // The collapsed card is 24 high, so the same point is still inside its box. The second of
    // waiting above keeps this press from being a double click.
    r.input.MouseDown(TcgButton::Left, Held(), 105, 15);
    EXPECT_TRUE(r.card(0).Expanded);
    EXPECT_EQ(r.card(0).Height, expanded);
}

TEST(CardGridInput, HoverChoosesCursorsAndHints)
{
    Rig r;
    TcgCellData* link = r.card(2).AddCellData(1);
    link->Kind = 1;
    link->Text = QStringLiteral("mailto:a@example.org");
    link->LineTop = 30;
    link->LineHeight = 16;
    // Taken in order: bottom edge, top edge, left edge, right edge, expand box, body, empty space,
    // link. The link must stay last, because the hint it sets is checked after the loop.
    const struct {
        int x, y;
        TcgCursor cursor;
    } cases[] = {{150, 83, TcgCursor::SizeNS}, {150, 11, TcgCursor::SizeNS}, {121, 50, TcgCursor::SizeWE},
                 {218, 50, TcgCursor::SizeWE}, {210, 15, TcgCursor::HandPoint}, {150, 50, TcgCursor::Default},
                 {300, 200, TcgCursor::Default}, {270, 45, TcgCursor::HandPoint}};
    for (const auto& c : cases) {
        r.input.MouseMove(Keys(), c.x, c.y);
        EXPECT_EQ(r.input.Cursor(), c.cursor) << c.x << "," << c.y;
    }
    EXPECT_EQ(r.host.hint, QStringLiteral("mailto:a@example.org"));
    r.input.MouseMove(Keys(), 271, 45);
    // The exact list also shows that the earlier points asked for nothing, not even a cancel, as
    // no hint was up yet.
    EXPECT_EQ(r.host.asked, std::vector<std::string>{"hint mailto:a@example.org"}) << "an unchanged hint is not shown again";
    r.input.MouseMove(Keys(), 300, 200);
    EXPECT_EQ(r.host.asked.back(), "cancel hint");

    // With cards free to move, the body gets the move cursor and the hint shows the card's
    // caption. The same point gave the default cursor and no hint in the loop above.
    r.grid.AutoArrange = false;
    r.grid.ResizeTop = false;
    r.input.MouseMove(Keys(), 150, 50);
    EXPECT_EQ(r.input.Cursor(), TcgCursor::Move);
    EXPECT_EQ(r.host.hint, QStringLiteral("Cell 2"));
    r.input.MouseMove(Keys(), 150, 11);
    EXPECT_EQ(r.input.Cursor(), TcgCursor::Default) << "a top edge that may not be dragged";
}

TEST(CardGridInput, KeysFocusAndScroll)
{
    Rig r;
    r.grid.ClientHeight = 100;
    for (int i = 0; i < 5; ++i)
        r.grid.AddCell(0, 0);
    // The last row ends at 255, so the range is 10 + 255 + 10 = 275. With a page of 100 the
    // highest position is 175.
    r.grid.ArrangeCells(false);  // 8 cards, 3 a row: rows at 10, 95, 180
    r.grid.Refresh();
    ASSERT_TRUE(r.grid.VertBar.Enabled);

    EXPECT_TRUE(r.input.KeyDown(TcgKey::End, Keys()));
    EXPECT_EQ(r.grid.FocusedCell, &r.card(7));
    EXPECT_TRUE(r.card(7).Selected);
    EXPECT_EQ(r.grid.SelectedCount, 1);
    // The card's top is 180, and scrolling puts the view 5 pixels above it, at 175, which is also
    // the end of the bar.
    EXPECT_EQ(r.grid.VertBar.Position, r.grid.VertBar.MaxPosition()) << "scrolled toward the card";
    EXPECT_TRUE(r.input.KeyDown(TcgKey::Home, Keys()));
    EXPECT_EQ(r.grid.FocusedCell, &r.card(0));
    // Card 0 has its top at 10, so the same rule gives 5 and not 0.
    EXPECT_EQ(r.grid.VertBar.Position, 5);
    // Up and Down follow the order of the list, not the picture: Down goes from card 0 to its
    // right neighbour, card 1, and not to the card below it.
    EXPECT_TRUE(r.input.KeyDown(TcgKey::Down, Keys()));
    EXPECT_EQ(r.grid.FocusedCell, &r.card(1));
    EXPECT_TRUE(r.input.KeyDown(TcgKey::Up, Keys()));
    EXPECT_EQ(r.grid.FocusedCell, &r.card(0));
    EXPECT_EQ(r.grid.SelectedCount, 1);
    EXPECT_TRUE(r.input.KeyDown(TcgKey::Up, Keys()));
    EXPECT_EQ(r.grid.FocusedCell, &r.card(0)) << "nothing before the first card";
    // One event each for End, Home, Down and the first Up. The second Up is handled but leaves the
    // focus alone, so it adds none.
    EXPECT_EQ(r.events, std::vector<std::string>(4, "OnFocusedCellChanged"));

    r.grid.FocusedCell = nullptr;
    r.input.KeyDown(TcgKey::Up, Keys());
    EXPECT_EQ(r.grid.FocusedCell, &r.card(7)) << "Up without focus starts from the last card";
    r.grid.FocusedCell = nullptr;
    r.input.KeyDown(TcgKey::Down, Keys());
    EXPECT_EQ(r.grid.FocusedCell, &r.card(0));

    r.grid.FocusedCell = nullptr;
    r.events.clear();
    // Selecting everything also gives the focus to the first card when none has it. That is the
    // one event expected.
    EXPECT_TRUE(r.input.KeyDown(TcgKey::A, Keys(true)));
    EXPECT_EQ(r.grid.SelectedCount, 8);
    EXPECT_EQ(r.grid.FocusedCell, &r.card(0));
    EXPECT_EQ(r.events, std::vector<std::string>{"OnFocusedCellChanged"});
    r.grid.SelectAll(false);
    r.input.KeyDown(TcgKey::Num1, Keys(true));
    EXPECT_EQ(r.grid.SelectedCount, 8) << "Ctrl with numeric-pad 1";
    EXPECT_EQ(r.events.size(), 1u) << "already focused";
    // Without Ctrl the letter is not a command, and false tells the caller that the key was not
    // used.
    EXPECT_FALSE(r.input.KeyDown(TcgKey::A, Keys()));

    r.grid.SetVertPosition(0);
    // A page is the height of the view, here 100, which is still below the end of the bar at 175.
    r.input.KeyDown(TcgKey::PageDown, Keys());
    EXPECT_EQ(r.grid.VertBar.Position, 100);
    r.input.KeyDown(TcgKey::PageUp, Keys());
    EXPECT_EQ(r.grid.VertBar.Position, 0);
}

TEST(CardGridInput, CtrlNumPadPlusAndMinusResizeEveryCard)
{
    Rig r;
    r.click(160, 50);
    r.input.KeyDown(TcgKey::NumPlus, Keys(true));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.card(i).Width, 104);
    // Each card gained 4 pixels, so card 1 starts at 10 + 104 + 10 = 124.
    EXPECT_EQ(r.card(1).Left, 124) << "arranged again";
    // Taking 4 from 24 would give exactly the minimum of 20, and the card keeps its 24: a step
    // down has to end above the minimum, not on it.
    r.card(2).Width = 24;
    r.input.KeyDown(TcgKey::NumMinus, Keys(true));
    EXPECT_EQ(r.card(0).Width, 100);
    EXPECT_EQ(r.card(2).Width, 24) << "stays above MinWidth";
    EXPECT_EQ(r.grid.FocusedCell, &r.card(1));
}

TEST(CardGridInput, TheWheelMoves120PixelsANotch)
{
    Rig r;
    // One card far away makes the content larger than the view in both directions, so both bars
    // have room to move. Refresh is needed for the bars to learn of it.
    r.grid.Cells[2]->Top = 2000;
    r.grid.Cells[2]->Left = 2000;
    r.grid.Refresh();
    // A negative delta scrolls on through the content, one pixel for each unit.
    r.input.Wheel(-120);
    EXPECT_EQ(r.grid.VertBar.Position, 120);
    r.input.Wheel(-240);
    EXPECT_EQ(r.grid.VertBar.Position, 360);
    r.input.Wheel(120);
    EXPECT_EQ(r.grid.VertBar.Position, 240);
    EXPECT_EQ(r.grid.HorzBar.Position, 0);
    // The orientation is read at each wheel event, so no new layout is needed for the switch.
    r.grid.Orientation = 1;
    r.input.Wheel(-120);
    EXPECT_EQ(r.grid.HorzBar.Position, 120) << "horizontally in columns mode";
    EXPECT_EQ(r.grid.VertBar.Position, 240);
    EXPECT_TRUE(r.events.empty()) << "no OnScroll from code";
}

TEST(CardGridInput, MiddleButtonPansByTheOffsetEvery100ms)
{
    Rig r;
    r.grid.Cells[2]->Top = 2000;
    r.grid.Cells[2]->Left = 2000;
    r.grid.Refresh();
    r.input.MouseDown(TcgButton::Middle, Keys(), 100, 100);
    EXPECT_TRUE(r.input.Panning());
    EXPECT_EQ(r.input.PanCursorName(), QStringLiteral("VT_MOVEALL"));
    EXPECT_EQ(r.host.cursor, TcgCursor::Pan);
    // The offset is counted from the point of the press: 30 to the right and 10 down. Moving the
    // pointer changes the cursor at once, but the content waits for the next tick.
    r.input.MouseMove(Keys(), 130, 110);
    EXPECT_EQ(r.input.PanCursorName(), QStringLiteral("VT_MOVESE"));
    r.clock.Advance(99);
    EXPECT_EQ(r.grid.HorzBar.Position, 0);
    r.clock.Advance(1);
    EXPECT_EQ(r.grid.HorzBar.Position, 30);
    EXPECT_EQ(r.grid.VertBar.Position, 10);
    // Two more ticks each add the whole offset again, giving 30 + 2 * 30 = 90 and 10 + 2 * 10 =
    // 30. The speed therefore depends on how far the pointer is from the press, even while it
    // rests.
    r.clock.Advance(200);
    EXPECT_EQ(r.grid.HorzBar.Position, 90);
    EXPECT_EQ(r.grid.VertBar.Position, 30);
    r.input.MouseUp(TcgButton::Middle, Keys(), 130, 110);
    EXPECT_FALSE(r.input.Panning());
    r.clock.Advance(500);
    EXPECT_EQ(r.grid.HorzBar.Position, 90) << "the release stops the timer";
}

TEST(CardGridInput, PanCursorsByOffset)
{
    // The cases pin the limits. Offsets of up to 7 on both axes count as no direction, while 8 on
    // one axis is enough for a straight one, as in (0, 8). A diagonal needs more than 8 on both:
    // (9, 9) is one, but (-9, 8) stays west and (8, -30) stays north.
    const struct {
        int dx, dy;
        const char* name;
    } cases[] = {{0, 0, "VT_MOVEALL"},   {7, -7, "VT_MOVEALL"},  {-7, 7, "VT_MOVEALL"}, {20, -3, "VT_MOVEE"},
                 {-20, 3, "VT_MOVEW"},   {-9, 8, "VT_MOVEW"},    {20, -20, "VT_MOVENE"}, {20, 20, "VT_MOVESE"},
                 {-20, -20, "VT_MOVENW"}, {-20, 20, "VT_MOVESW"}, {8, -30, "VT_MOVEN"},  {-8, 30, "VT_MOVES"},
                 {0, 8, "VT_MOVES"},      {9, 9, "VT_MOVESE"},    {-9, -9, "VT_MOVENW"}};
    for (const auto& c : cases) {
        Rig r;
        r.input.MouseDown(TcgButton::Middle, Keys(), 200, 200);
        r.input.MouseMove(Keys(), 200 + c.dx, 200 + c.dy);
        EXPECT_EQ(r.input.PanCursorName().toStdString(), c.name) << c.dx << "," << c.dy;
    }
}

}  // namespace
