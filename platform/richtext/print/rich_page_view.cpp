/*
 * Shows the pages of a print job in one scrollable column, each with shadow and border, at a fixed
 * zoom or fitted to the window. Geometry is not stored but worked out from the page size, the zoom
 * and the scroll bars, which painting and navigation share. The job may be formatted again at any
 * time, so its format count is compared with the last one seen before painting or jumping, and a
 * difference renews the bars and the current page. Scrolling by hand also updates the current
 * page, while a jump sets it directly.
 */
#include "platform/richtext/print/rich_page_view.h"

#include "platform/richtext/print/rich_print.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

RichPageView::RichPageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Qt no longer clears the viewport, so paintEvent must fill the whole exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    updateBars();
}

void RichPageView::setPrint(RichPrint* print)
{
    print_ = print;
    seenFormat_ = print_ ? print_->formatCount() : -1;
    // Starting from 0 makes refresh report a change to page 1 even if the previous job also stood
    // on page 1. A null job leaves 0, meaning no page.
    current_ = 0;
    refresh();
    goToPage(1);
}

void RichPageView::checkFormat()
{
    if (print_ && print_->formatCount() != seenFormat_) {
        seenFormat_ = print_->formatCount();
        refresh();
    }
}

void RichPageView::refresh()
{
    if (print_)
        seenFormat_ = print_->formatCount();
    updateBars();
    // Page 9 becomes 4 when a new format leaves four pages, and 0 when it leaves none.
    setCurrent(std::clamp(current_, pageCount() > 0 ? 1 : 0, pageCount()));
    viewport()->update();
}

int RichPageView::pageCount() const
{
    return print_ ? print_->pageCount() : 0;
}

double RichPageView::zoom() const
{
    if (!wholePage_ || !print_)
        return zoom_;
    const QSize page = print_->pageSize();
    if (page.isEmpty())
        return zoom_;
    const QSize room = viewport()->size() - QSize(2 * kPageGap + kShadowOffset, 2 * kPageGap + kShadowOffset);
    // The tighter direction decides: a page of 800 x 1100 in a room of 400 x 440 gives min(50, 40)
    // = 40 percent.
    const double fit = std::min(room.width() * 100.0 / page.width(), room.height() * 100.0 / page.height());
    return std::clamp(fit, static_cast<double>(kMinZoom), static_cast<double>(kMaxZoom));
}

int RichPageView::zoomPercent() const
{
    return static_cast<int>(std::lround(zoom()));
}

void RichPageView::setZoomPercent(int percent)
{
    // Remembered first, because new bar ranges can move the scroll position and scrollContentsBy
    // would then change current_.
    const int page = current_;
    wholePage_ = false;
    zoom_ = std::clamp(percent, kMinZoom, kMaxZoom);
    refresh();
    goToPage(page);
}

void RichPageView::setWholePage(bool on)
{
    const int page = current_;
    wholePage_ = on;
    refresh();
    goToPage(page);
}

QSize RichPageView::zoomedPage() const
{
    if (!print_)
        return {};
    const QSize page = print_->pageSize();
    const double z = zoom() / 100.0;
    return QSize(static_cast<int>(std::lround(page.width() * z)), static_cast<int>(std::lround(page.height() * z)));
}

int RichPageView::pitch() const
{
    return zoomedPage().height() + kPageGap;
}

void RichPageView::updateBars()
{
    const QSize page = zoomedPage();
    const int count = pageCount();
    const int width = count > 0 ? page.width() + 2 * kPageGap + kShadowOffset : 0;
    // Each pitch includes the gap below its page, so only the gap above the first page and the
    // last shadow are added.
    const int height = count > 0 ? kPageGap + count * pitch() + kShadowOffset : 0;
    const QSize client = viewport()->size();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, height - client.height()));
    vertical->setPageStep(std::max(1, client.height()));
    vertical->setSingleStep(step_);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, width - client.width()));
    horizontal->setPageStep(std::max(1, client.width()));
    horizontal->setSingleStep(step_);
}

QRect RichPageView::pageRect(int page) const
{
    const QSize size = zoomedPage();
    const int contentWidth = size.width() + 2 * kPageGap + kShadowOffset;
    // A page narrower than the view is centred together with its shadow. Otherwise it follows the
    // horizontal bar.
    const int left = contentWidth < viewport()->width() ? (viewport()->width() - size.width() - kShadowOffset) / 2
                                                         : kPageGap - horizontalScrollBar()->value();
    const int top = kPageGap + (page - 1) * pitch() - verticalScrollBar()->value();
    return QRect(QPoint(left, top), size);
}

void RichPageView::setCurrent(int page)
{
    if (page == current_)
        return;
    current_ = page;
    if (onPageChanged)
        onPageChanged();
}

void RichPageView::goToPage(int page)
{
    checkFormat();
    const int count = pageCount();
    if (count == 0) {
        setCurrent(0);
        return;
    }
    page = std::clamp(page, 1, count);
    // Near the end the bar may stop before the page reaches the top, and the middle of the view
    // could lie on another page. The flag keeps scrollContentsBy from replacing the requested
    // page.
    navigating_ = true;
    verticalScrollBar()->setValue((page - 1) * pitch());
    navigating_ = false;
    setCurrent(page);
    viewport()->update();
}

void RichPageView::setBackgroundColor(TColor color)
{
    background_ = color;
    viewport()->update();
}

void RichPageView::setPageBorderColor(TColor color)
{
    border_ = color;
    viewport()->update();
}

void RichPageView::setPageBorderWidth(int width)
{
    borderWidth_ = std::max(0, width);
    viewport()->update();
}

void RichPageView::setPageShadowColor(TColor color)
{
    shadow_ = color;
    viewport()->update();
}

void RichPageView::setVerticalStep(int pixels)
{
    step_ = std::max(1, pixels);
    updateBars();
}

int RichPageView::verticalPosition() const
{
    return verticalScrollBar()->value();
}

int RichPageView::horizontalPosition() const
{
    return horizontalScrollBar()->value();
}

void RichPageView::verticalScrollTo(int y)
{
    verticalScrollBar()->setValue(y);
}

void RichPageView::horizontalScrollTo(int x)
{
    horizontalScrollBar()->setValue(x);
}

void RichPageView::scrollContentsBy(int, int)
{
    if (!navigating_ && pageCount() > 0) {
        // The page at half height counts as current. With a pitch of 1000, a middle of 1990 gives
        // 1990 / 1000 + 1 = 2.
        const int middle = verticalScrollBar()->value() + viewport()->height() / 2 - kPageGap;
        setCurrent(std::clamp(middle / std::max(1, pitch()) + 1, 1, pageCount()));
    }
    viewport()->update();
}

void RichPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int page = current_;
    refresh();
    // A fitted page changes size with the window, so the old offset no longer matches its top.
    // With a fixed zoom the position is left alone.
    if (wholePage_)
        goToPage(page);
}

void RichPageView::paintEvent(QPaintEvent* event)
{
    // Done before any geometry is used, so that page count and bars belong to the format being
    // drawn.
    checkFormat();
    QPainter painter(viewport());
    painter.fillRect(event->rect(), ToQColor(background_));
    const int count = pageCount();
    if (count == 0)
        return;
    // Skips the pages above the view: an offset of 2500 at a pitch of 1000 starts with page 3.
    const int first = std::max(1, (verticalScrollBar()->value() - kPageGap) / std::max(1, pitch()) + 1);
    for (int page = first; page <= count; ++page) {
        const QRect paper = pageRect(page);
        if (paper.top() > viewport()->height())
            break;
        // Shadow, border and paper are filled in this order, each covering part of the one before,
        // so only their outer edges remain visible.
        painter.fillRect(paper.translated(kShadowOffset, kShadowOffset), ToQColor(shadow_));
        if (borderWidth_ > 0) {
            const QRect frame = paper.adjusted(-borderWidth_, -borderWidth_, borderWidth_, borderWidth_);
            painter.fillRect(frame, ToQColor(border_));
        }
        painter.fillRect(paper, Qt::white);
        // The saved state confines the clip to this page; without restore the next page's shadow
        // and border would be cut off.
        painter.save();
        painter.setClipRect(paper);
        print_->drawPage(painter, page, paper.topLeft(), zoom());
        painter.restore();
    }
}
