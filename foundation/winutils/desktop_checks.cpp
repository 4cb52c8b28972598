// Clipboard, printer and busy cursor; see desktop_checks.h.
#include "foundation/winutils/desktop_checks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPrinterInfo>

namespace {

// Answers clipboard and printer questions from Qt and keeps at most one wait cursor of its own on
// Qt's override stack, however deep the busy requests nest. The count decides when the cursor
// goes; a separate flag records whether there is one to take off. The state is plain and unlocked,
// for use from the GUI thread.
int busyCount = 0;
bool pdfSwitchedOff = false;
bool cursorSet = false;  // our wait cursor is on the override stack

void restoreCursor()
{
    // restoreOverrideCursor takes off whatever is on top, so without the flag a surplus call would
    // remove a cursor set by other code.
    if (cursorSet)
        QGuiApplication::restoreOverrideCursor();
    cursorSet = false;
}

} // namespace

bool ClipboardHasText()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
}

QString GetClipboardText()
{
    return ClipboardHasText() ? QGuiApplication::clipboard()->text() : QString();
}

bool DefaultPrinterExists()
{
    return !QPrinterInfo::defaultPrinterName().isEmpty();
}

bool PdfPrintingAvailable()
{
#if QT_CONFIG(printer)
    return !pdfSwitchedOff;
#else
    return false;
#endif
}

void SetPdfPrintingAvailable(bool Available)
{
    pdfSwitchedOff = !Available;
}

bool PrinterInstalled()
{
    return DefaultPrinterExists() || PdfPrintingAvailable();
}

void SetBusyCursor(bool Busy, bool Force)
{
    if (Force) {
        busyCount = 0;
        restoreCursor();
        return;
    }
    if (Busy) {
        ++busyCount;
        if (!cursorSet) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            cursorSet = true;
        }
        return;
    }
    if (--busyCount <= 0) {
        // A surplus release takes the count to -1; left there, the next request would only bring
        // it back to 0.
        busyCount = 0;
        restoreCursor();
    }
}

int BusyCursorCount()
{
    return busyCount;
}
