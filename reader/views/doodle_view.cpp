// The doodle view's painting, scroll bars and panning; see doodle_view.h.
#include "reader/views/doodle_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace reader {

namespace {
// Shows a decoded picture in a widget and keeps a layout object and two scroll bars in step with
// it. The layout holds the true scroll position: bar actions and mouse drags change it,
// updateScrollBars copies its figures to the bars, and painting reads its offsets. Code that
// centres the view must first bring the widget's size into the layout, or the result is based on
// an old size.
constexpr int kDoodleBarThickness = 16;
}

TVelmPaint::TVelmPaint(QWidget* Owner)
    : QWidget(Owner), Color(palette().color(QPalette::Base)), horizontal_(new QScrollBar(Qt::Horizontal, this)),
      vertical_(new QScrollBar(Qt::Vertical, this)) {
    setFocusPolicy(Qt::ClickFocus);
    // Tells Qt not to erase the background first; paintEvent covers the whole widget with the
    // rendered image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    horizontal_->hide();
    vertical_->hide();
    // actionTriggered comes after the slider position has been adjusted but before the value
    // follows, so scrollAction can still replace the position Qt chose.
    connect(horizontal_, &QAbstractSlider::actionTriggered, this, [this](int Action) { scrollAction(true, Action); });
    connect(vertical_, &QAbstractSlider::actionTriggered, this, [this](int Action) { scrollAction(false, Action); });
}

TVelmPaint::~TVelmPaint() = default;

bool TVelmPaint::SetBitmapData(const QByteArray& Data) {
    // On refusal bitmap_ is null and the sizes below become 0, which also hides the bars.
    const bool accepted = DecodeDoodleData(Data, bitmap_);
    layout_.PictureWidth = bitmap_.width();
    layout_.PictureHeight = bitmap_.height();
    // Called for its side effect of storing the current view size, which CentreOnPicture needs;
    // the second call then shows the centred position on the bars.
    updateScrollBars();
    layout_.CentreOnPicture();
    updateScrollBars();
    update();
    return accepted;
}

void TVelmPaint::SetScale(float Scale) {
    // The scroll position is kept in zoomed pixels, so another picture point comes to the centre
    // until Loaded centres again.
    layout_.Scale = Scale;
    updateScrollBars();
    update();
}

void TVelmPaint::Loaded() {
    update();
    layout_.ViewWidth = width();
    layout_.ViewHeight = height();
    layout_.CentreOnPicture();
    updateScrollBars();
}

void TVelmPaint::updateScrollBars() {
    layout_.ViewWidth = width();
    layout_.ViewHeight = height();
    // setSliderPosition can itself trigger a SliderMove action; the flag keeps scrollAction from
    // taking that for the user's.
    updatingBars_ = true;
    const auto apply = [](QScrollBar* Bar, const TDoodleScrollBar& Figures) {
        Bar->setVisible(Figures.Visible);
        if (!Figures.Visible) return;
        // Qt's maximum is the last scroll position, not the content's end: 2000 zoomed in a view
        // of 500 gives 0 to 1500. The bar limits its value to this range while the layout's
        // position may lie outside.
        Bar->setRange(0, std::max(0, Figures.Range - Figures.Page));
        Bar->setPageStep(std::max(1, Figures.Page));
        Bar->setSingleStep(8);
        Bar->setSliderPosition(Figures.Position);
        Bar->setValue(Figures.Position);
    };
    // Both are fetched before placing the bars, because each bar is shortened by 16 when the other
    // is visible, leaving the corner free.
    const TDoodleScrollBar horizontalFigures = layout_.HorizontalBar(), verticalFigures = layout_.VerticalBar();
    apply(horizontal_, horizontalFigures);
    apply(vertical_, verticalFigures);
    horizontal_->setGeometry(0, height() - kDoodleBarThickness,
                             width() - (verticalFigures.Visible ? kDoodleBarThickness : 0), kDoodleBarThickness);
    vertical_->setGeometry(width() - kDoodleBarThickness, 0, kDoodleBarThickness,
                           height() - (horizontalFigures.Visible ? kDoodleBarThickness : 0));
    updatingBars_ = false;
}

void TVelmPaint::scrollAction(bool Horizontal, int Action) {
    if (updatingBars_) return;
    QScrollBar* bar = Horizontal ? horizontal_ : vertical_;
    TDoodleScrollCode code;
    switch (Action) {
    case QAbstractSlider::SliderSingleStepSub: code = TDoodleScrollCode::LineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: code = TDoodleScrollCode::LineDown; break;
    case QAbstractSlider::SliderPageStepSub: code = TDoodleScrollCode::PageUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = TDoodleScrollCode::PageDown; break;
    case QAbstractSlider::SliderToMinimum: code = TDoodleScrollCode::Top; break;
    case QAbstractSlider::SliderToMaximum: code = TDoodleScrollCode::Bottom; break;
    case QAbstractSlider::SliderMove: code = TDoodleScrollCode::ThumbTrack; break;
    default: return;
    }
    // The slider position matters only for the thumb code. For steps the layout moves by its own
    // amounts, and updateScrollBars then overwrites the position Qt had set.
    layout_.Scroll(Horizontal, code, bar->sliderPosition());
    updateScrollBars();
    update();
}

QImage TVelmPaint::RenderPicture() const {
    // At least 1 x 1, since an empty widget would give a null image that cannot be painted on.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Color);
    if (!bitmap_.isNull()) {
        QPainter painter(&image);
        // drawImage scales the picture to the zoomed rectangle; whatever falls outside the image
        // is clipped.
        painter.drawImage(QRect(layout_.OffsetX(), layout_.OffsetY(), layout_.ZoomedWidth(), layout_.ZoomedHeight()),
                          bitmap_);
    }
    return image;
}

void TVelmPaint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, RenderPicture());
}

void TVelmPaint::resizeEvent(QResizeEvent*) {
    updateScrollBars();
    update();
}

void TVelmPaint::mousePressEvent(QMouseEvent* Event) {
    setFocus(Qt::MouseFocusReason);
    lastPoint_ = Event->position().toPoint();
    mouseDown_ = true;
}

void TVelmPaint::mouseMoveEvent(QMouseEvent* Event) {
    // A press of any button sets mouseDown_, but only a held left button pans.
    if (!mouseDown_ || !(Event->buttons() & Qt::LeftButton)) return;
    const QPoint point = Event->position().toPoint();
    layout_.Pan(lastPoint_.x(), lastPoint_.y(), point.x(), point.y());
    // Moving the start point along makes each event add just its own step rather than the whole
    // drag again.
    lastPoint_ = point;
    update();
}

void TVelmPaint::mouseReleaseEvent(QMouseEvent*) { mouseDown_ = false; }

}  // namespace reader
