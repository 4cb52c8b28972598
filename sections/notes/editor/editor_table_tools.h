// The Table page's values and rules without its widgets: what the page shows
// for the table at the caret (the edited cell, else the selected cells, the
// last one winning), how one control's change goes into the table, and the
// background picture entries by their tags.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QString>

#include <utility>
#include <vector>

enum class TTableProperty {
    CellHeight, CellWidth, CellBorderWidth, CellPadding, CellSpacingH, CellSpacingV,
    TableWidth, TableBorderWidth, TableSpacingH, TableSpacingV,
    CellBorderColor, CellColor, TableBorderColor, TableColor,
};

// Tags of the background entries.
namespace BackImageTag {
inline constexpr int LoadCell = 0, SaveCell = 50, ClearCell = 100, CellTiled = 2, CellStretched = 3, CellCentered = 4;
inline constexpr int LoadTable = 1000, SaveTable = 2000, ClearTable = 101, TableTiled = 20, TableStretched = 30,
                     TableCentered = 40;
}  // namespace BackImageTag

struct TTableToolValues {
    bool enabled = false;
    // Widths: the number shown and whether the box has the "%" postfix (0
    // is shown as "Auto").
    int tableWidth = 0;
    bool tableWidthPercent = false;
    int tableBorderWidth = 0, cellBorderWidth = 0, cellPadding = 0;
    int cellSpacingH = 0, cellSpacingV = 0, tableSpacingH = 0, tableSpacingV = 0;
    TColor tableColor = clNone, tableBorderColor = clNone, cellBorderColor = clNone, cellColor = 0;
    int cellWidth = 0, cellHeight = 0;
    bool cellWidthPercent = false, cellHeightPercent = false;
    TableBackStyle tableBackStyle = TableBackStyle::ColorOnly, cellBackStyle = TableBackStyle::ColorOnly;
    bool tableHasPicture = false, cellHasPicture = false;
};

using TCellList = std::vector<std::pair<int, int>>;

// The cells a cell property goes to: the edited cell, else the selected ones.
TCellList TargetCells(const std::optional<std::pair<int, int>>& EditedCell, const TCellList& Selected);

// The page's values for Table (the cell values from Cells, the last winning;
// the cell colour black when there is none).
TTableToolValues ReadTableTools(const RichTable& Table, const TCellList& Cells);

// A best width as stored: minus the value with the "%" postfix, else its
// absolute value (0: automatic).
int StoredWidth(int Value, bool Percent);
// The width box's postfix after the user typed Text: "%" when it holds one,
// unchanged (Current) when it holds "Auto", else none.
bool WidthPostfixAfterTyping(const QString& Text, bool Current);

// One control's change: Value for the number boxes (Percent for the width
// boxes), Color for the colour items (clNone: transparent). A table colour
// or a cell colour also makes the background colour only.
void ApplyTableProperty(RichTable& Table, const TCellList& Cells, TTableProperty Property, int Value, bool Percent,
                        TColor Color = clNone);
bool IsColorProperty(TTableProperty Property);

// A background entry by tag; Picture is the loaded picture of the two load
// tags (a picture is given to these only). Save tags change nothing here.
void ApplyBackImage(RichTable& Table, const TCellList& Cells, int Tag, const Picture& Picture = {});
