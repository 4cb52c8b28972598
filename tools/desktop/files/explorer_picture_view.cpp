// The Files Explorer's picture preview (see explorer_picture_view.h).
#include "tools/desktop/files/explorer_picture_view.h"

#include "tools/desktop/files/explorer_rules.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// Shows one picture in a scroll area with zooming, panning and a selection rectangle. The
// selection is held in picture coordinates and the scale apart from it, so zooming never alters
// what is selected; ImageOrigin and scale_ convert between picture and viewport for both painting
// and the mouse. Changes of scale or picture set the scroll bar ranges anew, request a repaint and
// then tell the owner through OnScaleChange, while selection changes go through OnStatusChange.
// Mouse mode 0 selects and mode 2 pans; the middle button zooms in either.
constexpr int kCheckerSquare = 8;
}

TExplorerPictureView::TExplorerPictureView(QWidget* Parent) : QAbstractScrollArea(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Move events then arrive only while a button is held, which is all that dragging needs.
    viewport()->setMouseTracking(false);
}

void TExplorerPictureView::SetImage(const QImage& Image)
{
    // The old selection is dropped with the old picture, since its coordinates mean nothing in the
    // new one.
    image_ = Image;
    selection_ = {};
    selectionShown_ = false;
    // Only a picture larger than the view is fitted; otherwise the scale in use for the previous
    // picture carries over.
    if (FitToWindow && PictureExceedsView(image_.size(), viewport()->size()))
        scale_ = FitScale(image_.size(), viewport()->size(), scale_);
    updateBars();
    viewport()->update();
    scaleChanged();
}

void TExplorerPictureView::SetScale(double Scale)
{
    // Written as a negation so that NaN is refused along with zero and negative values; toPicture
    // divides by the scale.
    if (!(Scale > 0))
        return;
    scale_ = Scale;
    updateBars();
    viewport()->update();
    scaleChanged();
}

void TExplorerPictureView::FitNow()
{
    // Turns fitting on for later resizes too, until the wheel or a middle button drag turns it
    // off. A picture that fits as it is goes back to scale 1.
    FitToWindow = true;
    SetScale(PictureExceedsView(image_.size(), viewport()->size()) ? FitScale(image_.size(), viewport()->size(), 1)
                                                                   : 1);
}

void TExplorerPictureView::SetMouseMode(int Mode)
{
    // Any value but 0 becomes 2, so the mouse handlers have just two modes to tell apart.
    mouseMode_ = Mode == 0 ? 0 : 2;
    if (mouseMode_ == 0)
        selectionShown_ = true;
    viewport()->update();
    if (OnStatusChange)
        OnStatusChange();
}

void TExplorerPictureView::SetSelection(const QRectF& Selection)
{
    // Normalized because a drag up or to the left gives negative sizes: from (50, 50) to (20, 30)
    // becomes a rectangle at (20, 30), 30 wide and 20 high.
    selection_ = Selection.normalized();
    selectionShown_ = true;
    viewport()->update();
    if (OnStatusChange)
        OnStatusChange();
}

void TExplorerPictureView::SelectAll()
{
    // Set directly rather than through SetMouseMode, so the owner is notified once, by
    // SetSelection.
    mouseMode_ = 0;
    SetSelection(QRectF(QPointF(0, 0), QSizeF(image_.size())));
}

QSize TExplorerPictureView::scaledSize() const
{
    return QSize(int(std::lround(image_.width() * scale_)), int(std::lround(image_.height() * scale_)));
}

QPoint TExplorerPictureView::ImageOrigin() const
{
    const QSize size = scaledSize();
    const QSize view = viewport()->size();
    // Each axis is decided by itself: a smaller picture is centred, a larger one is shifted by its
    // scroll bar. In a view 300 wide, a picture 100 wide starts at 100, and one 500 wide scrolled
    // by 50 starts at -50.
    const int x = size.width() < view.width() ? (view.width() - size.width()) / 2 : -horizontalScrollBar()->value();
    const int y = size.height() < view.height() ? (view.height() - size.height()) / 2 : -verticalScrollBar()->value();
    return {x, y};
}

QPointF TExplorerPictureView::toPicture(const QPoint& ViewPoint) const
{
    const QPoint origin = ImageOrigin();
    // The inverse of the mapping paintEvent uses for the selection; the two must change together
    // or the rectangle would leave the mouse. The result may lie outside the picture.
    return {(ViewPoint.x() - origin.x()) / scale_, (ViewPoint.y() - origin.y()) / scale_};
}

void TExplorerPictureView::updateBars()
{
    const QSize size = scaledSize();
    const QSize view = viewport()->size();
    // The range is the part that does not fit, 200 for 500 in a view of 300, and 0 when everything
    // fits.
    horizontalScrollBar()->setRange(0, std::max(0, size.width() - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, size.height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
}

void TExplorerPictureView::scaleChanged()
{
    if (OnScaleChange)
        OnScaleChange();
}

void TExplorerPictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QSize view = viewport()->size();
    if (view.width() <= 8 || view.height() <= 8)
        return;
    painter.fillRect(viewport()->rect(), QColor::fromRgba(BackColor1));
    if (ShowCheckered)
        for (int y = 0; y < view.height(); y += kCheckerSquare)
            for (int x = 0; x < view.width(); x += kCheckerSquare)
                if (((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 1)
                    painter.fillRect(x, y, kCheckerSquare, kCheckerSquare, QColor::fromRgba(BackColor2));
    if (image_.isNull())
        return;
    const QRect target(ImageOrigin(), scaledSize());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, ResizeQuality > 0);
    painter.drawImage(target, image_);
    if (ShowBorder) {
        painter.setPen(QColor::fromRgba(BorderColor));
        painter.setBrush(Qt::NoBrush);
        // An outline drawn with a one pixel pen reaches one pixel past its rectangle's width and
        // height, so moving only the left and top edges out puts the border just around the
        // picture on all four sides.
        painter.drawRect(target.adjusted(-1, -1, 0, 0));
    }
    if (ShowDimensions) {
        QFont font = painter.font();
        font.setPointSize(8);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const int x = std::clamp(target.left(), 0, std::max(0, view.width() - 1));
        // The text stands in the 16 pixels above the picture and is held inside the view when the
        // picture's top leaves no room or is scrolled away.
        const int y = std::clamp(target.top() - 16, 0, std::max(0, view.height() - 16));
        painter.drawText(QRect(x, y, view.width() - x, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         DimensionsText(image_.size(), scale_));
    }
    if (SelectionShown()) {
        const QPoint origin = ImageOrigin();
        // Scaled here at each painting, as the selection itself stays in picture coordinates.
        const QRectF shown(origin.x() + selection_.left() * scale_, origin.y() + selection_.top() * scale_,
                           selection_.width() * scale_, selection_.height() * scale_);
        QPen pen(Qt::black, 1, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(QColor(0, 120, 215, 40));
        painter.drawRect(shown);
    }
}

void TExplorerPictureView::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    if (FitToWindow && !image_.isNull()) {
        const double fitted = PictureExceedsView(image_.size(), viewport()->size())
                                  ? FitScale(image_.size(), viewport()->size(), scale_)
                                  : scale_;
        // The owner hears of a resize only when it really changed the scale.
        if (fitted != scale_) {
            scale_ = fitted;
            scaleChanged();
        }
    }
    updateBars();
}

void TExplorerPictureView::wheelEvent(QWheelEvent* Event)
{
    if (image_.isNull())
        return;
    // One wheel notch is 120 units in Qt, so a delta of 240 zooms two steps, each starting from
    // the scale the last one gave.
    const int notches = Event->angleDelta().y() / 120;
    double scale = scale_;
    for (int i = 0; i < std::abs(notches); ++i)
        scale = WheelZoomed(scale, notches > 0);
    FitToWindow = false;
    SetScale(scale);
    Event->accept();
}

void TExplorerPictureView::mousePressEvent(QMouseEvent* Event)
{
    // mouseMoveEvent measures its first movement from here.
    last_ = Event->position().toPoint();
    if (Event->button() == Qt::MiddleButton) {
        drag_ = TDrag::Zoom;
    } else if (Event->button() == Qt::LeftButton && mouseMode_ == 2) {
        drag_ = TDrag::Pan;
        selectionShown_ = false;
        viewport()->update();
    } else if (Event->button() == Qt::LeftButton && mouseMode_ == 0 && !image_.isNull()) {
        const QPointF at = toPicture(last_);
        anchor_ = at;
        selectionShown_ = true;
        // Pressing inside the present selection moves it; pressing elsewhere starts a new, empty
        // one at that point.
        if (selection_.contains(at)) {
            drag_ = TDrag::Move;
        } else {
            drag_ = TDrag::Draw;
            SetSelection(QRectF(at, at));
        }
    }
}

void TExplorerPictureView::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint at = Event->position().toPoint();
    const QPoint moved = at - last_;
    last_ = at;
    switch (drag_) {
    case TDrag::Pan:
        // The bar goes against the mouse so that the picture goes with it: dragging 10 to the
        // right lowers the value by 10.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
        break;
    case TDrag::Zoom: {
        // View coordinates grow downwards, so the sign is turned to make an upward drag positive.
        const double next = MiddleButtonZoomed(scale_, -moved.y());
        if (next != scale_) {
            FitToWindow = false;
            SetScale(next);
        }
        break;
    }
    case TDrag::Draw:
        // Spans from the fixed anchor to the mouse, not from the selection's corner, which
        // normalizing may have moved.
        SetSelection(QRectF(anchor_, toPicture(at)));
        break;
    case TDrag::Move: {
        const QPointF now = toPicture(at);
        SetSelection(selection_.translated(now - anchor_));
        // The anchor follows the mouse, so each event adds only the movement since the last one.
        anchor_ = now;
        break;
    }
    case TDrag::None:
        break;
    }
}

void TExplorerPictureView::mouseReleaseEvent(QMouseEvent*)
{
    drag_ = TDrag::None;
}

void TExplorerPictureView::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        if (OnExpand)
            OnExpand();
        return;
    }
    if (SelectionShown()) {
        // Stays null for keys that are not arrows, which then go on to the base class. Without a
        // shown selection the arrows go there too and can scroll.
        const TArrow* arrow = nullptr;
        static const TArrow up = TArrow::Up, down = TArrow::Down, left = TArrow::Left, right = TArrow::Right;
        switch (Event->key()) {
        case Qt::Key_Up: arrow = &up; break;
        case Qt::Key_Down: arrow = &down; break;
        case Qt::Key_Left: arrow = &left; break;
        case Qt::Key_Right: arrow = &right; break;
        default: break;
        }
        if (arrow) {
            SetSelection(MovedSelection(selection_, *arrow, image_.size()));
            return;
        }
    }
    QAbstractScrollArea::keyPressEvent(Event);
}

void TExplorerPictureView::scrollContentsBy(int, int)
{
    // Repaints everything instead of shifting pixels as scrolling usually does, because the
    // background squares stay fixed to the view while the picture moves. The new position comes
    // from the bars through ImageOrigin, so the distances are not needed.
    viewport()->update();
}
