// TFinanceForm: the finance section's window (code 12), the item-section
// frame's finance instance. On the left the finance navigator: the top
// folder "Finance" with its fixed ledgers (general, sales, purchases,
// banking) and the user's ledger folders; in the middle the transactions of
// the open ledger in date order with their running balances, grouped by one
// of the first 21 columns when the user asks, narrowed by the jump bar (the
// reference's first character), the date filter and a category, with the
// totals in the status bar and the totals strip below the list; at the
// bottom the record card: the preview card of the selected transaction or
// the open spreadsheet, the selected transaction's lines, the spreadsheet's
// comments and the related links (finance_record_card.cpp). The commands on
// the selected transactions are finance_trans_commands.cpp over the writes
// of transaction_commands.h.
//
// The layout of the list and its grouping are kept per ledger folder type:
// before a ledger is opened the layout of the type open until then is
// written, then the new type's is read (finance_settings.h). The loader,
// grouping, balances and totals are the model's (finance_list_model.h);
// the statement is built with bound values (transaction_statement.h); the
// folder rules and texts are finance_folder_commands.h; the data module's
// finance part finance_slice.h. A spreadsheet folder (1740) shows the
// spreadsheet pane in a page of its own beside the list
// (finance_form_spreadsheet.cpp over sections/finance/spreadsheets/).
// Main thread only.
#pragma once

#include "sections/finance/frame/item_section_form.h"
#include "sections/finance/transactions/ledger_rules.h"

#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDateEdit;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeView;
class TFinanceListModel;
struct TFinanceListNode;
class TPreviewCardDocument;
class TTransLinesListModel;
class TVelmDBQuery;
class TvelmRichViewEdit;
namespace zentavo::finance {
class TFinanceSpreadsheetPane;
}

class TFinanceForm : public TItemSectionForm {
public:
    explicit TFinanceForm(QWidget* Owner = nullptr);
    ~TFinanceForm() override;

    static TItemSectionInstance FinanceInstance();

    // ---- The frame's hooks.
    void LoadItemList(const TNavNodeData* FolderNode) override { LoadTransactionList(FolderNode); }
    void ShowItemPreview(int ItemId) override { ShowTransactionPreview(ItemId); }
    int CurrentItemId() const override;
    void SetCurrentItemId(int Id) override;
    TcgCellObject* CardOfRow(int) const override { return nullptr; }
    void SortList(int Column, bool Ascending) override;
    void LoadOwnSettings(TvelmRegistry& Registry) override;
    void SaveOwnSettings(TvelmRegistry& Registry) override;
    void UpdateOwnActions() override;
    void UpdateLook() override;
    // The quick search walks the group rows and their rows in list order.
    QString QuickSearchCellText(int Row, int Column) const override;
    int QuickSearchRowCount() const override;
    QModelIndex QuickSearchRowIndex(int Row) const override;
    int QuickSearchRowOf(const QModelIndex& Index) const override;
    bool MayFlagFolder(const TNavNodeData& Folder) const override;
    // A transaction's editor (a group row opens nothing).
    void EditFocusedItem() override;
    void NavigatorNodeChanging(TNavigatorTree* Tree, TNavNode* Node) override;
    void NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node) override;
    // Rows dropped on the navigator move with their lines; the moved rows
    // leave the list (it is loaded again).
    bool MoveDroppedItem(int Id, int FolderId, int& OldFolderId, bool& Handled) override;
    void RemoveListItems(const std::vector<int>& Ids) override;

    // ---- The finance window's operations.
    // The fixed folders a database without them gets.
    void InitNavigatorTree();
    // Loads the list for the opened navigator node (a spreadsheet goes to
    // OpenFolder).
    void LoadTransactionList(const TNavNodeData* FolderNode);
    void OpenFolder(const TNavNodeData* FolderNode);
    // The per-type layout of the data module's current finance folder type:
    // written before another ledger opens and at close, read after the type
    // changed (the grouping applied).
    void SaveListLayout();
    void LoadListLayout();
    bool IsSpreadsheetFolder() const;
    // The record card of a transaction (-1 empty) and its lines list.
    void ShowTransactionPreview(int Id);
    void FillTransactionLines(int Id);
    void UpdateTotals();
    // The first top-level row whose cell text in Column equals Text.
    TFinanceListNode* FindGroupNode(int Column, const QString& Text) const;

    // ---- What the filter toolbar and the view menu choose.
    // -1: not grouped; 0 .. 20 a column. Reloads the list.
    void SetGroupColumn(int Column);
    int GroupColumn() const { return FGroupColumn; }
    void SetAlwaysExpandGroups(bool On);
    void ExpandAllGroups();
    void CollapseAllGroups();
    // -1: all categories. Reloads the list.
    void SetCategory(int Category);
    int Category() const { return FCategory; }
    // The dates of the filter (0 empty) and "Switch On Filter"; reloads.
    void SetDateFilter(bool On, double From, double To);
    bool DateFilterOn() const;

    // ---- Folder commands of the navigator.
    void AddFinanceSubFolder();
    void RenameFinanceFolder();
    void DeleteFinanceFolder();
    void RefreshNavigatorTree();

    TFinanceListModel* Model() const { return FModel; }
    TLedgerKind LedgerKind() const { return FKind; }
    // The texts of the status bar's totals and of the strip, in order.
    QStringList StatusTexts() const;
    QStringList StripTexts() const;
    // The list as a user reads it, one line per row in list order: "GROUP
    // <key> <rows>" for a group row, "ROW <id>" for a transaction, each
    // followed by the shown texts of the visible columns in their order
    // (tab-separated); then "TOTALS" with the status bar's and the strip's
    // texts.
    QStringList ListTranscript() const;
    // The five preview-card templates.
    std::array<QString, 5> PreviewCardPaths;

    // ---- The record card (finance_record_card.cpp). Tab 0 the details
    // view, 1 the lines list, 2 the comments editor, 3 the related links.
    // The card of a spreadsheet (its SpreadSheets row by SpreadSheetId).
    void ShowSpreadsheetPreview(int SpreadSheetId);
    // The template filled for the row (tab 0), the spreadsheet's comments
    // loaded (tab 2), the links counted in tab 3's caption.
    void RenderTransactionCard(const QString& TemplateFile, int TransId);
    void RenderSpreadsheetCard(const QString& TemplateFile, int SpreadSheetId);
    // The text of a token on the located FinanceTrans, resp. SpreadSheets row.
    QString GetTransactionFieldText(const QString& Name) const;
    QString GetSpreadsheetFieldText(const QString& Name) const;
    // The comments editor's rich-text control (null without the editor),
    // its content loaded from rich-text XML (empty: emptied) and as XML.
    TvelmRichViewEdit* GetCommentsEditor() const;
    void LoadComments(const QString& Xml);
    QString GetCommentsXML() const;
    // "Save" of the spreadsheet's comments: the Notes of the spreadsheet
    // whose comments the editor holds, when they changed and the user holds
    // "Edit Spreadsheets"; the editor's mark cleared.
    void SaveSpreadsheetComments();
    bool SpreadsheetCommentsModified() const;
    // The spreadsheet whose comments the editor holds (-1 none).
    int CommentsSpreadSheetId = -1;
    // A record tab chosen (as its tab does).
    void FinanceRecordTabsChange(int NewTab);
    // What the card shows: the details view's plain text, and the lines
    // list as rows of tab-separated cell texts of its visible columns.
    QString CardText() const;
    QStringList LinesTranscript() const;
    TTransLinesListModel* LinesModel = nullptr;
    TPreviewCardDocument* PreviewDocument = nullptr;

    // ---- The spreadsheet pane (finance_form_spreadsheet.cpp).
    // The folder's workbook into the pane.
    void LoadSpreadsheet(const TNavNodeData* FolderNode);
    // The open workbook stored when it changed (the pane's rules); a failure
    // is shown and keeps the changes. True when it wrote.
    bool SaveSpreadsheet();
    // "Add New Spreadsheet": a spreadsheet folder as the focused node's last
    // child, its caption being edited.
    void AddNewSpreadsheet();
    zentavo::finance::TFinanceSpreadsheetPane* SpreadsheetPane = nullptr;
    QAction* actNavAddSpreadsheet = nullptr;

    // ---- The transaction commands (finance_trans_commands.cpp), in the
    // "T&ransactions" menu, on tbFinanceList, in pmFinanceList and behind
    // the record-tab toolbar's "Finance Menu". Each handler tests its right
    // again when it runs.
    // The ids of the selected rows with data, in list order.
    std::vector<int> SelectedTransactionIds() const;
    void DeleteSelectedTransactions();
    void MoveSelectedTransactions();
    // Moving to a chosen folder (-1 cancelled): refused with a message for
    // a folder of another kind.
    void MoveSelectedTransactionsTo(int FolderId);
    void LinkCurrentTransaction();
    void FlagSelectedTransactions(int FlagId);
    void ChangeColorOfSelectedTransactions();
    void SetColorOfSelectedTransactions(int Color);
    void SetImportanceOfSelected(int Importance);
    void RecalculateSelectedGross();
    void ChangeContactOfSelected();
    void ChangeResourceOfSelected();
    // The chooser's answer (a contact, resource id; -1 none) written.
    void SetContactOfSelected(int ContactId);
    void SetResourceOfSelected(int ResourceId);
    void GoToContact();
    void GoToResource();
    void EditContactDetails();
    void EditResourceDetails();
    void ExportTransactions();
    void ImportTransactions();
    bool MayRunTransactionCommand(int Right) const;
    QMenu *smTransactions = nullptr, *smAddOtherLinkedItem = nullptr, *pmFlagTransactions = nullptr,
          *smFlagTransactionsMain = nullptr, *smFinanceRating = nullptr;
    QToolButton* tbiFlagTransactions = nullptr;
    QAction *actAddFinance = nullptr, *actEditFinance = nullptr, *actDeleteFinance = nullptr,
            *actMoveFinance = nullptr, *actCreateLinkTo = nullptr, *actFlagMark = nullptr,
            *actChangeColorOfFinance = nullptr, *actFinanceRating = nullptr, *actSetGrossCalc = nullptr,
            *actChangeContact = nullptr, *actLocateContact = nullptr, *actEditContact = nullptr,
            *actChangeResource = nullptr, *actLocateResource = nullptr, *actEditResource = nullptr,
            *actFinanceatingColors = nullptr, *actExportTrans = nullptr, *actImportTrans = nullptr,
            *actFinanceMenu = nullptr;

    // ---- Controls other code and the tests reach.
    QLabel* labListGridType = nullptr;
    QWidget* PanelTotals = nullptr;
    QWidget* PanelSpreadSheet = nullptr;
    QTreeView* vstTrans = nullptr;
    QToolBar* tbTransFilter = nullptr;
    QDateEdit *edDateFrom = nullptr, *edDateTo = nullptr;
    QMenu *pmGroupBy = nullptr, *pmCategory = nullptr, *smPrintPreview = nullptr, *smPrint = nullptr;
    QAction *actRefreshList = nullptr, *actSwitchOnFilter = nullptr, *actSwitchOffFilter = nullptr,
            *actCategory = nullptr, *actGroupBy = nullptr, *actAlwaysExpandAllGroups = nullptr,
            *actExpandAllGroups = nullptr, *actCollapseAllGroups = nullptr, *actPrintPreviewList = nullptr,
            *actPrintList = nullptr;
    std::array<QLabel*, 7> StatusLabels{};
    std::array<QLabel*, 4> StripCaptions{};  // "Items" and the three labels
    std::array<QLabel*, 4> StripValues{};

protected:
    void FirstShow() override;
    bool FormCloseQuery() override;
    void ListChanged(int Id) override;

private:
    void buildTransactionCommands();
    void buildSpreadsheetPane();
    void updateSpreadsheetCommands();
    void updateTransactionCommands();
    void rebuildTransactionFlagMenu(QMenu* Menu);
    // After a write: the list records of Ids get Apply, the list repaints.
    void applyToRows(const std::vector<int>& Ids, const std::function<void(TFinanceListNode&)>& Apply);
    bool chooseRecord(int Section, const QString& Heading, int& Id, int& FolderType);
    void changeRecordOfSelected(bool Contact);
    void setRecordOfSelected(bool Contact, int Id);
    void buildRecordCard();
    void showRecordPage(int Tab);
    void loadRecordLinks();
    void setLinksCaption(int Id, int LinkType);
    void buildFinanceParts();
    void buildFilterToolbar();
    void buildViewCommands();
    void rewireFolderCommands();
    void rebuildGroupMenu();
    void rebuildCategoryMenu();
    void applyGrouping();
    void showSpreadSheetPage(bool Show);
    void correctCount(const TNavNodeData& Folder, int Loaded);
    int loadingFolderType() const;
    static QString cachedName(QHash<int, QString>& Cache, int Id, const std::function<QString(int)>& Lookup);

    TFinanceListModel* FModel = nullptr;
    std::unique_ptr<TVelmDBQuery> FQuery;
    int FGroupColumn = -1;
    int FCategory = -1;
    int FStartGroupColumn = -1;  // "groupbycolumn"
    TLedgerKind FKind = TLedgerKind::None;
    std::vector<std::pair<QAction*, QWidget*>> FToggles;
    QHash<int, QString> FContactNames, FResourceNames;
    // The reference of the selected row, whose lines the lines list shows.
    QString FLinesReference;
};

// Registers the window for the finance section (code 12); once at start.
void RegisterFinanceWindow();
