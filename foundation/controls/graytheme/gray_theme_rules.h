// The colour and size rules of the gray toolbar theme that do not depend on
// painting: the text colour of an item by its kind and state, the background
// colour and border size of a view, and the colour set-up. The theme style
// (gray_theme.h) paints with them; they read the palette afresh on every call.
#pragma once

#include "foundation/controls/palette.h"

// The kinds of view an item can sit in.
enum class TGrayViewKind {
    Toolbar,       // a normal toolbar
    MenuBar,
    ToolWindow,
    PopupMenu,
    ListPopup,
    EditPopup,
    ChevronPopup,
    DockPanel,
};

enum class TGrayHover { None, Keyboard, Mouse };

// What the text colour of an item depends on.
struct TGrayItemState {
    TGrayViewKind View = TGrayViewKind::Toolbar;
    bool ToolbarStyle = true;  // a toolbar-style item (not a menu-style one)
    bool Enabled = true;
    TGrayHover Hover = TGrayHover::None;
    bool ApplicationActive = true;
};

// The item text colour: disabled menu-style items under keyboard hover
// BtnShadow, other disabled items GrayText; enabled items in a menu bar or of
// menu style HighlightText when hovered, GrayText for a menu-bar item of an
// inactive application, else MenuText; enabled toolbar-style items BtnText.
TColor GrayItemTextColor(const TGrayItemState& State);

// Popup and chevron menus the shared popup colour; list and edit popups
// Window; everything else BtnFace.
TColor GrayViewBackgroundColor(TGrayViewKind View);

// Border size of a view: floating toolbars and dock panels the fixed frame
// (3), or the sizing frame (4) when resizable; docked toolbars, dock panels
// and list popups 2; other popups 3; anything else 0.
int GrayViewBorderSize(TGrayViewKind View, bool Floating, bool Resizable);

// The soft shadow colour: BlendColors(BtnShadow, BtnFace, 210).
TColor GraySoftShadowColor();

// Sets the four shared theme colours from the palette: popup Menu, popup text
// WindowText, toolbar BtnFace, toolbar text WindowText.
void SetUpGrayThemeColors();
