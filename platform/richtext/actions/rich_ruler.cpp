// The ruler above a rich-text editor (see rich_ruler.h).
#include "platform/richtext/actions/rich_ruler.h"

#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/view/rich_layout.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// At this height the 8-pixel press bands along the top and bottom leave y 8 to 15 for the column
// borders.
constexpr int kHeight = 24;
constexpr int kGrab = 4;  // pixels around a marker that pick it up

// A null flow means the search found nothing, and origin then says nothing either.
struct Placed {
    const FlowLayout* flow = nullptr;
    QPoint origin;  // document coordinates
};

// Searches depth first for the flow laid out from level. The match is by address, so level must be
// the very item list the layout was built from; an equal copy is not found.
Placed findFlow(const FlowLayout& flow, QPoint origin, const RichItems* level)
{
    if (&flow.items() == level)
        return {&flow, origin};
    for (const TableLayout& table : flow.tables())
        for (const CellLayout& cell : table.cells)
            if (cell.flow) {
                // Each step down adds the cell's content offset: a flow at (10, 10) with a cell
                // content at (50, 30) gives (60, 40) in document coordinates.
                const Placed found = findFlow(*cell.flow, origin + cell.contentOrigin, level);
                if (found.flow != nullptr)
                    return found;
            }
    return {};
}

// The cells of table item of a flow, and the flow's document origin.
const TableLayout* tableLayout(const FlowLayout& flow, int item)
{
    for (const TableLayout& table : flow.tables())
        if (table.item == item)
            return &table;
    return nullptr;
}

}  // namespace

RichRuler::RichRuler(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumHeight(kHeight);
}

QSize RichRuler::sizeHint() const
{
    return {400, kHeight};
}

// No signal of the editor is connected here, so a scroll or a caret move shows in the ruler only
// when something repaints it. The pointer is a QPointer and turns null when the editor is
// destroyed.
void RichRuler::setEditor(RichEdit* edit)
{
    edit_ = edit;
    update();
}

void RichRuler::setUnits(RulerUnits units)
{
    units_ = units;
    update();
}

// Works everything out afresh from the editor's layout, so painting and pressing use the same
// places. A document x becomes a ruler x by taking off the scroll position and adding the frame
// offset: x 20 with scroll 5 and frame 2 gives 17.
std::optional<RichRuler::Markers> RichRuler::markers() const
{
    if (!edit_)
        return std::nullopt;
    RichEdit& edit = *edit_;
    const RichLayout& layout = edit.layout();
    const int scroll = edit.horizontalPosition();
    // Ruler x of the editor's viewport x 0 (its frame, its place).
    const int frame = mapFromGlobal(edit.viewport()->mapToGlobal(QPoint(0, 0))).x();
    Markers out;
    out.marginLeft = layout.rootOrigin().x() - scroll + frame;
    out.marginRight = out.marginLeft + layout.root().width();
    // With the caret in a table cell the indents count from that cell's flow, not from the page.
    // If the flow is not found, the root flow's edges stand in.
    const Placed placed = findFlow(layout.root(), layout.rootOrigin(), &edit.caretLevel());
    const ParaStyle& para = edit.document().style.paraStyle(edit.currentParaStyle());
    const int flowLeft = placed.flow != nullptr ? placed.origin.x() - scroll + frame : out.marginLeft;
    const int flowWidth = placed.flow != nullptr ? placed.flow->width() : layout.root().width();
    out.leftIndent = flowLeft + para.leftIndent;
    // The first-line indent is relative to the left indent: left 40 and first -20 put the marker
    // 20 pixels into the flow, a hanging indent.
    out.firstIndent = out.leftIndent + para.firstIndent;
    out.rightIndent = flowLeft + flowWidth - para.rightIndent;
    const TableTarget target = tableTarget(edit.document(), edit.editSelection());
    if (target) {
        const RichItems* level = levelOf(edit.document(), target.levelPath);
        const Placed parent = findFlow(layout.root(), layout.rootOrigin(), level);
        const TableLayout* table = parent.flow != nullptr ? tableLayout(*parent.flow, target.item) : nullptr;
        if (table != nullptr) {
            // One border for each pair of neighbouring columns, so a table of one column has none.
            for (int c = 0; c + 1 < target.table->cols(); ++c) {
                // -1 stands for no cell seen yet, since 0 is a possible coordinate.
                int right = -1, left = -1;
                for (const CellLayout& cell : table->cells) {
                    const RichCell& model = target.table->cell(cell.row, cell.col);
                    // A spanning cell counts at the border where it ends: one in column 0 with
                    // colSpan 2 counts for c = 1, not for c = 0. QRect's right() is the last pixel
                    // inside, hence the + 1.
                    if (cell.col + model.colSpan == c + 1)
                        right = std::max(right, cell.rect.right() + 1);
                    if (cell.col == c + 1)
                        left = left < 0 ? cell.rect.left() : std::min(left, cell.rect.left());
                }
                // The border lies midway in the gap between the cells: an end at 100 and a start
                // at 106 give 103.
                if (right >= 0 && left >= 0)
                    out.columnBorders.push_back(parent.origin.x() - scroll + frame + (right + left) / 2);
            }
        }
    }
    return out;
}

void RichRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(backColor));
    const std::optional<Markers> m = markers();
    if (!m)
        return;
    const QColor margin = ToQColor(marginColor), text = ToQColor(textColor), marker = ToQColor(markerColor);
    painter.fillRect(QRect(0, 4, std::max(0, m->marginLeft), height() - 8), margin);
    painter.fillRect(QRect(m->marginRight, 4, std::max(0, width() - m->marginRight), height() - 8), margin);
    // The scale from the left margin: a tick every step, a number every unit.
    const double unit = units_ == RulerUnits::Pixels ? 50.0 : (units_ == RulerUnits::Inches ? 96.0 : 96.0 / 2.54);
    const int ticks = units_ == RulerUnits::Pixels ? 5 : (units_ == RulerUnits::Inches ? 8 : 2);
    painter.setPen(text);
    painter.setFont(font());
    const int mid = height() / 2;
    // Each tick is worked out from k instead of adding a rounded step, so rounding errors do not
    // pile up. In centimetres a unit is about 37.8 pixels, so k = 1 is a plain tick at 19 and k =
    // 2 the number 1 at 38.
    for (int k = 1;; ++k) {
        const int x = m->marginLeft + static_cast<int>(std::lround(k * unit / ticks));
        if (x >= width())
            break;
        if (k % ticks == 0) {
            const int value = units_ == RulerUnits::Pixels ? k / ticks * 50 : k / ticks;
            painter.drawText(QRect(x - 15, 0, 30, height()), Qt::AlignCenter, QString::number(value));
        } else {
            painter.drawLine(x, mid - 2, x, mid + 2);
        }
    }
    // Default tab stops along the bottom.
    const int tab = tabWidth > 0 ? tabWidth : edit_->document().style.tabWidth;
    // The test of tab ends the loop at once for a width of zero or less, which would never reach
    // the right margin.
    for (int x = m->marginLeft + tab; tab > 0 && x < m->marginRight; x += tab)
        painter.drawLine(x, height() - 3, x, height() - 1);
    // Table column borders.
    painter.setPen(Qt::NoPen);
    painter.setBrush(margin.darker(130));
    for (int x : m->columnBorders)
        painter.drawRect(QRect(x - 2, 5, 5, height() - 10));
    // Indent markers: first line from the top, left and right from the bottom.
    auto shown = [&](Drag which, int x) { return drag_ == which ? dragNow_ : x; };
    painter.setBrush(marker);
    const int first = shown(Drag::First, m->firstIndent), left = shown(Drag::Left, m->leftIndent),
              right = shown(Drag::Right, m->rightIndent);
    painter.drawPolygon(QPolygon({QPoint(first - 4, 0), QPoint(first + 4, 0), QPoint(first, 6)}));
    painter.drawPolygon(QPolygon({QPoint(left - 4, height() - 1), QPoint(left + 4, height() - 1), QPoint(left, height() - 7)}));
    painter.drawPolygon(
        QPolygon({QPoint(right - 4, height() - 1), QPoint(right + 4, height() - 1), QPoint(right, height() - 7)}));
    if (drag_ == Drag::Column) {
        painter.setPen(QPen(marker, 1, Qt::DashLine));
        painter.drawLine(dragNow_, 0, dragNow_, height());
    }
}

void RichRuler::mousePressEvent(QMouseEvent* event)
{
    const std::optional<Markers> m = markers();
    if (!m || event->button() != Qt::LeftButton || !edit_->canChange())
        return;
    const int x = event->position().toPoint().x(), y = event->position().toPoint().y();
    auto near = [x](int at) { return std::abs(x - at) <= kGrab; };
    // Markers by band: first line along the top, left and right along the
    // bottom, column borders in between.
    drag_ = Drag::None;
    const bool top = y < 8, bottom = y >= height() - 8;
    // Where the left and right markers overlap, the left one is picked up.
    if (top && near(m->firstIndent))
        drag_ = Drag::First;
    else if (bottom && near(m->leftIndent))
        drag_ = Drag::Left;
    else if (bottom && near(m->rightIndent))
        drag_ = Drag::Right;
    else if (!top && !bottom)
        for (size_t i = 0; i < m->columnBorders.size(); ++i)
            if (near(m->columnBorders[i])
                && (drag_ != Drag::Column || std::abs(x - m->columnBorders[i]) < std::abs(x - dragStart_))) {
                drag_ = Drag::Column;
                dragColumn_ = static_cast<int>(i);
                dragStart_ = m->columnBorders[i];
            }
    if (drag_ == Drag::First)
        dragStart_ = m->firstIndent;
    else if (drag_ == Drag::Left)
        dragStart_ = m->leftIndent;
    else if (drag_ == Drag::Right)
        dragStart_ = m->rightIndent;
    // Start is the marker's own place, not that of the press, so the marker does not jump until
    // the mouse moves.
    dragNow_ = dragStart_;
}

void RichRuler::mouseMoveEvent(QMouseEvent* event)
{
    if (drag_ == Drag::None)
        return;
    dragNow_ = event->position().toPoint().x();
    update();
}

void RichRuler::mouseReleaseEvent(QMouseEvent* event)
{
    if (drag_ == Drag::None)
        return;
    finishDrag(event->position().toPoint().x());
}

// Turns the drag into one change of the document. The drag state is cleared first, so that
// repaints from here on show the markers where the document has them.
void RichRuler::finishDrag(int x)
{
    const Drag drag = drag_;
    drag_ = Drag::None;
    const int delta = x - dragStart_;
    update();
    // The editor may have been destroyed while the mouse was down.
    if (delta == 0 || !edit_)
        return;
    if (drag == Drag::Column) {
        const int column = dragColumn_;
        // The laid-out widths of the two columns' single cells, moved by delta.
        const RichLayout& layout = edit_->layout();
        // The table is looked up again, as the pointers found for the press are not kept.
        const TableTarget target = tableTarget(edit_->document(), edit_->editSelection());
        if (!target)
            return;
        const Placed parent = findFlow(layout.root(), layout.rootOrigin(), levelOf(edit_->document(), target.levelPath));
        const TableLayout* table = parent.flow != nullptr ? tableLayout(*parent.flow, target.item) : nullptr;
        if (table == nullptr)
            return;
        // Collected before applyOperation runs, while the layout still describes the unchanged
        // table.
        std::vector<std::pair<std::pair<int, int>, int>> widths;  // cell, new width
        for (const CellLayout& cell : table->cells) {
            const RichCell& model = target.table->cell(cell.row, cell.col);
            // Cells spanning several columns keep their width; only cells wholly in one of the two
            // columns are set.
            if (model.colSpan != 1 || (cell.col != column && cell.col != column + 1))
                continue;
            // What one column gains the other loses: 80 and 120 with delta 15 become 95 and 105.
            // The floor of 1 applies to each alone, so delta -90 gives 1 and 210.
            const int width = cell.rect.width() + (cell.col == column ? delta : -delta);
            widths.push_back({{cell.row, cell.col}, std::max(1, width)});
        }
        const bool moved = edit_->applyOperation([&](DocumentEditor& editor, const EditSelection& selection) {
            return changeTable(editor, selection, [&](RichTable& t, const std::vector<std::pair<int, int>>&) {
                for (const auto& [cell, width] : widths)
                    t.cell(cell.first, cell.second).bestWidth = width;
                return !widths.empty();
            });
        });
        if (moved && onTableColumnMoved)
            onTableColumnMoved();
        return;
    }
    const ParaStyle& para = edit_->document().style.paraStyle(edit_->currentParaStyle());
    // The first-line indent stays relative, so dragging the left marker carries the first-line
    // marker along. It may also go negative, while left and right stop at 0.
    int left = para.leftIndent, right = para.rightIndent, first = para.firstIndent;
    if (drag == Drag::First)
        first += delta;
    else if (drag == Drag::Left)
        left = std::max(0, left + delta);
    else
        right = std::max(0, right - delta);
    edit_->applyParaChange(setIndents(left, right, first));
}
