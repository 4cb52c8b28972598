// The scrolling wrappers: in-place bars over the controls' own bars, kept in
// step both ways; frames; panning; and screenshots at three base colours.
#include "foundation/controls/scrolling/wrappers.h"

#include "foundation/controls/drawing.h"
#include "foundation/controls/scrolling/bar_drawing.h"
#include "foundation/controls/scrolling/scroll_bar_info.h"
#include "foundation/controls/scrolling/scrolling_test_support.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Gives the opaque QRgb form that QImage::pixel() returns, so colours can be compared directly.
QRgb rgbOf(TColor color) { return ToQColor(color).rgb(); }

// Global coordinates, because the bar and the list have different origins and the scroll bar info
// is compared in global terms.
QRect globalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

using Wrappers = ShownHost;

// Appends the items numbered From .. Count - 1.
void addItems(QListWidget& list, int from, int count)
{
    for (int i = from; i < count; ++i)
        list.addItem(QStringLiteral("item %1").arg(i));
}

// Checks both states of one list: with three items the in-place bar stays hidden, with sixty it
// lies exactly over the list's own bar. The bar is a child of the host, beside the list and not
// inside it.
TEST_F(Wrappers, AListBoxBarAppearsOverItsOwnBarOnlyWhenItemsOverflow)
{
    TvelmListBox list(&host);
    list.setGeometry(20, 30, 160, 120);
    list.show();
    addItems(list, 0, 3);
    settle();
    TvelmInplaceScrollBar* bar = list.SubScrollBar()->VertBar();
    EXPECT_EQ(bar->parentWidget(), &host);
    EXPECT_TRUE(bar->isHidden());

    // Numbers 3 to 59 add 57 items to the first three, which makes the 60 expected as the range
    // below.
    addItems(list, 3, 60);
    settle();
    // An assertion, since the geometry and range checks below mean little for a bar that is
    // hidden.
    ASSERT_FALSE(bar->isHidden());
    TScrollBarInfo info;
    ASSERT_TRUE(GetScrollBarInfoSafe(&list, OBJID_VSCROLL, info));
    EXPECT_EQ(globalRect(bar), info.rcScrollBar);
    EXPECT_EQ(bar->Bar()->Range(), 60);
    // The list box counts in items: the window is the page step of the list's own bar and one
    // increment is one item.
    EXPECT_EQ(bar->Bar()->Window(), list.verticalScrollBar()->pageStep());
    EXPECT_EQ(bar->Bar()->Increment(), 1);
    // The short texts fit the width of 160 pixels, so there is nothing to scroll sideways.
    EXPECT_TRUE(list.SubScrollBar()->HorzBar()->isHidden());
}

// Covers both directions: keys and wheel scroll the list and the bar must follow, then the bar is
// moved and the list must follow.
TEST_F(Wrappers, KeysAndWheelMoveTheInPlaceBarAndDraggingItMovesTheList)
{
    TvelmListBox list(&host);
    list.setGeometry(20, 30, 160, 120);
    list.show();
    addItems(list, 0, 80);
    list.setFocus();
    settle();
    TRangeBar* bar = list.SubScrollBar()->VertBar()->Bar();

    list.setCurrentRow(0);
    // Twenty presses take the current row from 0 to 20, more rows than a height of 120 pixels
    // shows, so the list has to scroll to keep it in view.
    for (int i = 0; i < 20; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&list, &down);
    }
    settle();
    EXPECT_GT(list.TopIndex(), 0);
    EXPECT_EQ(bar->Position(), list.TopIndex());

    const int before = list.TopIndex();
    const QPointF at(40, 40);
    // An angle delta of -120 is one wheel notch downwards. It goes to the viewport, which is where
    // a Qt scroll area receives wheel events.
    QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &wheel);
    settle();
    EXPECT_GT(list.TopIndex(), before);
    EXPECT_EQ(bar->Position(), list.TopIndex());

    bar->setSliderPosition(42);  // the end of a thumb drag
    // Read with no settle() between: moving the bar has to scroll the list at once, whereas the
    // bar is given time to follow the list above.
    EXPECT_EQ(list.TopIndex(), 42);
    EXPECT_EQ(bar->Position(), 42);
}

// The memo's in-place bar counts in pixels while the control's own bar counts in lines, so this
// checks the conversion both ways.
TEST_F(Wrappers, AMemoScrollsByLinesOfFontHeightPlusTwo)
{
    TvelmMemo memo(&host);
    QFont font = memo.font();
    // A fixed pixel size makes the unit predictable: 13 plus 2 gives 15 for each line.
    font.setPixelSize(13);
    memo.setFont(font);
    // Without wrapping each of the 50 lines stays a single line of the bar, so the range is 15 *
    // 50 = 750.
    memo.setLineWrapMode(QPlainTextEdit::NoWrap);
    memo.setGeometry(200, 30, 220, 140);
    memo.show();
    QStringList lines;
    for (int i = 0; i < 50; ++i)
        lines << QStringLiteral("line %1").arg(i);
    memo.setPlainText(lines.join('\n'));
    settle();
    TRangeBar* bar = memo.SubScrollBar()->VertBar()->Bar();
    ASSERT_FALSE(memo.SubScrollBar()->VertBar()->isHidden());
    EXPECT_EQ(bar->Range(), 15 * 50);
    EXPECT_EQ(bar->Increment(), 15);
    EXPECT_EQ(bar->Window(), 15 * memo.verticalScrollBar()->pageStep());

    bar->setSliderPosition(150);
    EXPECT_EQ(memo.FirstVisibleLine(), 10);
    EXPECT_EQ(bar->Position(), 150);
}

// Checks that the grid maps both bars to whole rows and columns, and that the list view maps its
// vertical bar to rows.
TEST_F(Wrappers, GridAndListViewFollowTheirRows)
{
    TvelmDrawGrid grid(&host);
    grid.setRowCount(40);
    grid.setColumnCount(12);
    grid.setGeometry(20, 200, 200, 150);
    grid.show();
    TvelmListView view(&host);
    view.setColumnCount(2);
    // The constructor with a view as parent appends the row and hands it to the view, so nothing
    // is deleted here.
    for (int i = 0; i < 50; ++i)
        new QTreeWidgetItem(&view, QStringList{QStringLiteral("row %1").arg(i), QStringLiteral("x")});
    view.setGeometry(240, 200, 200, 150);
    view.show();
    settle();

    TRangeBar* rows = grid.SubScrollBar()->VertBar()->Bar();
    EXPECT_EQ(rows->Range(), 40);
    // The window is the number of rows that fit, the same page step that VisibleRowCount reads.
    EXPECT_EQ(rows->Window(), grid.VisibleRowCount());
    rows->setSliderPosition(7);
    EXPECT_EQ(grid.TopRow(), 7);
    TRangeBar* columns = grid.SubScrollBar()->HorzBar()->Bar();
    EXPECT_EQ(columns->Range(), 12);
    columns->setSliderPosition(3);
    // Position 3 on the horizontal bar makes column 3 the leftmost, not pixel 3.
    EXPECT_EQ(grid.LeftCol(), 3);

    TRangeBar* items = view.SubScrollBar()->VertBar()->Bar();
    EXPECT_EQ(items->Range(), 50);
    // Unlike the list box, whose increment is one item, the list view steps by a whole page.
    EXPECT_EQ(items->Increment(), view.verticalScrollBar()->pageStep());
    items->setSliderPosition(12);
    EXPECT_EQ(view.verticalScrollBar()->value(), 12);
    // The other direction: the view scrolls itself to row 40, and after settling the in-place bar
    // must show the same value.
    view.scrollToItem(view.topLevelItem(40));
    settle();
    EXPECT_EQ(items->Position(), view.verticalScrollBar()->value());
}

// The in-place bars are siblings of the list, so Qt does not move them along when the list changes
// parent. The test checks that they are moved, aligned, kept on top and finally removed.
TEST_F(Wrappers, BarsFollowTheControlToANewParentAndStayAboveIt)
{
    QWidget other(&host);
    other.setGeometry(300, 0, 300, 300);
    other.show();
    // Created on the heap because the test deletes the list itself, while the new parent is still
    // alive to be searched.
    auto* list = new TvelmListBox(&host);
    list->setGeometry(10, 10, 120, 80);
    addItems(*list, 0, 40);
    list->show();
    settle();
    list->setParent(&other);
    // setParent() hides a widget, so it has to be shown again before its bars can appear.
    list->show();
    settle();
    TvelmInplaceScrollBar* bar = list->SubScrollBar()->VertBar();
    EXPECT_EQ(bar->parentWidget(), &other);
    // The horizontal bar must move as well, though it has nothing to scroll.
    EXPECT_EQ(list->SubScrollBar()->HorzBar()->parentWidget(), &other);
    ASSERT_FALSE(bar->isHidden());
    TScrollBarInfo info;
    GetScrollBarInfoSafe(list, OBJID_VSCROLL, info);
    EXPECT_EQ(globalRect(bar), info.rcScrollBar);
    // Raising puts the list above its siblings, the bars included, so they have to be raised again
    // after it.
    list->raise();
    settle();
    const QObjectList& children = other.children();
    // QWidget children are kept in stacking order with the topmost last, so a larger index means
    // the bar lies above the list.
    EXPECT_GT(children.indexOf(bar), children.indexOf(list));
    delete list;
    settle();
    // The wrapper's destructor must leave no in-place bar behind in the parent.
    EXPECT_TRUE(other.findChildren<TvelmInplaceScrollBar*>().isEmpty());
}

// Follows one panning from press to release, with mouse events sent straight to the viewport.
TEST_F(Wrappers, MiddleButtonPanningChoosesTheCursorAndAnyReleaseStopsIt)
{
    TvelmListBox list(&host);
    list.setGeometry(20, 30, 160, 120);
    list.show();
    settle();
    QWidget* viewport = list.viewport();
    // Here button is the one that caused the event and buttons are those held down. A move
    // therefore passes NoButton together with the held middle button.
    auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    TvelmSubScrollBar* sub = list.SubScrollBar();
    const QPoint start(60, 50);
    send(QEvent::MouseButtonPress, start, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_TRUE(sub->Panning());
    EXPECT_TRUE(sub->PanTimerActive());
    // 20 to the right and only 3 up counts as purely sideways, so the cursor points east.
    send(QEvent::MouseMove, start + QPoint(20, -3), Qt::NoButton, Qt::MiddleButton);
    EXPECT_EQ(sub->PanCursorName(), "VT_MOVEE");
    EXPECT_EQ(viewport->cursor().shape(), Qt::SizeHorCursor);
    // An offset of 3 by 3 is back near the start, so the cursor returns to the one for all
    // directions.
    send(QEvent::MouseMove, start + QPoint(3, 3), Qt::NoButton, Qt::MiddleButton);
    EXPECT_EQ(sub->PanCursorName(), "VT_MOVEALL");
    EXPECT_EQ(viewport->cursor().shape(), Qt::SizeAllCursor);
    // The right button is released while the middle one is still held, and this too must end the
    // panning and its timer.
    send(QEvent::MouseButtonRelease, start, Qt::RightButton, Qt::MiddleButton);
    EXPECT_FALSE(sub->Panning());
    EXPECT_FALSE(sub->PanTimerActive());
}

TEST(PanCursor, FollowsTheOffsetFromTheStart)
{
    // Offsets from the start point (100, 100), chosen at the limits: 7 by 7 still counts as the
    // middle, while 8 straight down gives south. 8 across with 30 up stays north, and equal
    // offsets of 20 give the diagonals.
    const struct {
        int dx, dy;
        const char* name;
    } cases[] = {{0, 0, "VT_MOVEALL"},  {7, -7, "VT_MOVEALL"}, {20, -3, "VT_MOVEE"},  {-20, 3, "VT_MOVEW"},
                 {20, -20, "VT_MOVENE"}, {20, 20, "VT_MOVESE"}, {-20, -20, "VT_MOVENW"}, {-20, 20, "VT_MOVESW"},
                 {8, -30, "VT_MOVEN"},   {-8, 30, "VT_MOVES"},  {0, 8, "VT_MOVES"}};
    for (const auto& c : cases)
        EXPECT_EQ(ChoosePanCursor(100, 100, 100 + c.dx, 100 + c.dy), c.name) << c.dx << "," << c.dy;
}

// Compares single pixels of a grab of the host with the palette colours for each frame kind.
TEST_F(Wrappers, FramesAndCornerSquaresFollowTheTable)
{
    // Comes before the controls are made, because their constructors take their colour from
    // ThemePalette at that moment.
    SetThemeBaseColor(RGBColor(90, 120, 160));
    TvelmListBox list(&host);
    list.setGeometry(10, 10, 120, 100);
    TvelmListView view(&host);
    view.setGeometry(140, 10, 150, 100);
    view.setColumnCount(3);
    // Forces both bars on, since the view has no rows and would otherwise show none.
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TvelmDrawGrid grid(&host);
    grid.setGeometry(300, 10, 150, 100);
    grid.setRowCount(30);
    grid.setColumnCount(10);
    TvelmMemo memo(&host);
    memo.setGeometry(460, 10, 150, 100);
    memo.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TvelmListBox bare(&host);
    bare.setGeometry(10, 200, 120, 100);
    bare.SetBorderStyle(bsNone);
    for (QWidget* w : std::initializer_list<QWidget*>{&list, &view, &grid, &memo, &bare})
        w->show();
    settle();
    // Grabbing the host draws its children too, so all frames come from one image.
    const QImage shot = host.grab().toImage();
    // Takes a position within a control and adds the control's place in the host. This holds for
    // direct children of the host only.
    auto at = [&shot](const QWidget& w, int x, int y) { return shot.pixel(w.x() + x, w.y() + y); };

    // The three share the same lines. Row 40 and column 40 lie well away from the corners, where
    // two lines meet.
    for (const QWidget* w : std::initializer_list<const QWidget*>{&list, &view, &grid}) {
        EXPECT_EQ(at(*w, 0, 40), rgbOf(ThemePalette.BtnShadow));          // outer top-left
        EXPECT_EQ(at(*w, w->width() - 1, 40), rgbOf(ThemePalette.BtnHighlight));  // outer bottom-right
        EXPECT_EQ(at(*w, 1, 40), rgbOf(ThemePalette.DkShadow3D));        // inner top-left
        EXPECT_EQ(at(*w, 40, w->height() - 2), rgbOf(ThemePalette.BtnFace));  // inner bottom-right
    }
    // The memo's palette frame, and its corner square in the system face.
    EXPECT_EQ(at(memo, 0, 40), rgbOf(ThemePalette.BtnShadow));
    // The memo has the face colour here, where the three controls above have DkShadow3D.
    EXPECT_EQ(at(memo, 1, 40), rgbOf(ThemePalette.BtnFace));
    // Four pixels in from the edge is past both frame lines and inside the corner square. The
    // expected colour is the system face, which differs from the palette's face under this base
    // colour.
    EXPECT_EQ(at(memo, memo.width() - 4, memo.height() - 4), rgbOf(clBtnFace));
    // The list view's corner square in the face colour.
    EXPECT_EQ(at(view, view.width() - 4, view.height() - 4), rgbOf(ThemePalette.BtnFace));
    // The grid's square over the corner of both bars.
    EXPECT_EQ(at(grid, grid.width() - 4, grid.height() - 4), rgbOf(ThemePalette.BtnFace));
    // No border: the content reaches the edge.
    EXPECT_EQ(at(bare, 0, 40), rgbOf(ThemePalette.Window));
}

// A control of our own that paints a pattern under its two bars.
class PatternControl : public TvelmScrollableControl {
public:
    explicit PatternControl(QWidget* parent) : TvelmScrollableControl(parent)
    {
        // Both bars are needed so that the corner panel between them, which the screenshot test
        // samples, has a place.
        SetScrollBars(ssBoth);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        FillRectColor(painter, rect(), ThemePalette.Window);
        // Spreads small squares over the control by wrapping 7 * x at the height. With a height of
        // 110, x = 12 gives y = 84 and x = 24 gives 168 - 110 = 58.
        for (int x = 0; x < width(); x += 12)
            FillRectColor(painter, QRect(x, (x * 7) % height(), 6, 6), ThemePalette.Highlight);
    }
};

// Every wrapper and a scrollable control with both bars.
class Showcase {
public:
    // The controls are members with the host as parent, so a Showcase must be destroyed before the
    // host: each member then leaves the host by itself, and Qt does not try to delete it.
    explicit Showcase(QWidget& host)
        : list(&host), checks(&host), view(&host), grid(&host), memo(&host), tree(&host), control(&host)
    {
        list.setGeometry(10, 10, 140, 120);
        for (int i = 0; i < 40; ++i)
            list.addItem(QStringLiteral("List item %1").arg(i));
        checks.setGeometry(160, 10, 140, 120);
        // Checks the items 0, 3, 6 and so on, so both states of the box appear in the picture.
        for (int i = 0; i < 30; ++i)
            checks.AddItem(QStringLiteral("Check item %1").arg(i), i % 3 == 0);
        view.setGeometry(310, 10, 200, 120);
        view.setColumnCount(3);
        view.setHeaderLabels({"Name", "Kind", "A rather wide third column"});
        for (int i = 0; i < 30; ++i)
            new QTreeWidgetItem(&view, QStringList{QStringLiteral("Row %1").arg(i), "Note", "Some long text here"});
        grid.setGeometry(10, 140, 200, 130);
        grid.setRowCount(30);
        grid.setColumnCount(12);
        // The inset of one pixel leaves a gap round each cell. Cell (0, 0) has an even sum and
        // gets GenHeaders, its neighbours get Window, which makes a chequered pattern.
        grid.OnDrawCell = [](QPainter& canvas, int col, int row, const QRect& r) {
            FillRectColor(canvas, r.adjusted(1, 1, -1, -1), (col + row) % 2 ? ThemePalette.Window : ThemePalette.GenHeaders);
        };
        memo.setGeometry(220, 140, 200, 130);
        memo.setLineWrapMode(QPlainTextEdit::NoWrap);
        QStringList lines;
        for (int i = 0; i < 40; ++i)
            lines << QStringLiteral("Memo line %1 with some words that run past the right edge").arg(i);
        memo.setPlainText(lines.join('\n'));
        tree.setGeometry(430, 140, 160, 130);
        tree.setHeaderHidden(true);
        for (int i = 0; i < 12; ++i) {
            // The tree owns the folders and each folder its three items: 12 folders and 36 items
            // make 48 rows once expanded.
            auto* top = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Folder %1").arg(i)});
            for (int j = 0; j < 3; ++j)
                new QTreeWidgetItem(top, QStringList{QStringLiteral("Item %1.%2").arg(i).arg(j)});
        }
        // Runs after the rows are added, as it expands only what the tree already holds.
        tree.expandAll();
        control.setGeometry(10, 280, 250, 110);
        control.SetScrollInfo(SB_HORZ, TScrollInfo{0, 400, 0, 60}, false);
        control.SetScrollInfo(SB_VERT, TScrollInfo{0, 300, 0, 30}, false);
        control.HorzBar()->SetWindow(100);
        control.VertBar()->SetWindow(80);
        for (QWidget* w : std::initializer_list<QWidget*>{&list, &checks, &view, &grid, &memo, &tree, &control})
            w->show();
    }

    // The look step of a theme change.
    void ApplyLook(QWidget& host)
    {
        // Needs SetThemeBaseColor to have run, as the steps here read ThemePalette. The wrappers
        // store their colour, so it has to be set again for each theme.
        ApplyFormColors(&host);
        list.SetColor(ThemePalette.Window);
        checks.SetColor(ThemePalette.Window);
        view.SetColor(ThemePalette.Window);
        // The grid takes BtnFace, as it does at creation, while the other wrappers take Window.
        grid.SetColor(ThemePalette.BtnFace);
        memo.SetColor(ThemePalette.Window);
        tree.SetColor(ThemePalette.Window);
        list.UpdateScrollBarStyle();
        checks.UpdateScrollBarStyle();
        view.UpdateScrollBarStyle();
        grid.UpdateScrollBarStyle();
        memo.UpdateScrollBarStyle();
        tree.UpdateScrollBarStyle();
        tree.AlignScrollBars();
        control.UpdateScrollBarStyle();
        control.AlignScrollBars();
    }

    TvelmListBox list;
    TvelmCheckListBox checks;
    TvelmListView view;
    TvelmDrawGrid grid;
    TvelmMemo memo;
    TvelmTreeWidget tree;
    PatternControl control;
};

// Draws the same controls under three base colours, saves a picture of each, and checks the bar
// style and a few pixels.
TEST_F(Wrappers, ScreenshotsAtThreeBaseColoursWithThePaletteLook)
{
    Showcase showcase(host);
    // Saving an image does not create directories, so the path is made first; mkpath() also
    // succeeds when it already exists.
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    const struct {
        TColor base;
        const char* file;
    } looks[] = {{clBtnFace, "scrollbars-system.png"},
                 {RGBColor(45, 52, 64), "scrollbars-dark.png"},
                 {RGBColor(214, 226, 238), "scrollbars-light.png"}};
    for (const auto& look : looks) {
        // The order matters: the palette changes first, then the controls take it over, then
        // pending work settles before the picture is taken.
        SetThemeBaseColor(look.base);
        showcase.ApplyLook(host);
        settle();
        const QImage shot = host.grab().toImage();
        ASSERT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/") + look.file));

        TRangeBar* bar = showcase.control.VertBar();
        // The system face colour keeps the default bar style and another base gives rbsMac. The
        // next check asks the list's in-place bar for the same style as the control's own bar.
        EXPECT_EQ(bar->Style(), look.base == clBtnFace ? rbsDefault : rbsMac) << look.file;
        EXPECT_EQ(showcase.list.SubScrollBar()->VertBar()->Bar()->Style(), bar->Style()) << look.file;
        // The panel's geometry is relative to the control, so the control's position is added to
        // reach host coordinates.
        const QPoint corner = showcase.control.CornerPanel()->geometry().center() + showcase.control.pos();
        EXPECT_EQ(shot.pixel(corner), rgbOf(ThemePalette.BtnFace)) << look.file;
        // The remaining pixel checks describe the flat style only, so the system look stops here.
        if (look.base == clBtnFace)
            continue;

        // The flat style: border, dithered track, handle outline and face.
        const QImage image = bar->grab().toImage();
        EXPECT_EQ(image.pixel(0, bar->height() / 2), rgbOf(ThemePalette.BtnShadow)) << look.file;
        const QRect handle = bar->PartRect(TRangeBarPart::Handle);
        const QRect track = bar->PartRect(TRangeBarPart::Track);
        // Halfway between the bottom of the handle and the bottom of the track, where the track is
        // uncovered. With bottoms at 40 and 90 this gives 65.
        const int y = handle.bottom() + (track.bottom() - handle.bottom()) / 2;
        const QRgb a = image.pixel(5, y);
        const QRgb b = image.pixel(6, y);
        // Two adjacent pixels must differ, and each must be one of the two dither colours; a plain
        // fill would fail here.
        EXPECT_NE(a, b) << look.file;
        EXPECT_TRUE(a == rgbOf(ThemePalette.BtnFace) || a == rgbOf(ThemePalette.BtnHighlight)) << look.file;
        EXPECT_TRUE(b == rgbOf(ThemePalette.BtnFace) || b == rgbOf(ThemePalette.BtnHighlight)) << look.file;
        EXPECT_EQ(image.pixel(bar->width() / 2, handle.top()), rgbOf(ThemePalette.BtnShadow)) << look.file;
        // Samples the handle three pixels in from either side: for a bar 17 pixels wide at x = 3
        // and x = 13.
        const QRgb left = image.pixel(3, handle.center().y());
        const QRgb right = image.pixel(bar->width() - 4, handle.center().y());
        // The face runs from BtnHighlight on the left to FaceShade on the right. The samples lie a
        // little inside the ends of that run, hence the tolerance of 12, tested on the green
        // channel.
        EXPECT_NEAR(qGreen(left), qGreen(rgbOf(ThemePalette.BtnHighlight)), 12) << look.file;
        EXPECT_NEAR(qGreen(right), qGreen(rgbOf(ThemePalette.FaceShade)), 12) << look.file;
    }
}

}  // namespace
