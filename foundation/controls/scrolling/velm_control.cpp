// The own-scroll-bar control base (see velm_control.h).
#include "foundation/controls/scrolling/velm_control.h"

#include "foundation/controls/drawing.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/scrolling/bar_drawing.h"

#include <QResizeEvent>

// Keeps up to two range bars as children along a widget's bottom and right edges and hands the
// user's moves to subclasses. SetScrollBars rebuilds the bars through makeBar and then places them
// with AlignScrollBars; a resize stores the new view size first and aligns again. GetViewRect
// feeds the client rectangle and, in a control with a parent, the placement, so an override shifts
// both. The scrollable variant narrows that area by the contents margins, covers the corner and
// lets a hidden bar give up its space.
TvelmControl::TvelmControl(QWidget* parent) : QWidget(parent)
{
    InstallPaletteRangeBars();
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Equals the initial FViewWidth and FViewHeight: Qt holds back a hidden widget's resize event
    // until it is shown, so resizeEvent does not set them yet.
    setGeometry(0, 0, 100, 30);
}

void TvelmControl::SetScrollBars(TScrollStyle Value)
{
    if (Value == FScrollBars)
        return;
    FScrollBars = Value;
    RecreateScrollBars();
    AlignScrollBars();
}

TRangeBar* TvelmControl::CreateScrollBar()
{
    return new TRangeBar(this);
}

TRangeBar* TvelmControl::makeBar(TScrollBarKind kind)
{
    TRangeBar* bar = CreateScrollBar();
    // An override of CreateScrollBar may pick another parent; with this one the bar uses the
    // control's coordinates and Qt deletes it with the control.
    bar->setParent(this);
    bar->SetKind(kind);
    if (kind == sbHorizontal)
        bar->resize(bar->width(), ScrollBarThickness());
    else
        bar->resize(ScrollBarThickness(), bar->height());
    RestyleFromPalette(*bar);
    const int number = kind == sbHorizontal ? SB_HORZ : SB_VERT;
    bar->OnUserChange = [this, number](TRangeBar& moved) { ScrollMessage(number, moved.Position()); };
    bar->show();
    return bar;
}

void TvelmControl::RecreateScrollBars()
{
    delete FHorzBar;
    // Stays null when the style asks for no such bar; the other methods read null as "does not
    // exist".
    FHorzBar = nullptr;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        FHorzBar = makeBar(sbHorizontal);
    delete FVertBar;
    FVertBar = nullptr;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        FVertBar = makeBar(sbVertical);
}

QRect TvelmControl::GetViewRect() const
{
    return QRect(0, 0, FViewWidth, FViewHeight);
}

void TvelmControl::AlignScrollBars()
{
    if (FViewWidth < 0 || FViewHeight < 0)
        return;
    int left = 0, top = 0, right = FViewWidth, bottom = FViewHeight;
    if (parentWidget() != nullptr) {
        const QRect view = GetViewRect();
        // With the base GetViewRect, FViewWidth cancels out and leaves the live width(), which is
        // right even while a resize event is pending.
        right = width() + view.x() + view.width() - FViewWidth;
        bottom = height() + view.y() + view.height() - FViewHeight;
        left = view.x();
        top = view.y();
    }
    // Hidden bars count too. At 200 by 100 with 16-pixel bars, the horizontal one gets (0, 84,
    // 184, 16) and the vertical one (184, 0, 16, 84).
    const int hh = FHorzBar != nullptr ? FHorzBar->height() : 0;
    const int vw = FVertBar != nullptr ? FVertBar->width() : 0;
    if (FHorzBar != nullptr)
        FHorzBar->setGeometry(left, bottom - hh, right - vw - left, hh);
    if (FVertBar != nullptr)
        FVertBar->setGeometry(right - vw, top, vw, bottom - hh - top);
    for (TRangeBar* bar : {FHorzBar, FVertBar})
        if (bar != nullptr && bar->ButtonColor != ThemePalette.BtnFace)
            RestyleFromPalette(*bar);
}

QRect TvelmControl::GetClientRect() const
{
    QRect r = GetViewRect();
    // isHidden, unlike isVisible, still counts a bar whose control is not shown yet.
    if (FHorzBar != nullptr && !FHorzBar->isHidden())
        r.setBottom(r.bottom() - FHorzBar->height());
    if (FVertBar != nullptr && !FVertBar->isHidden())
        r.setRight(r.right() - FVertBar->width());
    return r;
}

int TvelmControl::GetScrollPos(int Bar) const
{
    const TRangeBar* bar = Bar == SB_HORZ ? FHorzBar : Bar == SB_VERT ? FVertBar : nullptr;
    return bar != nullptr ? bar->Position() : 0;
}

bool TvelmControl::GetScrollInfo(int Bar, TScrollInfo& Info) const
{
    const TRangeBar* bar = Bar == SB_HORZ ? FHorzBar : Bar == SB_VERT ? FVertBar : nullptr;
    if (bar == nullptr)
        return false;
    Info.nMin = 0;
    Info.nMax = bar->Range();
    Info.nPage = bar->Increment();
    Info.nPos = bar->Position();
    return true;
}

void TvelmControl::SetScrollInfo(int Bar, const TScrollInfo& Info, bool Redraw)
{
    TRangeBar* bar = Bar == SB_HORZ ? FHorzBar : Bar == SB_VERT ? FVertBar : nullptr;
    if (bar == nullptr)
        return;
    bar->SetRange(Info.nMax);
    // GetScrollInfo returns this step as nPage, so a page passed in does not survive a round trip.
    bar->SetIncrement(8);
    bar->SetPosition(Info.nPos);
    if (Redraw)
        update();
}

void TvelmControl::ScrollMessage(int /*Bar*/, int /*Position*/) {}

void TvelmControl::resizeEvent(QResizeEvent* event)
{
    FViewWidth = event->size().width();
    FViewHeight = event->size().height();
    AlignScrollBars();
    QWidget::resizeEvent(event);
}

TvelmScrollableControl::TvelmScrollableControl(QWidget* parent) : TvelmControl(parent) {}

QRect TvelmScrollableControl::GetViewRect() const
{
    const QRect view = TvelmControl::GetViewRect();
    const QRect client = contentsRect();
    // QRect's right() is inclusive, hence the + 1. At width 200 with margins of 2: 199 + 197 + 1 -
    // 200 = 197, a width of 196 from left 2.
    return QRect(QPoint(view.left() + client.left(), view.top() + client.top()),
                 QPoint(view.right() + client.right() + 1 - width(), view.bottom() + client.bottom() + 1 - height()));
}

void TvelmScrollableControl::AlignScrollBars()
{
    if (width() < 0 || height() < 0)
        return;
    QRect r = parentWidget() != nullptr ? GetViewRect() : QRect(0, 0, width(), height());
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    const int hh = FHorzBar != nullptr ? FHorzBar->height() : 0;
    const int vw = FVertBar != nullptr ? FVertBar->width() : 0;
    const bool horzShown = FHorzBar != nullptr && !FHorzBar->isHidden();
    const bool vertShown = FVertBar != nullptr && !FVertBar->isHidden();
    // Only a shown bar shortens the other one. Hiding a bar does not align anything by itself, so
    // AlignScrollBars has to be called afterwards.
    const int hv = horzShown ? hh : 0;
    const int vv = vertShown ? vw : 0;
    // Made at the first alignment; CornerPanel() is null until then.
    if (FCornerPanel == nullptr) {
        FCornerPanel = new TvelmPanel(this);
        FCornerPanel->hide();
        FCornerPanel->BevelInner = bvNone;
        FCornerPanel->BevelOuter = bvNone;
        FCornerPanel->SetBorderStyle(bsNone);
    }
    if (horzShown && vertShown) {
        FCornerPanel->setGeometry(right - vw, bottom - hh, vw, hh);
        FCornerPanel->SetParentColor(false);
        FCornerPanel->SetColor(ThemePalette.BtnFace);
        FCornerPanel->show();
    } else {
        FCornerPanel->hide();
    }
    if (FHorzBar != nullptr)
        FHorzBar->setGeometry(left, bottom - hh, right - vv - left, hh);
    if (FVertBar != nullptr)
        FVertBar->setGeometry(right - vw, top, vw, bottom - hv - top);
}

// Alignment does no restyling in this class, so existing bars take a changed palette here, while
// the corner panel takes its colour in AlignScrollBars.
void TvelmScrollableControl::UpdateScrollBarStyle()
{
    for (TRangeBar* bar : {FHorzBar, FVertBar})
        if (bar != nullptr)
            RestyleFromPalette(*bar);
}
