// TVelmSplitter: button geometry, collapse and restore, clicks and drags.
#include "foundation/controls/splitter.h"

#include "foundation/controls/palette.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Drives splitters with synthetic left-button events and checks the resulting sizes, positions and
// pixels. The three senders pass a widget-local and a global point separately and deliver at once,
// so a test can check the effect on the next line. Layout supplies a splitter beside a 120 pixel
// neighbour and counts OnMoved calls. The geometry and arrow tests call the free functions
// directly and need no widget.
void press(QWidget& w, QPoint p, QPoint global)
{
    QMouseEvent e(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}
void moveTo(QWidget& w, QPoint p, QPoint global)
{
    QMouseEvent e(QEvent::MouseMove, p, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}
void release(QWidget& w, QPoint p, QPoint global)
{
    QMouseEvent e(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

TEST(TVelmSplitter, ButtonRectangleOfALeftSplitter)
{
    // A fifth of the length is the button: 200 / 5 = 40, so it starts at 160 and its last row is
    // 197, since QRect built from two points includes both corners.
    const QRect r = ShrinkButtonRectFor(alLeft, 5, 200);
    EXPECT_EQ(r, QRect(QPoint(1, 160), QPoint(3, 197)));  // (1, 160, 4, 198), right/bottom exclusive
    EXPECT_EQ(ShrinkButtonRectFor(alTop, 100, 5), QRect(QPoint(80, 1), QPoint(97, 3)));
    EXPECT_TRUE(ShrinkButtonRectFor(alClient, 100, 100).isNull());
}

TEST(TVelmSplitter, ArrowPointsWhereTheNeighbourMoves)
{
    struct Case { TAlign align; int expanded, shrunken; };
    // alNone has no direction, so it gives 0 in both states; the other alignments swap to the
    // opposite direction once shrunken.
    const Case cases[] = {{alTop, 2, 3}, {alBottom, 3, 2}, {alLeft, 0, 1}, {alRight, 1, 0}, {alNone, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ArrowDirectionFor(c.align, false), c.expanded);
        EXPECT_EQ(ArrowDirectionFor(c.align, true), c.shrunken);
    }
}

// The parent owns both children and is declared first, so it exists when they are created and
// deletes them at the end.
struct Layout {
    QWidget parent;
    QWidget* left = new QWidget(&parent);
    TVelmSplitter* splitter = new TVelmSplitter(&parent);
    int moved = 0;
    Layout()
    {
        parent.resize(400, 200);
        left->setGeometry(0, 0, 120, 200);
        SetControlAlign(left, alLeft);
        splitter->SetAlign(alLeft);
        splitter->setGeometry(120, 0, 5, 200);
        splitter->OnMoved = [this] { ++moved; };
    }
};

TEST(TVelmSplitter, ClickOnButtonCollapsesAndRestoresTheNeighbour)
{
    Layout l;
    EXPECT_EQ(l.splitter->Neighbour(), l.left);
    EXPECT_EQ(l.splitter->HitArea(), QRect(QPoint(-1, 158), QPoint(5, 199)));
    press(*l.splitter, {2, 180}, {122, 180});
    EXPECT_TRUE(l.splitter->Shrunken());
    EXPECT_EQ(l.left->width(), 1);
    EXPECT_EQ(l.splitter->x(), 1);
    // The collapsed splitter sits at x = 1, so local 2 is now global 3.
    press(*l.splitter, {2, 180}, {3, 180});
    EXPECT_FALSE(l.splitter->Shrunken());
    EXPECT_EQ(l.left->width(), 120);
    EXPECT_EQ(l.splitter->x(), 120);
    EXPECT_EQ(l.moved, 2);
}

TEST(TVelmSplitter, ClickWorksWithoutPaintedButton)
{
    Layout l;
    l.splitter->ShrinkButton = false;
    // Row 199 lies below the button's last row 197 but still inside the hit area.
    press(*l.splitter, {2, 199}, {122, 199});
    EXPECT_TRUE(l.splitter->Shrunken());
}

TEST(TVelmSplitter, WithoutNeighbourOnlyTheStateToggles)
{
    QWidget parent;
    auto* splitter = new TVelmSplitter(&parent);
    splitter->SetAlign(alTop);
    splitter->setGeometry(0, 50, 300, 5);
    int moved = 0;
    splitter->OnMoved = [&] { ++moved; };
    splitter->SetShrunken(true);
    EXPECT_TRUE(splitter->Shrunken());
    EXPECT_EQ(splitter->pos(), QPoint(0, 50));
    EXPECT_EQ(moved, 1);
}

TEST(TVelmSplitter, DragResizesAndEndsTheCollapsedState)
{
    Layout l;
    // Row 20 is outside the hit area, so the press starts a drag. The local point stays the same
    // while the global one moves by 50, which turns 120 into 170.
    press(*l.splitter, {2, 20}, {122, 20});
    moveTo(*l.splitter, {2, 20}, {172, 20});
    release(*l.splitter, {2, 20}, {172, 20});
    EXPECT_EQ(l.left->width(), 170);
    EXPECT_EQ(l.splitter->x(), 170);
    // A collapsed splitter cannot be dragged.
    l.splitter->SetShrunken(true);
    press(*l.splitter, {2, 20}, {3, 20});
    moveTo(*l.splitter, {2, 20}, {100, 20});
    release(*l.splitter, {2, 20}, {100, 20});
    EXPECT_EQ(l.left->width(), 1);
    EXPECT_TRUE(l.splitter->Shrunken());
}

TEST(TVelmSplitter, ShortSplitterPaintsArrowsWithoutGrip)
{
    ResetThemePalette();
    SetThemeBaseColor(0x808080);  // distinct shade colours
    // Counts the pixels of one shade, with the alpha byte masked off.
    auto gripDots = [](TVelmSplitter& s) {
        const QImage image = s.grab().toImage();
        int dots = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dots += (image.pixel(x, y) & 0xFFFFFF) == 0x404040;
        return dots;
    };
    Layout l;
    l.splitter->resize(5, 100);  // button 20 pixels long
    EXPECT_EQ(gripDots(*l.splitter), 0);
    l.splitter->resize(5, 300);  // button 60 pixels long
    EXPECT_GT(gripDots(*l.splitter), 5);
    // The palette is shared by the whole program, so it is put back for the tests that follow.
    ResetThemePalette();
}

} // namespace
