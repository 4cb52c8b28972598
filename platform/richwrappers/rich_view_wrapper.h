// TvelmRichView: the read-only rich-text view (platform/richtext/view) as a
// scrolling wrapper: palette in-place bars over its own bars, kept in step
// through the RichView mapping (vertical range = the view's range in steps x
// its step + the client height, position = its position x the step;
// horizontal range = its range in pixels + the client width), the themed
// frame with its corner square, and middle-button panning that scrolls the
// view by the pointer's offset every 100 ms.
//
// ApplyRichViewTheme resets any rich-text view to an empty document in the
// palette's colours before its owner loads a document into it.
//
// TvelmRichViewEdit is the editor (platform/richtext/edit) with the same bars
// and panning, a vertical step of 1 pixel from creation and the editor's
// frame. The print preview wrapper joins this library with its issue.
#pragma once

#include "foundation/controls/scrolling/wrappers.h"
#include "foundation/controls/splitter.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/view/rich_view.h"

class TvelmRichView : public TvelmScrollWrapper<RichView>, public TStepScrolledControl {
public:
    explicit TvelmRichView(QWidget* parent = nullptr);

    int VerticalScrollStep() const override { return verticalStep(); }

    // alClient: the view fills its parent, and its frame's inner top-left
    // line is DkShadow3D instead of BtnFace. The caller places the view.
    void SetAlign(TAlign Value);
    TAlign Align() const { return FAlign; }

protected:
    void PaintBorder(QPainter& Canvas, const QRect& R) override;

private:
    TAlign FAlign = alNone;
};

class TvelmRichViewEdit : public TvelmScrollWrapper<RichEdit>, public TStepScrolledControl {
public:
    explicit TvelmRichViewEdit(QWidget* parent = nullptr);

    int VerticalScrollStep() const override { return verticalStep(); }

protected:
    void PaintBorder(QPainter& Canvas, const QRect& R) override;
};

// On a rich-text view: clear the document, no background picture, the view's
// colour and the document's background colour the palette's Window, the
// sheet's selection and inactive selection colours Highlight, selected-text
// colours HighlightText, page-break colour BtnShadow; clear again, drop the
// styles no item uses, and lay the empty document out.
void ApplyRichViewTheme(RichView& View);
