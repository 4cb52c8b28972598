// The row and column headers of the grid and the corner cell, painted
// through a header painter that the pane may replace. The plain painter
// draws flat cells; `TvelmHeaderPainter` is the pane's look, from the
// theme palette: a face-coloured corner, selected headers in the selection
// colour and the others in a gentle vertical gradient, each framed.
#pragma once

#include <QHeaderView>
#include <QList>
#include <QString>

#include <functional>

class QPainter;

namespace zentavo::spreadsheet {

class SheetHeaderPainter {
 public:
  enum class Kind { Corner, Row, Column };
  struct Cell {
    Kind kind = Kind::Corner;
    int index = 0;  // the row or column; 0 for the corner
    QRect rect;
    QString caption;
    bool selected = false;
  };
  virtual ~SheetHeaderPainter() = default;
  // Paints one header cell inside (or, for the first row and column, one
  // pixel beyond) `cell.rect`.
  virtual void paintHeaderCell(QPainter* painter, const Cell& cell) const;
};

class TvelmHeaderPainter : public SheetHeaderPainter {
 public:
  void paintHeaderCell(QPainter* painter, const Cell& cell) const override;
};

// A header whose sections are painted by the grid's header painter.
class SheetHeaderView : public QHeaderView {
 public:
  explicit SheetHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

  // Not owned; null paints with the plain painter.
  void setHeaderPainter(const SheetHeaderPainter* painter) { painter_ = painter; viewport()->update(); }
  // Asked for each section painted: whether it lies in the selection.
  void setSelectedTest(std::function<bool(int section)> test) { selected_ = std::move(test); }

  // Called once per section whose edge the user dragged, when the mouse is
  // released, with its new size (a drag resizes continuously meanwhile).
  std::function<void(int section, int size)> resizedByUser;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const SheetHeaderPainter* painter_ = nullptr;
  std::function<bool(int)> selected_;
  bool pressed_ = false;
  QList<int> resizedWhilePressed_;
};

// The font of the headers: "MS Shell Dlg 2" of 8 points, through the
// program's font mapping.
QFont sheetHeaderFont();

}  // namespace zentavo::spreadsheet
