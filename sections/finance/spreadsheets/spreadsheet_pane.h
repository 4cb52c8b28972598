// The finance window's spreadsheet pane (PanelSpreadSheet): the workbook of
// the open spreadsheet folder in the grid, the cell format toolbar above it
// (font, size, styles, the two colour palettes, alignments, the functions
// of the selection, merge, split and the two sorts), the cell text box with
// its caption, and the spreadsheet menus with their commands. The pane
// loads the folder's stored workbook (spreadsheet_store.h), keeps the
// changed flag from the book's events and writes the workbook back only when
// it changed, the user may edit spreadsheets and the stored workbook read
// completely; a workbook that read only in part is shown read-only and never
// written. The rules of its commands are spreadsheet_rules.h; the finance
// window (finance_form.h) shows the pane, adds its menus and calls the load
// and the save at the moments the window decides. Main thread only.
#pragma once

#include "platform/spreadsheet/grid/sheet_grid.h"
#include "platform/spreadsheet/grid/sheet_header_view.h"
#include "platform/spreadsheet/sheet_book.h"
#include "sections/finance/spreadsheets/spreadsheet_rules.h"
#include "sections/finance/xls/xls_screen_scale.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <map>

class QAbstractButton;
class QAction;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QSpinBox;
class QToolBar;
class QToolButton;
class TvelmRegistry;

namespace zentavo::finance {

// The 8 by 7 colour cells of a palette menu; a click on cell i calls Chosen.
class TSheetColourPalette : public QWidget {
public:
    explicit TSheetColourPalette(QWidget* Parent = nullptr);
    // The colours of Book's palette on the cells.
    void ShowColours(const spreadsheet::SheetBook& Book);
    // The button of palette cell (column, row); null outside the palette.
    QToolButton* CellButton(int Column, int Row) const;
    std::function<void(int Index)> Chosen;

private:
    std::vector<QToolButton*> FButtons;
};

// "Find And Replace": the text to find, its replacement, "Find Next",
// "Replace All" and "Close"; the pane does the finding and replacing.
class TSheetReplaceDialog : public QDialog {
public:
    explicit TSheetReplaceDialog(QWidget* Parent = nullptr);
    QLineEdit* FindText = nullptr;
    QLineEdit* ReplaceText = nullptr;
    QAbstractButton* FindNextButton = nullptr;
    QAbstractButton* ReplaceAllButton = nullptr;
    std::function<void(const QString& Find)> OnFind;
    std::function<void(const QString& Find, const QString& Replacement)> OnReplaceAll;
};

class TFinanceSpreadsheetPane : public QWidget {
public:
    // What the pane asks of its window.
    struct THost {
        // The caption of the navigator's focused node; nothing without one.
        std::function<std::optional<QString>()> FocusedCaption;
        // Called after anything that may change what the commands allow.
        std::function<void()> CommandsChanged;
    };

    explicit TFinanceSpreadsheetPane(QWidget* Parent = nullptr);
    ~TFinanceSpreadsheetPane() override;

    THost Host;

    spreadsheet::SheetBook& Book() { return FBook; }
    spreadsheet::SheetGrid* Grid() const { return ss; }

    // ---- Loading and saving.
    // Reads spreadsheet Id's stored workbook into the book (one empty page
    // when it has none or its row is missing) and clears the changed flag;
    // a workbook that reads only in part is shown read-only with a warning.
    void LoadSpreadsheet(int SpreadSheetId);
    // Writes the book as the open spreadsheet's workbook when it changed,
    // the database is connected, Folders is open, the open finance folder is
    // a spreadsheet with an id, the user may edit spreadsheets and the book
    // is not read-only; clears the changed flag. True when it wrote. Throws
    // the writer's and the data front's errors (the flag then stays).
    bool SaveSpreadsheet();
    bool Changed() const { return FChanged; }
    // The spreadsheet whose workbook the book holds (-1 none yet).
    int LoadedSpreadsheetId() const { return FLoadedId; }
    void SetChanged(bool Changed);
    // Whether the workbook on screen is kept from being written (it read
    // only in part), and whether the grid takes edits at all.
    bool KeptAsStored() const { return FKeptAsStored; }
    bool Editable() const;
    // The text box writes nothing from now on (the window closes).
    void DetachCellTextBox();

    // ---- Commands.
    TSpreadsheetCommandState CommandState() const;
    // Every command's enabled and shown state from the rules.
    void UpdateCommands();
    // The command of that object name; null when the pane has none.
    QAction* Command(const QString& Name) const;
    void ApplyCellFormat(const TCellFormatRequest& Request);
    // The format controls from the active cell (the refreshing flag set
    // meanwhile).
    void RefreshCellControls();
    void MovePage(int From, int To);
    void InsertFunction(int Tag);
    void AddPage();
    void InsertPage();
    void DeleteCurrentPage();
    void GoToPage(bool Forward);
    // Find Next: the next cell after the active one holding the text (the
    // search goes down each column, then to the next, and wraps once); false
    // when none does.
    bool FindNext(const QString& Text);
    // Replace All on the active page: every occurrence, each changed cell
    // counted once; the count is told in a message. Returns the count.
    int ReplaceAll(const QString& Text, const QString& Replacement);
    void ShowFindAndReplace();
    void ChooseColour(int Index, bool Background);
    void SetSelectionRowHeight(int Pixels);
    void SetSelectionColumnWidth(int Pixels);
    void ImportExcel();
    void ExportAsExcel();
    void LinkToItem();

    // ---- The main menu's entries: "&SpreadSheet" and "&Insert" on Bar
    // (before Before; at the end without it), the spreadsheet entries of
    // Edit, View, and the Import and Export entries of File.
    void AddMenus(QMenuBar* Bar, QAction* Before, QMenu* Edit, QMenu* View, QMenu* File);

    // "ss.ShowGrid", "ss.ShowHeaders", "ss.ShowPageNavBar" of the window's
    // settings section (opened by the caller).
    void LoadSettings(TvelmRegistry& Registry);
    void SaveSettings(TvelmRegistry& Registry) const;

    // The screen scale workbooks are read and written with.
    xls::XlsScreenScale Scale;

    // ---- Controls.
    QToolBar* tbSSFormat = nullptr;
    QWidget* PanelCellText = nullptr;
    QLabel* labCellText = nullptr;
    QLineEdit* edCellText = nullptr;
    QFontComboBox* cbFontName = nullptr;
    QSpinBox* spFontSize = nullptr;
    QSpinBox* RowHeightBox = nullptr;     // "Row Height"
    QSpinBox* ColumnWidthBox = nullptr;   // "Column Width"
    TSheetColourPalette* TBXColorPalette1 = nullptr;  // font colour
    TSheetColourPalette* TBXColorPalette2 = nullptr;  // cell colour
    TSheetReplaceDialog* dlgReplace = nullptr;
    QMenu *smSpreadSheet = nullptr, *smInsert = nullptr, *smPages = nullptr, *smSum = nullptr,
          *smFontColor = nullptr, *smCellColor = nullptr, *smVisuals = nullptr, *pmSpreadSheet = nullptr;

private:
    QAction* makeCommand(const char* Name, const QString& Caption, const std::function<void()>& Run);
    void buildCommands();
    void buildToolbar();
    void buildMenus();
    void listenToGrid();
    void bookChanged();
    void styleCommand(int Bit, QAction* Action);
    void applyEditable();
    void resizeSelection(bool Rows, int Pixels);

    spreadsheet::SheetBook FBook;
    spreadsheet::TvelmHeaderPainter FHeaderPainter;
    spreadsheet::SheetGrid* ss = nullptr;
    std::map<QString, QAction*> FCommands;
    bool FChanged = false;
    bool FRefreshing = false;
    bool FKeptAsStored = false;
    bool FLoading = false;
    int FLoadedId = -1;
};

}  // namespace zentavo::finance
