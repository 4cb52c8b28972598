// TvelmControl: the base of the library's own scrolling controls. Such a
// control paints its content itself and carries two range bars as children
// along its bottom and right edges, coloured from the palette, so that its
// scroll bars follow the user's theme colour. TvelmScrollableControl adds the
// corner panel between the two bars and lets a hidden bar give its length to
// the other; item views that are not built on it get the same look through the
// in-place bars of inplace_scroll_bar.h.
//
// Bar numbers follow the desktop convention: 0 horizontal, 1 vertical.
#pragma once

#include "foundation/rangebar/range_bar.h"

#include <QRect>
#include <QWidget>

class TvelmPanel;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;

// The scroll state of one bar: nMin .. nMax the range, nPage the page, nPos the position.
struct TScrollInfo {
    int nMin = 0;
    int nMax = 0;
    int nPage = 0;
    int nPos = 0;
};

class TvelmControl : public QWidget {
public:
    explicit TvelmControl(QWidget* parent = nullptr);  // 100 x 30, no bars

    // Which bars exist. A new value recreates the bars and aligns them.
    void SetScrollBars(TScrollStyle Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }

    // Drops both bars and makes the ones ScrollBars asks for: flat style while
    // the palette's base colour is not the system face, palette colours, one
    // scroll-bar thickness across, shown.
    void RecreateScrollBars();

    // The area in which content and bars live, in the control's coordinates.
    virtual QRect GetViewRect() const;
    // Makes one bar (a plain range bar on this control).
    virtual TRangeBar* CreateScrollBar();
    // Places the bars along the bottom and right edges of the view rectangle,
    // leaving the corner empty; a bar whose colours are not the palette's is
    // restyled from the palette.
    virtual void AlignScrollBars();

    // The view rectangle less the visible bars.
    QRect GetClientRect() const;
    // The bar's position; 0 when it does not exist.
    int GetScrollPos(int Bar) const;
    // nMin 0, nMax the bar's Range, nPage its Increment, nPos its Position;
    // false (Info untouched) when the bar does not exist.
    bool GetScrollInfo(int Bar, TScrollInfo& Info) const;
    // When the bar exists: Range := nMax, Increment := 8, Position := nPos
    // (nMin and nPage are not used). Redraw repaints the control.
    void SetScrollInfo(int Bar, const TScrollInfo& Info, bool Redraw);

    TRangeBar* HorzBar() const { return FHorzBar; }
    TRangeBar* VertBar() const { return FVertBar; }

protected:
    // The user moved bar Bar to Position: a descendant scrolls its content here.
    virtual void ScrollMessage(int Bar, int Position);

    void resizeEvent(QResizeEvent* event) override;

    TRangeBar* FHorzBar = nullptr;
    TRangeBar* FVertBar = nullptr;
    TScrollStyle FScrollBars = ssNone;
    int FViewWidth = 100;
    int FViewHeight = 30;

private:
    TRangeBar* makeBar(TScrollBarKind kind);
};

class TvelmScrollableControl : public TvelmControl {
public:
    explicit TvelmScrollableControl(QWidget* parent = nullptr);

    // The base view rectangle inside the control's contents margins (its border).
    QRect GetViewRect() const override;
    // As the base, but the corner between two visible bars is covered by the
    // corner panel in the palette's face colour, and a hidden bar gives its
    // length to the other. No restyling here (see UpdateScrollBarStyle).
    void AlignScrollBars() override;
    // Each bar takes the palette's style and colours.
    void UpdateScrollBarStyle();

    TvelmPanel* CornerPanel() const { return FCornerPanel; }

private:
    TvelmPanel* FCornerPanel = nullptr;
};
