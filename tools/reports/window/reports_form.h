// TReportsForm: the reports section's window (code 8). On the left the
// report tree of the current settings file above the parameter editor of the
// selected report; on the right the report toolbar with the time of the last
// run, then the report's document (the last run, kept as a file) with the
// quick search bar below, or, for a group or the root, the overview canvas
// with one block per report.
//
// The tree, the parameter nodes, the editing rules and the overview texts
// are plain code (report_tree.h, report_parameters.h); this window shows
// them and writes every change to the settings file at once through
// TReportSettings. A report runs through RunReport (report_run.h) with the
// window's questions and status bar. Main thread only.
#pragma once

#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"
#include "tools/reports/report_parameters.h"
#include "tools/reports/report_run.h"
#include "tools/reports/report_tree.h"

#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedLayout;
class QStandardItem;
class QStandardItemModel;
class QToolBar;
class QToolButton;
class QTreeView;
class TMindscape;
class TVelmSplitter;
class TvelmRichViewEdit;

// The export filters of ExportReport, by their 1-based filter index.
enum TReportExportFilter : int {
    refNative = 1,
    refRtf = 2,
    refAnsiText = 3,
    refUnicodeText = 4,
    refHtml = 5,
    refHtmlCss = 6,
    refPdf = 7,
};

// Writes Document to File in the form of Filter: the native form, RTF,
// Windows-1252 or UTF-16 (little-endian, with a byte-order mark) text in
// lines of 80, or HTML (plain, or with a style sheet) titled Title with its
// pictures beside it prefixed "img". The HTML is meant for a browser: the
// Windows dialog faces become this desktop's face, text smaller than a
// browser's normal size (11 points) grows to it, and links to the program's
// own records (contact://, task://, ...) are left out, their text kept. The
// file name as the export dialog fixes it: the filter's extension for 1 to
// 4 (and 7), ".htm" appended for 5 and 6 when the name lacks it (any case),
// or in place of the dialog's default ".ztn". Returns the path written,
// empty when the write failed. PDF (7) needs the print path and is written
// by the window (WriteReportPdf); here it fails.
QString WriteReportExport(const RichDocument& Document, int Filter, const QString& File, const QString& Title);
// The path WriteReportExport (or the PDF export) writes for File.
QString ReportExportPath(int Filter, const QString& File);

class TReportsForm : public TBaseSubForm, public TSectionWindow {
public:
    explicit TReportsForm(QWidget* Owner = nullptr);
    ~TReportsForm() override;

    // ---- TSectionWindow.
    int SectionCode() const override { return 8; }
    void UpdateLook() override { ApplyTheme(); }
    // The base theme and a repaint of the overview.
    void ApplyTheme() override;

    // ---- The settings file and the rights.
    QString SettingsFileName() const;
    QString DataFolder() const;
    TReportRights Rights() const;
    // The data folder the probe names in place of the program's.
    void SetDataFolder(const QString& Folder) { FDataFolder = Folder; }
    // The rights tests and the probe put in place of the signed-in user's.
    void SetRights(const TReportRights& Rights) { FRightsOverride = Rights; }

    // ---- The report tree.
    void LoadReportSettings();
    // Selects the node of Number (a report, -kind for a group, -10000 the
    // root); false when the tree has none.
    bool SelectReportNode(int Number);
    int CurrentReportNumber() const { return FCurrentReport; }
    int CurrentTableKind() const { return FCurrentKind; }
    // A report node's caption; empty when the tree has none of Number.
    QString ReportCaption(int Number) const;
    // Renames report Number: a text empty after trimming is ignored.
    bool RenameReportTo(int Number, const QString& Text);
    // The captions of the root's children, and of a group's, in tree order.
    QStringList TreeCaptions(int Number) const;

    // ---- The parameter tree.
    void BuildParameterTree();
    // The index of the first node of Kind (the Nth of them), invalid when none.
    QModelIndex ParamIndex(int Kind, int Nth = 0) const;
    // The node an index stands for (children left out).
    TParamNode ParamNodeAt(const QModelIndex& Index) const;
    // Whether a group row is shown.
    bool ParamGroupShown(int Kind) const;
    // An inline edit of column 1 (vstRepParamsNewText): the rule's write, or
    // nothing. True when something was written.
    bool ParamNewText(const QModelIndex& Index, const QString& Text);
    // The value menu a node's drop-down opens, built as it opens.
    QMenu* BuildParamMenu(const QModelIndex& Index, TParamMenu Menu);
    // Chooses the entry captioned Caption of that menu (ParamMenuItemClick).
    bool ChooseParamMenuItem(const QModelIndex& Index, TParamMenu Menu, const QString& Caption);
    // The font and colour dialogs of a font or colour node.
    void EditParamFont(const QModelIndex& Index);
    void EditParamColor(const QModelIndex& Index);
    const std::vector<TReportFieldsMap>& FieldList() const { return FFields; }

    // ---- Commands.
    void CompileReport();
    void PrintReport(int Mode);
    void ExportReport();
    void AddReport();
    void DuplicateReport();
    void RenameReport();
    void RemoveReport();
    void AddColumn();
    void RemoveColumn();
    void MoveColumn(bool Up);
    void RenumberColumnOrder();
    void AddCondition();
    void RemoveCondition();
    void EditWithZtNote();
    void CreateReportSettings();
    void OpenReportSettings();
    void SaveReportSettingsAs();
    // The enabled and visible states of the actions.
    void UpdateReportActions();
    // Reloads the tree, the parameters and the document.
    void ReloadAll();

    // ---- The document.
    QString GetReportDocumentPath() const;
    void LoadReportDocument();
    void SaveReportDocument();
    bool OverviewShown() const;
    void ShowReportOverview();

    // ---- The quick search.
    void FindFirst();
    void FindNextMatch();
    void PasteAndSearch();
    void ClearSearchHistory();
    void ShowAndFocusQuickSearch();
    const QStringList& SearchHistory() const { return FSearchHistory; }

    // ---- Window settings of section "Reports".
    void LoadWindowState();
    void SaveWindowState();

    // Parts other code and the tests reach.
    QWidget *PanelReports = nullptr, *PanelReportNav = nullptr, *PanelReportRight = nullptr, *PanelNotebook = nullptr,
            *PanelParams = nullptr;
    TVelmSplitter *SplitterReportDet = nullptr, *SplitterReport = nullptr;
    QTreeView* vstReps = nullptr;
    QTreeView* vstRepParams = nullptr;
    QToolBar *tbReports = nullptr, *tbParameters = nullptr, *tbReport = nullptr, *tbQuickSearch = nullptr;
    QLabel* lbLastRun = nullptr;
    TvelmRichViewEdit* tmprve = nullptr;
    TMindscape* mmOverview = nullptr;
    QLineEdit* edQuickSearchTerm = nullptr;
    QToolButton* btnRunReport = nullptr;
    QMenu *pmReps = nullptr, *pmReportParams = nullptr, *pmReport = nullptr, *smRunReportDropDown = nullptr,
          *smReports = nullptr, *smSearchHistory = nullptr;
    QAction *actCompileReport = nullptr, *actPrintReport = nullptr, *actPrintPreview = nullptr,
            *actExportReport = nullptr, *actAddReport = nullptr, *actDuplicateReport = nullptr,
            *actRenameReport = nullptr, *actRemoveReport = nullptr, *actAddColumn = nullptr,
            *actRemoveColumn = nullptr, *actMoveColumnUp = nullptr, *actMoveColumnDown = nullptr,
            *actAddCondition = nullptr, *actRemoveCondition = nullptr, *actEditWithZtNote = nullptr,
            *actCreateReportSettings = nullptr, *actOpenReportSettings = nullptr,
            *actSaveReportSettingsAs = nullptr, *actUseLongDateFormat = nullptr, *actShowDOWinDate = nullptr,
            *actCopySelectedText = nullptr, *actSelectAll = nullptr, *actFindFirst = nullptr,
            *actFindNextMatch = nullptr, *actPasteAndSearch = nullptr, *actClearSearchHistory = nullptr,
            *actShowQuickSearch = nullptr;

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    class TParamDelegate;
    class TWindowHost;
    friend class TParamDelegate;

    void buildBody();
    void buildActions();
    void buildMenus();
    void placeBody();
    void placeLeft();
    void treeSelectionChanged();
    void repsItemChanged(QStandardItem* Item);
    void paramsClicked(const QPoint& At, bool Release);
    void refreshParamTexts();
    void setParamItemsFrom(QStandardItem* Item, const TParamNode& Node);
    QStandardItem* appendParamNode(QStandardItem* Parent, const TParamNode& Node, int Row = -1);
    QStandardItem* paramGroupItem(int Kind) const;
    TReportSettings settings() const;
    bool applyWrite(const TParamWrite& Write);
    void setCurrentValue(const QModelIndex& Index, const QString& Value);
    void showLastRun(TDateTime LastRun);
    bool confirmDelete(const QString& Message, const QString& Yes, const QString& No);
    bool searchFrom(bool FromStart);
    void addToHistory(const QString& Term);
    void fillHistoryMenu();
    QModelIndex focusedParam() const;
    QModelIndex focusedReportIndex() const;
    int dataFieldCount() const;
    int nodeNumberAt(const QModelIndex& Index) const;

    QStandardItemModel* FRepsModel = nullptr;
    QStandardItemModel* FParamsModel = nullptr;
    QStackedLayout* FRightStack = nullptr;
    QWidget* FDocumentPanel = nullptr;
    std::vector<TReportFieldsMap> FFields;
    std::optional<TReportRights> FRightsOverride;
    QString FDataFolder;
    int FCurrentReport = 0;
    int FCurrentKind = 0;
    bool FLoading = false;
    QStringList FSearchHistory;
    // Group rows' expanded states while the tree is rebuilt, by kind.
    std::vector<std::pair<int, bool>> FGroupStates;
    int FLeftWidth = 380, FNavHeight = 260;
    std::vector<int> FParamColumnWidths{200, 170};
};

// The window shown for section 8, registered with the section windows.
void RegisterReportsWindow();
// The window open now, or null.
TReportsForm* ReportsWindow();
