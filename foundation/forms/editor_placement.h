// Where a window opens and where an item editor window was last: its placement in a section of
// "ZentavoSettings.ini" ("VaultItemDetails", "ResourceItemDetails", ...),
// kept as "MainWindow.Maximized" and, when not maximised, "MainWindow.Top",
// "MainWindow.Left", "MainWindow.Width" and "MainWindow.Height". A file that
// cannot be read or written is reported on the log and changes nothing.
#pragma once

#include <QString>

class QWidget;

// When the section exists: maximises Window when "MainWindow.Maximized" is
// true, else applies each of Top, Left, Width and Height that is stored
// (width and height no smaller than the window's minimum).
void LoadEditorPlacement(QWidget& Window, const QString& Section);
// Maximised: "MainWindow.Maximized" = 1 only; otherwise the four values and
// "MainWindow.Maximized" = 0.
void SaveEditorPlacement(const QWidget& Window, const QString& Section);

// The window a new window is opened from: the active window (not Window
// itself, nor a frameless bar), else the program's main window while it is
// shown; null when neither is.
QWidget* OpenerWindow(const QWidget& Window);
// Centres Window over its opener (OpenerWindow), kept on the opener's
// screen (or within the opener), unless its own code placed it already (a stored placement) or it
// is maximised; nothing without an opener. Called before the first show,
// it sizes the window as the show would.
void CentreOverOpener(QWidget& Window);
