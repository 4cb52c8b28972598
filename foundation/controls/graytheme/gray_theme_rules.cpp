// Colour and size rules of the gray toolbar theme (see gray_theme_rules.h).
#include "foundation/controls/graytheme/gray_theme_rules.h"

#include "foundation/themes/theme_registry.h"

// Turns the kind and state of an item or a view into a colour or a border width, with plain
// branches and nothing cached. The item colours and most backgrounds come straight from
// ThemePalette, so a rebuilt palette shows in the next result. The shared popup colour is
// different: SetUpGrayThemeColors copies it into SharedThemeColors, and GrayViewBackgroundColor
// returns that copy until the set-up runs again.
TColor GrayItemTextColor(const TGrayItemState& State)
{
    const TThemePalette& p = ThemePalette;
    if (!State.Enabled)
        return !State.ToolbarStyle && State.Hover == TGrayHover::Keyboard ? p.BtnShadow : p.GrayText;
    const bool menuBar = State.View == TGrayViewKind::MenuBar;
    if (menuBar || !State.ToolbarStyle) {
        // Hover is tested before the application state, so a hovered menu-bar item keeps
        // HighlightText while the application is inactive.
        if (State.Hover != TGrayHover::None)
            return p.HighlightText;
        if (menuBar && !State.ApplicationActive)
            return p.GrayText;
        return p.MenuText;
    }
    return p.BtnText;
}

TColor GrayViewBackgroundColor(TGrayViewKind View)
{
    switch (View) {
    case TGrayViewKind::PopupMenu:
    case TGrayViewKind::ChevronPopup:
        return SharedThemeColors.PopupColor;
    case TGrayViewKind::ListPopup:
    case TGrayViewKind::EditPopup:
        return ThemePalette.Window;
    default:
        return ThemePalette.BtnFace;
    }
}

int GrayViewBorderSize(TGrayViewKind View, bool Floating, bool Resizable)
{
    const bool toolbarLike = View == TGrayViewKind::Toolbar || View == TGrayViewKind::MenuBar ||
                             View == TGrayViewKind::ToolWindow;
    // Decided before the switch, so a floating menu bar gets 3 or 4 although docked it has 0.
    if (Floating && (toolbarLike || View == TGrayViewKind::DockPanel))
        return Resizable ? 4 : 3;
    switch (View) {
    case TGrayViewKind::Toolbar:
    case TGrayViewKind::DockPanel:
    case TGrayViewKind::ListPopup:
        return 2;
    case TGrayViewKind::PopupMenu:
    case TGrayViewKind::EditPopup:
    case TGrayViewKind::ChevronPopup:
        return 3;
    default:
        return 0;
    }
}

TColor GraySoftShadowColor()
{
    return BlendColors(ThemePalette.BtnShadow, ThemePalette.BtnFace, 210);
}

void SetUpGrayThemeColors()
{
    SharedThemeColors.PopupColor = ThemePalette.Menu;
    SharedThemeColors.PopupTextColor = ThemePalette.WindowText;
    SharedThemeColors.ToolbarColor = ThemePalette.BtnFace;
    SharedThemeColors.ToolbarTextColor = ThemePalette.WindowText;
}
