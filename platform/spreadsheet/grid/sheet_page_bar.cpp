// The page bar.
#include "platform/spreadsheet/grid/sheet_page_bar.h"

#include "foundation/controls/palette.h"
#include "platform/spreadsheet/grid/sheet_header_view.h"
#include "platform/spreadsheet/sheet_book.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zentavo::spreadsheet {
namespace {

// Turns the book's pages into caption rectangles and mouse and key events into calls on the
// callbacks. refresh() hands visibility and widths to layout_, and painting and hit testing both
// read that result. A press starts drag_, moves change just the cursor, and a release may give a
// from/to pair for pageMoveRequested; neither the book nor active_ is changed by these handlers.
// The layout holds page indexes that paintEvent() looks up in the book, so refresh() has to follow
// a change of the pages.
constexpr int kCaptionPadding = 12;
constexpr int kBarLeft = 4;

}  // namespace

SheetPageBar::SheetPageBar(SheetBook* book, QWidget* parent) : QWidget(parent), book_(book) {
  setFont(sheetHeaderFont());
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(false);
  refresh();
}

QSize SheetPageBar::sizeHint() const { return {200, QFontMetrics(font()).height() + 8}; }

void SheetPageBar::setActivePage(int page) {
  active_ = page;
  update();
}

void SheetPageBar::refresh() {
  QList<bool> visible;
  QList<int> widths;
  // Widths are measured in bold, the active caption's face, so setActivePage() needs no new
  // layout.
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  for (int i = 0; i < book_->pageCount(); ++i) {
    // Hidden pages get an entry too, which keeps the list position equal to the page index.
    visible.append(book_->page(i).isVisible());
    widths.append(metrics.horizontalAdvance(book_->page(i).name()) + 2 * kCaptionPadding);
  }
  layout_.layout(visible, widths, kBarLeft, height());
  update();
}

void SheetPageBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refresh();
}

void SheetPageBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor face = ToQColor(ThemePalette.BtnFace);
  painter.fillRect(rect(), face);
  painter.setPen(ToQColor(ThemePalette.BtnShadow));
  painter.drawLine(0, 0, width(), 0);
  for (const SheetPageBarLayout::Caption& caption : layout_.captions()) {
    const bool active = caption.page == active_;
    const QRect box = caption.rect.adjusted(0, 0, -1, -3);
    painter.fillRect(box, active ? ToQColor(ThemePalette.Window) : face.darker(108));
    painter.setPen(ToQColor(ThemePalette.BtnShadow));
    painter.drawRect(box);
    QFont captionFont = font();
    captionFont.setBold(active);
    painter.setFont(captionFont);
    painter.setPen(ToQColor(ThemePalette.WindowText));
    painter.drawText(box, Qt::AlignCenter, book_->page(caption.page).name());
  }
}

void SheetPageBar::mousePressEvent(QMouseEvent* event) {
  const int page = layout_.pageAt(event->position().toPoint());
  if (event->button() == Qt::RightButton) {
    // The popup is asked for before page is checked, so a right click beside the captions also
    // reaches it.
    if (captionPopup) captionPopup(page, event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton || page < 0) return;
  if (pageClicked) pageClicked(page);
  drag_.begin(page);
  setFocus(Qt::MouseFocusReason);
  setCursor(Qt::DragMoveCursor);
}

void SheetPageBar::mouseMoveEvent(QMouseEvent* event) {
  // Mouse tracking is off, so moves arrive while a button is held; without a drag they are
  // ignored.
  if (!drag_.active()) return;
  const int over = layout_.pageAt(event->position().toPoint());
  setCursor(drag_.canDropOn(over) ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void SheetPageBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !drag_.active()) return;
  const std::optional<std::pair<int, int>> move = drag_.release(layout_.pageAt(event->position().toPoint()));
  // The cursor is restored before the callback runs, as the callback may reorder pages and lay the
  // bar out again.
  endDrag();
  if (move && pageMoveRequested) pageMoveRequested(move->first, move->second);
}

void SheetPageBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && drag_.active()) {
    drag_.cancel();
    endDrag();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SheetPageBar::endDrag() { unsetCursor(); }

}  // namespace zentavo::spreadsheet
