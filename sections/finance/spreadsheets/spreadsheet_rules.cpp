// The spreadsheet pane's plain rules (see spreadsheet_rules.h).
#include "sections/finance/spreadsheets/spreadsheet_rules.h"

#include "foundation/utils/text_utils.h"
#include "platform/spreadsheet/formula.h"

#include <QStringList>

#include <array>
#include <functional>

namespace zentavo::finance {

using spreadsheet::SheetBook;
using spreadsheet::SheetPosition;
using spreadsheet::SheetRect;
using spreadsheet::SheetStyle;

namespace {

using TRule = std::function<TSpreadsheetCommandRule(const TSpreadsheetCommandState&)>;

bool sheetOf(const TSpreadsheetCommandState& S) { return S.IsSheet; }
// ReadOnly outranks the user's right: a workbook opened read-only refuses edits even when MayEdit
// is set. The editing commands below build on this test, so a new condition for editing belongs
// here.
bool editOf(const TSpreadsheetCommandState& S) { return S.IsSheet && S.MayEdit && !S.ReadOnly; }
// The limit is strict because the command is about to add one page: at kSpreadsheetPageLimit - 1
// there is room for the last one, at the limit there is none. AddSpreadsheetPage and
// InsertSpreadsheetPage check the same limit again on the book itself.
bool roomFor(const TSpreadsheetCommandState& S) { return editOf(S) && S.PageCount < kSpreadsheetPageLimit; }

// For commands that are hidden whenever they are disabled; the first value is enabled, the second
// shown.
TSpreadsheetCommandRule same(bool On) { return {On, On}; }

// The single source for both the rule lookup and the list of names, so a command added here is
// known to both. The table is built on the first call and kept; each rule works from the state
// passed to it and remembers nothing between calls.
const std::vector<std::pair<QString, TRule>>& commandTable()
{
    static const std::vector<std::pair<QString, TRule>> table = [] {
        std::vector<std::pair<QString, TRule>> t;
        // This lambda refers to the local t and is used only while the table is built. The stored
        // rules capture nothing, so they stay valid after the builder has returned.
        const auto add = [&t](const char* Name, TRule Rule) { t.emplace_back(QString::fromLatin1(Name), Rule); };
        const auto onSheet = [](const TSpreadsheetCommandState& S) { return same(sheetOf(S)); };
        const auto onEdit = [](const TSpreadsheetCommandState& S) { return same(editOf(S)); };
        add("actMainMenuSpreadSheet", onSheet);
        add("actSSVisuals", onSheet);
        add("actNewSheet", [](const TSpreadsheetCommandState& S) { return same(roomFor(S)); });
        add("actInsertSheet", [](const TSpreadsheetCommandState& S) { return same(roomFor(S)); });
        add("actRemoveSheet", [](const TSpreadsheetCommandState& S) {
            return TSpreadsheetCommandRule{editOf(S) && S.PageCount > 1, roomFor(S)};
        });
        for (const char* name : {"actNextSheet", "actPrevPage"})
            add(name, [](const TSpreadsheetCommandState& S) {
                // Turning pages needs no right to edit. With a single page the command stays
                // visible but disabled, as there is no other page to go to.
                return TSpreadsheetCommandRule{sheetOf(S) && S.PageCount > 1, sheetOf(S)};
            });
        for (const char* name : {"actFormatCells", "actAddColumn", "actAddRow", "actDeleteColumn", "actDeleteRow",
                                 "actBold", "actItalic", "actUnderline", "actStrikeOut", "actLeftAlign",
                                 "actCenterAlign", "actRightAlign", "actFontColor", "actCellColor"})
            add(name, onEdit);
        add("actFunctionSum", [](const TSpreadsheetCommandState& S) {
            // The sum asks for more than one selected cell, but only to be enabled; its visibility
            // follows the right to edit, so it does not come and go as the selection changes.
            return TSpreadsheetCommandRule{editOf(S) && S.MultiCellSelection, editOf(S)};
        });
        for (const char* name : {"actFunctionAverage", "actFunctionCount", "actFunctionMax", "actFunctionMin",
                                 "actMergeCells", "actSplitCells", "actSortCells", "actSortCellsZA", "actCopyCells",
                                 "actPasteCells", "actSearchAndReplace"})
            add(name, onEdit);
        add("actUndo", [](const TSpreadsheetCommandState& S) {
            // An empty undo history only disables the command. Tying its visibility to CanUndo as
            // well would make the entry appear and vanish while the user works; redo below follows
            // the same pattern.
            return TSpreadsheetCommandRule{editOf(S) && S.CanUndo, editOf(S)};
        });
        add("actRedo", [](const TSpreadsheetCommandState& S) {
            return TSpreadsheetCommandRule{editOf(S) && S.CanRedo, editOf(S)};
        });
        add("actRecalc", [](const TSpreadsheetCommandState& S) {
            // Recalculation changes no stored right, so it is enabled on a read-only sheet too. It
            // is shown only while automatic calculation is off.
            return TSpreadsheetCommandRule{sheetOf(S), sheetOf(S) && !S.AutoCalc};
        });
        for (const char* name : {"actAutoCalc", "actShowSSGridLines", "actShowSSHeaders", "actShowSSPageBar",
                                 "actShowSSFormulas"})
            add(name, onSheet);
        for (const char* name : {"actAutoCellHeight", "actFixedRow"})
            add(name, [](const TSpreadsheetCommandState&) { return TSpreadsheetCommandRule{}; });
        // An import replaces the stored workbook, so it needs the right to
        // change spreadsheets beside the right to import.
        add("actImportExcel", [](const TSpreadsheetCommandState& S) {
            // This does not go through editOf, so ReadOnly has no say: an import stays available
            // for a workbook that is shown read-only.
            return same(sheetOf(S) && S.FoldersOpen && S.MayImport && S.MayEdit);
        });
        add("actExportAsExcel", [](const TSpreadsheetCommandState& S) {
            return same(sheetOf(S) && S.FoldersOpen && S.NodeFocused && S.MayExport);
        });
        add("actCreateLinkToSS", [](const TSpreadsheetCommandState& S) {
            // A link needs a spreadsheet that has an id; -1 means none, while 0 counts as valid.
            // Missing any of the folder, node or id only disables the command, whereas a missing
            // link right hides it.
            return TSpreadsheetCommandRule{sheetOf(S) && S.FoldersOpen && S.NodeFocused && S.SpreadSheetId >= 0 &&
                                               S.MayLink,
                                           sheetOf(S) && S.MayLink};
        });
        add("actNavAddSpreadsheet", [](const TSpreadsheetCommandState& S) {
            // The only rule that does not ask for an open sheet, since a spreadsheet can be added
            // while another kind of folder is open.
            return TSpreadsheetCommandRule{S.MayAdd && S.FoldersOpen && S.NodeFocused, S.MayAdd};
        });
        return t;
    }();
    return table;
}

}  // namespace

// Searches by exact, case-sensitive name and evaluates only the matching rule. An unknown name
// gives nullopt, which a caller can tell apart from a known command that is disabled and hidden.
std::optional<TSpreadsheetCommandRule> SpreadsheetCommandRule(const QString& Action,
                                                              const TSpreadsheetCommandState& State)
{
    for (const auto& [name, rule] : commandTable())
        if (name == Action)
            return rule(State);
    return std::nullopt;
}

QStringList SpreadsheetCommandNames()
{
    QStringList names;
    for (const auto& entry : commandTable())
        names << entry.first;
    return names;
}

// ---- Functions

QString SpreadsheetFunctionName(int Tag)
{
    // Tag is the position in this array, 0 for SUM up to 4 for MIN, so reordering the names
    // changes what existing tags insert. Any other tag gives an empty string, which
    // FunctionFormula takes as unknown.
    static const std::array<const char*, 5> names = {"SUM", "AVERAGE", "COUNT", "MAX", "MIN"};
    return Tag >= 0 && Tag < int(names.size()) ? QString::fromLatin1(names[size_t(Tag)]) : QString();
}

QString SheetRangeText(const SheetRect& Range)
{
    // Rows count from 0 in the book and from 1 in the text, so top 1 and bottom 3 are written as
    // rows 2 and 4. A single cell is written alone, without the colon.
    const auto cell = [](int Column, int Row) { return spreadsheet::columnLetters(Column) + QString::number(Row + 1); };
    const QString first = cell(Range.left, Range.top);
    if (Range.left == Range.right && Range.top == Range.bottom)
        return first;
    return first + QLatin1Char(':') + cell(Range.right, Range.bottom);
}

// The result goes into the row just below the selection, in its rightmost column: right 2 and
// bottom 3 give column 2, row 4. That cell lies outside the range, so the formula does not refer
// to itself. Nothing is returned for an invalid selection or one that reaches the last row.
std::optional<SheetPosition> FunctionTargetCell(const SheetRect& Selection)
{
    if (!Selection.isValid() || Selection.bottom + 1 >= spreadsheet::kSheetRows)
        return std::nullopt;
    return SheetPosition{Selection.right, Selection.bottom + 1};
}

// The selection is not checked here; FunctionTargetCell is what turns down an invalid one.
QString FunctionFormula(int Tag, const SheetRect& Selection)
{
    const QString name = SpreadsheetFunctionName(Tag);
    if (name.isEmpty())
        return {};
    return QLatin1Char('=') + name + QLatin1Char('(') + SheetRangeText(Selection) + QLatin1Char(')');
}

// ---- Palettes

int PaletteIndexOf(int Column, int Row)
{
    if (Column < 0 || Column >= kPaletteColumns || Row < 0 || Row >= kPaletteRows)
        return -1;
    // Cells are numbered row by row: with eight columns, column 3 of row 2 is 8 * 2 + 3 = 19. The
    // test on the next line keeps the index inside the book's palette even if the grid has more
    // cells than the palette has colours.
    const int index = kPaletteColumns * Row + Column;
    return index < SheetBook::kPaletteSize ? index : -1;
}

QString PaletteHint(int Index)
{
    // The hint counts from 1, so index 0 reads "Color: 1".
    return Index >= 0 && Index < SheetBook::kPaletteSize ? QStringLiteral("Color: %1").arg(Index + 1) : QString();
}

// ---- Cell formats

bool ApplyCellFormat(SheetBook& Book, int Page, const SheetRect& Range, const TCellFormatRequest& Request)
{
    if (Request.What == 0)
        return false;
    // What is a set of bits, and only the flagged properties are written. A selection with mixed
    // fonts can thus be made bold while each style keeps its own font name and size. An alignment
    // outside 1 to 3 leaves the horizontal alignment as it was.
    return Book.changeStyle(Page, Range, [&Request](SheetStyle* Style) {
        spreadsheet::SheetFont& font = Style->font;
        if (Request.What & cfFontName)
            font.name = Request.FontName;
        if (Request.What & cfFontSize)
            font.size = Request.FontSize;
        if (Request.What & cfAlignment) {
            switch (Request.Alignment) {
            case 1: Style->horizontal = spreadsheet::HorizontalAlignment::Left; break;
            case 2: Style->horizontal = spreadsheet::HorizontalAlignment::Centre; break;
            case 3: Style->horizontal = spreadsheet::HorizontalAlignment::Right; break;
            default: break;
            }
        }
        if (Request.What & cfBold)
            font.bold = Request.Bold;
        if (Request.What & cfItalic)
            font.italic = Request.Italic;
        if (Request.What & cfUnderline)
            font.underline = Request.Underline;
        if (Request.What & cfStrikeOut)
            font.strikeOut = Request.StrikeOut;
    });
}

bool ApplyCellColour(SheetBook& Book, int Page, const SheetRect& Range, int Colour, bool Background)
{
    if (Colour < 0 || Colour >= SheetBook::kPaletteSize)
        return false;
    return Book.changeStyle(Page, Range, [Colour, Background](SheetStyle* Style) {
        if (Background) {
            // Both brush colours get the same index, so the fill comes out in that colour
            // whichever of the two is used.
            Style->brushStyle = 0;
            Style->brushBackground = Colour;
            Style->brushForeground = Colour;
        } else {
            Style->font.colour = Colour;
        }
    });
}

// ---- Pages

bool MoveSpreadsheetPage(SheetBook& Book, int From, int To)
{
    if (From < 0 || To < 0 || From >= Book.pageCount() || To >= Book.pageCount() || From == To)
        return false;
    // A page object keeps its own visibility, so moving it keeps whether it
    // is shown; the check below guards that for every page.
    std::vector<std::pair<const spreadsheet::SheetPage*, bool>> shown;
    // Visibility is remembered by page address, not by index, because the move shifts the indexes
    // of the pages between From and To. This relies on the move keeping the page objects
    // themselves.
    for (int page = 0; page < Book.pageCount(); ++page)
        shown.emplace_back(&Book.page(page), Book.page(page).isVisible());
    if (!Book.movePage(From, To))
        return false;
    for (int page = 0; page < Book.pageCount(); ++page)
        for (const auto& [object, visible] : shown)
            if (object == &Book.page(page) && Book.page(page).isVisible() != visible)
                Book.page(page).setVisible(visible);
    return true;
}

QString NewPageName(const SheetBook& Book)
{
    // Counting starts one past the page count and goes up until a name is free; gaps below are not
    // filled. With Sheet1, Sheet2 and Sheet4 it tries Sheet4, finds it taken and returns Sheet5.
    for (int number = Book.pageCount() + 1;; ++number) {
        const QString name = QStringLiteral("Sheet%1").arg(number);
        if (Book.pageIndex(name) < 0)
            return name;
    }
}

int AddSpreadsheetPage(SheetBook& Book)
{
    // The limit is tested first, so a full book is never asked to add. Both a full book and a
    // refused add return -1; otherwise the result is the index of the new last page.
    if (Book.pageCount() >= kSpreadsheetPageLimit || !Book.addPage(NewPageName(Book)))
        return -1;
    return Book.pageCount() - 1;
}

int InsertSpreadsheetPage(SheetBook& Book, int Active)
{
    if (Book.pageCount() >= kSpreadsheetPageLimit || Active < 0 || Active >= Book.pageCount() ||
        !Book.insertPage(Active, NewPageName(Book)))
        return -1;
    // The index returned is that of the place directly after the active page, ready to be made the
    // active one.
    return Active + 1;
}

bool MayDeleteSpreadsheetPage(const SheetBook& Book, int Active)
{
    // Page 0 is refused even when other pages exist, so the book always keeps at least one page.
    return Book.pageCount() > 1 && Active > 0 && Active < Book.pageCount();
}

int NeighbourPage(const SheetBook& Book, int Active, bool Forward)
{
    const int count = Book.pageCount();
    if (count <= 0)
        return 0;
    // Adding count before the second remainder is needed because % keeps the sign in C++. Going
    // back from page 0 of 3 gives (-1 + 3) % 3 = 2, and going forward from page 2 gives 0. A
    // single page is its own neighbour.
    return ((Active + (Forward ? 1 : -1)) % count + count) % count;
}

// ---- Texts

QString DeletePageQuestion()
{
    return QStringLiteral("Are you sure you want to delete this spreadsheet page? Once deleted, you will not be able "
                          "to retrieve it.");
}

QString ReplacementsMessage(int Count) { return QStringLiteral("%1 replacement(s) have been made.").arg(Count); }

QString ImportQuestion()
{
    return QStringLiteral("This will completely replace your current SpreadSheet and all the pages within this "
                          "current spreadsheet, with the imported Excel file.");
}

QString ImportFailedMessage() { return QStringLiteral("Unable to import this file."); }

QString ExportFailedMessage()
{
    return QStringLiteral("Unable to save spreadsheet. Make sure the destination is writable and there's enough "
                          "disk space.");
}

QString PartlyReadWarning()
{
    return QStringLiteral("This spreadsheet could not be read completely. It is shown read-only so that the stored "
                          "workbook is kept.");
}

QString UnknownFunctionsWarning()
{
    return QStringLiteral("This spreadsheet uses functions that the program does not know. Its cells show the values "
                          "they had; it is shown read-only so that the stored workbook is kept.");
}

// Only strips characters from the caption and adds no extension; WithXlsExtension does that
// separately.
QString SpreadsheetExportFileName(const QString& Caption) { return RemoveFileNameChars(Caption); }

QString WithXlsExtension(const QString& Name)
{
    // The case is ignored, so "Budget.XLS" stays as it is, while "Budget.2" becomes
    // "Budget.2.xls".
    return Name.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) ? Name : Name + QStringLiteral(".xls");
}

}  // namespace zentavo::finance
