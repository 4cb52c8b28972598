// Small questions to the desktop that section windows ask before offering a
// command: is there text on the clipboard, is a printer installed; and the
// busy cursor with its nesting count.
#pragma once

#include <QString>

// True when the clipboard holds plain text.
bool ClipboardHasText();
// The clipboard's plain text when ClipboardHasText, else empty.
QString GetClipboardText();

// True when the print system names a default printer; False when there is
// none or no print system answers.
bool PrinterInstalled();

// Busy requests nest: Busy adds one and shows the wait cursor; not Busy takes
// one away and restores the cursor only when the count falls to zero. Force
// clears the count and restores the cursor at once, whatever Busy says.
void SetBusyCursor(bool Busy, bool Force);
// The current nesting count (for tests and diagnostics).
int BusyCursorCount();
