// How the business-card grid answers the mouse and the keyboard, without a
// window: presses (focus, double clicks by the time between presses, the
// edge flags, Ctrl toggling, Shift ranges, the expand box, the drag of the
// platform after the pointer threshold), pointer moves (edge resizing,
// moving cards while AutoArrange is off, hover cursors and hints), releases
// (focus, hyperlinks, click events), the keys, the wheel and middle-button
// panning on a 100 ms timer. The grid widget turns its Qt events into these
// calls and carries out what the host interface asks. Pointer positions are
// view coordinates; the rules add the scroll positions.
#pragma once

#include "platform/cardgrid/cardgrid_model.h"
#include "platform/canvasclock/canvas_clock.h"

#include <QString>

#include <cstdint>

// The cursors the rules choose; Pan is the pan cursor named by PanCursorName.
enum class TcgCursor { Default, SizeNS, SizeWE, HandPoint, Move, Pan };

// The keys the grid acts on (Num keys are on the numeric pad).
enum class TcgKey { Other, A, Num1, NumPlus, NumMinus, PageUp, PageDown, Home, End, Up, Down };

// What the rules ask of the control. Every member has a harmless default.
class TcgGridInputHost {
public:
    virtual ~TcgGridInputHost() = default;
    // Step 1 of a press: the control takes the focus when it can.
    virtual void TakeFocus() {}
    virtual void SetCursor(TcgCursor) {}
    // A hint shown at once at the pointer (view coordinates), or the shown one cancelled.
    virtual void ShowHint(const QString& /*Text*/, int /*X*/, int /*Y*/) {}
    virtual void CancelHint() {}
    // The pointer went past the drag threshold after a press on a card.
    virtual void BeginDrag() {}
};

// Identifier of the pan timer.
inline constexpr int CardGridPanTimerId = 4;

class TcgGridInput {
public:
    TcgGridInput(TcgGridModel& Grid, TcgGridInputHost& Host, TCanvasClock& Clock);
    ~TcgGridInput();

    void MouseDown(TcgButton Button, TcgShiftState Shift, int X, int Y);
    void MouseMove(TcgShiftState Shift, int X, int Y);
    void MouseUp(TcgButton Button, TcgShiftState Shift, int X, int Y);
    // The wheel: the vertical position (horizontal in columns mode) less Delta.
    void Wheel(int Delta);
    // A key; false when the grid does nothing with it.
    bool KeyDown(TcgKey Key, TcgShiftState Shift);
    // One tick of the pan timer.
    void PanTick();
    // The platform's drag took over the pointer: the press ends here.
    void DragEnded();

    // Pixels the pointer moves before a press on a card begins a drag.
    int DragThreshold = 10;

    bool DoubleClickPending() const { return doubleClick_; }
    bool Pressed() const { return pressed_; }
    bool SizeTop() const { return sizeTop_; }
    bool SizeBottom() const { return sizeBottom_; }
    bool SizeLeft() const { return sizeLeft_; }
    bool SizeRight() const { return sizeRight_; }
    bool DragArmed() const { return dragArmed_; }
    bool Panning() const { return panning_; }
    TcgCursor Cursor() const { return cursor_; }
    QString PanCursorName() const { return panCursorName_; }
    QString Hint() const { return hint_; }

private:
    bool sizing() const { return sizeTop_ || sizeBottom_ || sizeLeft_ || sizeRight_; }
    void press(TcgButton Button, TcgShiftState Shift, int X, int Y);
    void hover(int X, int Y);
    void focusCard(TcgCellObject* Card);
    void updatePanCursor();
    void setCursor(TcgCursor Cursor);
    void stopPanning();

    TcgGridModel& grid_;
    TcgGridInputHost& host_;
    TCanvasClock& clock_;
    std::int64_t lastPress_ = 0;
    bool pressedBefore_ = false;
    bool doubleClick_ = false;
    bool pressed_ = false;
    int pressX_ = 0, pressY_ = 0, lastX_ = 0, lastY_ = 0;
    bool sizeTop_ = false, sizeBottom_ = false, sizeLeft_ = false, sizeRight_ = false;
    bool dragArmed_ = false;
    int dragX_ = 0, dragY_ = 0;
    bool panning_ = false;
    int panStartX_ = 0, panStartY_ = 0, panX_ = 0, panY_ = 0;
    TcgCursor cursor_ = TcgCursor::Default;
    QString panCursorName_;
    QString hint_;
};
