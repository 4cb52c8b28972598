// The own-scroll-bar control base: bar rectangles, client rectangle, scroll
// state, user moves and restyling on alignment; and GetScrollBarInfoSafe.
#include "foundation/controls/scrolling/velm_control.h"

#include "foundation/controls/drawing.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/scrolling/scroll_bar_info.h"
#include "foundation/controls/scrolling/scrolling_test_support.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Checks the scroll-bar controls through real Qt widgets: they are resized, hidden, recoloured and
// dragged, and their geometry, style and scroll state are compared with expected values. The
// control tests place a child on the fixture's shown host, so a resize reaches resizeEvent at
// once, and the fixture restores the system palette after each of them. Expected rectangles are
// written in terms of ScrollBarThickness, not fixed pixels. RecordingControl stores each
// ScrollMessage call, which tells user moves from moves made by code. The last test uses no
// fixture and queries the bars of a list widget.
class RecordingControl : public TvelmControl {
public:
    using TvelmControl::TvelmControl;
    std::vector<std::pair<int, int>> moves;

protected:
    void ScrollMessage(int Bar, int Position) override { moves.emplace_back(Bar, Position); }
};

using ControlBase = ShownHost;

TEST_F(ControlBase, WithoutBarsTheClientIsTheViewAndNothingScrolls)
{
    TvelmControl control(&host);
    // Needed before the resize: a hidden widget would get its resize event only later, and the
    // view rectangle would stay at 100 by 30.
    control.show();
    EXPECT_EQ(control.ScrollBars(), ssNone);
    EXPECT_EQ(control.size(), QSize(100, 30));
    control.resize(120, 80);
    EXPECT_EQ(control.HorzBar(), nullptr);
    EXPECT_EQ(control.VertBar(), nullptr);
    EXPECT_EQ(control.GetClientRect(), control.GetViewRect());
    EXPECT_EQ(control.GetClientRect(), QRect(0, 0, 120, 80));
    EXPECT_EQ(control.GetScrollPos(SB_HORZ), 0);
    EXPECT_EQ(control.GetScrollPos(SB_VERT), 0);
    // Filled with distinct values so that a write by the failing call would show; nMax must still
    // be 2.
    TScrollInfo info{1, 2, 3, 4};
    EXPECT_FALSE(control.GetScrollInfo(SB_VERT, info));
    EXPECT_EQ(info.nMax, 2);
}

TEST_F(ControlBase, BothBarsLeaveTheCornerEmpty)
{
    TvelmControl control(&host);
    control.show();
    control.resize(200, 100);
    control.SetScrollBars(ssBoth);
    const int t = ScrollBarThickness();
    EXPECT_EQ(control.HorzBar()->geometry(), QRect(0, 100 - t, 200 - t, t));
    EXPECT_EQ(control.VertBar()->geometry(), QRect(200 - t, 0, t, 100 - t));
    EXPECT_EQ(control.GetClientRect(), QRect(0, 0, 200 - t, 100 - t));
    // A hidden bar keeps its place in the base (no length given away).
    control.HorzBar()->hide();
    // hide() alone does not align, so the resize is what puts the bars through AlignScrollBars
    // with one of them hidden.
    control.resize(220, 100);
    EXPECT_EQ(control.VertBar()->geometry(), QRect(220 - t, 0, t, 100 - t));
    // The client rectangle regains the full height of 100 although the vertical bar still stops t
    // short of the bottom: GetClientRect skips hidden bars, the base alignment does not.
    EXPECT_EQ(control.GetClientRect(), QRect(0, 0, 220 - t, 100));
}

TEST_F(ControlBase, TheScrollableControlCoversTheCornerAndAHiddenBarGivesItsLength)
{
    TvelmScrollableControl control(&host);
    control.show();
    control.setContentsMargins(2, 2, 2, 2);  // a border: the bars stay inside it
    control.SetScrollBars(ssBoth);
    control.resize(200, 100);
    const int t = ScrollBarThickness();
    // Margins of 2 on each side leave 200 - 4 = 196 by 100 - 4 = 96, so the right and bottom edges
    // used below lie at 198 and 98.
    EXPECT_EQ(control.GetViewRect(), QRect(2, 2, 196, 96));
    EXPECT_EQ(control.HorzBar()->geometry(), QRect(2, 98 - t, 196 - t, t));
    EXPECT_EQ(control.VertBar()->geometry(), QRect(198 - t, 2, t, 96 - t));
    ASSERT_NE(control.CornerPanel(), nullptr);
    EXPECT_FALSE(control.CornerPanel()->isHidden());
    EXPECT_EQ(control.CornerPanel()->geometry(), QRect(198 - t, 98 - t, t, t));
    EXPECT_EQ(control.CornerPanel()->Color(), ThemePalette.BtnFace);

    control.HorzBar()->hide();
    // No resize happens here, so the new visibility takes effect only through this direct call.
    control.AlignScrollBars();
    EXPECT_TRUE(control.CornerPanel()->isHidden());
    // The full 96 pixels of the view, no longer 96 - t, since the hidden horizontal bar takes
    // nothing off.
    EXPECT_EQ(control.VertBar()->geometry(), QRect(198 - t, 2, t, 96));
    control.HorzBar()->show();
    control.VertBar()->hide();
    control.AlignScrollBars();
    EXPECT_EQ(control.HorzBar()->geometry(), QRect(2, 98 - t, 196, t));
}

TEST_F(ControlBase, AlignmentRestylesBarsAfterABaseColourChange)
{
    TvelmControl control(&host);
    control.show();
    control.SetScrollBars(ssVertical);
    EXPECT_EQ(control.VertBar()->Style(), rbsDefault);
    SetThemeBaseColor(RGBColor(50, 50, 60));
    EXPECT_EQ(control.VertBar()->Style(), rbsDefault);  // not before the next alignment
    control.AlignScrollBars();
    EXPECT_EQ(control.VertBar()->Style(), rbsMac);
    EXPECT_EQ(control.VertBar()->ButtonColor, ThemePalette.BtnFace);
    SetThemeBaseColor(clBtnFace);
    // Goes through resizeEvent instead of a direct call, so both ways into the alignment are seen
    // to restyle.
    control.resize(150, 60);
    EXPECT_EQ(control.VertBar()->Style(), rbsDefault);
    EXPECT_EQ(control.VertBar()->BorderColor, clBtnShadow);
}

TEST_F(ControlBase, AMoveWithoutResizeDoesNotRealign)
{
    TvelmControl control(&host);
    control.show();
    control.SetScrollBars(ssHorizontal);
    control.resize(150, 60);
    // A deliberately wrong place that serves as a marker: an alignment would overwrite it, so
    // finding it intact proves that none ran.
    control.HorzBar()->setGeometry(5, 5, 10, 10);
    control.move(30, 40);
    EXPECT_EQ(control.HorzBar()->geometry(), QRect(5, 5, 10, 10));
    // One pixel is enough, but the size has to differ, as Qt sends no resize event for an
    // unchanged size.
    control.resize(151, 60);
    EXPECT_NE(control.HorzBar()->geometry(), QRect(5, 5, 10, 10));
}

TEST_F(ControlBase, ScrollInfoIgnoresThePageAndUserMovesReachTheControl)
{
    RecordingControl control(&host);
    control.show();
    control.SetScrollBars(ssBoth);
    control.resize(200, 150);
    host.show();
    // Set beforehand to show that the page of 250 passed next does not end up in the bar's Window.
    control.VertBar()->SetWindow(20);
    control.SetScrollInfo(SB_VERT, TScrollInfo{0, 300, 250, 40}, true);
    TScrollInfo info;
    ASSERT_TRUE(control.GetScrollInfo(SB_VERT, info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 300);
    EXPECT_EQ(info.nPage, 8);  // the Increment, not the page given
    EXPECT_EQ(info.nPos, 40);
    EXPECT_EQ(control.VertBar()->Window(), 20);
    EXPECT_EQ(control.GetScrollPos(SB_VERT), 40);
    // Setting the position from code must not come back as a ScrollMessage; only the user's moves
    // do.
    EXPECT_TRUE(control.moves.empty());

    TRangeBar* bar = control.VertBar();
    // Taken after the position is set, because the handle's place depends on it; the press has to
    // land on the handle to start a drag.
    const QPoint grip = bar->PartRect(TRangeBarPart::Handle).center();
    // A drag of 30 pixels down: press, move, release. The release carries no held buttons, since
    // Qt reports the state after the event.
    for (const auto& [type, at, buttons] :
         {std::tuple{QEvent::MouseButtonPress, grip, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseMove, grip + QPoint(0, 30), Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseButtonRelease, grip + QPoint(0, 30), Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent event(type, QPointF(at), bar->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        // sendEvent delivers synchronously, so the moves are recorded before the checks below.
        QApplication::sendEvent(bar, &event);
    }
    ASSERT_FALSE(control.moves.empty());
    EXPECT_EQ(control.moves.back().first, SB_VERT);
    EXPECT_EQ(control.moves.back().second, bar->Position());
    // Only the direction is checked, as the distance per pixel depends on the bar's length and
    // range.
    EXPECT_GT(bar->Position(), 40);
}

TEST(ScrollBarInfo, ReportsAScrollAreasOwnBarsAndNothingForOtherWindows)
{
    QWidget plain;
    TScrollBarInfo info;
    EXPECT_FALSE(GetScrollBarInfoSafe(&plain, OBJID_VSCROLL, info));
    EXPECT_EQ(info.rgstate[0], STATE_SYSTEM_INVISIBLE);

    QListWidget list;
    // The list is empty, so the policies, not its contents, decide that the vertical bar shows and
    // the horizontal one does not.
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setGeometry(50, 60, 120, 100);
    list.show();
    QApplication::processEvents();
    EXPECT_TRUE(GetScrollBarInfoSafe(&list, OBJID_VSCROLL, info));
    EXPECT_EQ(info.rgstate[0], 0u);
    const QScrollBar* own = list.verticalScrollBar();
    EXPECT_EQ(info.rcScrollBar, QRect(own->mapToGlobal(QPoint(0, 0)), own->size()));
    // True although the bar is hidden: the result says that the window has such a bar, and
    // rgstate[0] says whether it shows.
    EXPECT_TRUE(GetScrollBarInfoSafe(&list, OBJID_HSCROLL, info));
    EXPECT_EQ(info.rgstate[0], STATE_SYSTEM_INVISIBLE);
}

}  // namespace
