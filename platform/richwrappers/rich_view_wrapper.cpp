// TvelmRichView and ApplyRichViewTheme (see rich_view_wrapper.h).
#include "platform/richwrappers/rich_view_wrapper.h"

namespace {

// Every 100 ms while panning: down by whole steps of the vertical offset
// (rounded toward zero), across by the horizontal offset in pixels.
void panByOffset(RichView& view, TvelmSubScrollBar& bars)
{
    bars.OnPan = [&view](int dx, int dy) {
        view.scrollToStep(view.verticalPosition() + dy / view.verticalStep());
        view.horizontalScrollTo(view.horizontalPosition() + dx);
    };
}

}  // namespace

TvelmRichView::TvelmRichView(QWidget* parent) : TvelmScrollWrapper<RichView>(parent, TScrollMapping::RichView, clWindow)
{
    panByOffset(*this, *SubScrollBar());
}

TvelmRichViewEdit::TvelmRichViewEdit(QWidget* parent)
    : TvelmScrollWrapper<RichEdit>(parent, TScrollMapping::RichView, clWindow)
{
    setVerticalStep(1);
    panByOffset(*this, *SubScrollBar());
}

void TvelmRichViewEdit::PaintBorder(QPainter& Canvas, const QRect& R)
{
    PaintWrapperBorder(Canvas, R, TWrapperFrame::RichViewEdit, Color(), false);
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
    document.removeUnusedStyles();
    View.format();
}
