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
bool DefaultPrinterExists();
// True when pages can go to a PDF file through Qt's print dialog: always in
// this build, unless a test has switched it off to stand for a build without.
bool PdfPrintingAvailable();
// For tests: switches the PDF answer off (false) or back on.
void SetPdfPrintingAvailable(bool Available);
// True when something can print: a default printer, or PDF output. The
// print commands say "A default printer must be defined first. ..." only
// when neither exists.
bool PrinterInstalled();

// Busy requests nest: Busy adds one and shows the wait cursor; not Busy takes
// one away and restores the cursor only when the count falls to zero. Force
// clears the count and restores the cursor at once, whatever Busy says.
void SetBusyCursor(bool Busy, bool Force);
// The current nesting count (for tests and diagnostics).
int BusyCursorCount();
