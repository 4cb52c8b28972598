// The card grid without a window: making cards, their lines, selection and
// navigation, bounds and scroll bars, the layout in its three modes as one
// table, the measuring of a card's content, and the hit test.
#include "platform/cardgrid/cardgrid_model.h"

#include "platform/cardgrid/cardgrid_painting.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <QUuid>

#include <climits>
#include <string>
#include <vector>

namespace {

// An expected top left corner in grid pixels; {-1, -1} stands for a card the layout must leave
// where the test put it.
struct Place {
    int left, top;
};

// One row of the layout table. hidden holds indexes into widths, and expected may not be longer
// than widths, because the checks index the grid's cards by it.
struct LayoutCase {
    std::string name;
    // 0 fills rows from left to right, 1 fills columns from top to bottom.
    int orientation = 0;
    bool fixedColumns = false;
    int columnCount = 0;
    int clientWidth = 400, clientHeight = 400;
    std::vector<int> widths;          // one card each (height 75)
    std::vector<int> hidden;          // list positions of invisible cards
    std::vector<Place> expected;      // one per card
    int expectedWidth = -1;           // every visible card's width after the layout, when set
};

TEST(CardGridLayout, PlacesCardsAsEachModeSays)
{
    // Margins and spacing are 10 and a card is 75 high. In the first case the third card ends at
    // 230 + 100 = 330; a fourth at 340 would end at 440, past 400, so it goes to 10, 10 + 75 + 10
    // = 95. With 4 fixed columns the width is (400 - 20) div 3 - 10 = 116 and the step 126, which
    // puts the fourth card at 388, partly outside the view. In the column case the second column
    // starts at 10 + 100 + 10 = 120, clear of the 100 wide card although the one below it is 60
    // wide.
    const std::vector<LayoutCase> cases = {
        {"flow: the fourth card would pass the client width and starts a row", 0, false, 0, 400, 400,
         {100, 100, 100, 100}, {}, {{10, 10}, {120, 10}, {230, 10}, {10, 95}}},
        {"flow: a card reaching exactly the client width stays in the row", 0, false, 0, 330, 400,
         {100, 100, 100}, {}, {{10, 10}, {120, 10}, {230, 10}}},
        {"flow: one pixel less and it starts a row", 0, false, 0, 329, 400,
         {100, 100, 100}, {}, {{10, 10}, {120, 10}, {10, 95}}},
        {"flow: a row's first card stays even when wider than the view", 0, false, 0, 400, 400,
         {500, 100}, {}, {{10, 10}, {10, 95}}},
        {"flow: invisible cards keep their place and take no room", 0, false, 0, 400, 400,
         {100, 100, 100}, {1}, {{10, 10}, {-1, -1}, {120, 10}}},
        {"fixed: 4 columns in 400 pixels fall back to the width of 3 and keep 4 a row", 0, true, 4, 400, 400,
         {100, 100, 100, 100, 100}, {}, {{10, 10}, {136, 10}, {262, 10}, {388, 10}, {10, 95}}, 116},
        {"fixed: 2 columns of (400 - 20) div 2 - 10", 0, true, 2, 400, 400,
         {100, 100, 100}, {}, {{10, 10}, {200, 10}, {10, 95}}, 180},
        {"columns: a column ends at the client height less the margins, invisible cards included", 1, false, 0, 400,
         200, {100, 60, 100, 100}, {2}, {{10, 10}, {10, 95}, {120, 10}, {120, 95}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid for each case, so that no card or setting carries over to the next one.
        TcgGridModel grid;
        grid.Orientation = c.orientation;
        grid.FixedColumns = c.fixedColumns;
        grid.ColumnCount = c.columnCount;
        grid.ClientWidth = c.clientWidth;
        grid.ClientHeight = c.clientHeight;
        for (int width : c.widths) {
            TcgCellObject* card = grid.AddCell(-1, -1);
            // AddCell takes negative coordinates as a request for the middle of the view, so the
            // -1 mark has to be written afterwards. A hidden card that still holds it was not
            // moved by the layout.
            card->Left = card->Top = -1;
            card->Width = width;
        }
        for (int at : c.hidden)
            grid.Cells[static_cast<std::size_t>(at)]->Visible = false;
        // With false the heights are left alone, so the default height of 75 holds and the second
        // row starts at 95.
        grid.ArrangeCells(false);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE("card " + std::to_string(i));
            EXPECT_EQ(grid.Cells[i]->Left, c.expected[i].left);
            EXPECT_EQ(grid.Cells[i]->Top, c.expected[i].top);
            // Hidden cards are left out because the flow layout passes over them; an expectedWidth
            // of -1 turns the check off.
            if (c.expectedWidth >= 0 && grid.Cells[i]->Visible) {
                EXPECT_EQ(grid.Cells[i]->Width, c.expectedWidth);
            }
        }
    }
}

// The limit is seen from where the row breaks: with 5000 columns taken as they stand, card 1000
// would still be in the first row.
TEST(CardGridLayout, ColumnCountAboveAThousandIsLaidOutAsAThousand)
{
    TcgGridModel grid;
    grid.FixedColumns = true;
    grid.ColumnCount = 5000;
    grid.ClientWidth = 400;
    grid.ClientHeight = 400;
    // One card more than the limit, so that the last one has to wrap.
    for (int i = 0; i < 1001; ++i)
        grid.AddCell(0, 0);
    grid.ArrangeCells(false);
    // (400 - 20) div 999 - 10 is below 0, so the cards have no width and
    // step by the spacing; the card after the thousandth starts a new row.
    EXPECT_EQ(grid.Cells[999]->Width, 0);
    // This is 10000 in a view 400 wide: with fixed columns the count ends a row, not the client
    // width.
    EXPECT_EQ(grid.Cells[999]->Left, 10 + 999 * 10);
    EXPECT_EQ(grid.Cells[999]->Top, 10);
    EXPECT_EQ(grid.Cells[1000]->Left, 10);
    EXPECT_EQ(grid.Cells[1000]->Top, 10 + 75 + 10);
}

// Builds a card with one of each kind of content and compares the measured height with a sum made
// by hand, then takes the picture, the body and AutoHeight away in turn.
TEST(CardGridLayout, AutoHeightMeasuresNotesLinesSeparatorsSpacesAndPicture)
{
    TcgGridModel grid;
    grid.AutoHeight = true;
    grid.ClientWidth = 600;
    TcgCellObject* card = grid.AddCell(0, 0);
    // The lines are measured in the interface font, so the expected value must come from the same
    // font and not from fixed pixel numbers, which would differ between machines.
    const QFontMetrics metrics(CardFont(InterfaceFont()));
    // The same rule as the painter's: a single line is as high as the font's line height or the
    // ink of "Wy", whichever is larger.
    const int line = std::max(metrics.height(), metrics.boundingRect(QStringLiteral("Wy")).height());
    EXPECT_EQ(grid.MeasureCell(card), 24) << "a card without content";

    card->Notes = QStringLiteral("A note");
    card->AddCellData(1)->Text = QStringLiteral("one line");
    TcgCellData* two = card->AddCellData(2);
    // Mixes both break styles: "\r\n" must count once, which makes three parts and not four.
    two->Text = QStringLiteral("first\r\nsecond\nthird");
    two->Separator = true;
    TcgCellData* spaced = card->AddCellData(3);
    spaced->Text = QStringLiteral("spaced");
    // Costs 5 pixels, not 4: a space above 0 adds one pixel of its own.
    spaced->SpaceAfter = 4;
    card->AddCellData(4)->Kind = 1;  // no text: not shown
    TcgCellData* other = card->AddCellData(5);
    other->Kind = 7;  // not a shown kind
    other->Text = QStringLiteral("hidden");
    // In order: the fixed 24 above the lines, 40 for the notes box, one line, three text rows, 5
    // for the separator, one line, and 4 + 1 for the space after it. The lines with keys 4 and 5
    // add nothing.
    const int content = 24 + 40 + line + 3 * metrics.height() + 5 + line + 5;
    EXPECT_EQ(grid.MeasureCell(card), content);

    card->ShowPicture = true;
    // Just the picture's size matters here, so its pixels are left unset. It is 50 higher than the
    // content, so the picture decides the result.
    card->Picture = QImage(30, content + 50, QImage::Format_ARGB32);
    EXPECT_EQ(grid.MeasureCell(card), content + 50 + 24) << "at least the picture's height + 24";

    // Collapsing also drops the picture from the measure, although ShowPicture is still on.
    card->ToggleExpanded();
    EXPECT_EQ(grid.MeasureCell(card), 24) << "a collapsed card shows no body";

    // Without AutoHeight the card's own Height is the answer and its content plays no part; a null
    // card measures 0.
    grid.AutoHeight = false;
    card->Height = 77;
    EXPECT_EQ(grid.MeasureCell(card), 77);
    EXPECT_EQ(grid.MeasureCell(nullptr), 0);

    grid.AutoHeight = true;
    // Opens the card again and hides the picture, so the height falls back to the sum worked out
    // above.
    card->ToggleExpanded();
    card->ShowPicture = false;
    grid.ArrangeCells(true);
    EXPECT_EQ(card->Height, content) << "arranging with RecalcHeights";
}

// The empty bounds have Left and Top above Right and Bottom, so a width taken from them would be
// negative. Code that uses the bounds has to test for this case first.
TEST(CardGridModel, AnEmptyGridHasTheEmptyBoundsAndNoScrollBars)
{
    TcgGridModel grid;
    grid.ClientWidth = 300;
    grid.ClientHeight = 200;
    EXPECT_EQ(grid.GetCellsBounds(), (TcgRect{INT_MAX, INT_MAX, 0, 0}));
    EXPECT_EQ(grid.GetSelectionBounds(), (TcgRect{INT_MAX, INT_MAX, 0, 0}));
    grid.UpdateScrollBars();
    EXPECT_EQ(grid.ContentWidth, 0);
    EXPECT_EQ(grid.ContentHeight, 0);
    EXPECT_FALSE(grid.HorzBar.Enabled);
    EXPECT_FALSE(grid.VertBar.Enabled);
    EXPECT_FALSE(grid.HorzBar.Visible);
    EXPECT_FALSE(grid.VertBar.Visible);
    // Enabled follows the content and Visible also follows the settings, so an empty grid can show
    // a bar that does not scroll.
    grid.AutoHideScrollBars = false;
    grid.UpdateScrollBars();
    EXPECT_FALSE(grid.VertBar.Enabled);
    EXPECT_TRUE(grid.VertBar.Visible) << "shown disabled without auto-hide";
}

// Moves and resizes one card and follows the effect on range, origin and clamping;
// UpdateScrollBars has to run after each change, since the test writes the card's fields directly.
TEST(CardGridModel, ScrollBarsFollowTheContent)
{
    TcgGridModel grid;
    grid.ClientWidth = 300;
    grid.ClientHeight = 200;
    TcgCellObject* card = grid.AddCell(20, 30);
    // The card now spans 30 to 330, more than the 200 pixel page, so the vertical bar is needed.
    card->Height = 300;
    grid.UpdateScrollBars();
    // |top| + bottom, plus the bottom margin.
    EXPECT_EQ(grid.ContentHeight, 30 + 330);
    EXPECT_TRUE(grid.VertBar.Enabled);
    EXPECT_TRUE(grid.VertBar.Visible);
    EXPECT_EQ(grid.VertBar.Range, 360 + 10);
    EXPECT_EQ(grid.VertBar.Page, 200);
    EXPECT_EQ(grid.VertBar.Origin, 0);
    EXPECT_FALSE(grid.HorzBar.Enabled) << "20 + 120 + 10 is below 300";

    // A card above the grid's zero line moves the bar's origin to -40, so that it can be scrolled
    // to. Positions are then clamped to the span from Origin to MaxPosition(): -100 becomes -40.
    card->Top = -40;
    grid.UpdateScrollBars();
    EXPECT_EQ(grid.VertBar.Origin, -40);
    grid.SetVertPosition(-100);
    EXPECT_EQ(grid.VertBar.Position, -40);
    grid.SetVertPosition(10000);
    EXPECT_EQ(grid.VertBar.Position, grid.VertBar.MaxPosition());

    // The card now ends at 20 + 400 = 420, past the 300 wide view, which enables the bar; the
    // setting hides it without disabling it.
    card->Width = 400;
    grid.ShowHorzScrollBar = false;
    grid.UpdateScrollBars();
    EXPECT_TRUE(grid.HorzBar.Enabled);
    EXPECT_FALSE(grid.HorzBar.Visible) << "ShowHorzScrollBar off keeps the bar hidden";
}

// The card counter is shared between grids: it restarts when a grid is made and when one is
// cleared, so Number is not unique across grids.
TEST(CardGridModel, AddCellGivesTheDefaultsAndCountsCards)
{
    // Two cards in another grid move the counter on; without them the restart could not be told
    // from a first use.
    TcgGridModel first;
    first.AddCell(0, 0);
    first.AddCell(0, 0);
    TcgGridModel grid;  // creating any grid restarts the counter
    grid.ClientWidth = 500;
    grid.ClientHeight = 300;
    grid.DefShowShadow = true;
    grid.SnapToGrid = true;
    // Negative coordinates ask for the middle of the view, worked out with the default size of 100
    // x 75 and then snapped.
    TcgCellObject* card = grid.AddCell(-1, -1);
    EXPECT_EQ(card->Number, 1);
    EXPECT_EQ(card->Caption, QStringLiteral("Cell 1"));
    EXPECT_EQ(card->Left, 200);  // (500 - 100) div 2
    EXPECT_EQ(card->Top, 110);   // (300 - 75) div 2 = 112, snapped to 110
    EXPECT_EQ(card->Width, 100);
    EXPECT_EQ(card->Height, 75);
    EXPECT_EQ(card->HeaderColor, 0xFFFFFF00u);
    EXPECT_EQ(card->BodyColor, TcgGridModel::PaletteWindowColor());
    EXPECT_EQ(card->ShadowOffsetX, 5);
    EXPECT_EQ(card->ShadowBlur, 5);
    EXPECT_EQ(card->ShadowAlpha, 128);
    EXPECT_TRUE(card->ShowShadow);
    EXPECT_EQ(card->HeaderImageIndex, 0);
    EXPECT_EQ(card->HeaderImageIndex2, -1);
    // 32 hex digits and 4 hyphens.
    EXPECT_EQ(card->ID.size(), 36) << "a GUID without braces";
    EXPECT_EQ(QUuid::fromString(card->ID).version(), QUuid::Random);
    EXPECT_EQ(QUuid::fromString(card->ID).variant(), QUuid::DCE);
    EXPECT_EQ(card->CaptionFont.Name, ThemePalette.UIFontName);
    EXPECT_FALSE(card->CaptionFont.Bold);
    TcgCellObject* second = grid.AddCell(13, 27);
    EXPECT_EQ(second->Number, 2);
    EXPECT_EQ(second->Caption, QStringLiteral("Cell 2"));
    // Snapping goes to the nearest multiple of 10, not down: 13 becomes 10 and 27 becomes 30.
    EXPECT_EQ(second->Left, 10);
    EXPECT_EQ(second->Top, 30);
    EXPECT_NE(card->ID, second->ID);

    // Values other than the defaults, so that the reset by ClearCells can be seen.
    grid.BackPicture = QImage(4, 4, QImage::Format_ARGB32);
    grid.BackPictureMode = 2;
    grid.BackColor = 0xFF123456u;
    grid.ClearCells();
    EXPECT_TRUE(grid.Cells.empty());
    EXPECT_TRUE(grid.BackPicture.isNull());
    EXPECT_EQ(grid.BackPictureMode, 0);
    EXPECT_FALSE(grid.ShowBackPicture);
    EXPECT_EQ(grid.BackColor, TcgGridModel::PaletteWindowColor());
    EXPECT_EQ(grid.AddCell(0, 0)->Number, 1) << "clearing restarts the counter";
}

// Keys are unique within a card. A repeated key gives null and adds no line, so callers must check
// the result before they write to it.
TEST(CardGridModel, AddCellDataGivesALineThenNoneForTheSameKey)
{
    TcgCellObject card;
    TcgCellData* line = card.AddCellData(7);
    // An assertion that ends the test, because the lines after it read through the pointer.
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Key, 7);
    EXPECT_EQ(line->Kind, 0);
    EXPECT_EQ(line->TextColor, 0xFF7F007Fu);
    // clNone means that no patch is painted behind the line, and an ImageIndex of -1 means that it
    // has no image.
    EXPECT_EQ(line->BackColor, clNone);
    EXPECT_EQ(line->ImageIndex, -1);
    EXPECT_EQ(line->SeparatorColor, 0xFF000000u);
    EXPECT_EQ(card.AddCellData(7), nullptr);
    EXPECT_EQ(card.Lines.size(), 1u);
    EXPECT_NE(card.AddCellData(8), nullptr);
}

TEST(CardGridModel, SelectionAndNavigation)
{
    TcgGridModel grid;
    for (int i = 0; i < 5; ++i)
        grid.AddCell(0, 0);
    EXPECT_EQ(grid.FirstSelectedIndex(), -1);
    grid.SelectAll(true);
    EXPECT_EQ(grid.SelectedCount, 5);
    grid.SelectAll(false);
    EXPECT_EQ(grid.SelectedCount, 0);
    // A null card is ignored and leaves the count alone.
    grid.SetCellSelected(nullptr, true);
    EXPECT_EQ(grid.SelectedCount, 0);
    grid.SetCellSelected(grid.Cells[3].get(), true);
    EXPECT_EQ(grid.SelectedCount, 1);
    EXPECT_EQ(grid.FirstSelectedIndex(), 3);
    // Selecting a range replaces the selection: card 3 loses its mark, and cards 1 and 2 make the
    // count 2.
    grid.SelectRange(1, 2);
    EXPECT_EQ(grid.SelectedCount, 2);
    EXPECT_FALSE(grid.Cells[3]->Selected);
    EXPECT_EQ(grid.FirstSelectedIndex(), 1);
    // The ends are not swapped when first is above last; the old selection is still cleared.
    grid.SelectRange(3, 1);
    EXPECT_EQ(grid.SelectedCount, 0) << "an empty range";

    EXPECT_EQ(grid.FirstCell(), grid.Cells[0].get());
    EXPECT_EQ(grid.LastCell(), grid.Cells[4].get());
    EXPECT_EQ(grid.PrevCell(grid.Cells[0].get()), nullptr);
    EXPECT_EQ(grid.PrevCell(grid.Cells[2].get()), grid.Cells[1].get());
    EXPECT_EQ(grid.NextCell(grid.Cells[2].get()), grid.Cells[3].get());
    EXPECT_EQ(grid.NextCell(grid.Cells[4].get()), nullptr);
    // A card that is not in the grid has no neighbours, so both directions give null just as they
    // do at the ends.
    TcgCellObject stranger;
    EXPECT_EQ(grid.NextCell(&stranger), nullptr);
    EXPECT_EQ(grid.PrevCell(&stranger), nullptr);

    // The focused card is among the three deleted. The grid owns its cards, so FocusedCell has to
    // be reset or it would point at freed memory; cards 0 and 4 remain.
    grid.SelectRange(1, 3);
    grid.FocusedCell = grid.Cells[2].get();
    grid.AutoArrange = false;
    grid.DeleteSelectedCells();
    EXPECT_EQ(grid.Cells.size(), 2u);
    EXPECT_EQ(grid.FocusedCell, nullptr);
    EXPECT_EQ(grid.SelectedCount, 0);

    TcgGridModel empty;
    EXPECT_EQ(empty.FirstCell(), nullptr);
    EXPECT_EQ(empty.LastCell(), nullptr);
}

// A card out of view is brought to 5 pixels from the view's left and top: 700 - 5 = 695 and 500 -
// 5 = 495.
TEST(CardGridModel, ScrollIntoViewShowsTheCardsTopLeft)
{
    TcgGridModel grid;
    grid.ClientWidth = 200;
    grid.ClientHeight = 200;
    TcgCellObject* near = grid.AddCell(10, 10);
    TcgCellObject* far = grid.AddCell(500, 700);
    // Without this card the range would be 10 + 775 + 10 = 795, and a 200 pixel page starting at
    // 695 would run past it.
    grid.AddCell(1500, 1500);  // room to scroll past the far card
    grid.UpdateScrollBars();
    grid.ScrollIntoView(near);
    EXPECT_EQ(grid.VertBar.Position, 0);
    grid.ScrollIntoView(far);
    EXPECT_EQ(grid.VertBar.Position, 695);
    EXPECT_EQ(grid.HorzBar.Position, 495);
    // The second call moves nothing but still counts one refresh, so the count cannot be used to
    // tell whether the view scrolled.
    const int refreshes = grid.InvalidateCount;
    grid.ScrollIntoView(far);
    EXPECT_EQ(grid.VertBar.Position, 695) << "already in view";
    EXPECT_EQ(grid.InvalidateCount, refreshes + 1) << "refreshed in every case";
}

// The card covers x 100 to 199 and y 100 to 179; 200 and 180 are already outside. Where areas
// overlap the order decides: (199, 100) lies on two edges but gives the expand box, and (104, 104)
// gives the top edge before the left one.
TEST(CardGridModel, HitTestTriesTheAreasInOrder)
{
    TcgCellObject card;
    card.Left = 100;
    card.Top = 100;
    card.Width = 100;
    card.Height = 80;
    const struct {
        int x, y;
        TcgHitArea area;
    } cases[] = {
        {199, 100, TcgHitArea::ExpandBox}, {176, 123, TcgHitArea::ExpandBox}, {150, 179, TcgHitArea::BottomEdge},
        {150, 175, TcgHitArea::BottomEdge}, {150, 100, TcgHitArea::TopEdge},  {100, 150, TcgHitArea::LeftEdge},
        {104, 104, TcgHitArea::TopEdge},    {199, 150, TcgHitArea::RightEdge}, {150, 150, TcgHitArea::Body},
        {200, 150, TcgHitArea::None},       {99, 150, TcgHitArea::None},       {150, 180, TcgHitArea::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TcgGridModel::HitTestCell(card, c.x, c.y), c.area) << c.x << "," << c.y;
    // A footer takes the lowest 20 pixels, so it starts at y = 160: 165 is in it and 159 is still
    // body.
    card.ShowFooter = true;
    EXPECT_EQ(TcgGridModel::HitTestCell(card, 150, 165), TcgHitArea::Footer);
    EXPECT_EQ(TcgGridModel::HitTestCell(card, 150, 159), TcgHitArea::Body);
}

// The card is not painted here, so the test sets LineTop and LineHeight itself; in use bodyContent
// writes them while it draws.
TEST(CardGridModel, HyperlinkHitTestOnlyOnExpandedCards)
{
    TcgCellObject card;
    card.Left = 0;
    card.Top = 0;
    card.Width = 200;
    TcgCellData* text = card.AddCellData(1);
    text->Text = QStringLiteral("text");
    text->LineTop = 24;
    text->LineHeight = 16;
    TcgCellData* link = card.AddCellData(2);
    link->Kind = 1;
    link->Text = QStringLiteral("https://example.org/");
    // Relative to the card's top: the link covers y 40 to 55, right below the text line at 24 to
    // 39.
    link->LineTop = 40;
    link->LineHeight = 16;
    EXPECT_EQ(TcgGridModel::HyperlinkAt(card, 50, 45), link);
    EXPECT_EQ(TcgGridModel::HyperlinkAt(card, 50, 30), nullptr) << "a text line";
    EXPECT_EQ(TcgGridModel::HyperlinkAt(card, 3, 45), nullptr) << "5 pixels in from the sides";
    // The line positions stay in place when a card collapses, so the hit test has to look at the
    // expanded state as well.
    card.ToggleExpanded();
    EXPECT_EQ(TcgGridModel::HyperlinkAt(card, 50, 45), nullptr);
}

}  // namespace
