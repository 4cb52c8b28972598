// The spreadsheet pane's rules that need no screen: which of its commands
// are enabled and shown for the open folder, the user's rights and the
// workbook's state; the cell a function of the selection goes to and its
// formula; the colour palettes' cells; the page moves with their limits;
// the cell format the toolbar asks for; and the texts the pane shows. The
// pane (spreadsheet_pane.h) asks these and does what they say.
#pragma once

#include "platform/spreadsheet/sheet_book.h"
#include "platform/spreadsheet/sheet_operations.h"

#include <QString>

#include <optional>

namespace zentavo::finance {

// The rights the pane's commands need.
inline constexpr int kRightAddSpreadsheets = 107;
inline constexpr int kRightEditSpreadsheets = 108;
inline constexpr int kRightImport = 13;
inline constexpr int kRightExport = 14;
inline constexpr int kRightAddRelatedLinks = 23;
// A workbook holds at most this many pages.
inline constexpr int kSpreadsheetPageLimit = 50;
// The item type of a spreadsheet in links.
inline constexpr int kSpreadsheetLinkType = 82000;

// What the command rules look at.
struct TSpreadsheetCommandState {
    bool IsSheet = false;          // the open finance folder is a spreadsheet
    bool ReadOnly = false;         // the workbook is shown read-only (kept as stored)
    bool MayAdd = false;           // "Add Spreadsheets"
    bool MayEdit = false;          // "Edit Spreadsheets"
    bool MayImport = false;        // "Import"
    bool MayExport = false;        // "Export"
    bool MayLink = false;          // "Add Related Links"
    bool FoldersOpen = false;
    bool NodeFocused = false;
    int SpreadSheetId = -1;        // CurrentSpreadSheetID
    int PageCount = 1;
    bool MultiCellSelection = false;
    bool CanUndo = false, CanRedo = false;
    bool AutoCalc = true;
};

struct TSpreadsheetCommandRule {
    bool Enabled = false;
    bool Shown = false;
    bool operator==(const TSpreadsheetCommandRule& Other) const = default;
};

// The rule of the command named Action (its object name, "actNewSheet");
// nothing for a name the pane does not have.
std::optional<TSpreadsheetCommandRule> SpreadsheetCommandRule(const QString& Action,
                                                              const TSpreadsheetCommandState& State);
// Every command name the rules know, in the order of the table.
QStringList SpreadsheetCommandNames();

// ---- Functions of the selection ("Sum", "Average", "Count", "Max", "Min").
// The name for the command's tag 0 .. 4; empty for any other.
QString SpreadsheetFunctionName(int Tag);
// The selection's reference in A1 notation ("A1:B5", "C3" for one cell).
QString SheetRangeText(const spreadsheet::SheetRect& Range);
// Where the function goes: the selection's right-most column, one row
// below its bottom row (nothing below the last row).
std::optional<spreadsheet::SheetPosition> FunctionTargetCell(const spreadsheet::SheetRect& Selection);
// "=" Name "(" reference ")".
QString FunctionFormula(int Tag, const spreadsheet::SheetRect& Selection);

// ---- The colour palettes: 8 columns by 7 rows.
inline constexpr int kPaletteColumns = 8;
inline constexpr int kPaletteRows = 7;
// The palette index of the cell (column, row), or -1 outside 0 .. 55.
int PaletteIndexOf(int Column, int Row);
// "Color: " and the index + 1; empty outside the palette.
QString PaletteHint(int Index);

// ---- The cell format of the toolbar: each bit names a part to change.
enum TCellFormatBit : int {
    cfAlignment = 1,
    cfFontName = 2,
    cfFontSize = 4,
    cfBold = 8,
    cfItalic = 16,
    cfUnderline = 32,
    cfStrikeOut = 64,
};
struct TCellFormatRequest {
    int What = 0;        // TCellFormatBit values or-ed
    int Alignment = 0;   // 1 left, 2 centre, 3 right
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    QString FontName;
    int FontSize = 0;
};
// Changes the cells of Range on Page as one step of the book's history;
// false when nothing changed.
bool ApplyCellFormat(spreadsheet::SheetBook& Book, int Page, const spreadsheet::SheetRect& Range,
                     const TCellFormatRequest& Request);
// Sets the font colour (or, with Background, the fill's colour) of every
// cell of Range to palette index Colour, as one step.
bool ApplyCellColour(spreadsheet::SheetBook& Book, int Page, const spreadsheet::SheetRect& Range, int Colour,
                     bool Background);

// ---- Pages.
// Moves page From to index To (each page keeping whether it is shown); one
// step. False on a bad index or no move.
bool MoveSpreadsheetPage(spreadsheet::SheetBook& Book, int From, int To);
// A name for a new page that no page has yet ("Sheet2", "Sheet3", ...).
QString NewPageName(const spreadsheet::SheetBook& Book);
// "Add a New Page": a page at the end; its index, or -1 at the limit.
int AddSpreadsheetPage(spreadsheet::SheetBook& Book);
// "Insert New Page": a page before Active; the index Active's page has
// afterwards, or -1 at the limit.
int InsertSpreadsheetPage(spreadsheet::SheetBook& Book, int Active);
// Whether "Delete Current Page" acts on Active (never the first page, nor
// the only one).
bool MayDeleteSpreadsheetPage(const spreadsheet::SheetBook& Book, int Active);
// The page after (Forward) or before Active, wrapping around.
int NeighbourPage(const spreadsheet::SheetBook& Book, int Active, bool Forward);

// ---- Texts.
QString DeletePageQuestion();
QString ReplacementsMessage(int Count);
QString ImportQuestion();
QString ImportFailedMessage();
QString ExportFailedMessage();
QString PartlyReadWarning();
QString UnknownFunctionsWarning();
// The export's proposed file name: the folder's caption without the
// characters a file name cannot hold.
QString SpreadsheetExportFileName(const QString& Caption);
// Name with the extension ".xls" (kept when it has it already).
QString WithXlsExtension(const QString& Name);

}  // namespace zentavo::finance
