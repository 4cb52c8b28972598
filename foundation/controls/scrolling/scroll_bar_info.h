// GetScrollBarInfoSafe: where a window's own scroll bar is and whether it
// shows. For a Qt scroll area it reports the area's own horizontal or vertical
// bar; any other window has no such bar and gets the invisible state.
#pragma once

#include <QRect>

class QWidget;

constexpr int OBJID_HSCROLL = -6;
constexpr int OBJID_VSCROLL = -5;
constexpr unsigned STATE_SYSTEM_INVISIBLE = 0x8000;

struct TScrollBarInfo {
    QRect rcScrollBar;         // screen coordinates
    unsigned rgstate[6] = {};  // rgstate[0]: the bar's state
};

// For a scroll area: fills Info with its own bar of ObjectId (OBJID_HSCROLL or
// OBJID_VSCROLL) — the rectangle in screen coordinates and rgstate[0]
// STATE_SYSTEM_INVISIBLE when the bar does not show, else 0 — and answers True.
// For any other window (or another ObjectId) rgstate[0] := STATE_SYSTEM_INVISIBLE
// and the answer is False.
bool GetScrollBarInfoSafe(QWidget* Window, int ObjectId, TScrollBarInfo& Info);
