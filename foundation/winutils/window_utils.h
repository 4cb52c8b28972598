// The program's own windows: bringing one to the front, finding one by a
// part of its title, and capturing one into "LastCapture.bmp". Other
// programs' windows cannot be searched or raised from here; the window
// manager decides whether a window may take the focus.
#pragma once

#include <QString>

class QWidget;

// Restores Window when it is minimised, shows it, raises it and asks for the
// focus. True when it is now the active window (the window manager may
// refuse). False for null.
bool ForceForegroundWindow(QWidget* Window);

// The first visible top-level window of the program whose title contains
// TitlePart (case-sensitive), brought to the front; null when there is none.
QWidget* FindWindowByTitlePart(const QString& TitlePart);

// Where the capture goes: "LastCapture.bmp" in the data folder (ZENTAVO_HOME
// when set, else the program folder when it is writable, else the user's).
QString CaptureFileName();

// Writes the client area of Window as a BMP file to CaptureFileName(),
// replacing it. Nothing happens for a null window or an empty area. A failed
// grab or write is reported with a message naming the step. True when written.
bool CaptureWindowToFile(QWidget* Window);
