// Where an item editor window was last: its placement in a section of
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
