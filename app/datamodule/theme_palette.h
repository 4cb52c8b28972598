// TThemeColorPalette: the "Set Theme To..." menu's grid of colour cells.
// A click (or Enter on the cell the arrow keys reach) sets the palette's
// colour to that cell's; setting the colour, from a click or from code and
// even to the colour it has, fires OnChange, so choosing the current colour
// applies the theme again. The menu it sits in closes after a click.
#pragma once

#include "foundation/controls/palette.h"

#include <QWidget>
#include <QWidgetAction>

#include <functional>

class TThemeColorPalette : public QWidget {
public:
    explicit TThemeColorPalette(QWidget* Parent = nullptr);

    TColor Color() const { return FColor; }
    void SetColor(TColor Color);
    // Shows Color as the chosen one without firing OnChange.
    void ShowColor(TColor Color);
    std::function<void()> OnChange;

    // The cell under Point, false outside every cell.
    bool CellAt(const QPoint& Point, int& Column, int& Row) const;
    QRect CellRect(int Column, int Row) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    void choose(int Column, int Row);

    TColor FColor = clBtnFace;
    int FHotColumn = -1;
    int FHotRow = -1;
};

// The palette's menu item: every menu it is in gets a grid of its own that
// shows Model's colour and sets it on a click (the data module's palette
// is the model, so the MiniBar's and the section windows' menus agree).
class TThemePaletteAction : public QWidgetAction {
public:
    TThemePaletteAction(TThemeColorPalette& Model, QObject* Parent);

protected:
    QWidget* createWidget(QWidget* Parent) override;

private:
    TThemeColorPalette& FModel;
};
