// How the mind-map canvas answers the mouse and the keyboard, without a
// window: button presses (focus, double clicks, sizing edges, the connect
// handle, shadow drags, selection walking the cells from the top, connector
// picking, the end of connecting mode, the focused cell's editor), pointer
// moves (sizing, moving, shadow drags, hover: cursors, hot cell, hot
// connector, the connecting hint), releases, middle-button panning on a
// 100 ms timer, the wheel and the keys. The canvas widget turns its Qt events
// into these calls; the host receives what the rules ask of the control.
// Pointer positions are window coordinates; the rules add the scroll
// positions to get canvas coordinates.
#pragma once

#include "platform/canvas/mindscape_model.h"
#include "platform/canvasclock/canvas_clock.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>

enum class TmmButton { Left, Right, Middle };

// Modifier keys and the mouse buttons held at the event.
struct TmmShiftState {
    bool Ctrl = false, Shift = false, Alt = false;
    bool Left = false, Right = false, Middle = false;
};

// The cursors the rules choose; Pan is the pan cursor named by PanCursorName.
enum class TmmCursor { Default, SizeNS, SizeWE, Arrow, HandPoint, SizeAll, Pan };

// The keys the canvas acts on (NumPlus and NumMinus are on the numeric pad).
enum class TmmKey { Other, Left, Right, Up, Down, PageUp, PageDown, Escape, NumPlus, NumMinus };

// What the rules ask of the control. Every member has a harmless default.
class TMindscapeInputHost {
public:
    virtual ~TMindscapeInputHost() = default;
    // Step 1 of a press: the control takes the focus when it can.
    virtual void TakeFocus() {}
    // The canvas's events.
    virtual void DoModified() {}
    virtual void DoDoubleClick() {}
    virtual void DoFocusedCellChanged() {}
    virtual void DoPickingCell() {}
    // The inherited mouse events (window coordinates), fired before the
    // canvas's own handling.
    virtual void DoMouseDown(TmmButton, TmmShiftState, int /*X*/, int /*Y*/) {}
    virtual void DoMouseMove(TmmShiftState, int /*X*/, int /*Y*/) {}
    virtual void DoMouseUp(TmmButton, TmmShiftState, int /*X*/, int /*Y*/) {}
    // Step 9 of a press: the cell's editor is shown and takes the focus.
    virtual void ShowCellEditor(TmmObjectBase&) {}
    // The cursor chosen (for Pan, PanCursorName names it).
    virtual void SetCursor(TmmCursor) {}
};

// Identifier of the pan timer.
inline constexpr int PanTimerId = 4;

// The text shown as the control's hint while connecting (two spaces after
// the first full stop).
extern const char* const ConnectingHint;

class TMindscapeInput {
public:
    TMindscapeInput(TMindscapeModel& Canvas, TMindscapeInputHost& Host, TCanvasClock& Clock);

    // The button press, the pointer move and the release (any button), each
    // followed by the middle-button panning of the same event.
    void MouseDown(TmmButton Button, TmmShiftState Shift, int X, int Y);
    void MouseMove(TmmShiftState Shift, int X, int Y);
    void MouseUp(TmmButton Button, TmmShiftState Shift, int X, int Y);
    // The wheel: the vertical position less Delta (120 a notch).
    void Wheel(int Delta);
    // A key; false when the canvas does nothing with it.
    bool KeyDown(TmmKey Key, TmmShiftState Shift);
    // One tick of the pan timer.
    void PanTick();

    // The state between events.
    bool DoubleClicking() const { return doubleClick_; }
    bool ButtonDown() const { return buttonDown_; }
    bool SizeTop() const { return sizeTop_; }
    bool SizeBottom() const { return sizeBottom_; }
    bool SizeLeft() const { return sizeLeft_; }
    bool SizeRight() const { return sizeRight_; }
    bool ShadowDrag() const { return shadowDrag_; }
    bool Panning() const { return panning_; }
    TmmCursor Cursor() const { return cursor_; }
    QString PanCursorName() const { return panCursorName_; }
    // The control's hint: ConnectingHint while connecting, else empty.
    QString Hint() const { return hint_; }

private:
    bool Sizing() const { return sizeTop_ || sizeBottom_ || sizeLeft_ || sizeRight_; }
    void Press(TmmShiftState Shift, int X, int Y);
    void Move(TmmShiftState Shift, int X, int Y);
    void Release(int X, int Y);
    void UpdatePanCursor();
    void SetCursor(TmmCursor Cursor);

    TMindscapeModel& canvas_;
    TMindscapeInputHost& host_;
    TCanvasClock& clock_;
    std::int64_t lastPress_ = 0;
    bool pressedBefore_ = false;
    bool doubleClick_ = false;
    bool buttonDown_ = false;
    int downX_ = 0, downY_ = 0, lastX_ = 0, lastY_ = 0;
    bool sizeTop_ = false, sizeBottom_ = false, sizeLeft_ = false, sizeRight_ = false;
    bool shadowDrag_ = false;
    bool panning_ = false;
    int panStartX_ = 0, panStartY_ = 0, panX_ = 0, panY_ = 0;
    TmmCursor cursor_ = TmmCursor::Default;
    QString panCursorName_;
    QString hint_;
};
