// The mind-map canvas widget.
#include "mindscape.h"

#include "foundation/controls/scrolling/bar_drawing.h"
#include "platform/canvas/mindmap_export.h"
#include "platform/canvas/mindmap_painting.h"
#include "platform/rangebar/range_bar.h"

#include <QPaintEvent>
#include <QPainter>

TMindscape::TMindscape(QWidget* Owner) : QWidget(Owner)
{
    InstallPaletteRangeBars();
    EditorOwner = Owner;
    setFocusPolicy(Qt::StrongFocus);  // arrow keys reach the control; Tab still leaves it
    setAttribute(Qt::WA_OpaquePaintEvent);
    OnRefresh = [this] { update(); };

    horzScrollBar_ = new TRangeBar(this);
    horzScrollBar_->SetKind(sbHorizontal);
    horzScrollBar_->resize(100, ScrollBarSize);
    horzScrollBar_->OnUserChange = [this](TRangeBar& Bar) {
        if (updatingBars_) return;
        TMindscapeModel::SetHorzPosition(Bar.Position());
        HorzScrollChange();
    };
    vertScrollBar_ = new TRangeBar(this);
    vertScrollBar_->SetKind(sbVertical);
    vertScrollBar_->resize(ScrollBarSize, 100);
    vertScrollBar_->SetIncrement(8);
    vertScrollBar_->OnUserChange = [this](TRangeBar& Bar) {
        if (updatingBars_) return;
        TMindscapeModel::SetVertPosition(Bar.Position());
        VertScrollChange();
    };
    for (TRangeBar* bar : {horzScrollBar_, vertScrollBar_}) {
        bar->SetStyle(rbsDefault);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
    }
}

TMindscape::~TMindscape()
{
    OnRefresh = nullptr;
    FocusedCell = HotCell = FocusedConnectorOwner = nullptr;
    FocusedConnector = HotConnector = nullptr;
    Cells.clear();
    BackImage = QImage();
}

void TMindscape::DoModified()
{
    if (OnModified) OnModified(*this);
}

void TMindscape::DoDoubleClick()
{
    if (OnDoubleClick) OnDoubleClick(*this);
}

void TMindscape::DoFocusedCellChanged()
{
    if (OnFocusedCellChanged) OnFocusedCellChanged(*this);
}

void TMindscape::DoPickingCell()
{
    if (OnPickingCell) OnPickingCell(*this);
}

void TMindscape::syncBar(TRangeBar& Bar, int Range, int Window, int Position)
{
    const bool enabled = Range > 0;
    Bar.SetRange(Range);
    Bar.SetWindow(enabled ? Window : 0);
    Bar.SetIncrement(enabled ? Window : 1);
    Bar.SetPosition(Position);
    Bar.setEnabled(enabled);
    Bar.setVisible(enabled);
}

void TMindscape::UpdateScrollBars()
{
    ++updatingBars_;
    TMindscapeModel::UpdateScrollBars();
    for (TRangeBar* bar : {horzScrollBar_, vertScrollBar_})
        RestyleFromPalette(*bar);
    syncBar(*vertScrollBar_, VertRange, ClientHeight, VertPosition);
    syncBar(*horzScrollBar_, HorzRange, ClientWidth, HorzPosition);
    LayoutEditors();
    --updatingBars_;
}

void TMindscape::SetHorzPosition(int Value)
{
    TMindscapeModel::SetHorzPosition(Value);
    ++updatingBars_;
    horzScrollBar_->SetPosition(HorzPosition);
    --updatingBars_;
}

void TMindscape::SetVertPosition(int Value)
{
    TMindscapeModel::SetVertPosition(Value);
    ++updatingBars_;
    vertScrollBar_->SetPosition(VertPosition);
    --updatingBars_;
}

void TMindscape::Resize()
{
    ClientWidth = width();
    ClientHeight = height();
    if (AutoArrange) {
        ArrangeCells();
        RefreshView();
        UpdateExtent();
    }
    UpdateScrollBars();
    const int w = width(), h = height();
    const int horzHeight = horzScrollBar_->height(), vertWidth = vertScrollBar_->width();
    vertScrollBar_->setGeometry(w - vertWidth, 1, vertWidth,
                                h - (horzScrollBar_->isVisibleTo(this) ? horzHeight : 0) - 2);
    horzScrollBar_->setGeometry(1, h - horzHeight, w - (vertScrollBar_->isVisibleTo(this) ? vertWidth : 0) - 2,
                                horzHeight);
}

void TMindscape::HorzScrollChange()
{
    if (updatingBars_) return;
    RefreshView();
    LayoutEditors();
    if (OnScroll) OnScroll(*this);
}

void TMindscape::VertScrollChange()
{
    if (updatingBars_) return;
    RefreshView();
    LayoutEditors();
    if (OnScroll) OnScroll(*this);
}

void TMindscape::ExportImage(int Kind, const QString& FileName)
{
    ExportMindmapImage(*this, Kind, FileName);
}

void TMindscape::paintEvent(QPaintEvent* event)
{
    if (buffer_.size() != size())
        buffer_ = QImage(size(), QImage::Format_RGB32);
    if (buffer_.isNull()) return;
    RenderTo(*this, buffer_, true, false);
    QPainter painter(this);
    painter.drawImage(event->rect(), buffer_, event->rect());
}

void TMindscape::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Resize();
}

void UseMapEditorSettings(TMindscapeModel& Canvas)
{
    Canvas.AutoArrange = false;
    Canvas.ShowConnectHandle = true;
    Canvas.UseCellEditors = true;
    Canvas.FullDragPaint = true;
    Canvas.PageMarginLeft = Canvas.PageMarginRight = Canvas.PageMarginTop = Canvas.PageMarginBottom = 10;
    Canvas.CellSpacingH = Canvas.CellSpacingV = 30;
    Canvas.SnapDistance = 5;
}

void UseBlockViewSettings(TMindscapeModel& Canvas)
{
    Canvas.AutoArrange = true;
    Canvas.CanMoveCells = false;
    Canvas.ShowSizeHandles = false;
    Canvas.FullDragPaint = true;
    Canvas.CanSizeLeft = Canvas.CanSizeTop = Canvas.CanSizeBottom = false;
    Canvas.CanSizeRight = true;
    Canvas.SizeAllCells = true;
    Canvas.SizeSetsDefaultWidth = true;
}
