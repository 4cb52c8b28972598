// TvelmRVPrintPreview: the page view (platform/richtext/print) as a scrolling
// wrapper: palette in-place bars kept in step with the view's own bars (Range
// nMax + 2, Increment nPage, Position nPos, the bar's window left as it is);
// a moved bar scrolls the view to its position divided by the view's vertical
// step, on either bar; the editor's frame with its 25 x 25 corner square; and
// middle-button panning that every 100 ms scrolls the view by the pointer's
// vertical offset divided by the step and by its horizontal offset.
#pragma once

#include "foundation/controls/scrolling/wrappers.h"
#include "platform/richtext/print/rich_page_view.h"

class TvelmRVPrintPreview : public TvelmScrollWrapper<RichPageView>, public TStepScrolledControl {
public:
    explicit TvelmRVPrintPreview(QWidget* parent = nullptr);

    int VerticalScrollStep() const override { return verticalStep(); }

protected:
    void PaintBorder(QPainter& Canvas, const QRect& R) override;
};
