// What the Files Explorer keeps between runs, in section "ztFilesExplorer"
// of the settings file: its placement, the two splitters, the folder shown,
// the list's view, columns and order, the preview's options and colours,
// and the toolbars' image sizes in section "ToolbarOptions". The window
// reads them when it is made and writes them when it closes; a key that is
// missing keeps its default, a value out of range is brought back into it.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdint>

class TvelmRegistry;

inline constexpr char kFilesExplorerSection[] = "ztFilesExplorer";

struct TSplitterState {
    bool Shrunken = false;
    int Size = 0;  // 0: the window's own
};

struct TExplorerSettings {
    bool Maximized = false;
    QRect Placement;  // empty: the window's own
    TSplitterState LeftPanel;    // ExSplitter1.shrunken, Panel1.width
    TSplitterState FolderTree;   // ExSplitter2.shrunken, ctlTreeview.height
    bool ConfirmLaunchFile = true;
    bool FitToWindow = true;     // AlwaysFitToWindow
    QString LastOpenPath;
    bool ShowOnlyKnownFiles = false;
    bool ShowFoldersInListing = true;
    int ViewStyle = 4;           // Explorer.View
    int ThumbSize = 146;         // Explorer.ThumbSize
    int SortColumn = 0;          // Explorer.SortColumn (0 name, 1 size, 2 type, 3 modified)
    bool SortDescending = false; // Explorer.SortDescending
    QByteArray Columns;          // Explorer.Columns: the details header's widths and order
    int ResizeQuality = 0;
    uint32_t BorderColor = 0xFF000000;
    uint32_t BackColor1 = 0xFFFFFFFF;
    uint32_t BackColor2 = 0xFFEAEAEA;
    bool ShowImageBorder = false;
    bool ShowCheckeredBack = false;
    bool ShowImageDimensions = false;
    int MainToolbarImageSize = 24;  // ToolbarOptions\tbMainToolbar_ImageSize
    int ViewToolbarImageSize = 24;  // ToolbarOptions\tbView_ImageSize
};

// Reads the sections of File; a missing file gives the defaults.
TExplorerSettings ReadExplorerSettings(const QString& File);
// Writes every key; the placement only when not maximised, a splitter's
// size only when it is not collapsed. False when the file cannot be written.
bool WriteExplorerSettings(const QString& File, const TExplorerSettings& Settings);
