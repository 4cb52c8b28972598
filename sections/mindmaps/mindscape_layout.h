// The settings of the mind maps window in section "Zurezuvid" of the
// settings file: the window's own values (TMindscapeLayout) and the canvas
// options of its two canvases. Reading applies a key only when the file
// has it, so a value the file does not hold keeps what the window set at
// creation. Colours are the 32-bit ARGB pattern written as a signed
// decimal number. The window (mindscape_form.h) reads at creation and
// writes at close; the tests read the file with Python's configparser.
#pragma once

#include "foundation/forms/section/section_frame_parts.h"

#include <QString>
#include <QStringList>

class TMindscapeModel;
class TvelmRegistry;

inline constexpr const char* kMindscapeSection = "Zurezuvid";

// The window's values beside the canvases, its placement first.
struct TMindscapeLayout : TWindowPlacement {
    bool SectionHeaderVisible = true;
    bool StatusBarVisible = true;
    int FlagTag = 1;       // TBXSubmenuItem31.tag
    int RecordTab = 0;     // RecordTabs.index
    bool NavShrunken = false;
    int NavWidth = 220;
    bool CellsNavShrunken = false;
    int CellsNavHeight = 200;
    int LinksSortColumn = 0, LinksSortDirection = 0;
    QStringList QuickSearchHistory;
    QString QuickSearchText;
};

// Reads the open key of Registry into Layout, the map canvas Map and the
// folder canvas Folder (only the keys present).
void ReadMindscapeLayout(TvelmRegistry& Registry, TMindscapeLayout& Layout, TMindscapeModel& Map,
                         TMindscapeModel& Folder);
// Writes every key into the open key of Registry.
void WriteMindscapeLayout(TvelmRegistry& Registry, const TMindscapeLayout& Layout, const TMindscapeModel& Map,
                          const TMindscapeModel& Folder);
