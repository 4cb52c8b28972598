// The planner window's settings in section "Planner" of the settings file:
// its placement, panels, overlay switches and colours, the planner control's
// display switches, the splitters, the folder view's spacing and the links
// list's columns. Reading applies a key only when the file holds it;
// writing writes every key in one fixed order. The window reads at creation
// and writes at close; the tests read the file with Python's configparser.
#pragma once

#include "foundation/forms/section/section_frame_parts.h"

#include <array>

class TvelmRegistry;

inline constexpr const char* kPlannerSection = "Planner";

// The window's values, its placement first.
struct TPlannerWindowSettings : TWindowPlacement {
    bool SectionHeaderVisible = true;
    bool StatusBarVisible = true;
    int RecordTab = 0;
    bool OverlayAppointments = false, OverlayAppOrigColor = true;
    int OverlayAppColor = 65535;
    bool OverlayTasks = false, OverlayTaskOrigColor = true;
    int OverlayTaskColor = 16777215;
    bool LegendVisible = true;
    // Event gradients, month gradients, day gradients, day numbers, event shadows.
    std::array<bool, 5> GridSwitches{true, true, true, true, true};
    int DetailsHeight = 180;
    bool DetailsShrunken = false;
    int LeftWidth = 230;
    bool LeftShrunken = false;
    // The folder view: page margins left, right, top, bottom; spacing
    // across and down; block width.
    std::array<int, 4> FolderMargins{10, 10, 10, 10};
    int FolderSpacingH = 10, FolderSpacingV = 10, FolderBlockWidth = 100;
    // The links list's columns "Name", "Details", "Date".
    struct TColumn {
        int Width, Position;
        bool Visible;
    };
    std::array<TColumn, 3> LinkColumns{{{150, 0, true}, {100, 1, true}, {100, 2, true}}};
    int LinksSortColumn = -1, LinksSortDirection = 0;
};

// Reads the open key of Registry (only the keys present).
void ReadPlannerSettings(TvelmRegistry& Registry, TPlannerWindowSettings& Settings);
// Writes every key into the open key of Registry, in the stored order: the
// placement (only with a border; the sizes only when not maximized), the
// panels, the tab, the appointment and task overlays, the legend, the five
// switches, the details height (only when not collapsed) and its collapse,
// the left width (the same) and its collapse, the folder view, the columns
// and the sorting.
void WritePlannerSettings(TvelmRegistry& Registry, const TPlannerWindowSettings& Settings);
