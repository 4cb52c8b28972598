// The finance window's spreadsheet pane (see spreadsheet_pane.h).
#include "sections/finance/spreadsheets/spreadsheet_pane.h"

#include "app/datamodule/dm.h"
#include "app/navigator/locate.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/settings/velm_registry.h"
#include "platform/spreadsheet/grid/sheet_cell_look.h"
#include "platform/spreadsheet/grid/sheet_table_model.h"
#include "platform/spreadsheet/sheet_operations.h"
#include "sections/finance/frame/item_section_parts.h"
#include "sections/finance/spreadsheets/spreadsheet_store.h"
#include "sections/finance/xls/xls_workbook_writer.h"
#include "sections/finance/xls/xls_write_error.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <stdexcept>

namespace zentavo::finance {

using spreadsheet::SheetBook;
using spreadsheet::SheetRect;

namespace {

// The index of the pane's own entry in dm->CurrentFolders. spreadsheetOpen reads the folder type
// from this slot.
constexpr int kFinanceSectionCode = 12;
// The folder type that counts as an open spreadsheet. Any other type in the slot makes IsSheet
// false in CommandState and makes SaveSpreadsheet refuse.
constexpr int kSpreadsheetFolderType = 1740;

// Without a data module every right is refused, so the pane can be built and shown with no
// database behind it and simply comes up read-only.
bool userMay(int Right) { return dm && dm->HasPermission(Right); }

bool foldersOpen() { return dm && dm->Folders && dm->Folders->GetActive(); }

// Tests the module, the table pointer and the active flag in that order, so callers may
// dereference dm->SpreadSheets once this has returned true.
bool sheetsOpen() { return dm && dm->SpreadSheets && dm->SpreadSheets->GetActive(); }

bool spreadsheetOpen() { return dm && dm->CurrentFolders[kFinanceSectionCode].Type == kSpreadsheetFolderType; }

// Gives -1 when there is no data module. SaveSpreadsheet treats every negative id as no record to
// write to.
int openSpreadsheetId() { return dm ? dm->DatabaseState.CurrentSpreadSheetID : -1; }

// A spin box inside a menu.
QSpinBox* menuSpinBox(QMenu* Menu, const QString& Caption, const char* Name, int Minimum, int Maximum, int Value)
{
    // A QMenu takes actions, not widgets, so the label and the box sit in a holder that a
    // QWidgetAction carries into the menu. The action takes ownership of the holder and the box
    // goes with it, so callers keep the returned pointer without deleting it.
    auto* holder = new QWidget(Menu);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(24, 2, 6, 2);
    row->addWidget(new QLabel(Caption, holder));
    auto* box = new QSpinBox(holder);
    box->setObjectName(QString::fromLatin1(Name));
    // The range goes in before the value, because a spin box clamps a new value to the range in
    // force at that moment, which is 0 to 99 by default.
    box->setRange(Minimum, Maximum);
    box->setValue(Value);
    row->addWidget(box);
    auto* action = new QWidgetAction(Menu);
    action->setDefaultWidget(holder);
    Menu->addAction(action);
    return box;
}

}  // namespace

// ---- The palette

TSheetColourPalette::TSheetColourPalette(QWidget* Parent) : QWidget(Parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    // Buttons are created row by row and pushed in the same order. CellButton computes its
    // position from that order, so changing the nesting of these loops would make it return the
    // wrong button.
    for (int row = 0; row < kPaletteRows; ++row)
        for (int column = 0; column < kPaletteColumns; ++column) {
            auto* button = new QToolButton(this);
            button->setFixedSize(16, 16);
            button->setAutoRaise(false);
            // The index is fixed per button and captured by value in the click handler. It can be
            // negative, which marks a button that stands for no entry of the book's palette.
            const int index = PaletteIndexOf(column, row);
            button->setToolTip(PaletteHint(index));
            connect(button, &QToolButton::clicked, this, [this, index] {
                // A click on a button without a palette entry does nothing, and neither does a
                // click before the owner has set Chosen.
                if (index >= 0 && Chosen)
                    Chosen(index);
            });
            grid->addWidget(button, row, column);
            FButtons.push_back(button);
        }
}

// Repaints every button from the book's current colours. The palette keeps no copy of them, so it
// has to be called again whenever the book's colours may have changed; the pane does so each time
// a colour menu opens.
void TSheetColourPalette::ShowColours(const SheetBook& Book)
{
    for (int row = 0; row < kPaletteRows; ++row)
        for (int column = 0; column < kPaletteColumns; ++column) {
            const int index = PaletteIndexOf(column, row);
            // A button without a palette entry shows the widget's own text colour, since the book
            // has no colour to give for a negative index.
            const QColor colour = index >= 0 ? Book.colour(index) : palette().color(QPalette::WindowText);
            CellButton(column, row)->setStyleSheet(
                QStringLiteral("QToolButton { background-color: %1; border: 1px solid gray; }").arg(colour.name()));
        }
}

QToolButton* TSheetColourPalette::CellButton(int Column, int Row) const
{
    // Both coordinates are checked separately. Without that, a column one past the end would
    // silently land on the first button of the next row.
    if (Column < 0 || Column >= kPaletteColumns || Row < 0 || Row >= kPaletteRows)
        return nullptr;
    // Row-major position, matching the order in which the constructor filled FButtons: column 3 of
    // row 0 is button 3, and column 0 of row 1 is button kPaletteColumns.
    return FButtons[size_t(Row * kPaletteColumns + Column)];
}

// ---- Find and replace

TSheetReplaceDialog::TSheetReplaceDialog(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("dlgReplace"));
    setWindowTitle(QStringLiteral("Find And Replace"));
    auto* form = new QFormLayout;
    FindText = new QLineEdit(this);
    FindText->setObjectName(QStringLiteral("edFindText"));
    ReplaceText = new QLineEdit(this);
    ReplaceText->setObjectName(QStringLiteral("edReplaceText"));
    form->addRow(QStringLiteral("Fi&nd what:"), FindText);
    form->addRow(QStringLiteral("Re&place with:"), ReplaceText);
    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    // ActionRole buttons neither accept nor reject the dialog, so it stays open and the search can
    // be repeated with the same text.
    FindNextButton = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::ActionRole);
    ReplaceAllButton = buttons->addButton(QStringLiteral("Replace &All"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    // The cast holds because QDialogButtonBox creates a QPushButton when it is given a text and a
    // role. As the default button, Find Next also answers the Enter key.
    static_cast<QPushButton*>(FindNextButton)->setDefault(true);
    // Close hides the dialog instead of destroying it, so the pane's dlgReplace pointer stays
    // valid and both texts are still there the next time it is shown.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    connect(FindNextButton, &QAbstractButton::clicked, this, [this] {
        // An empty search text is dropped here, so the handlers set by the pane are not called
        // with one from this dialog.
        if (OnFind && !FindText->text().isEmpty())
            OnFind(FindText->text());
    });
    connect(ReplaceAllButton, &QAbstractButton::clicked, this, [this] {
        if (OnReplaceAll && !FindText->text().isEmpty())
            OnReplaceAll(FindText->text(), ReplaceText->text());
    });
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(buttons);
}

// ---- The pane

TFinanceSpreadsheetPane::TFinanceSpreadsheetPane(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("PanelSpreadSheetPane"));
    // With no primary screen the scale keeps its initial value. It is set before the first read
    // because the same Scale is passed to every read, save and export, so pixel sizes are
    // converted the same way in both directions.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Scale.pixelsPerInch = screen->logicalDotsPerInchY();
    FBook.setPageLimit(kSpreadsheetPageLimit);
    // Reading empty bytes gives the book its blank starting state, so the grid created next has a
    // workbook to show before LoadSpreadsheet is first called.
    ReadSpreadsheetBytes(QByteArray(), FBook, Scale);
    ss = new spreadsheet::SheetGrid(&FBook, this);
    ss->setObjectName(QStringLiteral("ss"));
    ss->setHeaderPainter(&FHeaderPainter);
    PanelCellText = ss->cellTextPanel();
    PanelCellText->setObjectName(QStringLiteral("PanelCellText"));
    edCellText = ss->cellTextBox();
    edCellText->setObjectName(QStringLiteral("edCellText"));
    labCellText = new QLabel(QStringLiteral("A1"), PanelCellText);
    labCellText->setObjectName(QStringLiteral("labCellText"));
    labCellText->setMinimumWidth(46);
    labCellText->setContentsMargins(6, 0, 6, 0);
    // The label is put in front of the text box when the grid's panel uses a box layout. With
    // another kind of layout it merely stays a child of the panel.
    if (auto* row = qobject_cast<QBoxLayout*>(PanelCellText->layout()))
        row->insertWidget(0, labCellText);
    // The order matters. The toolbar and menus look their actions up with Command() and use the
    // result unchecked, so the commands must exist first. buildMenus captures tbSSFormat for its
    // visibility toggle, so the toolbar must come before the menus.
    buildCommands();
    buildToolbar();
    buildMenus();
    listenToGrid();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbSSFormat);
    layout->addWidget(ss, 1);
    dlgReplace = new TSheetReplaceDialog(this);
    // FindNext reports a miss through its result, and the message is shown here. That leaves
    // FindNext free of dialogs for other callers, whereas ReplaceAll shows its own count.
    dlgReplace->OnFind = [this](const QString& Text) {
        if (!FindNext(Text))
            DynaMessOK(mkInformation, QStringLiteral("\"%1\" was not found.").arg(Text));
    };
    dlgReplace->OnReplaceAll = [this](const QString& Text, const QString& Replacement) {
        ReplaceAll(Text, Replacement);
    };
    // These two come last because they touch the font boxes, the row and column boxes and the
    // checkable commands, which the build steps above create.
    applyEditable();
    RefreshCellControls();
}

// Members are destroyed before the QWidget base deletes its children. Left to its parent, the grid
// would therefore outlive FBook, to which it holds a pointer. Deleting it here also takes it off
// the child list, so it is not deleted twice.
TFinanceSpreadsheetPane::~TFinanceSpreadsheetPane()
{
    // The grid gives the book's listeners back before the book goes.
    delete ss;
    ss = nullptr;
}

// Creates an action, files it in FCommands under its object name and returns it for further setup.
// The name is the key used by Command() and by the rule lookup in UpdateCommands, so the same name
// given twice would replace the earlier entry.
QAction* TFinanceSpreadsheetPane::makeCommand(const char* Name, const QString& Caption,
                                              const std::function<void()>& Run)
{
    auto* action = new QAction(Caption, this);
    action->setObjectName(QString::fromLatin1(Name));
    // A command with a Run refreshes every command's state afterwards and then tells the host. One
    // without a Run gets no handler here: the style commands connect their own in styleCommand,
    // and the colour commands open a menu.
    if (Run)
        connect(action, &QAction::triggered, this, [this, Run] {
            Run();
            UpdateCommands();
            if (Host.CommandsChanged)
                Host.CommandsChanged();
        });
    FCommands[action->objectName()] = action;
    return action;
}

QAction* TFinanceSpreadsheetPane::Command(const QString& Name) const
{
    // Unknown names give null. The builders pass literal names and use the result directly, so a
    // name misspelt there would end in a null dereference while the pane is being constructed.
    const auto found = FCommands.find(Name);
    return found == FCommands.end() ? nullptr : found->second;
}

// Turns a command into a two-state style button. The handler takes the ticked state from the
// action itself, so it sets or clears the style rather than flipping whatever each selected cell
// has.
void TFinanceSpreadsheetPane::styleCommand(int Bit, QAction* Action)
{
    Action->setCheckable(true);
    connect(Action, &QAction::triggered, this, [this, Bit, Action](bool Ticked) {
        TCellFormatRequest request;
        request.What = Bit;
        // All four flags take the same value, while What carries the bit of the one style that was
        // clicked. That lets one handler serve bold, italic, underline and strike-out.
        request.Bold = request.Italic = request.Underline = request.StrikeOut = Ticked;
        ApplyCellFormat(request);
        // Sets the tick again after the change, so the button ends up as it was clicked even if
        // the controls were refreshed while the format was applied.
        Action->setChecked(Ticked);
    });
}

void TFinanceSpreadsheetPane::buildCommands()
{
    // These helpers ask the grid at the moment a command runs, not when it is built. The commands
    // capture them by value; a capture by reference would dangle as soon as buildCommands returns.
    const auto page = [this] { return ss->activePage(); };
    const auto selection = [this] { return ss->selectionRect(); };
    makeCommand("actCreateLinkToSS", QStringLiteral("Link To..."), [this] { LinkToItem(); })
        ->setToolTip(QStringLiteral("Link Selected Spreadsheet to a Different Record"));
    makeCommand("actRecalc", QStringLiteral("Recalculate Cells"), [this] { ss->recalculate(); });
    makeCommand("actUndo", QStringLiteral("Undo Spreadsheet Changes"), [this] { FBook.undo(); });
    makeCommand("actRedo", QStringLiteral("Redo Spreadsheet Changes"), [this] { FBook.redo(); });
    styleCommand(cfBold, makeCommand("actBold", QStringLiteral("Bold"), nullptr));
    styleCommand(cfItalic, makeCommand("actItalic", QStringLiteral("Italic"), nullptr));
    styleCommand(cfUnderline, makeCommand("actUnderline", QStringLiteral("Underline"), nullptr));
    styleCommand(cfStrikeOut, makeCommand("actStrikeOut", QStringLiteral("Strike-Through"), nullptr));
    const std::pair<const char*, const char*> alignments[] = {
        {"actLeftAlign", "Left Align"}, {"actCenterAlign", "Centered"}, {"actRightAlign", "Right Align"}};
    for (int n = 0; n < 3; ++n) {
        QAction* action = makeCommand(alignments[n].first, QString::fromLatin1(alignments[n].second), [this, n] {
            TCellFormatRequest request;
            request.What = cfAlignment;
            // The request counts alignments from 1 in the order of the table: left is 1, centred
            // is 2 and right is 3.
            request.Alignment = n + 1;
            ApplyCellFormat(request);
        });
        action->setCheckable(true);
    }
    makeCommand("actFontColor", QStringLiteral("Font Color"), nullptr);
    makeCommand("actCellColor", QStringLiteral("Cell Color"), nullptr);
    const std::pair<const char*, const char*> functions[] = {{"actFunctionSum", "Sum"},
                                                             {"actFunctionAverage", "Average"},
                                                             {"actFunctionCount", "Count"},
                                                             {"actFunctionMax", "Max"},
                                                             {"actFunctionMin", "Min"}};
    // The position in the table is the function's number: Sum is 0 and Min is 4. InsertFunction
    // passes it on to FunctionFormula, so reordering the table would change which formula each
    // command writes.
    for (int tag = 0; tag < 5; ++tag)
        makeCommand(functions[tag].first, QString::fromLatin1(functions[tag].second),
                    [this, tag] { InsertFunction(tag); })
            ->setProperty("Tag", tag);
    Command(QStringLiteral("actFunctionSum"))->setToolTip(QStringLiteral("Sum(A1 .. X9)"));
    makeCommand("actMergeCells", QStringLiteral("Merge Cells"), [this, page, selection] {
        FBook.mergeCells(page(), selection());
    });
    makeCommand("actSplitCells", QStringLiteral("Split Merged Cells"), [this, page] {
        // Splitting works from the selection's own cell, unlike merging and sorting, which take
        // the whole selected rectangle.
        FBook.splitCells(page(), ss->selection().column, ss->selection().row);
    });
    makeCommand("actSortCells", QStringLiteral("Sort Cells A to Z"),
                [this, page, selection] { FBook.sortCells(page(), selection(), true); });
    makeCommand("actSortCellsZA", QStringLiteral("Sort Cells Z to A"),
                [this, page, selection] { FBook.sortCells(page(), selection(), false); });
    makeCommand("actFormatCells", QStringLiteral("Format Cells..."), [this] { ss->formatCells(); });
    makeCommand("actAddColumn", QStringLiteral("Add Column"), [this, page, selection] {
        // Inserts as many columns as are selected, starting at the leftmost. Both edges are
        // inclusive, hence the added one: columns 2 to 4 give 4 - 2 + 1 = 3. The row command and
        // both delete commands count the same way.
        FBook.insertColumns(page(), selection().left, selection().right - selection().left + 1);
    });
    makeCommand("actAddRow", QStringLiteral("Add Row"), [this, page, selection] {
        FBook.insertRows(page(), selection().top, selection().bottom - selection().top + 1);
    });
    makeCommand("actDeleteColumn", QStringLiteral("Delete Column"), [this, page, selection] {
        FBook.deleteColumns(page(), selection().left, selection().right - selection().left + 1);
    });
    makeCommand("actDeleteRow", QStringLiteral("Delete Row"), [this, page, selection] {
        FBook.deleteRows(page(), selection().top, selection().bottom - selection().top + 1);
    });
    makeCommand("actCopyCells", QStringLiteral("Copy Cells"), [this] { ss->copyCells(); });
    makeCommand("actPasteCells", QStringLiteral("Paste Cells"), [this] { ss->pasteCells(); });
    makeCommand("actSearchAndReplace", QStringLiteral("Find And Replace..."), [this] { ShowFindAndReplace(); });
    makeCommand("actNewSheet", QStringLiteral("Add a New Page"), [this] { AddPage(); });
    makeCommand("actInsertSheet", QStringLiteral("Insert New Page"), [this] { InsertPage(); });
    makeCommand("actRemoveSheet", QStringLiteral("Delete Current Page"), [this] { DeleteCurrentPage(); });
    makeCommand("actNextSheet", QStringLiteral("Go To Next Page"), [this] { GoToPage(true); });
    makeCommand("actPrevPage", QStringLiteral("Go To Previous Page"), [this] { GoToPage(false); });
    // The switch commands flip the grid's own state and ignore the tick that Qt has just toggled.
    // UpdateCommands, which runs straight after, copies the tick from the grid, so the grid
    // remains the one place where the setting is held.
    makeCommand("actAutoCalc", QStringLiteral("Automatic Calculation"),
                [this] { ss->setAutomaticCalculation(!ss->automaticCalculation()); })
        ->setCheckable(true);
    makeCommand("actShowSSGridLines", QStringLiteral("Show Grid Lines"),
                [this] { ss->setShowGridLines(!ss->showGridLines()); })
        ->setCheckable(true);
    makeCommand("actShowSSHeaders", QStringLiteral("Show Row and Column Headers"),
                [this] { ss->setShowHeaders(!ss->showHeaders()); })
        ->setCheckable(true);
    makeCommand("actShowSSPageBar", QStringLiteral("Show Page Navigator"),
                [this] { ss->setShowPageBar(!ss->showPageBar()); })
        ->setCheckable(true);
    makeCommand("actShowSSFormulas", QStringLiteral("Show Formulae"),
                [this] { ss->setShowFormulas(!ss->showFormulas()); })
        ->setCheckable(true);
    makeCommand("actAutoCellHeight", QStringLiteral("Automatic Row Height"), nullptr);
    makeCommand("actFixedRow", QStringLiteral("Freeze Row"), nullptr);
    makeCommand("actImportExcel", QStringLiteral("Replace SpreadSheet with Excel File..."), [this] { ImportExcel(); });
    makeCommand("actExportAsExcel", QStringLiteral("Export As Excel File..."), [this] { ExportAsExcel(); });
}

void TFinanceSpreadsheetPane::buildToolbar()
{
    tbSSFormat = new QToolBar(this);
    tbSSFormat->setObjectName(QStringLiteral("tbSSFormat"));
    tbSSFormat->setWindowTitle(QStringLiteral("Cell Format Toolbar"));
    tbSSFormat->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char* name : {"actCreateLinkToSS", "actRecalc", "actUndo", "actRedo"})
        tbSSFormat->addAction(Command(QString::fromLatin1(name)));
    tbSSFormat->addSeparator();
    cbFontName = new QFontComboBox(tbSSFormat);
    cbFontName->setObjectName(QStringLiteral("cbFontName"));
    cbFontName->setMaxVisibleItems(20);
    cbFontName->setEditText(QStringLiteral("Tahoma"));
    tbSSFormat->addWidget(cbFontName);
    spFontSize = new QSpinBox(tbSSFormat);
    spFontSize->setObjectName(QStringLiteral("spFontSize"));
    // The same limits of 2 and 3000 appear in RefreshCellControls, where the stored size is
    // clamped before it is shown. Change both together.
    spFontSize->setRange(2, 3000);
    spFontSize->setValue(8);
    tbSSFormat->addWidget(spFontSize);
    connect(cbFontName, &QFontComboBox::currentTextChanged, this, [this](const QString& Name) {
        // RefreshCellControls writes the active cell's font into this box, which emits the same
        // signal as a user's choice. Without the FRefreshing test, merely moving the selection
        // would give every selected cell the font of the active one.
        if (FRefreshing || Name.isEmpty() || !Editable())
            return;
        TCellFormatRequest request;
        request.What = cfFontName;
        request.FontName = Name;
        ApplyCellFormat(request);
    });
    connect(spFontSize, &QSpinBox::valueChanged, this, [this](int Size) {
        // The same guard as for the font name: showing the size of a newly selected cell must not
        // write that size back into the selection.
        if (FRefreshing || !Editable())
            return;
        TCellFormatRequest request;
        request.What = cfFontSize;
        request.FontSize = Size;
        ApplyCellFormat(request);
    });
    for (const char* name : {"actBold", "actItalic", "actUnderline", "actStrikeOut"})
        tbSSFormat->addAction(Command(QString::fromLatin1(name)));
    // Builds one colour command: a drop-down menu holding a palette and a Cancel entry. The menu
    // and palette pointers are passed by reference so that the pane's members are filled in, and
    // Background decides whether the choice colours the cell or the text.
    const auto paletteMenu = [this](const char* Name, QMenu*& Menu, TSheetColourPalette*& Palette, bool Background) {
        QAction* command = Command(QString::fromLatin1(Name));
        Menu = new QMenu(command->text(), this);
        Palette = new TSheetColourPalette(Menu);
        Palette->setObjectName(Background ? QStringLiteral("TBXColorPalette2") : QStringLiteral("TBXColorPalette1"));
        Palette->ShowColours(FBook);
        auto* holder = new QWidgetAction(Menu);
        holder->setDefaultWidget(Palette);
        Menu->addAction(holder);
        Menu->addAction(QStringLiteral("Cancel"));
        QMenu* menu = Menu;
        Palette->Chosen = [this, menu, Background, command](int Index) {
            // The last chosen index stays on the command as its Tag. The menu is closed by hand,
            // because a click on a button inside an embedded widget does not trigger a menu action
            // and so does not close it.
            command->setProperty("Tag", Index);
            menu->close();
            ChooseColour(Index, Background);
        };
        // The colours are read again on each opening, since loading or importing a workbook can
        // replace the palette the buttons were last painted with.
        connect(Menu, &QMenu::aboutToShow, this, [this, Palette] { Palette->ShowColours(FBook); });
        command->setMenu(Menu);
        tbSSFormat->addAction(command);
        if (auto* button = qobject_cast<QToolButton*>(tbSSFormat->widgetForAction(command)))
            button->setPopupMode(QToolButton::InstantPopup);
    };
    paletteMenu("actFontColor", smFontColor, TBXColorPalette1, false);
    paletteMenu("actCellColor", smCellColor, TBXColorPalette2, true);
    tbSSFormat->addSeparator();
    for (const char* name : {"actLeftAlign", "actCenterAlign", "actRightAlign"})
        tbSSFormat->addAction(Command(QString::fromLatin1(name)));
    smSum = new QMenu(QStringLiteral("Sum"), this);
    smSum->setObjectName(QStringLiteral("smSum"));
    for (const char* name : {"actFunctionSum", "actFunctionAverage", "actFunctionCount", "actFunctionMax",
                             "actFunctionMin"})
        smSum->addAction(Command(QString::fromLatin1(name)));
    // The menu's own action goes on the toolbar. It is not filed in FCommands, which is why
    // UpdateCommands enables it separately.
    QAction* sum = smSum->menuAction();
    sum->setObjectName(QStringLiteral("tbiSum"));
    tbSSFormat->addAction(sum);
    if (auto* button = qobject_cast<QToolButton*>(tbSSFormat->widgetForAction(sum)))
        button->setPopupMode(QToolButton::InstantPopup);
    for (const char* name : {"actMergeCells", "actSplitCells", "actSortCells", "actSortCellsZA"})
        tbSSFormat->addAction(Command(QString::fromLatin1(name)));
}

void TFinanceSpreadsheetPane::buildMenus()
{
    smSpreadSheet = new QMenu(QStringLiteral("&SpreadSheet"), this);
    smSpreadSheet->setObjectName(QStringLiteral("smSpreadSheet"));
    QAction* main = smSpreadSheet->menuAction();
    main->setObjectName(QStringLiteral("actMainMenuSpreadSheet"));
    // The menu's own action is filed like any other command, so the rule for its name can hide or
    // disable the whole menu. The visuals menu below is handled the same way.
    FCommands[main->objectName()] = main;
    QMenu* menu = smSpreadSheet;
    menu->addAction(Command(QStringLiteral("actFormatCells")));
    menu->addAction(Command(QStringLiteral("actRecalc")));
    menu->addAction(Command(QStringLiteral("actFunctionSum")));
    smPages = menu->addMenu(QStringLiteral("Pages"));
    smPages->setObjectName(QStringLiteral("smPages"));
    for (const char* name : {"actNextSheet", "actPrevPage", "actNewSheet", "actInsertSheet", "actRemoveSheet"})
        smPages->addAction(Command(QString::fromLatin1(name)));
    QMenu* add = menu->addMenu(QStringLiteral("Add..."));
    add->addAction(Command(QStringLiteral("actAddColumn")));
    add->addAction(Command(QStringLiteral("actAddRow")));
    QMenu* remove = menu->addMenu(QStringLiteral("Delete..."));
    remove->addAction(Command(QStringLiteral("actDeleteColumn")));
    remove->addAction(Command(QStringLiteral("actDeleteRow")));
    QMenu* clear = menu->addMenu(QStringLiteral("Clear..."));
    clear->menuAction()->setVisible(false);
    QMenu* format = menu->addMenu(QStringLiteral("Format"));
    for (const char* name : {"actBold", "actItalic", "actUnderline", "actStrikeOut", "actLeftAlign", "actCenterAlign",
                             "actRightAlign"})
        format->addAction(Command(QString::fromLatin1(name)));
    RowHeightBox = menuSpinBox(menu, QStringLiteral("Row Height"), "TBXSpinEditItem1", 1, 5000, 10);
    ColumnWidthBox = menuSpinBox(menu, QStringLiteral("Column Width"), "TBXSpinEditItem2", 1, 5000, 75);
    // The size is applied when editing finishes and not on each change. Typing 120 would otherwise
    // resize the rows to 1, then 12, then 120 on the way.
    connect(RowHeightBox, &QSpinBox::editingFinished, this, [this] {
        if (!FRefreshing)
            SetSelectionRowHeight(RowHeightBox->value());
    });
    connect(ColumnWidthBox, &QSpinBox::editingFinished, this, [this] {
        if (!FRefreshing)
            SetSelectionColumnWidth(ColumnWidthBox->value());
    });
    for (const char* name : {"actMergeCells", "actSplitCells", "actSortCells", "actSortCellsZA", "actFixedRow",
                             "actCreateLinkToSS", "actCopyCells", "actPasteCells"})
        menu->addAction(Command(QString::fromLatin1(name)));
    smInsert = new QMenu(QStringLiteral("&Insert"), this);
    smInsert->setObjectName(QStringLiteral("smInsert"));
    for (const char* name : {"actAddColumn", "actAddRow", "actNewSheet", "actInsertSheet"})
        smInsert->addAction(Command(QString::fromLatin1(name)));
    smVisuals = new QMenu(QStringLiteral("SpreadSheet Visuals"), this);
    smVisuals->setObjectName(QStringLiteral("smVisuals"));
    QAction* visuals = smVisuals->menuAction();
    visuals->setObjectName(QStringLiteral("actSSVisuals"));
    FCommands[visuals->objectName()] = visuals;
    const std::pair<const char*, QWidget*> toggles[] = {{"Cell Format Toolbar", tbSSFormat},
                                                        {"Cell Text Input Box", PanelCellText}};
    for (const auto& [caption, widget] : toggles) {
        QAction* toggle = smVisuals->addAction(QString::fromLatin1(caption));
        toggle->setCheckable(true);
        // The init-capture copies the pointer out of the structured binding, which C++17 does not
        // allow to be captured by its plain name.
        connect(toggle, &QAction::triggered, this, [widget = widget](bool On) { widget->setVisible(On); });
        // The tick is brought up to date just before the menu opens. isHidden tells whether the
        // widget itself was hidden, whereas isVisible would also be false while a parent is not on
        // screen.
        connect(smVisuals, &QMenu::aboutToShow, toggle,
                [toggle, widget = widget, this] { toggle->setChecked(!widget->isHidden()); });
    }
    smVisuals->addSeparator();
    for (const char* name : {"actShowSSGridLines", "actShowSSHeaders", "actShowSSPageBar", "actShowSSFormulas",
                             "actAutoCalc", "actAutoCellHeight"})
        smVisuals->addAction(Command(QString::fromLatin1(name)));
    pmSpreadSheet = new QMenu(this);
    pmSpreadSheet->setObjectName(QStringLiteral("pmSpreadSheet"));
    // The context menu shares the main menu's actions rather than having its own, so enabling,
    // ticks and submenus agree in both. The list is copied at this moment, so an entry added to
    // smSpreadSheet later would not appear in it.
    pmSpreadSheet->addActions(smSpreadSheet->actions());
}

// Merges the pane's commands into the host window's menus. Each menu may be null, in which case
// its part is skipped. Calling it twice with the same menus would add a second set of separators
// and toggles.
void TFinanceSpreadsheetPane::AddMenus(QMenuBar* Bar, QAction* Before, QMenu* Edit, QMenu* View, QMenu* File)
{
    if (Bar) {
        // Both menus go in front of the same action, so they end up in call order: SpreadSheet,
        // then Insert.
        Bar->insertMenu(Before, smSpreadSheet);
        Bar->insertMenu(Before, smInsert);
    }
    if (Edit) {
        Edit->addSeparator();
        for (const char* name : {"actUndo", "actRedo", "actCopyCells", "actPasteCells", "actSearchAndReplace"})
            Edit->addAction(Command(QString::fromLatin1(name)));
    }
    if (View) {
        View->addSeparator();
        QAction* toolbar = View->addAction(QStringLiteral("SpreadSheet Cell Format Toolbar"));
        toolbar->setCheckable(true);
        connect(toolbar, &QAction::triggered, this, [this](bool On) { tbSSFormat->setVisible(On); });
        connect(View, &QMenu::aboutToShow, toolbar, [this, toolbar] { toolbar->setChecked(!tbSSFormat->isHidden()); });
        View->addMenu(smVisuals);
    }
    if (File) {
        QMenu* import = nullptr;
        QMenu* exportMenu = nullptr;
        for (QAction* entry : File->actions()) {
            if (!entry->menu())
                continue;
            // Ampersands mark the shortcut letter and are removed before comparing, so a menu
            // titled "&Import" and one titled "Import" both match. A menu that is not found is
            // created below with the same title, so a later search would find it.
            const QString title = entry->menu()->title().remove(QLatin1Char('&'));
            if (title == QLatin1String("Import"))
                import = entry->menu();
            else if (title == QLatin1String("Export"))
                exportMenu = entry->menu();
        }
        if (!import)
            import = File->addMenu(QStringLiteral("&Import"));
        if (!exportMenu)
            exportMenu = File->addMenu(QStringLiteral("&Export"));
        import->addAction(Command(QStringLiteral("actImportExcel")));
        exportMenu->addAction(Command(QStringLiteral("actExportAsExcel")));
    }
}

void TFinanceSpreadsheetPane::listenToGrid()
{
    // A reference to the grid's own event set, so the assignments below install the handlers
    // directly. Each slot holds one handler, and assigning it elsewhere would silently cut the
    // pane off from that event.
    spreadsheet::SheetBookEvents& on = ss->bookEvents;
    on.historyChanged = [this] { bookChanged(); };
    on.pageCaptionChanged = [this](int) { bookChanged(); };
    // Beginning an edit already counts as a change, so text still being typed into a cell marks
    // the workbook before it has been entered.
    on.editingBegun = [this](int, int, int) { bookChanged(); };
    on.editingEnded = [this](int, int, int) { bookChanged(); };
    on.cellChanged = [this](int, const SheetRect&) { bookChanged(); };
    on.pageDeleted = [this](int) { bookChanged(); };
    on.columnResized = [this](int, int) { bookChanged(); };
    on.rowResized = [this](int, int) { bookChanged(); };
    ss->events.selectionSet = [this] {
        RefreshCellControls();
        UpdateCommands();
    };
    ss->events.sheetPopup = [this](const QPoint& At) {
        // The menus share their actions with the rest of the pane, so their state is refreshed
        // before the popup appears; otherwise it could show what applied to an earlier selection.
        UpdateCommands();
        pmSpreadSheet->popup(At);
    };
    ss->events.pageCaptionPopup = [this](int, const QPoint& At) {
        UpdateCommands();
        smPages->popup(At);
    };
    ss->events.pageMoveRequested = [this](int From, int To) { MovePage(From, To); };
    ss->events.activePageChanged = [this](int) {
        RefreshCellControls();
        UpdateCommands();
    };
}

// The common end of all book events. Events raised while a workbook is being read in are ignored,
// as they do not come from the user. Nothing here clears the flag, so undoing every step still
// leaves the book marked as changed until it is saved, loaded or reset through SetChanged.
void TFinanceSpreadsheetPane::bookChanged()
{
    if (FLoading)
        return;
    FChanged = true;
}

void TFinanceSpreadsheetPane::SetChanged(bool Changed) { FChanged = Changed; }

// Two separate reasons can block editing: the stored workbook was not read in full, so saving
// would lose what was skipped, or the user lacks the right. The editing methods test this
// themselves and do not rely on their command being disabled.
bool TFinanceSpreadsheetPane::Editable() const { return !FKeptAsStored && userMay(kRightEditSpreadsheets); }

// Has to run again whenever FKeptAsStored changes, because the grid and the two font boxes keep
// the state they were last given.
void TFinanceSpreadsheetPane::applyEditable()
{
    const bool editable = Editable();
    ss->setReadOnly(!editable);
    cbFontName->setEnabled(editable);
    spFontSize->setEnabled(editable);
}

// Stops the grid from taking over the text box's contents when the box finishes editing, for
// instance on losing focus. Connections from the box to other receivers stay in place, and nothing
// here restores the ones removed.
void TFinanceSpreadsheetPane::DetachCellTextBox()
{
    edCellText->setModified(false);
    disconnect(edCellText, &QLineEdit::editingFinished, ss, nullptr);
}

// ---- Loading and saving

void TFinanceSpreadsheetPane::LoadSpreadsheet(int SpreadSheetId)
{
    // Held in an optional so that the busy cursor can be ended before the warning at the end,
    // rather than staying up behind a dialog that waits for the user.
    std::optional<TBusyCursor> busy(std::in_place);
    // Reading the book and reloading the grid can raise the same events as editing. The flag keeps
    // them from marking a freshly loaded workbook as changed, so it must stay set until the reload
    // is done.
    FLoading = true;
    FLoadedId = SpreadSheetId;
    QByteArray bytes;
    bool found = false;
    // With the table closed the bytes stay empty, and the pane then shows a new blank workbook
    // just as it does for a record with nothing stored.
    if (sheetsOpen())
        bytes = StoredSpreadsheetBytes(*dm->SpreadSheets, SpreadSheetId, &found);
    const TSpreadsheetRead read = ReadSpreadsheetBytes(bytes, FBook, Scale);
    if (bytes.isEmpty()) {
        // A new workbook takes the pane's defaults: the user interface font
        // of 8 points and columns of 80 pixels.
        spreadsheet::SheetStyle standard = FBook.styles().defaultStyle();
        standard.font.name = QStringLiteral("MS Shell Dlg 2");
        standard.font.size = 8;
        FBook.styles().setDefaultStyle(standard);
        FBook.page(0).setDefaultColumnWidth(80);
    }
    // The display switches are the grid's: the workbook does not change them.
    ss->reload();
    // One warning is enough, even if the read reached the end of the workbook. Saving would write
    // back only what was understood, so such a workbook stays read-only and the stored bytes are
    // left alone.
    FKeptAsStored = !read.Complete || !read.Warnings.isEmpty();
    FLoading = false;
    FChanged = false;
    applyEditable();
    RefreshCellControls();
    UpdateCommands();
    busy.reset();
    // Shown last, when the book, the grid and the commands are already consistent, because a
    // dialog lets other events run while it is open.
    if (FKeptAsStored)
        DynaMessOK(mkWarning, read.UnknownFunctions ? UnknownFunctionsWarning() : PartlyReadWarning());
}

// Returns false when nothing was attempted, be it for lack of changes, rights, a connection or an
// open record. Once a write has begun, failure is reported by an exception, and FChanged stays set
// so that a later call tries again.
bool TFinanceSpreadsheetPane::SaveSpreadsheet()
{
    if (!FChanged || FKeptAsStored || !userMay(kRightEditSpreadsheets) || !dm || !dm->Connected() || !foldersOpen() ||
        !sheetsOpen() || !spreadsheetOpen() || openSpreadsheetId() < 0)
        return false;
    TBusyCursor busy;
    // The bytes are built before the transaction starts, so a failure while writing the workbook
    // leaves no transaction open.
    const QByteArray bytes = SpreadsheetBytes(FBook, Scale);
    dm->StartTransaction();
    try {
        // The target is the record that is current at this moment, not the id kept by
        // LoadSpreadsheet. The workbook therefore has to be saved before the current record moves
        // on.
        StoreSpreadsheetBytes(*dm->SpreadSheets, openSpreadsheetId(), bytes);
    } catch (...) {
        // The transaction is undone and the same exception is passed on, so the caller sees the
        // original cause.
        dm->RollbackTransaction();
        throw;
    }
    if (!dm->CommitTransaction())
        throw std::runtime_error("The spreadsheet's workbook was not stored.");
    // Cleared only after the commit has succeeded; an earlier reset would let unsaved work pass as
    // stored.
    FChanged = false;
    return true;
}

// ---- The command rules

TSpreadsheetCommandState TFinanceSpreadsheetPane::CommandState() const
{
    // Gathers everything the command rules depend on into one plain value. UpdateCommands and the
    // import, export and link methods all judge by it, so a command's look and its actual
    // permission cannot drift apart.
    TSpreadsheetCommandState state;
    state.IsSheet = spreadsheetOpen();
    // Means only that the workbook was not read in full. Missing rights are passed separately, so
    // the rules can tell the two cases apart.
    state.ReadOnly = FKeptAsStored;
    state.MayAdd = userMay(kRightAddSpreadsheets);
    state.MayEdit = userMay(kRightEditSpreadsheets);
    state.MayImport = userMay(kRightImport);
    state.MayExport = userMay(kRightExport);
    state.MayLink = userMay(kRightAddRelatedLinks);
    state.FoldersOpen = foldersOpen();
    // The callback is tested before it is called, as a host need not supply one. Without it the
    // pane counts as having no focused node.
    state.NodeFocused = Host.FocusedCaption && Host.FocusedCaption().has_value();
    state.SpreadSheetId = openSpreadsheetId();
    state.PageCount = FBook.pageCount();
    const SheetRect range = ss->selectionRect();
    // The edges are inclusive, so a single cell has equal edges in both directions: B2 alone gives
    // false, and B2 to C2 gives true because left and right differ.
    state.MultiCellSelection = range.left != range.right || range.top != range.bottom;
    state.CanUndo = FBook.history().canUndo();
    state.CanRedo = FBook.history().canRedo();
    state.AutoCalc = ss->automaticCalculation();
    return state;
}

void TFinanceSpreadsheetPane::UpdateCommands()
{
    const TSpreadsheetCommandState state = CommandState();
    for (const auto& [name, action] : FCommands)
        if (const std::optional<TSpreadsheetCommandRule> rule = SpreadsheetCommandRule(name, state)) {
            action->setEnabled(rule->Enabled);
            action->setVisible(rule->Shown);
        }
    smInsert->menuAction()->setEnabled(state.IsSheet);
    smInsert->menuAction()->setVisible(state.IsSheet);
    // The ticks are copied from the grid. setChecked does not emit triggered, so this cannot run
    // the commands and flip the switches again.
    Command(QStringLiteral("actAutoCalc"))->setChecked(ss->automaticCalculation());
    Command(QStringLiteral("actShowSSGridLines"))->setChecked(ss->showGridLines());
    Command(QStringLiteral("actShowSSHeaders"))->setChecked(ss->showHeaders());
    Command(QStringLiteral("actShowSSPageBar"))->setChecked(ss->showPageBar());
    Command(QStringLiteral("actShowSSFormulas"))->setChecked(ss->showFormulas());
    // Editable() with the added condition that a spreadsheet is open. It serves the controls that
    // are not in FCommands and so are not reached by the loop above.
    const bool edit = state.IsSheet && state.MayEdit && !state.ReadOnly;
    smSum->menuAction()->setEnabled(edit);
    RowHeightBox->setEnabled(edit);
    ColumnWidthBox->setEnabled(edit);
}

// ---- Cell formats

void TFinanceSpreadsheetPane::ApplyCellFormat(const TCellFormatRequest& Request)
{
    if (!Editable())
        return;
    // The namespace is needed: inside the class the plain name finds this method, not the free
    // function that does the work.
    finance::ApplyCellFormat(FBook, ss->activePage(), ss->selectionRect(), Request);
    ss->view()->viewport()->update();
}

void TFinanceSpreadsheetPane::RefreshCellControls()
{
    // Set while the controls are filled in, because their change signals would otherwise be taken
    // for user input and applied to the selection. It must be cleared again on every way out, or
    // the font and size boxes would stop working.
    FRefreshing = true;
    const spreadsheet::SheetSelection& chosen = ss->selection();
    const int page = ss->activePage();
    // The active page can lie outside the book, for example while pages are being replaced. The
    // controls then keep what they last showed.
    if (page >= 0 && page < FBook.pageCount()) {
        const spreadsheet::SheetCell cell = FBook.page(page).cell(chosen.column, chosen.row);
        const spreadsheet::SheetStyle& style = FBook.styles().at(cell.style);
        // The alignment buttons follow the look worked out by the grid's model, while the font
        // controls show the cell's stored style.
        const spreadsheet::SheetCellLook look = ss->model()->lookAt(chosen.row, chosen.column);
        using spreadsheet::HorizontalAlignment;
        const HorizontalAlignment shown = look.horizontal;
        // Fill, justify and general have no button of their own and are shown as left. The
        // handlers answer to triggered, so ticking these from code changes no cell.
        Command(QStringLiteral("actLeftAlign"))
            ->setChecked(shown == HorizontalAlignment::Left || shown == HorizontalAlignment::Fill ||
                         shown == HorizontalAlignment::Justify || shown == HorizontalAlignment::General);
        Command(QStringLiteral("actCenterAlign"))
            ->setChecked(shown == HorizontalAlignment::Centre || shown == HorizontalAlignment::CentreAcross);
        Command(QStringLiteral("actRightAlign"))->setChecked(shown == HorizontalAlignment::Right);
        Command(QStringLiteral("actBold"))->setChecked(style.font.bold);
        Command(QStringLiteral("actItalic"))->setChecked(style.font.italic);
        Command(QStringLiteral("actUnderline"))->setChecked(style.font.underline);
        Command(QStringLiteral("actStrikeOut"))->setChecked(style.font.strikeOut);
        cbFontName->setEditText(style.font.name);
        // A size outside the box's range is shown at the nearest limit: a stored size of 1 appears
        // as 2. The cell keeps its 1, since FRefreshing blocks the write-back.
        spFontSize->setValue(std::clamp(style.font.size, 2, 3000));
        // The row box starts at 1, so a row of 0 pixels shows as 1 without being resized.
        RowHeightBox->setValue(std::clamp(FBook.page(page).row(chosen.row).pixels, 1, 5000));
        ColumnWidthBox->setValue(std::clamp(FBook.page(page).column(chosen.column).pixels, 1, 5000));
    }
    FRefreshing = false;
}

void TFinanceSpreadsheetPane::ChooseColour(int Index, bool Background)
{
    if (!Editable())
        return;
    ApplyCellColour(FBook, ss->activePage(), ss->selectionRect(), Index, Background);
    ss->view()->viewport()->update();
    // Marks the workbook as changed directly, so that a new colour is saved whether or not the
    // book raises an event for it.
    FChanged = true;
}

void TFinanceSpreadsheetPane::resizeSelection(bool Rows, int Pixels)
{
    if (!Editable())
        return;
    const SheetRect range = ss->selectionRect();
    const int page = ss->activePage();
    // Walks rows or columns depending on Rows, with both ends included. Setting rows 2 to 4 to 20
    // pixels resizes three rows, each as its own call to the book.
    for (int line = Rows ? range.top : range.left; line <= (Rows ? range.bottom : range.right); ++line) {
        // Starts from the line's present size record and replaces just the pixels, so whatever
        // else the record holds is carried over.
        spreadsheet::SheetLineSize size = Rows ? FBook.page(page).row(line) : FBook.page(page).column(line);
        size.pixels = Pixels;
        if (Rows)
            FBook.resizeRow(page, line, size);
        else
            FBook.resizeColumn(page, line, size);
    }
    FChanged = true;
}

void TFinanceSpreadsheetPane::SetSelectionRowHeight(int Pixels) { resizeSelection(true, Pixels); }

void TFinanceSpreadsheetPane::SetSelectionColumnWidth(int Pixels) { resizeSelection(false, Pixels); }

// ---- Pages

void TFinanceSpreadsheetPane::MovePage(int From, int To)
{
    if (!Editable())
        return;
    // The moved page stays the active one at its new place. When the move is refused, neither the
    // active page nor the changed flag is touched.
    if (MoveSpreadsheetPage(FBook, From, To)) {
        ss->setActivePage(To);
        FChanged = true;
    }
}

void TFinanceSpreadsheetPane::AddPage()
{
    if (!Editable())
        return;
    const int page = AddSpreadsheetPage(FBook);
    // A negative index means that no page was added, and the current page then stays active.
    if (page >= 0)
        ss->setActivePage(page);
}

void TFinanceSpreadsheetPane::InsertPage()
{
    if (!Editable())
        return;
    const int page = InsertSpreadsheetPage(FBook, ss->activePage());
    if (page >= 0)
        ss->setActivePage(page);
}

void TFinanceSpreadsheetPane::DeleteCurrentPage()
{
    // The page is fixed before the question is asked, so the page that gets deleted is the one
    // that was checked above, even if the active page changes while the dialog is open.
    const int active = ss->activePage();
    if (!Editable() || !MayDeleteSpreadsheetPage(FBook, active))
        return;
    // Every answer but the first button, including closing the dialog, leaves the page in place.
    if (DynaMessThreeButtons(mkWarning, DeletePageQuestion(), QString(), QStringLiteral("&Delete Page"),
                             QStringLiteral("Do &Not Delete"), QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    if (FBook.deletePage(active))
        ss->setActivePage(active - 1);
}

void TFinanceSpreadsheetPane::GoToPage(bool Forward)
{
    // With a single page there is no neighbour to go to. Moving between pages changes nothing in
    // the workbook, so no right to edit is required.
    if (FBook.pageCount() > 1)
        ss->setActivePage(NeighbourPage(FBook, ss->activePage(), Forward));
}

// ---- Functions, find and replace

void TFinanceSpreadsheetPane::InsertFunction(int Tag)
{
    if (!Editable())
        return;
    const SheetRect range = ss->selectionRect();
    // The target cell and the formula are both worked out from the same selected range, and
    // nothing is written unless both exist. An unusable range or tag therefore leaves the sheet as
    // it was.
    const std::optional<spreadsheet::SheetPosition> target = FunctionTargetCell(range);
    const QString formula = FunctionFormula(Tag, range);
    if (target && !formula.isEmpty())
        FBook.enterText(ss->activePage(), target->column, target->row, formula, ss->locale());
    ss->view()->viewport()->update();
}

bool TFinanceSpreadsheetPane::FindNext(const QString& Text)
{
    const spreadsheet::SheetSelection& chosen = ss->selection();
    // Searches the active page from the selected cell. A hit moves the selection below, so
    // pressing Find Next again goes on from there. Being a read, it works on a read-only workbook
    // too.
    const std::optional<spreadsheet::SheetPosition> found =
        spreadsheet::findNext(FBook.page(ss->activePage()), Text, chosen.column, chosen.row);
    if (!found)
        return false;
    ss->setSelection(spreadsheet::SheetSelection::at(found->column, found->row));
    return true;
}

int TFinanceSpreadsheetPane::ReplaceAll(const QString& Text, const QString& Replacement)
{
    // Returns 0 without a message when replacing is not allowed or there is nothing to look for. A
    // permitted run that finds nothing also returns 0, but reports the count to the user.
    if (!Editable() || !spreadsheetOpen() || Text.isEmpty())
        return 0;
    const int count = FBook.replaceText(ss->activePage(), Text, Replacement);
    ss->view()->viewport()->update();
    DynaMessOK(mkInformation, ReplacementsMessage(count));
    return count;
}

void TFinanceSpreadsheetPane::ShowFindAndReplace()
{
    // The dialog is shown without blocking, so the sheet can still be used beside it. raise()
    // matters when it is already open but covered by another window.
    dlgReplace->show();
    dlgReplace->raise();
    dlgReplace->FindText->setFocus();
}

// ---- Import, export and links

void TFinanceSpreadsheetPane::ImportExcel()
{
    // The rule is worked out afresh rather than trusting the action's enabled state, which dates
    // from the last UpdateCommands and does not cover a direct call to this method.
    const std::optional<TSpreadsheetCommandRule> rule = SpreadsheetCommandRule(QStringLiteral("actImportExcel"),
                                                                               CommandState());
    if (!rule || !rule->Enabled)
        return;
    QString fileName;
    if (!AskImportFile(QStringLiteral("Velm Zentavo  - Import Excel Spreadsheet"),
                       QStringLiteral("Excel Spreadsheets (*.xls)|*.xls"), 1, fileName))
        return;
    // The user is asked after choosing a file and before anything is read. Up to this point and on
    // every return before the second read, the open workbook is untouched.
    if (DynaMessCustom2(mkWarning, ImportQuestion(), QString(), QStringLiteral("&Import and Replace"),
                        QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        DynaMessOK(mkError, ImportFailedMessage() + QStringLiteral("\n\n") + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    // The file is read into a book of its own first: the open book, the
    // stored workbook and the changed flag stay as they were unless the
    // whole file reads.
    {
        SheetBook trial;
        // The trial book gets the same page limit and scale as FBook, so a file that passes here
        // reads the same way the second time.
        trial.setPageLimit(kSpreadsheetPageLimit);
        const TSpreadsheetRead read = ReadSpreadsheetBytes(bytes, trial, Scale);
        // An empty file has to be refused explicitly, because empty bytes are a valid request for
        // a new blank workbook and would replace the open one with nothing. Warnings count as
        // failure too, so a partly understood file is not imported.
        if (bytes.isEmpty() || !read.Complete || !read.Warnings.isEmpty()) {
            QString reason = read.Failure;
            // The reader's own failure text comes first. The warnings, one per line, are used when
            // there is none, and the general message stands alone when neither exists.
            if (reason.isEmpty() && !read.Warnings.isEmpty())
                reason = read.Warnings.join(QLatin1Char('\n'));
            DynaMessOK(mkError, reason.isEmpty() ? ImportFailedMessage()
                                                 : ImportFailedMessage() + QStringLiteral("\n\n") + reason);
            return;
        }
    }
    // Keeps the events of the second read from being taken for edits. The changed flag is set by
    // hand further down instead, once the new contents are in place.
    FLoading = true;
    ReadSpreadsheetBytes(bytes, FBook, Scale);
    ss->reload();
    FLoading = false;
    // The new contents were read in full, so a block left by the previous workbook no longer
    // applies. This must come before applyEditable and SaveSpreadsheet, both of which refuse while
    // the flag is set.
    FKeptAsStored = false;
    applyEditable();
    RefreshCellControls();
    FChanged = true;
    try {
        // Stores the import at once instead of waiting for the next save. If that throws, the
        // imported book stays open and still marked as changed, so it can be saved later.
        SaveSpreadsheet();
    } catch (const std::exception& error) {
        DynaMessOK(mkError, ImportFailedMessage() + QStringLiteral("\n\n") + QString::fromLocal8Bit(error.what()));
    }
}

void TFinanceSpreadsheetPane::ExportAsExcel()
{
    const std::optional<TSpreadsheetCommandRule> rule = SpreadsheetCommandRule(QStringLiteral("actExportAsExcel"),
                                                                               CommandState());
    if (!rule || !rule->Enabled)
        return;
    // The dialog belongs to the data module and is reused, so the title, filter and file name are
    // set anew for each export.
    TFileDialog& dialog = dm->sd;
    dialog.Title = QStringLiteral("Export SpreadSheet as File");
    dialog.Filter = QStringLiteral("Excel Spreadsheet (*.xls)|*.xls");
    dialog.FilterIndex = 1;
    dialog.FileName = SpreadsheetExportFileName(Host.FocusedCaption().value_or(QString()));
    if (!dialog.Execute())
        return;
    // QSaveFile writes to a temporary file and replaces the chosen one on commit, so a failed
    // export leaves an existing file of that name as it was.
    QSaveFile file(WithXlsExtension(dialog.FileName));
    try {
        // Failures to open, write or commit all become exceptions, so one handler discards the
        // temporary file and shows the message.
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(file.errorString().toStdString());
        xls::XlsWriteOptions options;
        options.scale = Scale;
        xls::writeXlsWorkbook(FBook, &file, options);
        if (!file.commit())
            throw std::runtime_error(file.errorString().toStdString());
    } catch (const std::exception&) {
        file.cancelWriting();
        DynaMessOK(mkError, ExportFailedMessage());
    }
}

void TFinanceSpreadsheetPane::LinkToItem()
{
    const std::optional<TSpreadsheetCommandRule> rule = SpreadsheetCommandRule(QStringLiteral("actCreateLinkToSS"),
                                                                               CommandState());
    if (!rule || !rule->Enabled)
        return;
    // The related links are reloaded only when a link was made; cancelling the choice leaves them
    // as they are.
    if (dm->ChooseAndLinkItem(kSpreadsheetLinkType, openSpreadsheetId()))
        dm->RefreshAllRelatedLinks();
}

// ---- Settings

void TFinanceSpreadsheetPane::LoadSettings(TvelmRegistry& Registry)
{
    // A setting that was never stored leaves the grid's own default in force; reading it
    // regardless would replace that default with whatever the registry gives for a missing value.
    if (Registry.ValueExists(QStringLiteral("ss.ShowGrid")))
        ss->setShowGridLines(Registry.ReadBool(QStringLiteral("ss.ShowGrid")));
    if (Registry.ValueExists(QStringLiteral("ss.ShowHeaders")))
        ss->setShowHeaders(Registry.ReadBool(QStringLiteral("ss.ShowHeaders")));
    if (Registry.ValueExists(QStringLiteral("ss.ShowPageNavBar")))
        ss->setShowPageBar(Registry.ReadBool(QStringLiteral("ss.ShowPageNavBar")));
}

void TFinanceSpreadsheetPane::SaveSettings(TvelmRegistry& Registry) const
{
    // The names must match those in LoadSettings. Showing formulae and automatic calculation are
    // not kept here, so these two switches do not carry over to the next session through these
    // settings.
    Registry.WriteBool(QStringLiteral("ss.ShowGrid"), ss->showGridLines());
    Registry.WriteBool(QStringLiteral("ss.ShowHeaders"), ss->showHeaders());
    Registry.WriteBool(QStringLiteral("ss.ShowPageNavBar"), ss->showPageBar());
}

}  // namespace zentavo::finance
