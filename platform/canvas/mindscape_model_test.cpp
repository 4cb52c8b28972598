/*
 * Checks the cells and the canvas model by direct calls, with no window, so that positions,
 * extents and scroll values come out as plain numbers. The tests set public fields first and then
 * call the method that reads them. Cell numbers come from one counter shared by the whole process,
 * and creating or clearing a canvas sets it to 0, so an expected id depends on what was created
 * before it. Sizes and positions written straight into a cell reach the extent and the scroll
 * ranges only through a later update call.
 */
#include "mindscape_model.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSet>

namespace {

// Fixes the client area at 400 x 300 in place of the size a widget would hand over. The centring
// and scroll results below are worked out from these numbers; a test that needs another width
// overwrites it.
struct Canvas : TMindscapeModel {
    Canvas()
    {
        ClientWidth = 400;
        ClientHeight = 300;
    }
    // The size is written after AddNoteBlock has placed the block, so it plays no part in the
    // placing. The model keeps ownership: the pointer is good only while the cell stays in Cells.
    TmmObjectBase* Cell(int left, int top, int width = 100, int height = 75)
    {
        TmmObjectBase* c = AddNoteBlock(left, top);
        c->Width = width;
        c->Height = height;
        return c;
    }
};

TEST(MindmapCell, ValuesAfterCreate)
{
    // The counter is global and may have been moved by other tests. From 0 the next cell gets 1.
    InternalIdCounter = 0;
    TmmObjectBase c;
    EXPECT_EQ(c.InternalId, 1);
    EXPECT_FALSE(c.Selected || c.Moving || c.Locked || c.Visible || c.BorderVisible || c.FooterVisible);
    EXPECT_TRUE(c.DescriptionVisible && c.TitleVisible && c.ShowImage && c.ShowIcon);
    EXPECT_EQ(c.RecordId, -1);
    EXPECT_EQ(c.IconImageIndex, -1);
    EXPECT_EQ(c.ImageIndex, -1);
    EXPECT_EQ(c.MinWidth, 20);
    EXPECT_EQ(c.MinHeight, 20);
    EXPECT_EQ(c.ShadowOffsetX, 15);
    EXPECT_EQ(c.ShadowIntensity, 128);
    EXPECT_EQ(c.ShadowColor, 0xFF7F7F7Fu);
    EXPECT_EQ(c.ShadowBlur, 10);
    EXPECT_EQ(c.CellID.size(), 36);
    EXPECT_EQ(c.Zurezuvid, nullptr);
    EXPECT_EQ(c.HitTest(0, 0), hrOutside);  // a cell without a canvas is never hit
    EXPECT_FALSE(c.FitEditor());
}

// Checks each id twice: here for length, character set and repeats, then in one batch with
// Python's uuid module as an independent parser.
TEST(MindmapCell, NewCellIdIsAnUpperCaseUuidThatDiffers)
{
    QSet<QString> seen;
    // The pattern used below would accept hyphens at any place. Turning the parsed id back into
    // text and comparing it with the input also proves their places, and the version and variant
    // bits are checked as well.
    QStringList args{QStringLiteral("-c"),
                     QStringLiteral("import sys, uuid\nfor l in sys.stdin.read().split():\n"
                                    "  u = uuid.UUID(l)\n"
                                    "  assert str(u).upper() == l, l\n"
                                    "  assert u.version == 4 and u.variant == uuid.RFC_4122, l\n"
                                    "print('ok')")};
    QString input;
    constexpr int kIds = 5000;
    for (int i = 0; i < kIds; ++i) {
        const QString id = NewCellID();
        EXPECT_EQ(id.size(), 36);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F-]{36}$")).match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
        input += id + QLatin1Char('\n');
    }
    EXPECT_EQ(seen.size(), kIds);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), args);
    python.write(input.toUtf8());
    // The script reads until end of input, so without closing the channel it would wait on and the
    // 20 second limit would run out.
    python.closeWriteChannel();
    // Stops the test here, since the exit code and output mean nothing if the process did not
    // start or finish.
    ASSERT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), "ok");
}

TEST(MindmapCell, ConnectorsFromTheCanvasDefaults)
{
    Canvas m;
    // The style is set before AddConnector, which copies it at that moment. The values differ from
    // the model's initial ones, so a field left out of the copy shows up.
    m.DefConnector_LineColor = 0xFF102030u;
    m.DefConnector_ConnectorType = 2;
    m.DefConnector_StaticToPos = true;
    m.DefConnector_iToPos = 3;
    m.DefConnector_ToArrowHeadSize = 9;
    m.DefConnector_FromArrowColor = 0xFF00FF00u;
    TmmObjectBase* a = m.Cell(0, 0);
    // No cell has the number 7 in this canvas: a connector may be made to an id that is not there.
    TmmConnector* c = a->AddConnector(7);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->LinkToId, 7);
    EXPECT_EQ(c->LinkType, 0);
    EXPECT_EQ(c->LineColor, 0xFF102030u);
    EXPECT_EQ(c->ConnectorType, 2);
    EXPECT_TRUE(c->StaticToPos);
    EXPECT_EQ(c->iToPos, 3);
    EXPECT_EQ(c->ToArrowHeadSize, 9);
    EXPECT_EQ(c->FromArrowColor, 0xFF00FF00u);
    EXPECT_EQ(c->FromPos, (TmmPoint{0, 0}));
    // A duplicate is refused and the list is unchanged.
    EXPECT_EQ(a->AddConnector(7), nullptr);
    EXPECT_EQ(a->Connectors.size(), 1u);
    EXPECT_TRUE(a->HasConnectorTo(7));
    EXPECT_FALSE(a->HasConnectorTo(8));
    // Unknown records are ignored; known ones removed.
    TmmConnector stray;
    // The record lives on the stack and is not in the list, so DeleteConnector has to find a
    // record by its address before it frees anything.
    a->DeleteConnector(&stray);
    a->DeleteConnector(nullptr);
    EXPECT_EQ(a->Connectors.size(), 1u);
    TmmConnector* d = a->AddConnector(8);
    // This frees c, which must not be used afterwards. The list holds owning pointers, so d keeps
    // its address although it moves to index 0.
    a->DeleteConnector(c);
    ASSERT_EQ(a->Connectors.size(), 1u);
    EXPECT_EQ(a->Connectors[0].get(), d);
}

// Connectors name their target by id and not by pointer. Destroying the target therefore leaves
// the connector in place, and only the lookup of its id comes back empty.
TEST(MindmapCell, DanglingConnectorIsKept)
{
    Canvas m;
    TmmObjectBase* a = m.Cell(0, 0);
    TmmObjectBase* b = m.Cell(200, 0);
    a->AddConnector(b->InternalId);
    m.Cells.pop_back();
    EXPECT_EQ(m.FindCellByInternalId(a->Connectors[0]->LinkToId), nullptr);
    EXPECT_EQ(a->Connectors.size(), 1u);
}

// The cell spans 100 to 200 across and 100 to 180 down. Each row changes the flags or the point,
// which shows which region wins where several could apply: at (150, 177) the footer goes before
// the body, yet 5 pixels later, at (150, 182), the bottom sizing edge wins with or without a
// footer. For the shadow the point is moved back by 25, so (215, 195) is tested as (190, 170),
// inside the cell, and (260, 240) as (235, 215), outside it.
TEST(MindmapCell, HitRegions)
{
    // Cell at (100, 100), 100 x 80.
    struct Row {
        bool title, footer, sizeBottom, connecting, shadow;
        int x, y, region;
    } rows[] = {
        {false, false, true, false, false, 150, 95, hrBody},          // 5 above, title-less
        {true, false, true, false, false, 150, 95, hrSizeTop},        // 5 above, with title
        {false, false, true, false, false, 195, 105, hrBody},         // handle area, no title
        {true, false, true, false, false, 195, 105, hrConnectHandle},
        {true, false, true, true, false, 195, 105, hrBody},           // connecting
        {true, false, true, false, false, 150, 177, hrBody},          // 3 inside bottom
        {true, true, true, false, false, 150, 177, hrFooter},
        {true, false, true, false, false, 150, 182, hrSizeBottom},    // 3 below bottom
        {true, true, true, false, false, 150, 182, hrSizeBottom},
        {true, false, false, false, false, 150, 182, hrOutside},
        {false, false, true, false, false, 150, 182, hrSizeBottom},
        {true, false, true, false, false, 97, 150, hrSizeLeft},
        {true, false, true, false, false, 202, 150, hrSizeRight},
        {true, false, true, false, true, 215, 195, hrShadow},         // moved by 25, 25
        {true, false, true, false, false, 215, 195, hrOutside},
        {true, false, true, false, true, 260, 240, hrOutside},
        {true, false, true, false, false, 150, 150, hrBody},
    };
    // A new canvas for each row keeps the flags of one row out of the next.
    for (const Row& r : rows) {
        Canvas m;
        // These two belong to the canvas, not the cell; HitTest reaches them through the cell's
        // link to its canvas.
        m.CanSizeBottom = r.sizeBottom;
        m.Connecting = r.connecting;
        TmmObjectBase* c = m.Cell(100, 100, 100, 80);
        c->TitleVisible = r.title;
        c->FooterVisible = r.footer;
        c->ShadowVisible = r.shadow;
        EXPECT_EQ(c->HitTest(r.x, r.y), r.region) << r.x << "," << r.y << " title " << r.title;
    }
}

// Plays the loading of stored cells. The two constructors alone would bring the counter to 2, and
// the next number, 3, is already held by a stored cell. Raising it after each stored id brings it
// to 3, so the new block gets 4.
TEST(MindscapeModel, NumberingAfterStoredIds)
{
    Canvas m;
    for (int id : {2, 3}) {
        auto c = std::make_unique<TmmObjectBase>();
        c->InternalId = id;
        RaiseInternalIdCounter(id);
        m.Cells.push_back(std::move(c));
    }
    EXPECT_EQ(m.AddNoteBlock(0, 0)->InternalId, 4);
}

// The second canvas sets the shared counter to 0 when it is created and again when it is cleared,
// while the first still holds ids 1 to 10. AddNoteBlock must first lift the counter above the ids
// of its own canvas, or the new block would get 1 again.
TEST(MindscapeModel, AnotherCanvasClearedDoesNotRepeatIds)
{
    Canvas map;
    for (int i = 0; i < 10; ++i) map.AddNoteBlock(i * 10, 0);
    EXPECT_EQ(map.Cells.back()->InternalId, 10);
    Canvas overview;
    overview.AddNoteBlock(0, 0);
    overview.Clear();
    EXPECT_EQ(InternalIdCounter, 0);
    EXPECT_EQ(map.AddNoteBlock(0, 0)->InternalId, 11);
}

TEST(MindscapeModel, AddNoteBlockValues)
{
    Canvas m;
    m.DefaultCell_Width = 120;
    m.DefaultCell_ShadowVisible = true;
    // Makes the block under test the second one, hence the number 00002 in its title.
    m.AddNoteBlock(0, 0);
    // With X at -1 the given Y of 5 is ignored too: the block lands at (150, 112), the halves
    // rounded down.
    TmmObjectBase* c = m.AddNoteBlock(-1, 5);
    EXPECT_EQ(c->Left, (400 - 100) / 2);  // the literal 100 x 75, not the default size
    EXPECT_EQ(c->Top, (300 - 75) / 2);
    EXPECT_EQ(c->Width, 120);
    EXPECT_EQ(c->Height, 75);
    EXPECT_EQ(c->TitleText, QStringLiteral("Note Block 00002"));
    EXPECT_EQ(c->TitleFont.Name, QStringLiteral("Tahoma"));
    EXPECT_EQ(c->TitleBackground, 0xFFFFFF00u);
    EXPECT_EQ(c->FooterBackground, 0xFFBFBFBFu);
    EXPECT_EQ(c->BorderWidth, 2u);
    EXPECT_TRUE(c->BorderVisible && c->ShadowVisible && c->Visible);
    EXPECT_EQ(c->ImageIndex, 0);
    EXPECT_EQ(c->Zurezuvid, &m);
    EXPECT_EQ(m.Cells.back().get(), c);
}

// The grid is 16 and the snap distance 4. 19 is 3 away from 16 and moves; 22 is 6 away from 16 and
// 10 from 32 and stays; 46 is 2 below 48 and moves up. The second row shows that each axis is
// handled on its own, the last that negative values snap to the nearest line as well.
TEST(MindscapeModel, Snapping)
{
    struct Row {
        int x, y, left, top;
    } rows[] = {{19, 35, 16, 32}, {22, 46, 22, 48}, {32, 32, 32, 32}, {-19, -35, -16, -32}};
    for (const Row& r : rows) {
        Canvas m;
        m.SnapToGrid = true;
        TmmObjectBase* c = m.AddNoteBlock(r.x, r.y);
        EXPECT_EQ(c->Left, r.left) << r.x;
        EXPECT_EQ(c->Top, r.top) << r.y;
    }
    Canvas m;
    // SnapPoint takes Y before X and changes both in place. Moving one of them is enough for true:
    // 17 goes to 16 while 22 is out of reach.
    int y = 22, x = 22;
    EXPECT_FALSE(m.SnapPoint(4, y, x));
    y = 17;
    EXPECT_TRUE(m.SnapPoint(4, y, x));
    EXPECT_EQ(y, 16);
}

// The first line that is short enough becomes the title and is taken out of the text; the other
// lines form the description, each ended with CR LF whatever the input used. In the third row the
// 40 character line is too long, so Milk is the title. In the fourth no line will do, both stay in
// the description, and the title is made from the new cell's number, 3.
TEST(MindscapeModel, AddTextCell)
{
    const QString longLine(40, QLatin1Char('x'));
    struct Row {
        QString text, title, description;
        int cellsBefore;
    } rows[] = {
        {QStringLiteral("Shopping"), QStringLiteral("Shopping"), QString(), 0},
        // Two lines, the second empty: the short first line is the title, the empty one goes on.
        {QStringLiteral("  Shopping \n"), QStringLiteral("  Shopping "), QStringLiteral("\r\n"), 0},
        {longLine + QStringLiteral("\r\nMilk\r\nBread"), QStringLiteral("Milk"),
         longLine + QStringLiteral("\r\nBread\r\n"), 0},
        {longLine + QStringLiteral("\n") + longLine, QStringLiteral("Cell 3"),
         longLine + QStringLiteral("\r\n") + longLine + QStringLiteral("\r\n"), 2},
    };
    for (const Row& r : rows) {
        Canvas m;
        // The earlier cells are selected, so a count of 1 at the end proves that adding the text
        // cell deselected them. Writing Selected directly bypasses the count, which is why it is
        // recomputed next.
        for (int i = 0; i < r.cellsBefore; ++i) m.AddNoteBlock(0, 0)->Selected = true;
        m.UpdateSelectedCount();
        m.AddTextCell(7, 9, r.text);
        TmmObjectBase* c = m.Cells.back().get();
        EXPECT_EQ(c->TitleText, r.title);
        EXPECT_EQ(c->DescriptionText, r.description);
        EXPECT_EQ(c->Left, 7);
        EXPECT_EQ(c->Top, 9);
        EXPECT_EQ(m.FocusedCell, c);
        EXPECT_TRUE(c->Selected);
        EXPECT_EQ(m.SelectedCount, 1);
    }
    Canvas m;
    // Text of blanks and line breaks makes no cell. The result is 0 as it is for a cell that was
    // added, so only Cells tells the two apart.
    EXPECT_EQ(m.AddTextCell(0, 0, QStringLiteral(" \r\n ")), 0);
    EXPECT_TRUE(m.Cells.empty());
}

TEST(MindscapeModel, SelectionAndLookups)
{
    Canvas m;
    TmmObjectBase* a = m.Cell(0, 0);
    TmmObjectBase* b = m.Cell(50, 50);
    m.SelectAll(true);
    EXPECT_EQ(m.SelectedCount, 2);
    // Selecting a selected cell must not count it twice, and a null cell further down is ignored.
    m.SetCellSelected(a, true);
    EXPECT_EQ(m.SelectedCount, 2);
    m.SetCellSelected(a, false);
    m.SetCellSelected(nullptr, true);
    EXPECT_EQ(m.SelectedCount, 1);
    EXPECT_EQ(m.GetSelectionRect(), (TmmRect{50, 50, 150, 125}));
    m.SelectAll(false);
    // With nothing selected the rectangle has its left edge at or beyond its right one. Callers
    // have to test for that before using it.
    const TmmRect none = m.GetSelectionRect();
    EXPECT_GE(none.Left, none.Right);
    EXPECT_EQ(m.IndexOfCell(b), 1);
    EXPECT_EQ(m.IndexOfCell(nullptr), -1);
    EXPECT_EQ(m.IndexOfInternalId(b->InternalId), 1);
    EXPECT_EQ(m.IndexOfInternalId(999), -1);
    EXPECT_EQ(m.FindCellByInternalId(a->InternalId), a);
    // (60, 60) lies in both cells, and b wins because it comes later in the drawing order.
    EXPECT_EQ(m.CellAt(60, 60), b);   // topmost
    EXPECT_EQ(m.CellAt(10, 60), a);
    EXPECT_EQ(m.CellAt(95, 5), nullptr);  // a's connect handle
    EXPECT_EQ(m.CellAt(500, 500), nullptr);
}

// The order goes from a b c to b c a, then c b a, then c a b with the index 99 held at the end,
// then b c a with -5 held at 0. A cell that is not in the list is neither moved nor inserted.
TEST(MindscapeModel, Ordering)
{
    Canvas m;
    TmmObjectBase* a = m.Cell(0, 0);
    TmmObjectBase* b = m.Cell(0, 0);
    TmmObjectBase* c = m.Cell(0, 0);
    m.BringToFront();  // no focused cell
    EXPECT_EQ(m.Cells[0].get(), a);
    EXPECT_EQ(m.RefreshCount, 0);
    m.FocusedCell = a;
    m.BringToFront();
    EXPECT_EQ(m.Cells[2].get(), a);
    m.FocusedCell = c;
    m.SendToBack();
    EXPECT_EQ(m.Cells[0].get(), c);
    m.MoveCell(b, 99);
    EXPECT_EQ(m.Cells[2].get(), b);
    m.MoveCell(b, -5);
    EXPECT_EQ(m.Cells[0].get(), b);
    TmmObjectBase stranger;
    m.MoveCell(&stranger, 0);
    EXPECT_EQ(m.Cells.size(), 3u);
}

TEST(MindscapeModel, UpdateCounting)
{
    Canvas m;
    // An EndUpdate without a BeginUpdate keeps the count at 0 and still refreshes. In the nested
    // calls below only the outermost one does.
    m.EndUpdate();
    EXPECT_EQ(m.UpdateCount, 0);
    EXPECT_EQ(m.RefreshCount, 1);
    m.BeginUpdate();
    m.BeginUpdate();
    m.EndUpdate();
    EXPECT_EQ(m.UpdateCount, 1);
    EXPECT_EQ(m.RefreshCount, 1);
    m.EndUpdate();
    EXPECT_EQ(m.RefreshCount, 2);
}

TEST(MindscapeModel, ExtentAndScrolling)
{
    Canvas m;
    TmmObjectBase* c = m.Cell(-40, -30);
    c->BorderVisible = false;
    m.Cell(100, 200)->BorderWidth = 0x050002;  // gap 5
    m.UpdateExtent();
    // The right edge is 100 + 100 + 5 and the bottom one 200 + 75 + 5; the borderless cell gives
    // left and top with no gap.
    EXPECT_EQ(m.GetContentRect(), (TmmRect{-40, -30, 205, 280}));
    EXPECT_EQ(m.ContentHeight, 30 + 280);
    EXPECT_EQ(m.ContentWidth, 40 + 205);
    // UpdateView adds a margin of 100 to both sizes: 410 exceeds the client height of 300 and
    // becomes the range, while 345 is below 400 and gives none.
    m.UpdateView();
    EXPECT_EQ(m.VertRange, 30 + 280 + 100);
    EXPECT_EQ(m.HorzRange, 0);  // 345 wide fits in 400
    m.ScrollCellIntoView(c);
    EXPECT_EQ(m.VertPosition, 25);
    EXPECT_EQ(m.HorzPosition, 0);  // 35, clamped by a bar without range
    m.ClientWidth = 200;
    // The horizontal range was 0 for the old width, so getting 35 here shows that it is recomputed
    // on the way. It is now 345, which allows positions up to 145.
    m.ScrollCellIntoView(c);
    EXPECT_EQ(m.HorzPosition, 35);
    m.ScrollToContentOrigin(-10);
    EXPECT_EQ(m.VertPosition, 20);
    EXPECT_EQ(m.HorzPosition, 30);
    // The limit is 410 - 300 = 110.
    m.SetVertPosition(10000);
    EXPECT_EQ(m.VertPosition, m.VertRange - m.ClientHeight);
    m.ScrollCellIntoView(nullptr);

    Canvas empty;
    // These are the starting values of the search for the smallest and largest edges, left as they
    // are when there is no cell. UpdateExtent must not take them for real coordinates.
    EXPECT_EQ(empty.GetContentRect(), (TmmRect{INT_MAX, INT_MAX, 0, 0}));
    // An empty canvas has no content: only the margin, and nothing to scroll.
    empty.UpdateExtent();
    EXPECT_EQ(empty.ContentHeight, 0);
    EXPECT_EQ(empty.ContentWidth, 0);
    empty.UpdateScrollBars();
    EXPECT_EQ(empty.ContentHeight, 100);
    EXPECT_EQ(empty.ContentWidth, 100);
    EXPECT_EQ(empty.VertPosition, 0);
    EXPECT_EQ(empty.HorzPosition, 0);
}

TEST(MindscapeModel, ArrangeCells)
{
    // Client 300 wide: limit 280; cells 100 wide with 10 spacing.
    Canvas m;
    m.ClientWidth = 300;
    m.Cell(0, 0, 100, 50);
    m.Cell(0, 0, 100, 70);
    m.Cell(0, 0, 100, 40);
    m.Cell(0, 0, 300, 20);
    m.ConnectorPointsValid = true;
    // The third cell would need 230 + 100 + 10 = 340, over the limit, so it starts a row at 10 +
    // 70 + 10 = 90, below the taller of the first two. The last cell is wider than the limit
    // itself and still gets a row of its own at 90 + 40 + 10 = 140.
    m.ArrangeCells();
    const int expected[][2] = {{10, 10}, {120, 10}, {10, 90}, {10, 140}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.Cells[i]->Left, expected[i][0]) << i;
        EXPECT_EQ(m.Cells[i]->Top, expected[i][1]) << i;
    }
    EXPECT_FALSE(m.ConnectorPointsValid);

    Canvas empty;
    empty.ConnectorPointsValid = true;
    // Even with no cells the stored connector points are dropped, but nothing is refreshed.
    empty.ArrangeCells();
    EXPECT_FALSE(empty.ConnectorPointsValid);
    EXPECT_EQ(empty.RefreshCount, 0);
}

TEST(MindscapeModel, ClearAndDefaults)
{
    Canvas m;
    EXPECT_EQ(m.CanvasColor >> 24, 0xFFu);
    EXPECT_EQ(m.GridSize, 16);
    EXPECT_TRUE(m.AutoArrange && m.BackDraw && m.CanMoveCells);
    m.Cell(0, 0);
    m.FocusedCell = m.Cells[0].get();
    m.BackDraw = true;
    m.BackDrawMode = 2;
    m.CanvasColor = 0xFF123456u;
    m.ConnectorPointsValid = true;
    // Clear does not bring back every initial value: BackDraw is true in a new canvas and false
    // after Clear. The focus has to go along with the cells, since it points at one of the objects
    // destroyed here.
    m.Clear();
    EXPECT_TRUE(m.Cells.empty());
    EXPECT_EQ(m.FocusedCell, nullptr);
    EXPECT_FALSE(m.BackDraw);
    EXPECT_EQ(m.BackDrawMode, 0);
    EXPECT_EQ(m.CanvasColor, TMindscapeModel::PaletteWindowColor());
    EXPECT_FALSE(m.ConnectorPointsValid);
}

}  // namespace
