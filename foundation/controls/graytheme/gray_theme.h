// TTBXVelmGrayTheme, "VelmGray": the flat gray look of toolbars, menu bars,
// menus, status bars, toolbar areas, check boxes and radio buttons, every
// colour taken from the palette at paint time, so a new base colour recolours
// them at the next repaint without the style being made again. It is a Qt
// proxy style on the desktop's base style; what it does not paint itself the
// base style paints.
//
// Per-item settings the windows give through properties:
//   QAction "CustomPosDrawType" (int 0..3): a single item, or the first,
//     middle or last button of a segmented group;
//   QAction "marker" (int): 1000 gives a checked button the face gradient
//     instead of the InfoBk fill;
//   QToolBar "transparentItems" (bool): every item's background is drawn as
//     a (segmented) button, the toolbar itself is filled solid.
#pragma once

#include "foundation/controls/palette.h"

#include <QProxyStyle>

class QToolBar;

class TTBXVelmGrayTheme : public QProxyStyle {
public:
    TTBXVelmGrayTheme();

    // Set by the colour set-up: BlendColors(BtnShadow, BtnFace, 210).
    TColor SoftShadowColor = 0;
    // The colour set-up: SoftShadowColor and the four shared theme colours.
    void SetupColors();

    void polish(QWidget* widget) override;
    void polish(QApplication* application) override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

// Registers "VelmGray" with the theme registry (once; later calls do
// nothing) and makes palette rebuilds repaint every window.
void InstallVelmGrayTheme();

// The name under which the theme is registered.
inline constexpr const char* kVelmGrayThemeName = "VelmGray";

// One-pixel outline of Rect with its corners cut diagonally by LeftCut pixels
// on the left side and RightCut pixels on the right side.
void DrawCutFrame(class QPainter& Canvas, const class QRect& Rect, int LeftCut, int RightCut, TColor Color);
