// The print preview's page strip and gauge bars (see page_strip.h).
#include "app/printing/page_strip.h"

#include "foundation/controls/palette.h"
#include "platform/richtext/print/rich_print.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

// Draws a scrolling column of page thumbnails and adapts a range bar that counts from zero to an
// arbitrary minimum. The strip takes page count and size from the print object, turns them into a
// row height, and uses that same geometry with offset_ for painting and for finding the page under
// the mouse. Scrolling by bar or wheel goes through SetOffset, and UpdateBar brings the offset
// back into range and passes it to the bar. After a new pagination Refresh must be called so that
// the range matches the new pages.
TGaugeBar::TGaugeBar(QWidget* parent) : TRangeBar(parent)
{
    SetKind(sbHorizontal);
    OnUserChange = [this](TRangeBar&) {
        if (OnChange)
            OnChange(Value());
    };
}

void TGaugeBar::SetMinMax(int Min, int Max)
{
    // The value is read before min_ changes, because Value() adds min_ to the position. At value
    // 50 in 0..100, a change to 10..500 keeps 50 and moves the position to 40.
    const int value = Value();
    min_ = Min;
    // std::clamp in SetValue requires an upper bound that is not below the lower one.
    max_ = std::max(Min, Max);
    SetRange(max_ - min_);
    SetWindow(0);
    SetValue(value);
}

void TGaugeBar::SetValue(int Value)
{
    // The base bar runs from 0, so min_ is taken off: with 10..500, a value of 600 becomes 500 and
    // the position 490.
    SetPosition(std::clamp(Value, min_, max_) - min_);
}

TPageStrip::TPageStrip(RichPrint& Print, QWidget* parent) : QWidget(parent), print_(Print)
{
    // Without tracking, Qt sends move events only while a button is held, and the hot page would
    // not follow the pointer.
    setMouseTracking(true);
    // Qt no longer clears the background, so PaintStrip has to fill the whole area before it
    // draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPageStrip::SetRangeBar(TRangeBar* Bar)
{
    bar_ = Bar;
    if (bar_) {
        bar_->SetKind(sbVertical);
        bar_->OnUserChange = [this](TRangeBar& bar) { SetOffset(bar.Position()); };
    }
    UpdateBar();
}

TPageStripGeometry TPageStrip::Geometry() const
{
    // The page size is asked for only once there are pages; an empty size gives the default
    // geometry.
    return PageStripGeometry(print_.pageCount() > 0 ? print_.pageSize() : QSize());
}

void TPageStrip::UpdateBar()
{
    const TPageStripGeometry geometry = Geometry();
    const int range = print_.pageCount() * geometry.RowHeight;
    // Ten rows of 100 in a strip 300 high allow offsets 0 to 700; when all rows fit, the offset
    // returns to 0. This comes before the bar check because the wheel scrolls without a bar too.
    offset_ = std::clamp(offset_, 0, std::max(0, range - height()));
    if (!bar_)
        return;
    bar_->SetRange(range);
    bar_->SetWindow(std::min(range, height()));
    bar_->SetIncrement(std::max(1, geometry.RowHeight / 4));
    bar_->setPageStep(std::max(1, height()));
    bar_->SetPosition(offset_);
}

void TPageStrip::Refresh()
{
    UpdateBar();
    update();
}

void TPageStrip::SetCurrentPage(int Page)
{
    current_ = Page;
    update();
}

void TPageStrip::SetOffset(int Offset)
{
    offset_ = Offset;
    UpdateBar();
    update();
}

const QImage& TPageStrip::Thumbnail(int Page, const TPageStripGeometry& Geometry)
{
    // A changed format count means a new pagination: every kept picture is dropped and the list
    // takes the new page count.
    if (seenFormat_ != print_.formatCount()) {
        seenFormat_ = print_.formatCount();
        thumbnails_.assign(static_cast<size_t>(print_.pageCount()), QImage());
    }
    // Pages count from 1, the list from 0, so Page must lie in 1..pageCount. The reference holds
    // until the next pagination refills the list.
    QImage& thumbnail = thumbnails_[static_cast<size_t>(Page - 1)];
    if (thumbnail.isNull()) {
        ++renders_;
        // The picture is stretched to fill the row exactly, including the 2 pixels
        // PageStripGeometry adds to the height.
        thumbnail = print_.renderPage(Page).scaled(Geometry.ThumbnailWidth, Geometry.RowHeight, Qt::IgnoreAspectRatio,
                                                   Qt::SmoothTransformation);
    }
    return thumbnail;
}

void TPageStrip::PaintStrip(QPainter& Painter, QSize Size)
{
    Painter.fillRect(QRect(QPoint(0, 0), Size), ToQColor(ThemePalette.BtnFace));
    const int count = print_.pageCount();
    const TPageStripGeometry geometry = Geometry();
    if (count <= 0 || geometry.RowHeight <= 0)
        return;
    QFont font(MapFontFamily(QStringLiteral("Tahoma")));
    font.setPointSize(12);
    font.setBold(true);
    Painter.setFont(font);
    const QColor highlight = ToQColor(ThemePalette.Highlight);
    QColor fill = highlight;
    fill.setAlpha(0x40);
    for (int page = 1; page <= count; ++page) {
        const int top = (page - 1) * geometry.RowHeight - offset_;
        // Rows wholly above the view are skipped before Thumbnail is called, so scrolled-past
        // pages are not rendered just to be hidden.
        if (top + geometry.RowHeight < 0)
            continue;
        const QRect row(0, top, geometry.ThumbnailWidth, geometry.RowHeight);
        Painter.drawImage(row.topLeft(), Thumbnail(page, geometry));
        Painter.setBrush(Qt::NoBrush);
        Painter.setPen(Qt::black);
        // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, hence
        // the -1.
        Painter.drawRect(row.adjusted(0, 0, -1, -1));
        if (page == current_) {
            Painter.fillRect(row, fill);
            Painter.setPen(highlight);
            Painter.drawRect(row.adjusted(0, 0, -1, -1));
        }
        if (page == hot_) {
            Painter.setPen(highlight);
            // This frame sits one pixel further in, so it stays visible beside the current page's
            // frame.
            Painter.drawRect(row.adjusted(1, 1, -2, -2));
        }
        Painter.setPen(QColor(0, 0, 0, 0x88));
        Painter.drawText(QRect(2, top + 2, geometry.ThumbnailWidth, geometry.RowHeight), Qt::AlignLeft | Qt::AlignTop,
                         QString::number(page));
        if (top > Size.height())
            break;
    }
}

void TPageStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintStrip(painter, size());
}

void TPageStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateBar();
}

void TPageStrip::mouseMoveEvent(QMouseEvent* event)
{
    const int page = PageStripRowAt(Geometry(), print_.pageCount(), offset_, event->position().toPoint().y());
    // Repainting only when the row changes keeps small movements within one page free of cost.
    if (page != hot_) {
        hot_ = page;
        update();
    }
}

void TPageStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int page = PageStripRowAt(Geometry(), print_.pageCount(), offset_, event->position().toPoint().y());
    // Row 0 means below the last page. The click is only reported; current_ changes when
    // SetCurrentPage is called.
    if (page > 0 && OnPageClicked)
        OnPageClicked(page);
}

void TPageStrip::leaveEvent(QEvent*)
{
    if (hot_ != 0) {
        hot_ = 0;
        update();
    }
}

void TPageStrip::wheelEvent(QWheelEvent* event)
{
    // One wheel notch is 120 units and scrolls half a row: with rows of 100, a notch up lowers the
    // offset by 50. SetOffset then clamps it.
    SetOffset(offset_ - event->angleDelta().y() / 120 * std::max(1, Geometry().RowHeight / 2));
}
