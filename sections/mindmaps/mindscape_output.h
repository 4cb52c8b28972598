// The mind maps window's printing and export rules without the windows: how
// a map's content is printed (one picture page when it is under 4000 pixels
// either way, tiles over pages up to the canvas's export limit, else
// nothing and a message), the export dialogs' texts and the file name a
// block is exported under. The window (mindscape_form_print.cpp) runs the
// preview, the dialogs and the writers.
#pragma once

#include <QString>

enum class TMapPrintKind {
    Empty,       // no content: nothing printed, the user is told
    OnePicture,  // one picture item "Zurezuvid"
    Tiles,       // the picture tiled over as many pages as it needs
    TooLarge,    // beyond the export limit: nothing printed, the user is told
};

// Under 4000 pixels both ways: one picture; up to MaxExportSide: tiles.
inline constexpr int kOnePicturePrintSide = 4000;
TMapPrintKind MapPrintKind(int ContentWidth, int ContentHeight);
// The information text for Empty and TooLarge (empty otherwise).
QString MapPrintRefusal(TMapPrintKind Kind, int ContentWidth, int ContentHeight);

// The picture export's save dialog.
QString MapExportTitle();
QString MapExportFilter();
// The block export's save dialog.
QString BlockExportTitle();
QString BlockExportFilter();
// The name the block export proposes: the title without the characters a
// file name cannot hold, and ".ztn".
QString BlockExportFileName(const QString& Title);
// The name the block is written under: the chosen name's extension
// replaced by ".ztn" (added when it has none).
QString BlockExportTarget(const QString& Chosen);
