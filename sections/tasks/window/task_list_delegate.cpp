// The task list's painting (see task_list_delegate.h).
#include "sections/tasks/window/task_list_delegate.h"

#include "foundation/controls/palette.h"
#include "sections/tasks/list/task_columns.h"
#include "sections/tasks/list/task_tree.h"
#include "sections/tasks/window/task_list_model.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

// Paints a task list cell in layers: the row's background, the progress bar, the text through the
// style, then a group's count and top line. Later layers cover earlier ones, so the order in paint
// matters. The model hands over the row as a pointer stored in an integer, and the percentage,
// text colour and count through other roles. The bar's width and colour are worked out by
// functions of their own.
TTaskRow* rowOf(const QModelIndex& Index)
{
    return reinterpret_cast<TTaskRow*>(Index.data(kTaskRowRole).value<quintptr>());
}

void fillGradient(QPainter& Painter, const QRect& Rect, const QColor& Top, const QColor& Bottom)
{
    QLinearGradient gradient(Rect.topLeft(), Rect.bottomLeft());
    gradient.setColorAt(0, Top);
    gradient.setColorAt(1, Bottom);
    Painter.fillRect(Rect, gradient);
}

// 0 counts as no colour, like clNone and clWindow, so a row cannot have black as its own
// background.
bool ownBackground(int Color)
{
    return uint32_t(Color) != clNone && Color != 0 && uint32_t(Color) != clWindow;
}

}  // namespace

unsigned TaskProgressBarColor(double Percent)
{
    // Each limit belongs to the higher step: 90 takes the first colour, 89.9 the second. Below 25
    // the colour follows the theme.
    if (Percent >= 90)
        return 0xC0DCC0;
    if (Percent >= 50)
        return 0xF0CAA6;
    if (Percent >= 25)
        return 0xF0FBFF;
    return ResolveColor(ThemePalette.BtnFace);
}

int TaskProgressBarWidth(double Percent, int Width)
{
    // The 4 pixels are the gaps left and right. In a cell 100 wide, 50 percent gives 46; 12
    // percent gives 8, the narrowest bar drawn, and 11 percent gives 7 and so none.
    const int bar = int(std::trunc(Width * Percent / 100.0)) - 4;
    return bar < 8 ? 0 : bar;
}

void PaintTaskProgressBar(QPainter& Painter, const QRect& Cell, double Percent)
{
    const int width = TaskProgressBarWidth(Percent, Cell.width());
    if (width <= 0)
        return;
    Painter.save();
    const QRect bar(Cell.left() + 2, Cell.top() + 2, width, Cell.height() - 4);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(QPen(ToQColor(ThemePalette.BtnShadow), 1));
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRoundedRect(bar, 3, 3);
    const TColor color = TaskProgressBarColor(Percent);
    // Filled one pixel inside the outline, so the outline drawn before stays visible.
    fillGradient(Painter, bar.adjusted(1, 1, -1, -1), ToQColor(ShiftColor(color, 16)), ToQColor(color));
    Painter.restore();
}

void TTaskListDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    TTaskRow* row = rowOf(Index);
    // An index without a row gets the standard painting; everything below needs the row.
    if (!row)
        return QStyledItemDelegate::paint(Painter, Option, Index);
    const QRect cell = Option.rect;
    Painter->save();
    if (row->Data.IsGroup()) {
        fillGradient(*Painter, cell, ToQColor(ShiftColor(ThemePalette.BtnFace, 16)), ToQColor(ThemePalette.Window));
    } else {
        TColor back = ThemePalette.Window;
        // Index counts among siblings, so the stripes start anew below each parent.
        if (row->Index % 2 == 1)
            back = ShiftColor(back, -8);
        // A colour of the row's own replaces the stripe.
        if (ownBackground(row->Data.BackColor))
            back = TColor(row->Data.BackColor);
        Painter->fillRect(cell, ToQColor(back));
    }
    Painter->restore();

    // The progress bar lies under the cell's text.
    const double percent = Index.data(kTaskPercentRole).toDouble();
    if (Index.column() == tcPercentage && percent >= 0)
        PaintTaskProgressBar(*Painter, cell, percent);

    QStyleOptionViewItem option = Option;
    initStyleOption(&option, Index);
    // With the model's brush left in, the style would paint over the background and the bar drawn
    // above.
    option.backgroundBrush = Qt::NoBrush;
    // The selection keeps its own text colour; otherwise the model's.
    if (!(option.state & QStyle::State_Selected))
        option.palette.setColor(QPalette::Text, Index.data(Qt::ForegroundRole).value<QColor>());
    const QString count = Index.data(kTaskGroupCountRole).toString();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // Drawn through the style directly, because the base class's paint would fill the option again
    // and bring the background brush back.
    style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, option.widget);

    if (!count.isEmpty()) {
        // The group's count in navy after its text.
        Painter->save();
        Painter->setFont(option.font);
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
        // The width of the caption is where the count starts; the blank before the count makes the
        // gap.
        const int used = QFontMetrics(option.font).horizontalAdvance(option.text);
        Painter->setPen(QColor(0, 0, 128));
        Painter->drawText(text.adjusted(used, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QLatin1Char(' ') + count);
        Painter->restore();
    }
    if (row->Data.IsGroup()) {
        Painter->save();
        // Drawn last, so neither the selection nor the text covers the line.
        Painter->fillRect(QRect(cell.left(), cell.top(), cell.width(), 2), ToQColor(ThemePalette.BtnShadow));
        Painter->restore();
    }
}

QSize TTaskListDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    const QSize wanted = Index.data(Qt::SizeHintRole).toSize();
    // Only the height comes from the model. Without a hint toSize gives height -1, and the
    // standard height stays.
    if (wanted.height() > 0)
        size.setHeight(wanted.height());
    return size;
}
