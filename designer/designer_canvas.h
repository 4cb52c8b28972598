// Barwright's canvas: the bar picture as the background layer, one layer per
// button (tagged with the button's Index, later buttons above earlier ones)
// and one selection frame with sizing handles, reused for every selection.
// The view zooms, pans with the right mouse button and hands clicks, drags,
// wheel steps and arrow keys to the window through its callbacks.
#pragma once

#include "designer/designer_logic.h"

#include <QGraphicsView>

#include <functional>
#include <vector>

class QGraphicsPixmapItem;
class QGraphicsScene;

namespace barwright {

class TSelectionFrame;

class TDesignerCanvas : public QGraphicsView {
 public:
  explicit TDesignerCanvas(QWidget* parent = nullptr);
  ~TDesignerCanvas() override;

  // The bar background; the scene takes its size.
  void SetBackground(const QImage& bitmap);
  const QImage& Background() const { return background_; }

  // A layer at rect (bar pixels) showing bitmap, tagged index, above every
  // layer made before it.
  void AddLayer(int index, const QRect& rect, const QImage& bitmap);
  // Moves layer index to rect with the new bitmap; false when there is none.
  bool UpdateLayer(int index, const QRect& rect, const QImage& bitmap);
  int LayerCount() const { return static_cast<int>(layers_.size()); }
  // The layer's picture and place (null / empty for an unknown index).
  QImage LayerImage(int index) const;
  QRect LayerRect(int index) const;
  // The index tag of the topmost layer under the view point, -1 for none.
  int LayerAt(const QPoint& viewPoint) const;
  // All layers and the frame removed, scale 1.
  void Clear();

  // The selection frame: shown around rect, or hidden.
  void ShowFrame(const QRect& rect);
  void HideFrame();
  bool FrameVisible() const;
  QRectF FrameRect() const;

  double Scale() const;
  void SetScale(double scale);
  // Smooth (true) or nearest-pixel scaling of the bar and every layer.
  void SetSmooth(bool smooth);
  bool Smooth() const { return smooth_; }

  // The window's answers.
  std::function<void(int index)> OnLayerPressed;  // -1: the empty canvas
  std::function<void(const QRectF& old, const QRectF& dragged, TDragState state, bool ctrl)> OnFrameDragged;
  std::function<void(bool up)> OnWheel;
  std::function<bool(int key, bool ctrl)> OnArrowKey;  // true: consumed

  // The frame handle under a view point, or none (Move inside the frame).
  bool HandleAt(const QPoint& viewPoint, TDragState& state) const;

 protected:
  void drawBackground(QPainter* painter, const QRectF& rect) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QGraphicsScene* scene_;
  QGraphicsPixmapItem* backgroundItem_;
  QImage background_;
  std::vector<QGraphicsPixmapItem*> layers_;
  TSelectionFrame* frame_ = nullptr;
  bool smooth_ = false;
  bool panning_ = false;
  bool dragging_ = false;
  TDragState dragState_ = TDragState::Move;
  QPoint lastPos_;
  QPointF dragStart_;
  QRectF dragRect_;
};

}  // namespace barwright
