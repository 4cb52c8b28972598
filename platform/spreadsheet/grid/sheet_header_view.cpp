// Header painting.
#include "platform/spreadsheet/grid/sheet_header_view.h"

#include "foundation/controls/palette.h"

#include <QLinearGradient>
#include <QPainter>

#include <utility>

namespace zentavo::spreadsheet {
namespace {

// Paints the grid's headers and reports which sections a user's drag has resized. For each section
// the view gathers caption, rectangle and selected state into a cell and hands it to the painter
// set on it, or to this shared plain one when none is set. Resizes are collected between mouse
// press and release and passed on together at the end, so a drag leads to one call per section.
const SheetHeaderPainter& plainPainter() {
  static const SheetHeaderPainter painter;
  return painter;
}

}  // namespace

QFont sheetHeaderFont() {
  QFont font(MapFontFamily(QStringLiteral("MS Shell Dlg 2")));
  font.setPointSize(8);
  return font;
}

void SheetHeaderPainter::paintHeaderCell(QPainter* painter, const Cell& cell) const {
  const QColor face = ToQColor(ThemePalette.BtnFace);
  painter->fillRect(cell.rect, cell.selected ? face.darker(115) : face);
  painter->setPen(ToQColor(ThemePalette.BtnShadow));
  painter->drawLine(cell.rect.topRight(), cell.rect.bottomRight());
  painter->drawLine(cell.rect.bottomLeft(), cell.rect.bottomRight());
  // The corner gets its face and lines but no caption.
  if (cell.kind == Kind::Corner) return;
  painter->setPen(ToQColor(ThemePalette.WindowText));
  painter->drawText(cell.rect, Qt::AlignCenter, cell.caption);
}

void TvelmHeaderPainter::paintHeaderCell(QPainter* painter, const Cell& cell) const {
  QRect rect = cell.rect;
  // The first row and column headers reach one pixel towards the corner.
  if (cell.kind == Kind::Row && cell.index == 0) rect.adjust(-1, 0, 0, 0);
  if (cell.kind == Kind::Column && cell.index == 0) rect.adjust(0, -1, 0, 0);
  if (cell.kind == Kind::Corner) {
    painter->fillRect(rect, ToQColor(ThemePalette.BtnFace));
  } else if (cell.selected) {
    painter->fillRect(rect, ToQColor(ThemePalette.Highlight));
  } else {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, ToQColor(ShiftColor(ThemePalette.BtnFace, 12)));
    gradient.setColorAt(1, ToQColor(ShiftColor(ThemePalette.BtnFace, -12)));
    painter->fillRect(rect, gradient);
  }
  painter->setPen(ToQColor(ThemePalette.BtnShadow));
  // drawRect with a one pixel pen reaches one pixel past the width and height, so the frame is
  // drawn one smaller to stay inside.
  painter->drawRect(rect.adjusted(0, 0, -1, -1));
  if (cell.kind == Kind::Corner) return;
  painter->setPen(ToQColor(cell.selected ? ThemePalette.HighlightText : ThemePalette.WindowText));
  painter->drawText(rect, Qt::AlignCenter, cell.caption);
}

SheetHeaderView::SheetHeaderView(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {
  setFont(sheetHeaderFont());
  setSectionsClickable(true);
  setHighlightSections(false);
  // Sections resized in code while no button is down are ignored, and one that changes many times
  // during a drag is listed once.
  connect(this, &QHeaderView::sectionResized, this, [this](int section, int, int) {
    if (pressed_ && !resizedWhilePressed_.contains(section)) resizedWhilePressed_.append(section);
  });
}

void SheetHeaderView::mousePressEvent(QMouseEvent* event) {
  pressed_ = true;
  resizedWhilePressed_.clear();
  QHeaderView::mousePressEvent(event);
}

void SheetHeaderView::mouseReleaseEvent(QMouseEvent* event) {
  // The base class goes first, so that a resize it makes while handling the release is still
  // collected.
  QHeaderView::mouseReleaseEvent(event);
  pressed_ = false;
  // Taking the list out before the calls lets a callback resize sections without disturbing the
  // loop.
  const QList<int> resized = std::exchange(resizedWhilePressed_, {});
  if (resizedByUser)
    for (const int section : resized) resizedByUser(section, sectionSize(section));
}

void SheetHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!rect.isValid()) return;
  SheetHeaderPainter::Cell cell;
  cell.kind = orientation() == Qt::Horizontal ? SheetHeaderPainter::Kind::Column : SheetHeaderPainter::Kind::Row;
  cell.index = logicalIndex;
  cell.rect = rect;
  cell.caption = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
  // Without a selected test no section is drawn as selected.
  cell.selected = selected_ && selected_(logicalIndex);
  // Header painters change the pen and leave it so; save and restore keep that from reaching the
  // next section.
  painter->save();
  painter->setFont(font());
  (painter_ ? *painter_ : plainPainter()).paintHeaderCell(painter, cell);
  painter->restore();
}

}  // namespace zentavo::spreadsheet
