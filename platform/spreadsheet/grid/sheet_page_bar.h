// The bar of page captions under the grid: one caption per visible page of
// the book, the active one marked. A click makes a page active, a right
// click asks for the pane's page menu, and a caption dragged onto another
// asks for the page to move there (the drag cursor over a caption, the
// no-drop cursor elsewhere; Escape ends the drag without a move). The
// captions and the drag follow the plain rules of sheet_grid_rules.h.
#pragma once

#include "platform/spreadsheet/grid/sheet_grid_rules.h"

#include <QWidget>

#include <functional>

namespace zentavo::spreadsheet {

class SheetBook;

class SheetPageBar : public QWidget {
 public:
  explicit SheetPageBar(SheetBook* book, QWidget* parent = nullptr);

  int activePage() const { return active_; }
  void setActivePage(int page);
  // Lays the captions out again after the book's pages changed.
  void refresh();

  const SheetPageBarLayout& captions() const { return layout_; }
  bool dragging() const { return drag_.active(); }

  // Each is called when set.
  std::function<void(int page)> pageClicked;
  std::function<void(int page, const QPoint& globalPosition)> captionPopup;
  std::function<void(int from, int to)> pageMoveRequested;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void endDrag();

  SheetBook* book_;
  int active_ = 0;
  SheetPageBarLayout layout_;
  SheetPageDrag drag_;
};

}  // namespace zentavo::spreadsheet
