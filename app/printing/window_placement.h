// The placement keys the print preview and the image viewer keep in their
// sections of the settings file: "Maximized", else "Top", "Left", "Width"
// and "Height". Both read them at creation and write them when they close.
#pragma once

class QWidget;
class TvelmRegistry;

// Applies the keys of Registry's open key to Window: maximised, else the
// stored position and size (keys that are missing leave Window's own).
void ReadWindowPlacement(QWidget& Window, TvelmRegistry& Registry);
// Writes the keys into Registry's open key: "Maximized" = True alone for a
// maximised window, else the four positions and "Maximized" = False.
void WriteWindowPlacement(const QWidget& Window, TvelmRegistry& Registry);
