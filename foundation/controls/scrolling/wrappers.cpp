// The scrolling wrappers (see wrappers.h).
#include "foundation/controls/scrolling/wrappers.h"

#include "foundation/controls/drawing.h"

#include <QPalette>
#include <QRegion>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The square over the corner between two own bars: the documented 25 pixels, or
// more where the desktop's bars are thicker.
int cornerSide(int least)
{
    // With a least side of 25, bars 17 pixels thick leave it at 25, while bars 30 pixels thick
    // raise it to 32.
    return std::max(least, 2 + ScrollBarThickness());
}

// Reckons from x + width because QRect::right() is one less than that sum. For a 150 by 100
// rectangle at the origin and side 25, the square starts at (125, 75) and ends on the last pixel
// (149, 99).
QRect bottomRightSquare(const QRect& r, int side)
{
    return QRect(r.x() + r.width() - side, r.y() + r.height() - side, side, side);
}

// Two nested frames make the two-pixel border: the outer on the edge of r, the inner one pixel
// further in. Only the inner top-left colour varies between the callers.
void frameLines(QPainter& canvas, const QRect& r, TColor innerTopLeft)
{
    DrawFrameLines(canvas, r, ThemePalette.BtnShadow, ThemePalette.BtnHighlight);
    DrawFrameLines(canvas, r.adjusted(1, 1, -1, -1), innerTopLeft, ThemePalette.BtnFace);
}

// Lets the grid's cells be painted by the grid's OnDrawCell.
class DrawCellDelegate : public QStyledItemDelegate {
public:
    // The grid is passed as the QObject parent too, since setItemDelegate takes no ownership. The
    // delegate thus dies with its grid, and grid_ stays valid as long as the delegate lives.
    explicit DrawCellDelegate(TvelmDrawGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Looked up at each paint, so the handler may be set or replaced at any time after
        // construction. The base paint is not called, so item text and selection are not drawn
        // here.
        if (grid_->OnDrawCell) {
            // Keeps the pen, brush or clip that a handler sets from leaking into the next cell.
            painter->save();
            grid_->OnDrawCell(*painter, index.column(), index.row(), option.rect);
            painter->restore();
        }
    }

private:
    TvelmDrawGrid* grid_;
};

}  // namespace

// Has to run inside the control's own paint event, as it opens a painter on the control and not on
// its viewport. TvelmScrollWrapper::event calls it there.
void PaintWrapperFrame(QAbstractScrollArea& Control, TBorderStyle BorderStyle,
                       const std::function<void(QPainter&, const QRect&)>& PaintBorder)
{
    QPainter canvas(&Control);
    QRect r = Control.rect();
    // A 120 by 100 control gets a 124 by 104 rectangle from (-2, -2), which puts both frame lines
    // outside the widget.
    if (BorderStyle == bsNone)
        r.adjust(-2, -2, 2, 2);
    // Must be set before PaintBorder runs: the squares and fills reach into the content area, and
    // only this clip holds them back.
    canvas.setClipRegion(QRegion(Control.rect()).subtracted(QRegion(Control.viewport()->geometry())));
    PaintBorder(canvas, r);
}

// The painter must arrive with a clip region set, because the list view case subtracts from it.
// QPainter::clipRegion() is empty when no clip was set, and the fill would then paint nothing.
void PaintWrapperBorder(QPainter& Canvas, const QRect& R, TWrapperFrame Kind, TColor Color, bool BothBars)
{
    switch (Kind) {
    case TWrapperFrame::ListBox:
        frameLines(Canvas, R, ThemePalette.DkShadow3D);
        break;
    case TWrapperFrame::ListView: {
        const QRect corner = bottomRightSquare(R, cornerSide(25));
        // The square reaches the outer edge of R, so the frame lines are drawn after it and stay
        // whole across the corner.
        FillRectColor(Canvas, corner, ThemePalette.BtnFace);
        frameLines(Canvas, R, ThemePalette.DkShadow3D);
        Canvas.save();
        // Cuts the square out of the clip so that the following fill does not cover it; the
        // restore brings the caller's clip back.
        Canvas.setClipRegion(Canvas.clipRegion().subtracted(QRegion(corner)));
        FillRectColor(Canvas, R.adjusted(2, 2, -2, -2), Color);
        Canvas.restore();
        break;
    }
    case TWrapperFrame::DrawGrid:
        frameLines(Canvas, R, ThemePalette.DkShadow3D);
        // With bars 17 pixels thick the side is max(20, 19) - 2 = 18. Shrinking R by one pixel
        // keeps the outer frame line clear; the inner bottom-right line is overdrawn in its own
        // colour.
        if (BothBars)
            FillRectColor(Canvas, bottomRightSquare(R.adjusted(1, 1, -1, -1), cornerSide(20) - 2), ThemePalette.BtnFace);
        break;
    case TWrapperFrame::Memo:
        // Uses the system face colour clBtnFace, not the palette's BtnFace, so the square can
        // differ in colour from the frame round it.
        FillRectColor(Canvas, bottomRightSquare(R, cornerSide(25)), clBtnFace);
        DrawPaletteFrame(Canvas, R);
        break;
    case TWrapperFrame::RichView:
    case TWrapperFrame::RichViewClient:
        FillRectColor(Canvas, bottomRightSquare(R, cornerSide(25)), clBtnFace);
        frameLines(Canvas, R, Kind == TWrapperFrame::RichViewClient ? ThemePalette.DkShadow3D : ThemePalette.BtnFace);
        break;
    case TWrapperFrame::RichViewEdit:
        FillRectColor(Canvas, bottomRightSquare(R, cornerSide(25)), ThemePalette.BtnFace);
        frameLines(Canvas, R, ThemePalette.BtnFace);
        break;
    }
}

// The Qt frame only reserves the space: a line width of 2 moves the viewport in by the two pixels
// PaintWrapperBorder fills. Qt's own frame drawing is skipped, because event() ends the Paint
// event itself.
void SetWrapperBorderStyle(QAbstractScrollArea& Control, TBorderStyle BorderStyle)
{
    if (BorderStyle == bsNone) {
        Control.setFrameStyle(QFrame::NoFrame);
    } else {
        Control.setFrameStyle(QFrame::Box | QFrame::Plain);
        Control.setLineWidth(2);
    }
    Control.update();
}

void SetWrapperColor(QAbstractScrollArea& Control, TColor Color)
{
    QPalette palette = Control.palette();
    palette.setColor(QPalette::Base, ToQColor(Color));
    Control.setPalette(palette);
    // Keeps the TColor as given, so WrapperColor returns exactly the value set and not one
    // converted back from the palette. Setting the palette elsewhere leaves this value behind.
    Control.setProperty("velmColor", static_cast<qulonglong>(Color));
}

TColor WrapperColor(const QAbstractScrollArea& Control)
{
    // Without the property the variant is invalid and the result is 0.
    return static_cast<TColor>(Control.property("velmColor").toULongLong());
}

TvelmListBox::TvelmListBox(QWidget* parent)
    : TvelmScrollWrapper<QListWidget>(parent, TScrollMapping::ListBox, ThemePalette.Window)
{
    // Makes the bar's value a row number; TopIndex and SetTopIndex depend on it.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

int TvelmListBox::TopIndex() const
{
    return verticalScrollBar()->value();
}

void TvelmListBox::SetTopIndex(int Index)
{
    // The bar clamps the value: with a maximum of 70, asking for 75 puts item 70 on top.
    verticalScrollBar()->setValue(Index);
}

void TvelmListBox::PaintBorder(QPainter& Canvas, const QRect& R)
{
    PaintWrapperBorder(Canvas, R, TWrapperFrame::ListBox, Color(), false);
}

TvelmCheckListBox::TvelmCheckListBox(QWidget* parent) : TvelmListBox(parent) {}

void TvelmCheckListBox::AddItem(const QString& Text, bool Checked)
{
    // Passing the list as parent appends the entry and gives the list ownership of it.
    auto* entry = new QListWidgetItem(Text, this);
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    // The check box appears only once a check state is set, so this is needed for unchecked
    // entries too.
    entry->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

bool TvelmCheckListBox::Checked(int Index) const
{
    // item() gives null for an index out of range, which then reads as unchecked; SetChecked
    // ignores such an index.
    const QListWidgetItem* entry = item(Index);
    return entry != nullptr && entry->checkState() == Qt::Checked;
}

void TvelmCheckListBox::SetChecked(int Index, bool Value)
{
    if (QListWidgetItem* entry = item(Index))
        entry->setCheckState(Value ? Qt::Checked : Qt::Unchecked);
}

TvelmListView::TvelmListView(QWidget* parent)
    : TvelmScrollWrapper<QTreeWidget>(parent, TScrollMapping::ListView, ThemePalette.Window)
{
    setRootIsDecorated(false);
    // Lets the view measure one row and use its height for the rest, so rows of differing heights
    // must not be added.
    setUniformRowHeights(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void TvelmListView::PaintBorder(QPainter& Canvas, const QRect& R)
{
    PaintWrapperBorder(Canvas, R, TWrapperFrame::ListView, Color(), false);
}

TvelmDrawGrid::TvelmDrawGrid(QWidget* parent)
    : TvelmScrollWrapper<QTableWidget>(parent, TScrollMapping::Grid, ThemePalette.BtnFace)
{
    setItemDelegate(new DrawCellDelegate(this));
    // Item steps in both directions make the bar values row and column numbers, as TopRow, LeftCol
    // and VisibleRowCount expect.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
}

int TvelmDrawGrid::TopRow() const
{
    return verticalScrollBar()->value();
}

void TvelmDrawGrid::SetTopRow(int Row)
{
    verticalScrollBar()->setValue(Row);
}

int TvelmDrawGrid::LeftCol() const
{
    return horizontalScrollBar()->value();
}

int TvelmDrawGrid::VisibleRowCount() const
{
    return verticalScrollBar()->pageStep();
}

bool TvelmDrawGrid::BothScrollBars() const
{
    // Goes by the policies, not by what is on screen: a bar set to appear as needed counts even
    // while it is hidden.
    return horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void TvelmDrawGrid::PaintBorder(QPainter& Canvas, const QRect& R)
{
    PaintWrapperBorder(Canvas, R, TWrapperFrame::DrawGrid, Color(), BothScrollBars());
}

TvelmMemo::TvelmMemo(QWidget* parent) : TvelmScrollWrapper<QPlainTextEdit>(parent, TScrollMapping::Memo, ThemePalette.Window)
{
}

int TvelmMemo::FirstVisibleLine() const
{
    // The bar of a QPlainTextEdit counts lines, not pixels. With wrapping on these are wrapped
    // lines, so the value matches the line number in the text only without wrapping.
    return verticalScrollBar()->value();
}

void TvelmMemo::PaintBorder(QPainter& Canvas, const QRect& R)
{
    PaintWrapperBorder(Canvas, R, TWrapperFrame::Memo, Color(), false);
}

TvelmTreeView::TvelmTreeView(QWidget* parent)
    : TvelmScrollWrapper<QTreeView>(parent, TScrollMapping::Tree, ThemePalette.Window)
{
}

void TvelmTreeView::PaintBorder(QPainter& Canvas, const QRect& R)
{
    // Shares the list view's frame, including the fill in the tree's own colour round the
    // viewport.
    PaintWrapperBorder(Canvas, R, TWrapperFrame::ListView, Color(), false);
}

TvelmTreeWidget::TvelmTreeWidget(QWidget* parent)
    : TvelmScrollWrapper<QTreeWidget>(parent, TScrollMapping::Tree, ThemePalette.Window)
{
}

void TvelmTreeWidget::PaintBorder(QPainter& Canvas, const QRect& R)
{
    PaintWrapperBorder(Canvas, R, TWrapperFrame::ListView, Color(), false);
}
