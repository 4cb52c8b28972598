// TvelmRichView and ApplyRichViewTheme (see rich_view_wrapper.h).
#include "foundation/controls/richwrappers/rich_view_wrapper.h"

// Connects a RichView to the shared scroll wrapper and dresses it in the theme palette. Panning
// offsets from the sub scroll bar become scroll calls on the view, and the alignment kept by
// SetAlign selects the frame that PaintBorder draws.
TvelmRichView::TvelmRichView(QWidget* parent) : TvelmScrollWrapper<RichView>(parent, TScrollMapping::RichView, clWindow)
{
    // Every 100 ms while panning: down by whole steps of the vertical offset
    // (rounded toward zero), across by the horizontal offset in pixels.
    SubScrollBar()->OnPan = [this](int dx, int dy) {
        scrollToStep(verticalPosition() + dy / verticalStep());
        horizontalScrollTo(horizontalPosition() + dx);
    };
}

void TvelmRichView::SetAlign(TAlign Value)
{
    FAlign = Value;
    update();
}

void TvelmRichView::PaintBorder(QPainter& Canvas, const QRect& R)
{
    PaintWrapperBorder(Canvas, R, FAlign == alClient ? TWrapperFrame::RichViewClient : TWrapperFrame::RichView, Color(), false);
}

void ApplyRichViewTheme(RichView& View)
{
    RichDocument& document = View.document();
    // Applying the theme discards the view's content, so load text afterwards.
    document.clear();
    document.fields.backStyle = BackgroundStyle::None;
    document.fields.backPicture = {};
    View.setColor(ThemePalette.Window);
    document.fields.backColor = ThemePalette.Window;
    StyleSheet& sheet = document.style;
    sheet.selectionColor = ThemePalette.Highlight;
    sheet.inactiveSelectionColor = ThemePalette.Highlight;
    sheet.selectedTextColor = ThemePalette.HighlightText;
    sheet.inactiveSelectedTextColor = ThemePalette.HighlightText;
    sheet.pageBreakColor = ThemePalette.BtnShadow;
    document.clear();
    // Comes after the clearing, when no content refers to a style any more; format then lays out
    // the empty document with the new colours.
    document.removeUnusedStyles();
    View.format();
}
