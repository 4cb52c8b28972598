// The theme menu's colour grid (see theme_palette.h).
#include "app/datamodule/theme_palette.h"

#include "app/datamodule/theme_colors.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Cells start every kCell + kGap = 22 pixels after the margin. sizeHint, CellRect and, through
// CellRect, painting and hit testing share these values, so a change here keeps them in step.
constexpr int kCell = 20;
constexpr int kGap = 2;
constexpr int kMargin = 4;
}  // namespace

// Mouse tracking delivers moves with no button held, which the hot cell needs; the strong focus
// policy lets the grid take the arrow keys by Tab or click.
TThemeColorPalette::TThemeColorPalette(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("ThemeColorPalette"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

// The last cell of a row or column has no gap after it, hence the one kGap taken off: 8 + 6 * 22 -
// 2 = 138 wide and 8 + 7 * 22 - 2 = 160 high.
QSize TThemeColorPalette::sizeHint() const
{
    return {2 * kMargin + kThemePaletteColumns * (kCell + kGap) - kGap,
            2 * kMargin + kThemePaletteRows * (kCell + kGap) - kGap};
}

QRect TThemeColorPalette::CellRect(int Column, int Row) const
{
    return {kMargin + Column * (kCell + kGap), kMargin + Row * (kCell + kGap), kCell, kCell};
}

// Tests the cells one by one, so a point in a gap or the margin belongs to none: x = 23 is still
// in column 0, 24 and 25 are gap, 26 starts column 1. A miss sets both outputs to -1, the value
// that stands for no hot cell.
bool TThemeColorPalette::CellAt(const QPoint& Point, int& Column, int& Row) const
{
    for (Row = 0; Row < kThemePaletteRows; ++Row)
        for (Column = 0; Column < kThemePaletteColumns; ++Column)
            if (CellRect(Column, Row).contains(Point))
                return true;
    Column = Row = -1;
    return false;
}

// FColor is stored before OnChange runs, because the handler reads the new colour back through
// Color().
void TThemeColorPalette::SetColor(TColor Color)
{
    FColor = Color;
    update();
    if (OnChange)
        OnChange();
}

void TThemeColorPalette::ShowColor(TColor Color)
{
    FColor = Color;
    update();
}

// The colour is set, and OnChange has run, before the nearest QMenu among the ancestors is closed.
// In a grid outside a menu the loop finds nothing and only the colour changes.
void TThemeColorPalette::choose(int Column, int Row)
{
    SetColor(VelmColorSetColor(Column, Row));
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* menu = qobject_cast<QMenu*>(up)) {
            menu->close();
            break;
        }
}

// Highlights the chosen and the hot cell with the same pen, so a cell that is both gets a second,
// inner outline to tell it apart. Every cell whose colour equals FColor counts as chosen, since
// the position of the choice is not kept.
void TThemeColorPalette::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int row = 0; row < kThemePaletteRows; ++row)
        for (int column = 0; column < kThemePaletteColumns; ++column) {
            const QRect cell = CellRect(column, row);
            const TColor colour = VelmColorSetColor(column, row);
            painter.fillRect(cell, ToQColor(colour));
            const bool chosen = ResolveColor(colour) == ResolveColor(FColor);
            const bool hot = column == FHotColumn && row == FHotRow;
            painter.setPen(hot || chosen ? palette().color(QPalette::Highlight) : QColor(128, 128, 128));
            // A one-pixel pen draws one pixel beyond the rectangle's width and height, so taking
            // one off keeps the outline inside the cell.
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            if (hot && chosen)
                painter.drawRect(cell.adjusted(1, 1, -2, -2));
        }
}

void TThemeColorPalette::mouseMoveEvent(QMouseEvent* Event)
{
    int column = -1, row = -1;
    CellAt(Event->position().toPoint(), column, row);
    // Repaints only when the hot cell changes, not on each pixel of movement; entering a gap
    // changes it to -1, -1 and clears the highlight.
    if (column != FHotColumn || row != FHotRow) {
        FHotColumn = column;
        FHotRow = row;
        update();
    }
}

// The arrow keys move the same hot cell, so leaving with the mouse clears their position too and
// the next key starts again at the first cell.
void TThemeColorPalette::leaveEvent(QEvent*)
{
    FHotColumn = FHotRow = -1;
    update();
}

void TThemeColorPalette::mouseReleaseEvent(QMouseEvent* Event)
{
    int column = -1, row = -1;
    if (Event->button() == Qt::LeftButton && CellAt(Event->position().toPoint(), column, row))
        choose(column, row);
}

// With no hot cell the first key press, Enter included, only makes the top left cell hot, so
// nothing is chosen before a cell is highlighted.
void TThemeColorPalette::keyPressEvent(QKeyEvent* Event)
{
    if (FHotColumn < 0) {
        FHotColumn = FHotRow = 0;
    } else {
        switch (Event->key()) {
        // The count is added before 1 is taken off because % of a negative number is negative in
        // C++: from column 0, (0 + 6 - 1) % 6 = 5, the end of the same row.
        case Qt::Key_Left: FHotColumn = (FHotColumn + kThemePaletteColumns - 1) % kThemePaletteColumns; break;
        case Qt::Key_Right: FHotColumn = (FHotColumn + 1) % kThemePaletteColumns; break;
        case Qt::Key_Up: FHotRow = (FHotRow + kThemePaletteRows - 1) % kThemePaletteRows; break;
        case Qt::Key_Down: FHotRow = (FHotRow + 1) % kThemePaletteRows; break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: choose(FHotColumn, FHotRow); return;
        default: QWidget::keyPressEvent(Event); return;
        }
    }
    update();
}

TThemePaletteAction::TThemePaletteAction(TThemeColorPalette& Model, QObject* Parent)
    : QWidgetAction(Parent), FModel(Model)
{
    setObjectName(QStringLiteral("ThemeColorPaletteItem"));
}

// Links the new grid to the model both ways: a choice in the grid calls the model's SetColor,
// which fires the model's own OnChange, and the grid copies the model's colour whenever its menu
// is about to open. The lambdas hold a pointer to the model, so it must outlive the grids.
QWidget* TThemePaletteAction::createWidget(QWidget* Parent)
{
    auto* grid = new TThemeColorPalette(Parent);
    grid->ShowColor(FModel.Color());
    grid->OnChange = [grid, model = &FModel] { model->SetColor(grid->Color()); };
    // ShowColor, not SetColor: the latter would fire the grid's OnChange and set the model again
    // each time the menu opens. With the grid as context object the connection ends when the grid
    // is destroyed.
    if (auto* menu = qobject_cast<QMenu*>(Parent))
        QObject::connect(menu, &QMenu::aboutToShow, grid, [grid, model = &FModel] { grid->ShowColor(model->Color()); });
    return grid;
}
