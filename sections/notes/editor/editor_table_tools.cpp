// The Table page's rules (see editor_table_tools.h).
#include "sections/notes/editor/editor_table_tools.h"

#include <cstdlib>

namespace {

// The sign of a stored size carries its unit: negative means percent. So -50 shows as 50 with the
// percent flag set, and 120 shows as 120 without it. StoredWidth is the way back.
void showWidth(int Stored, int& Shown, bool& Percent)
{
    Percent = Stored < 0;
    Shown = std::abs(Stored);
}

}  // namespace

// A cell being edited wins over the selection. With neither, the list is empty and cell changes
// have no effect, while table changes still work.
TCellList TargetCells(const std::optional<std::pair<int, int>>& EditedCell, const TCellList& Selected)
{
    if (EditedCell)
        return {*EditedCell};
    return Selected;
}

TTableToolValues ReadTableTools(const RichTable& Table, const TCellList& Cells)
{
    TTableToolValues v;
    v.enabled = true;
    showWidth(Table.bestWidth, v.tableWidth, v.tableWidthPercent);
    v.tableBorderWidth = Table.borderWidth;
    v.cellBorderWidth = Table.cellBorderWidth;
    v.cellPadding = Table.cellPadding;
    v.cellSpacingH = Table.cellHSpacing;
    v.cellSpacingV = Table.cellVSpacing;
    v.tableSpacingH = Table.borderHSpacing;
    v.tableSpacingV = Table.borderVSpacing;
    v.tableColor = Table.color;
    v.tableBorderColor = Table.borderColor;
    v.cellBorderColor = Table.cellBorderColor;
    v.tableBackStyle = Table.backStyle;
    v.tableHasPicture = !Table.backPicture.isEmpty();
    v.cellColor = 0;
    // Each valid cell overwrites the values of the one before, so with several cells the last
    // valid one is shown. Without any, the colour stays 0 and the other cell fields keep their
    // defaults.
    for (const auto& [row, col] : Cells) {
        // Positions outside the table are passed over, so Table.cell is called only with a row and
        // column that exist.
        if (row < 0 || col < 0 || row >= Table.rows() || col >= Table.cols())
            continue;
        const RichCell& cell = Table.cell(row, col);
        v.cellColor = cell.color;
        showWidth(cell.bestWidth, v.cellWidth, v.cellWidthPercent);
        showWidth(cell.bestHeight, v.cellHeight, v.cellHeightPercent);
        v.cellBackStyle = cell.backStyle;
        v.cellHasPicture = !cell.backPicture.isEmpty();
    }
    return v;
}

// The sign of Value is dropped first, so 30 and -30 percent both become -30. Zero percent is
// stored as 0, which reads back as not percent.
int StoredWidth(int Value, bool Percent)
{
    return Percent ? -std::abs(Value) : std::abs(Value);
}

bool WidthPostfixAfterTyping(const QString& Text, bool Current)
{
    // The percent sign is tested first, so it decides even beside "Auto". "Auto" alone keeps the
    // current unit, and a bare number such as "50" switches percent off. The match on "Auto" is
    // case-sensitive.
    if (Text.contains(QLatin1Char('%')))
        return true;
    if (Text.contains(QLatin1String("Auto")))
        return Current;
    return false;
}

// For these four properties ApplyTableProperty uses Color and ignores Value and Percent; for the
// rest it is the other way round.
bool IsColorProperty(TTableProperty Property)
{
    switch (Property) {
    case TTableProperty::CellBorderColor:
    case TTableProperty::CellColor:
    case TTableProperty::TableBorderColor:
    case TTableProperty::TableColor: return true;
    default: return false;
    }
}

void ApplyTableProperty(RichTable& Table, const TCellList& Cells, TTableProperty Property, int Value, bool Percent,
                        TColor Color)
{
    // Runs a change on each listed cell inside the table and skips the others, so an empty list
    // changes nothing.
    auto eachCell = [&](auto&& Change) {
        for (const auto& [row, col] : Cells)
            if (row >= 0 && col >= 0 && row < Table.rows() && col < Table.cols())
                Change(Table.cell(row, col));
    };
    switch (Property) {
    case TTableProperty::TableWidth: Table.bestWidth = StoredWidth(Value, Percent); break;
    case TTableProperty::TableBorderWidth: Table.borderWidth = Value; break;
    case TTableProperty::CellBorderWidth: Table.cellBorderWidth = Value; break;
    case TTableProperty::CellPadding: Table.cellPadding = Value; break;
    case TTableProperty::CellSpacingH: Table.cellHSpacing = Value; break;
    case TTableProperty::CellSpacingV: Table.cellVSpacing = Value; break;
    case TTableProperty::TableSpacingH: Table.borderHSpacing = Value; break;
    case TTableProperty::TableSpacingV: Table.borderVSpacing = Value; break;
    case TTableProperty::TableColor:
        Table.color = Color;
        // Choosing a colour also switches the background to colour only. The picture itself stays
        // stored in the table.
        Table.backStyle = TableBackStyle::ColorOnly;
        break;
    case TTableProperty::TableBorderColor: Table.borderColor = Color; break;
    case TTableProperty::CellBorderColor: Table.cellBorderColor = Color; break;
    case TTableProperty::CellColor:
        eachCell([&](RichCell& Cell) {
            Cell.color = Color;
            Cell.backStyle = TableBackStyle::ColorOnly;
        });
        break;
    case TTableProperty::CellWidth: eachCell([&](RichCell& Cell) { Cell.bestWidth = StoredWidth(Value, Percent); }); break;
    case TTableProperty::CellHeight:
        eachCell([&](RichCell& Cell) { Cell.bestHeight = StoredWidth(Value, Percent); });
        break;
    }
}

// The table's tags are dealt with first and return at once, so they never touch a cell. Any other
// tag goes on to the loop, where an unknown one changes nothing.
void ApplyBackImage(RichTable& Table, const TCellList& Cells, int Tag, const Picture& Picture)
{
    using namespace BackImageTag;
    switch (Tag) {
    case LoadTable:
        Table.backPicture = Picture;
        // A new picture is tiled only if no picture style was set; a table already stretched or
        // centred keeps its style.
        if (Table.backStyle == TableBackStyle::ColorOnly)
            Table.backStyle = TableBackStyle::Tiled;
        return;
    case TableTiled: Table.backStyle = TableBackStyle::Tiled; return;
    case TableStretched: Table.backStyle = TableBackStyle::Stretched; return;
    case TableCentered: Table.backStyle = TableBackStyle::Centered; return;
    // Only the style changes here. The picture stays in the table, so a later TableTiled shows it
    // again.
    case ClearTable: Table.backStyle = TableBackStyle::ColorOnly; return;
    default: break;
    }
    for (const auto& [row, col] : Cells) {
        if (row < 0 || col < 0 || row >= Table.rows() || col >= Table.cols())
            continue;
        RichCell& cell = Table.cell(row, col);
        switch (Tag) {
        case LoadCell:
            cell.backPicture = Picture;
            // The same rule as for the table, decided for each cell: cells in one selection can
            // end up with different styles.
            if (cell.backStyle == TableBackStyle::ColorOnly)
                cell.backStyle = TableBackStyle::Tiled;
            break;
        case CellTiled: cell.backStyle = TableBackStyle::Tiled; break;
        case CellStretched: cell.backStyle = TableBackStyle::Stretched; break;
        case CellCentered: cell.backStyle = TableBackStyle::Centered; break;
        case ClearCell: cell.backStyle = TableBackStyle::ColorOnly; break;
        default: break;
        }
    }
}
