// The spreadsheet pane's plain rules: the command table at its limits, the
// function of a selection, the palettes' cells, the cell format as one step
// of the history, page moves keeping hidden pages hidden, the page limits,
// and the stored bytes read completely, in part or not at all.
#include "sections/finance/spreadsheets/spreadsheet_rules.h"
#include "sections/finance/spreadsheets/spreadsheet_store.h"

#include "platform/spreadsheet/sheet_book.h"
#include "sections/finance/xls/xls_workbook_writer.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using namespace zentavo::finance;
using zentavo::spreadsheet::SheetBook;
using zentavo::spreadsheet::SheetRect;

// The baseline of the command tests: a spreadsheet open with all five rights, several cells
// selected and an id of 7. ReadOnly, CanUndo and CanRedo keep their false defaults and AutoCalc
// its true one, so a test changes just the field whose effect it wants to see.
TSpreadsheetCommandState editor(int Pages)
{
    TSpreadsheetCommandState s;
    s.IsSheet = s.MayAdd = s.MayEdit = s.MayImport = s.MayExport = s.MayLink = true;
    s.FoldersOpen = s.NodeFocused = true;
    s.SpreadSheetId = 7;
    s.PageCount = Pages;
    s.MultiCellSelection = true;
    return s;
}

// An unknown name is recorded as a failure under that name, but the caller still gets a disabled
// and hidden rule, so the rest of the test runs on instead of reading an empty optional.
TSpreadsheetCommandRule ruleOf(const char* Name, const TSpreadsheetCommandState& State)
{
    const std::optional<TSpreadsheetCommandRule> rule = SpreadsheetCommandRule(QString::fromLatin1(Name), State);
    EXPECT_TRUE(rule.has_value()) << Name;
    return rule.value_or(TSpreadsheetCommandRule{});
}

TEST(SpreadsheetCommandRules, PageCommandsFollowTheLimitOfFiftyPages)
{
    // Each pair is {Enabled, Shown}. The rows sit on both sides of the two limits: 1 to 2 pages,
    // where removing and moving on become possible, and 49 to 50, where adding and inserting stop.
    const struct {
        int Pages;
        TSpreadsheetCommandRule Add, Insert, Remove, Next;
    } cases[] = {
        {1, {true, true}, {true, true}, {false, true}, {false, true}},
        {2, {true, true}, {true, true}, {true, true}, {true, true}},
        {49, {true, true}, {true, true}, {true, true}, {true, true}},
        // At the limit the three are hidden; deleting stays possible only by
        // the rule, not on screen.
        {50, {false, false}, {false, false}, {true, false}, {true, true}},
    };
    for (const auto& c : cases) {
        const TSpreadsheetCommandState state = editor(c.Pages);
        EXPECT_EQ(ruleOf("actNewSheet", state), c.Add) << c.Pages;
        EXPECT_EQ(ruleOf("actInsertSheet", state), c.Insert) << c.Pages;
        EXPECT_EQ(ruleOf("actRemoveSheet", state), c.Remove) << c.Pages;
        EXPECT_EQ(ruleOf("actNextSheet", state), c.Next) << c.Pages;
    }
}

TEST(SpreadsheetCommandRules, EditingNeedsTheRightAndAWorkbookThatReadCompletely)
{
    TSpreadsheetCommandState state = editor(3);
    state.MultiCellSelection = false;
    // With one cell selected the sum is shown but disabled, while the average stays enabled: the
    // need for several cells is the sum's and not shared by the average.
    EXPECT_EQ(ruleOf("actFunctionSum", state), (TSpreadsheetCommandRule{false, true}));
    EXPECT_EQ(ruleOf("actFunctionAverage", state), (TSpreadsheetCommandRule{true, true}));
    // The one flag drives both fields, so each pass has exactly one obstacle: false takes the
    // right away from a complete workbook, true leaves the right but makes the workbook read-only.
    // Either must be enough to disable editing.
    for (bool readOnly : {false, true}) {
        TSpreadsheetCommandState limited = editor(3);
        // Either the right is missing or the workbook read only in part.
        limited.MayEdit = readOnly;
        limited.ReadOnly = readOnly;
        // Names without a rule are passed over here, since ruleOf would record a failure for them.
        for (const char* name : {"actBold", "actFunctionSum", "actNewSheet", "actUndo", "actSortCellsZA",
                                 "actSearchAndReplace", "actMergeCells", "actRowHeight"})
            if (SpreadsheetCommandRule(QString::fromLatin1(name), limited)) {
                EXPECT_FALSE(ruleOf(name, limited).Enabled) << name << " read-only " << readOnly;
            }
        // An import replaces a workbook kept as stored, but needs the right.
        EXPECT_EQ(ruleOf("actImportExcel", limited).Enabled, readOnly);
        // What only reads the book stays.
        EXPECT_TRUE(ruleOf("actExportAsExcel", limited).Enabled);
        // Moving between pages and showing grid lines do not change the stored workbook, so
        // neither obstacle may disable them.
        EXPECT_TRUE(ruleOf("actNextSheet", limited).Enabled);
        EXPECT_TRUE(ruleOf("actShowSSGridLines", limited).Enabled);
    }
    // In a folder that is not a spreadsheet every command but one has to be hidden, even with all
    // rights. Looping over the table's own names brings a command added later under the same
    // check.
    TSpreadsheetCommandState ledger = editor(3);
    ledger.IsSheet = false;
    for (const QString& name : SpreadsheetCommandNames())
        if (name != QLatin1String("actNavAddSpreadsheet")) {
            // The temporary byte array lives until the end of the full expression, so the pointer
            // stays valid while ruleOf runs.
            EXPECT_FALSE(ruleOf(name.toLatin1().constData(), ledger).Shown) << name.toStdString();
        }
    EXPECT_EQ(ruleOf("actNavAddSpreadsheet", ledger), (TSpreadsheetCommandRule{true, true}));
    // A known command may have a rule that is neither enabled nor shown, even for a full editor.
    // That differs from the unknown name below, which has no rule at all.
    EXPECT_EQ(ruleOf("actAutoCellHeight", state), TSpreadsheetCommandRule{});
    EXPECT_FALSE(SpreadsheetCommandRule(QStringLiteral("actNoSuchThing"), state).has_value());
}

TEST(SpreadsheetCommandRules, RecalculateIsShownOnlyWithoutAutomaticCalculation)
{
    TSpreadsheetCommandState state = editor(1);
    // Automatic calculation decides only whether the command is seen; it stays enabled in both
    // cases.
    EXPECT_EQ(ruleOf("actRecalc", state), (TSpreadsheetCommandRule{true, false}));
    state.AutoCalc = false;
    EXPECT_EQ(ruleOf("actRecalc", state), (TSpreadsheetCommandRule{true, true}));
    // A missing right hides the link command altogether, whereas a missing spreadsheet id (-1)
    // leaves it visible but disabled.
    state.MayLink = false;
    EXPECT_EQ(ruleOf("actCreateLinkToSS", state), TSpreadsheetCommandRule{});
    state.MayLink = true;
    state.SpreadSheetId = -1;
    EXPECT_EQ(ruleOf("actCreateLinkToSS", state), (TSpreadsheetCommandRule{false, true}));
}

TEST(SpreadsheetFunctions, GoBelowTheSelectionsRightMostColumn)
{
    // The rectangles are left, top, right, bottom, counted from 0. {0, 0, 1, 4} is A1:B5, so its
    // result goes to column 1, row 5, which is B6. The MAX case crosses from one-letter to
    // two-letter columns: 25 is Z and 27 is AB.
    const struct {
        int Tag;
        SheetRect Range;
        const char* Formula;
        int Column, Row;
    } cases[] = {
        {0, {0, 0, 1, 4}, "=SUM(A1:B5)", 1, 5},
        {1, {2, 2, 2, 2}, "=AVERAGE(C3)", 2, 3},
        {2, {0, 9, 3, 9}, "=COUNT(A10:D10)", 3, 10},
        {3, {25, 0, 27, 1}, "=MAX(Z1:AB2)", 27, 2},
        {4, {0, 0, 0, 1}, "=MIN(A1:A2)", 0, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FunctionFormula(c.Tag, c.Range), QString::fromLatin1(c.Formula));
        const auto target = FunctionTargetCell(c.Range);
        // This has to be an ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(target->column, c.Column) << c.Formula;
        EXPECT_EQ(target->row, c.Row) << c.Formula;
    }
    // Tag 5 is the first past the five functions. The second range ends on row 65535, the last
    // one, so there is no row left for a result.
    EXPECT_TRUE(FunctionFormula(5, {0, 0, 1, 1}).isEmpty());
    EXPECT_FALSE(FunctionTargetCell({0, 65534, 0, 65535}).has_value());
}

TEST(SpreadsheetPalette, CellsNumberRowByRowWithTheirHints)
{
    // The index is row times 8 plus column: 2 * 8 + 3 = 19. The hint counts from 1 and therefore
    // says 20.
    EXPECT_EQ(PaletteIndexOf(3, 2), 19);
    EXPECT_EQ(PaletteHint(PaletteIndexOf(3, 2)), QStringLiteral("Color: 20"));
    EXPECT_EQ(PaletteIndexOf(0, 0), 0);
    EXPECT_EQ(PaletteIndexOf(7, 6), 55);
    // Column 8 has to be refused by its own limit: the plain sum would give 8, a valid index that
    // belongs to column 0 of the next row.
    EXPECT_EQ(PaletteIndexOf(8, 0), -1);
    // Row 7 would give 56, one past the last index, 55.
    EXPECT_EQ(PaletteIndexOf(0, 7), -1);
    EXPECT_TRUE(PaletteHint(56).isEmpty());
}

// Fills the caller's book and returns that same book, not a copy. The page at index n is named
// "Sheet" and n + 1, which the expected names in the page tests rely on.
SheetBook& bookOfPages(SheetBook& Book, int Pages)
{
    Book.beginLoad();
    for (int n = 0; n < Pages; ++n)
        Book.addPage(QStringLiteral("Sheet%1").arg(n + 1));
    Book.endLoad();
    return Book;
}

TEST(SpreadsheetCellFormat, BoldOnABlockIsOneStepThatOneUndoTakesBack)
{
    SheetBook book;
    bookOfPages(book, 1);
    const QLocale c = QLocale::c();
    book.enterText(0, 0, 0, QStringLiteral("a"), c);
    book.enterText(0, 1, 1, QStringLiteral("2"), c);
    // Taken after the texts are entered, so that the comparison below counts only what the
    // formatting adds.
    const int steps = int(book.history().undoCount());
    TCellFormatRequest bold;
    // Italic is left out of the mask, so the request leaves that part of the cells' style alone.
    bold.What = cfBold | cfAlignment | cfFontSize;
    bold.Bold = true;
    bold.Alignment = 3;
    bold.FontSize = 14;
    // The block is A1:B2, but only A1 and B2 hold text. The two empty cells must take the style as
    // well.
    ASSERT_TRUE(ApplyCellFormat(book, 0, {0, 0, 1, 1}, bold));
    EXPECT_EQ(int(book.history().undoCount()), steps + 1);
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 2; ++row) {
            const auto& style = book.styles().at(book.page(0).cell(column, row).style);
            EXPECT_TRUE(style.font.bold);
            EXPECT_FALSE(style.font.italic);
            EXPECT_EQ(style.font.size, 14);
            EXPECT_EQ(style.horizontal, zentavo::spreadsheet::HorizontalAlignment::Right);
        }
    // The cell diagonally outside the block still has style 0, so the change did not spill over
    // the range.
    EXPECT_EQ(book.page(0).cell(2, 2).style, 0);
    ASSERT_TRUE(book.undo());
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 2; ++row)
            EXPECT_FALSE(book.styles().at(book.page(0).cell(column, row).style).font.bold);
    // The text is still there, so the undo took back the formatting and not the entry made before
    // it.
    EXPECT_EQ(book.page(0).cell(0, 0).value.text, QStringLiteral("a"));
    // The same index range serves font and fill, but each call sets its own field. Index 56 is
    // refused because the palette ends at 55.
    ASSERT_TRUE(ApplyCellColour(book, 0, {1, 0, 1, 0}, 19, false));
    EXPECT_EQ(book.styles().at(book.page(0).cell(1, 0).style).font.colour, 19);
    ASSERT_TRUE(ApplyCellColour(book, 0, {1, 0, 1, 0}, 5, true));
    EXPECT_EQ(book.styles().at(book.page(0).cell(1, 0).style).brushBackground, 5);
    EXPECT_FALSE(ApplyCellColour(book, 0, {1, 0, 1, 0}, 56, true));
}

// Marks a hidden page with "*", so that one list comparison checks order and visibility together.
QStringList pageNames(const SheetBook& Book)
{
    QStringList names;
    for (int page = 0; page < Book.pageCount(); ++page)
        names << Book.page(page).name() + (Book.page(page).isVisible() ? "" : "*");
    return names;
}

TEST(SpreadsheetPages, MovingAPageKeepsHiddenPagesHidden)
{
    SheetBook book;
    bookOfPages(book, 5);
    book.setPageVisible(1, false);
    book.setPageVisible(4, false);
    // The target is the index the page has after the move: Sheet1 goes from 0 to 3 and the three
    // pages between slide down by one. Sheet2 takes its hidden state along to index 0.
    ASSERT_TRUE(MoveSpreadsheetPage(book, 0, 3));
    EXPECT_EQ(pageNames(book), (QStringList{"Sheet2*", "Sheet3", "Sheet4", "Sheet1", "Sheet5*"}));
    // Now a hidden page itself moves, and backwards; the pages before it slide up by one.
    ASSERT_TRUE(MoveSpreadsheetPage(book, 4, 0));
    EXPECT_EQ(pageNames(book), (QStringList{"Sheet5*", "Sheet2*", "Sheet3", "Sheet4", "Sheet1"}));
    // Moving a page onto itself is no move, and 5 is one past the last index of five pages.
    EXPECT_FALSE(MoveSpreadsheetPage(book, 2, 2));
    EXPECT_FALSE(MoveSpreadsheetPage(book, 0, 5));
}

TEST(SpreadsheetPages, AddingStopsAtFiftyAndTheNeighboursWrap)
{
    SheetBook book;
    // Two short of the limit, so one page added and one inserted fill the book exactly.
    bookOfPages(book, 48);
    EXPECT_EQ(AddSpreadsheetPage(book), 48);
    EXPECT_EQ(book.page(48).name(), QStringLiteral("Sheet49"));
    // The new page takes index 2 and pushes the active one to 3, which is the index returned. Its
    // name follows the highest number in use, not its position.
    EXPECT_EQ(InsertSpreadsheetPage(book, 2), 3);
    EXPECT_EQ(book.page(2).name(), QStringLiteral("Sheet50"));
    EXPECT_EQ(book.pageCount(), 50);
    EXPECT_EQ(AddSpreadsheetPage(book), -1);
    // At the limit both calls return -1 and must leave the page count as it was.
    EXPECT_EQ(InsertSpreadsheetPage(book, 0), -1);
    EXPECT_EQ(book.pageCount(), 50);
    EXPECT_EQ(NeighbourPage(book, 49, true), 0);
    EXPECT_EQ(NeighbourPage(book, 0, false), 49);
    EXPECT_EQ(NeighbourPage(book, 3, true), 4);
    EXPECT_FALSE(MayDeleteSpreadsheetPage(book, 0));
    EXPECT_TRUE(MayDeleteSpreadsheetPage(book, 1));
    SheetBook single;
    bookOfPages(single, 1);
    EXPECT_FALSE(MayDeleteSpreadsheetPage(single, 0));
}

TEST(SpreadsheetTexts, ExportNamesAndMessages)
{
    // The forbidden characters are dropped with nothing put in their place, so "a/b|c" closes up
    // to "abc" while the spaces remain.
    EXPECT_EQ(SpreadsheetExportFileName(QStringLiteral("Q1: \"Budget\" <a/b|c>?*\\")), QStringLiteral("Q1 Budget abc"));
    EXPECT_EQ(WithXlsExtension(QStringLiteral("/tmp/Budget")), QStringLiteral("/tmp/Budget.xls"));
    // The extension is recognised whatever its case and is kept as typed.
    EXPECT_EQ(WithXlsExtension(QStringLiteral("/tmp/Budget.XLS")), QStringLiteral("/tmp/Budget.XLS"));
    EXPECT_EQ(ReplacementsMessage(1), QStringLiteral("1 replacement(s) have been made."));
}

TEST(SpreadsheetBytes, ReadCompletelyInPartOrNotAtAll)
{
    SheetBook source;
    bookOfPages(source, 2);
    const QLocale c = QLocale::c();
    // Even rows go to page 0 and odd ones to page 1, so both pages carry plenty of data and row
    // 399 is looked for on page 1.
    for (int row = 0; row < 400; ++row)
        source.enterText(row % 2, 0, row, QStringLiteral("text %1").arg(row), c);
    source.enterText(0, 1, 0, QStringLiteral("=1+2"), c);
    const QByteArray bytes = SpreadsheetBytes(source, {});

    SheetBook whole;
    TSpreadsheetRead read = ReadSpreadsheetBytes(bytes, whole, {});
    EXPECT_TRUE(read.Complete);
    EXPECT_TRUE(read.Failure.isEmpty());
    EXPECT_EQ(whole.pageCount(), 2);
    EXPECT_EQ(whole.page(1).cell(0, 399).value.text, QStringLiteral("text 399"));
    // Reading is not an edit: the user must not be able to undo the workbook's own content.
    EXPECT_FALSE(whole.history().canUndo());

    SheetBook empty;
    // No bytes at all count as a complete read of an empty workbook, unlike the unreadable bytes
    // below, so such a sheet may be edited.
    read = ReadSpreadsheetBytes(QByteArray(), empty, {});
    EXPECT_TRUE(read.Complete);
    EXPECT_EQ(empty.pageCount(), 1);
    EXPECT_FALSE(empty.history().canUndo());

    SheetBook garbage;
    read = ReadSpreadsheetBytes(QByteArray("this is no workbook at all"), garbage, {});
    EXPECT_FALSE(read.Complete);
    EXPECT_EQ(read.Failure, QStringLiteral("Not a readable XLS workbook."));
    EXPECT_EQ(garbage.pageCount(), 1);

    SheetBook cut;
    // A third of the file is missing. How many pages survive depends on where the cut falls, so
    // only the minimum of one page is checked.
    read = ReadSpreadsheetBytes(bytes.left(bytes.size() * 2 / 3), cut, {});
    EXPECT_FALSE(read.Complete);
    EXPECT_FALSE(read.Failure.isEmpty());
    EXPECT_GE(cut.pageCount(), 1);
}

}  // namespace
