// TScroller: two arrow buttons, back (left or up) and forward (right or
// down), that step an integer position between a minimum and a maximum. The
// tab set owns one to scroll its first displayed tab. A click moves one step
// on release, and only when released over the arrow that was pressed; holding
// the button does not repeat. It is drawn with lines on its own colour.
//
// The horizontal scroller is 24 x 13 pixels, its arrows split at x = 12, so
// both line-drawn arrow boxes show within the tab set's reservation; the
// vertical one is 16 x 31, split at y = 16.
#pragma once

#include "foundation/controls/palette.h"

#include <QWidget>

#include <functional>

enum TScrollPosition { spHorizontal, spVertical };

class TScroller : public QWidget {
public:
    explicit TScroller(QWidget* parent = nullptr);

    // Accepted only when Value < Max; otherwise ignored.
    void SetMin(int Value);
    int Min() const { return FMin; }
    // Accepted only when Value >= Min; otherwise ignored.
    void SetMax(int Value);
    int Max() const { return FMax; }
    // Nothing for the current value; otherwise clamps to Min..Max, repaints,
    // then raises OnClick.
    void SetPosition(int Value);
    int Position() const { return FPosition; }
    // The step of one click (1 at creation).
    int Change = 1;
    void SetArrowColor(TColor Value);
    TColor ArrowColor() const { return FArrowColor; }
    // Turns the scroller and sets its size.
    void SetScrollPosition(TScrollPosition Value);
    TScrollPosition ScrollPosition() const { return FScrollPosition; }
    // The background colour (the owner's).
    void SetColor(TColor Value);
    TColor Color() const { return FColor; }

    // Raised after every change of Position.
    std::function<void(TScroller* Sender)> OnClick;

    // The looks of one arrow.
    enum class Look { Disabled, Enabled, Pressed };
    Look BackLook() const;
    Look ForwardLook() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool canMove(bool forward) const;
    QRect arrowArea(bool forward) const;
    void forceSize();
    void paintArrow(class QPainter& painter, bool forward, Look look) const;

    int FMin = 0, FMax = 0, FPosition = 0;
    TColor FArrowColor = SystemColorReference(COLOR_BTNTEXT);
    TColor FColor = clBtnFace;
    TScrollPosition FScrollPosition = spHorizontal;
    int FButtonsWidth = 24;   // the horizontal scroller's drawn width
    int FButtonsHeight = 13;
    bool FTracking = false;
    bool FPressed = false;
    bool FForward = false;
};
