/*
 * Turns panning offsets into scroll positions of the page view and paints the wrapper's frame.
 */
#include "platform/richwrappers/rv_print_preview.h"

TvelmRVPrintPreview::TvelmRVPrintPreview(QWidget* parent)
    : TvelmScrollWrapper<RichPageView>(parent, TScrollMapping::PrintPreview, clWindow)
{
    SubScrollBar()->OnPan = [this](int dx, int dy) {
        // Integer division drops the remainder: at step 5, dy 23 moves 4.
        verticalScrollTo(verticalPosition() + dy / verticalStep());
        horizontalScrollTo(horizontalPosition() + dx);
    };
}

void TvelmRVPrintPreview::PaintBorder(QPainter& Canvas, const QRect& R)
{
    PaintWrapperBorder(Canvas, R, TWrapperFrame::RichViewEdit, Color(), false);
}
