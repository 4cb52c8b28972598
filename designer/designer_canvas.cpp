// Barwright's canvas.
#include "designer/designer_canvas.h"

#include <QGraphicsItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace barwright {

namespace {
// Shows the bar and button pictures as pixmap items in one graphics scene, whose coordinates are
// bar pixels, and turns mouse, wheel and key input into callbacks. Layers are found by a linear
// search for the index kept in each item's data slot 0. A left press picks a handle or a layer and
// records the start point and the frame's rectangle. Each later move is computed from that record
// and reported, while the frame itself changes only through ShowFrame or HideFrame. Panning and
// dragging are separate modes, and panning wins when both are on.
constexpr int kHandle = 6;  // handle size in screen pixels
}

// The rubber band: a dashed outline with eight square handles of a fixed
// screen size.
class TSelectionFrame : public QGraphicsItem {
 public:
  // In scene coordinates, since the item itself stays at position 0. Change it through SetRect
  // only.
  QRectF Rect;
  void SetRect(const QRectF& rect) {
    // Must come before Rect changes: the scene needs the old bounding rectangle to update its
    // index and repaint the area left behind.
    prepareGeometryChange();
    Rect = rect;
  }
  // The margin makes room for the halves of the handles that stick out of Rect. At scale 0.2 a
  // handle is 30 units wide and sticks out by 15, well within 50.
  QRectF boundingRect() const override { return Rect.adjusted(-50, -50, 50, 50); }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
    // The lower bound keeps the division for the handle size away from zero.
    const double scale = std::max(painter->worldTransform().m11(), 0.01);
    // A pen of width 0 is cosmetic: the line stays one pixel wide at any zoom.
    QPen pen(Qt::black, 0, Qt::DashLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(Rect);
    // Dividing by the scale cancels the zoom: at scale 2 a handle is 3 units wide, which is 6
    // pixels on the screen.
    const double h = kHandle / scale;
    painter->setPen(QPen(Qt::black, 0));
    painter->setBrush(Qt::white);
    for (const QPointF& p : Points()) painter->drawRect(QRectF(p.x() - h / 2, p.y() - h / 2, h, h));
  }
  // The handle points in the order of the states SizeL..SizeRB.
  std::vector<QPointF> Points() const {
    const QRectF& r = Rect;
    return {QPointF(r.left(), r.center().y()),  QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
            QPointF(r.center().x(), r.bottom()), r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
  }
};

// The scene is a child of the view and owns the items added to it, so the raw pointers here need
// no delete of their own.
TDesignerCanvas::TDesignerCanvas(QWidget* parent)
    : QGraphicsView(parent), scene_(new QGraphicsScene(this)), backgroundItem_(new QGraphicsPixmapItem) {
  setScene(scene_);
  scene_->addItem(backgroundItem_);
  // Below the layers, whose Z values start at 0.
  backgroundItem_->setZValue(-1);
  setFocusPolicy(Qt::ClickFocus);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
  setDragMode(QGraphicsView::NoDrag);
  setMouseTracking(false);
}

TDesignerCanvas::~TDesignerCanvas() = default;

// The scene rectangle is set explicitly, so a layer reaching outside the bar does not enlarge the
// scroll range.
void TDesignerCanvas::SetBackground(const QImage& bitmap) {
  background_ = bitmap;
  backgroundItem_->setPixmap(QPixmap::fromImage(bitmap));
  scene_->setSceneRect(QRectF(0, 0, bitmap.width(), bitmap.height()));
  viewport()->update();
}

// Only the top left corner of rect is used; the size on the canvas is that of the bitmap. The
// index is not checked for duplicates: UpdateLayer, LayerImage and LayerRect find the layer that
// was added first.
void TDesignerCanvas::AddLayer(int index, const QRect& rect, const QImage& bitmap) {
  auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(bitmap));
  item->setData(0, index);
  item->setPos(rect.topLeft());
  // Layers are only appended or all cleared, so Z rises in the order of layers_ (0, 1, 2...).
  // LayerAt relies on that.
  item->setZValue(static_cast<double>(layers_.size()));
  item->setTransformationMode(smooth_ ? Qt::SmoothTransformation : Qt::FastTransformation);
  item->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
  scene_->addItem(item);
  layers_.push_back(item);
}

bool TDesignerCanvas::UpdateLayer(int index, const QRect& rect, const QImage& bitmap) {
  for (QGraphicsPixmapItem* item : layers_)
    if (item->data(0).toInt() == index) {
      item->setPixmap(QPixmap::fromImage(bitmap));
      item->setPos(rect.topLeft());
      viewport()->update();
      return true;
    }
  return false;
}

QImage TDesignerCanvas::LayerImage(int index) const {
  for (QGraphicsPixmapItem* item : layers_)
    if (item->data(0).toInt() == index) return item->pixmap().toImage();
  return {};
}

QRect TDesignerCanvas::LayerRect(int index) const {
  for (QGraphicsPixmapItem* item : layers_)
    if (item->data(0).toInt() == index) return QRect(item->pos().toPoint(), item->pixmap().size());
  return {};
}

// Walks from the last layer added to the first, so the topmost match wins. The whole picture
// rectangle counts, transparent pixels included.
int TDesignerCanvas::LayerAt(const QPoint& viewPoint) const {
  const QPointF p = mapToScene(viewPoint);
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
    if (QRectF((*it)->pos(), QSizeF((*it)->pixmap().size())).contains(p)) return (*it)->data(0).toInt();
  return -1;
}

// The background picture stays, and the frame is only hidden so that ShowFrame can reuse it.
// Ending the drag keeps a later mouse move from reporting a rectangle of a removed layer.
void TDesignerCanvas::Clear() {
  for (QGraphicsPixmapItem* item : layers_) {
    // removeItem hands ownership back to the caller, hence the delete that follows.
    scene_->removeItem(item);
    delete item;
  }
  layers_.clear();
  HideFrame();
  dragging_ = false;
  SetScale(1.0);
}

void TDesignerCanvas::ShowFrame(const QRect& rect) {
  if (!frame_) {
    frame_ = new TSelectionFrame;
    // Far above any layer's Z, which is just a count of layers.
    frame_->setZValue(1e9);
    scene_->addItem(frame_);
  }
  frame_->SetRect(QRectF(rect));
  frame_->setVisible(true);
  viewport()->update();
}

void TDesignerCanvas::HideFrame() {
  if (frame_) frame_->setVisible(false);
  viewport()->update();
}

bool TDesignerCanvas::FrameVisible() const { return frame_ && frame_->isVisible(); }

QRectF TDesignerCanvas::FrameRect() const { return frame_ ? frame_->Rect : QRectF(); }

double TDesignerCanvas::Scale() const { return transform().m11(); }

// Replaces the transform instead of multiplying it, so scale is absolute. It is not clamped here;
// ClampScale is the caller's step.
void TDesignerCanvas::SetScale(double scale) {
  const ViewportAnchor anchor = transformationAnchor();
  // With the anchor under the mouse, setTransform would also scroll the view to hold the point
  // below the pointer. The anchor is off for this one change and then put back.
  setTransformationAnchor(QGraphicsView::NoAnchor);
  setTransform(QTransform::fromScale(scale, scale));
  setTransformationAnchor(anchor);
}

// Covers the layers that exist now; AddLayer reads smooth_ for those made later.
void TDesignerCanvas::SetSmooth(bool smooth) {
  smooth_ = smooth;
  const Qt::TransformationMode mode = smooth ? Qt::SmoothTransformation : Qt::FastTransformation;
  backgroundItem_->setTransformationMode(mode);
  for (QGraphicsPixmapItem* item : layers_) item->setTransformationMode(mode);
  setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  viewport()->update();
}

// state is written only when the result is true.
bool TDesignerCanvas::HandleAt(const QPoint& viewPoint, TDragState& state) const {
  if (!FrameVisible()) return false;
  const std::vector<QPointF> points = frame_->Points();
  static const TDragState states[] = {TDragState::SizeL,  TDragState::SizeT,  TDragState::SizeR,  TDragState::SizeB,
                                      TDragState::SizeLT, TDragState::SizeRT, TDragState::SizeLB, TDragState::SizeRB};
  // Corners win over edge middles where a small frame makes them meet.
  for (int i = 7; i >= 0; --i) {
    // Compared in view pixels, so the target keeps its size at any zoom: 6 / 2 + 1 = 4 pixels to
    // each side of the point.
    const QPoint p = mapFromScene(points[static_cast<size_t>(i)]);
    if (std::abs(p.x() - viewPoint.x()) <= kHandle / 2 + 1 && std::abs(p.y() - viewPoint.y()) <= kHandle / 2 + 1) {
      state = states[i];
      return true;
    }
  }
  // Tested after the handles, because their inner halves lie inside the frame too.
  if (frame_->Rect.contains(mapToScene(viewPoint))) {
    state = TDragState::Move;
    return true;
  }
  return false;
}

void TDesignerCanvas::drawBackground(QPainter* painter, const QRectF&) {
  painter->save();
  // Without the reset the squares would zoom and scroll with the bar. The restore gives the items
  // their transform back.
  painter->resetTransform();
  painter->fillRect(viewport()->rect(), QBrush(CheckerboardTile()));
  painter->restore();
}

void TDesignerCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  lastPos_ = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    panning_ = true;
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  TDragState state = TDragState::Move;
  const bool onFrame = HandleAt(lastPos_, state);
  // A press on another button's layer selects it even inside the frame.
  const int layer = LayerAt(lastPos_);
  // A handle hit starts a resize whatever layer lies below it. Inside the frame, a layer whose
  // rectangle differs from the frame's is taken to be another button and is reported as pressed.
  if (!onFrame || (state == TDragState::Move && layer >= 0 && QRectF(LayerRect(layer)) != frame_->Rect)) {
    if (OnLayerPressed) OnLayerPressed(layer);
    // The callback may show, move or hide the frame, so its visibility is asked again and
    // dragRect_ is read only afterwards. A press on the empty canvas starts no drag.
    if (layer < 0 || !FrameVisible()) return;
    state = TDragState::Move;
  }
  dragging_ = true;
  dragState_ = state;
  dragStart_ = mapToScene(lastPos_);
  dragRect_ = frame_->Rect;
}

void TDesignerCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (panning_) {
    const QPoint delta = pos - lastPos_;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
    lastPos_ = pos;
    return;
  }
  if (!dragging_) return;
  // Measured from the press, not from the last move, so rounding by the receiver does not add up
  // over a drag. At scale 2, 10 screen pixels are 5 bar pixels.
  const QPointF d = mapToScene(pos) - dragStart_;
  QRectF r = dragRect_;
  switch (dragState_) {
    case TDragState::Move: r.translate(d); break;
    case TDragState::SizeL: r.setLeft(r.left() + d.x()); break;
    case TDragState::SizeT: r.setTop(r.top() + d.y()); break;
    case TDragState::SizeR: r.setRight(r.right() + d.x()); break;
    case TDragState::SizeB: r.setBottom(r.bottom() + d.y()); break;
    case TDragState::SizeLT: r.setTopLeft(r.topLeft() + d); break;
    case TDragState::SizeRT: r.setTopRight(r.topRight() + d); break;
    case TDragState::SizeLB: r.setBottomLeft(r.bottomLeft() + d); break;
    case TDragState::SizeRB: r.setBottomRight(r.bottomRight() + d); break;
  }
  // An edge dragged past its opposite gives a negative size, which normalized() turns round: left
  // 10 with the right edge pulled to 0 becomes left 0, width 10.
  if (OnFrameDragged)
    OnFrameDragged(dragRect_, r.normalized(), dragState_, event->modifiers().testFlag(Qt::ControlModifier));
}

void TDesignerCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) panning_ = false;
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

void TDesignerCanvas::wheelEvent(QWheelEvent* event) {
  if (event->angleDelta().y() == 0) return;
  // One event is one step, whatever the size of its delta. The base class is not called, so the
  // wheel does not scroll.
  if (OnWheel) OnWheel(event->angleDelta().y() > 0);
  event->accept();
}

void TDesignerCanvas::keyPressEvent(QKeyEvent* event) {
  // Every key is offered here, not just the arrows. One that is not consumed goes on to the view's
  // own handling.
  if (OnArrowKey && OnArrowKey(event->key(), event->modifiers().testFlag(Qt::ControlModifier))) {
    event->accept();
    return;
  }
  QGraphicsView::keyPressEvent(event);
}

}  // namespace barwright
