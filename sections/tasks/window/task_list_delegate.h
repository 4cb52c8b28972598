// TTaskListDelegate: paints the task list's rows as the list's look asks:
// group rows over a gradient from the lightened face colour to the window
// colour with a 2-pixel line across their top and their count in navy after
// the text; task rows over the window colour (odd rows among their siblings
// a shade darker) or the task's own background; column 9 as a progress bar
// in four colours. Texts, fonts and text colours come from the model.
#pragma once

#include <QRect>
#include <QStyledItemDelegate>

class QPainter;

class TTaskListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
};

// The colour of a progress bar of Percent (0x00BBGGRR values; below 25 the
// palette's face colour).
unsigned TaskProgressBarColor(double Percent);
// The bar's width in a cell of Width pixels, 0 when under the 8-pixel floor.
int TaskProgressBarWidth(double Percent, int Width);
// The bar of Percent in Cell (nothing under the floor): a 1-pixel outline in
// the palette's shadow colour with 3 x 3 corners, inside it a gradient from
// the bar's colour 16 lighter at the top to the colour at the bottom. The
// calendar's task pad paints its bars with it too.
void PaintTaskProgressBar(QPainter& Painter, const QRect& Cell, double Percent);
