// TRangeBar: the scroll bar that the control library lays along its own
// controls and over the bars of standard controls. It carries the settings
// the controls use (Kind, Range, Window, Increment, Position, the six colours,
// the style) and tells its owner when the user has moved it, never when code
// sets its position.
//
// Range is the whole extent and Window the visible part of it: positions run
// from 0 to Range - Window and the thumb's length is Window / Range of the
// track. In the default style the bar looks like the desktop's scroll bar;
// the flat style is drawn by the painting procedure that the control library
// installs with SetFlatRangeBarPainter (its palette look).
#pragma once

#include <QRect>
#include <QScrollBar>

#include <cstdint>
#include <functional>

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TRangeBarStyle { rbsDefault, rbsMac };

// The parts of a bar for a flat-style painter.
enum class TRangeBarPart { None, ButtonLow, ButtonHigh, Track, Handle };

class TRangeBar;

// Paints a bar of the flat style; the painter covers every pixel of the bar.
using TRangeBarPainter = void (*)(class QPainter& Canvas, const TRangeBar& Bar);

// Installs the painter of the flat style (null: flat bars paint as the default style).
void SetFlatRangeBarPainter(TRangeBarPainter Painter);

class TRangeBar : public QScrollBar {
public:
    explicit TRangeBar(QWidget* parent = nullptr);

    // Colours in the packed form of the palette ($00BBGGRR or a system reference).
    using TColorValue = std::uint32_t;

    void SetKind(TScrollBarKind Kind);
    TScrollBarKind Kind() const;

    // REQUIRES: Range >= 0, Window >= 0. A Position outside 0..Range - Window
    // is brought inside.
    void SetRange(int Range);
    int Range() const { return range_; }
    void SetWindow(int Window);
    int Window() const { return window_; }
    void SetIncrement(int Increment);
    int Increment() const { return singleStep(); }
    // Sets the position from code: no user-change notification.
    void SetPosition(int Position);
    int Position() const { return value(); }

    void SetStyle(TRangeBarStyle Style);
    TRangeBarStyle Style() const { return style_; }

    TColorValue BorderColor = 0;
    TColorValue ButtonColor = 0;
    TColorValue Color = 0;
    TColorValue HandleColor = 0;
    TColorValue ShadowColor = 0;
    TColorValue HighLightColor = 0;
    // The flat style's rounded, anti-aliased thumb.
    bool SmoothHandle = false;

    // Called after the user moved the bar (buttons, track, thumb, wheel).
    std::function<void(TRangeBar& Bar)> OnUserChange;

    // The rectangle of Part in the bar's coordinates, as the desktop style lays it out.
    QRect PartRect(TRangeBarPart Part) const;
    // The part under the pressed mouse button (None when no button is down).
    TRangeBarPart PressedPart() const { return pressedPart_; }
    // The part under the mouse.
    TRangeBarPart HotPart() const { return hotPart_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyRange();
    void valueMoved();
    TRangeBarPart partAt(const QPoint& point) const;

    int range_ = 0;
    int window_ = 0;
    int settingFromCode_ = 0;
    TRangeBarStyle style_ = rbsDefault;
    TRangeBarPart pressedPart_ = TRangeBarPart::None;
    TRangeBarPart hotPart_ = TRangeBarPart::None;
};
