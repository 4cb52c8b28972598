// TAllSearchForm: the modeless "Search Zentavo" window, at most one at a
// time, made by the data module's "Database Search" command. Its three tabs
// search the open database: "&Full Search" (the word index; its search is
// handed to the full-text search through SetFullSearchRunner and says it is
// not available while none is set), "&Search by Field" (one text column of
// one section, or the bodies of notes, journal pages and mail) and
// "&Advanced (SQL)" (a statement the user types). The field and SQL tabs
// share the result grid, its commands and its popup menu. The searches and
// rules are the plain code of search_tables.h, search_rows.h,
// search_runs.h and sql_files.h; the window keeps its placement and choices
// in section "AllSearchForm" of the settings file and the editor's text in
// "Query Scripts/LastSQL.txt" of the data folder.
#pragma once

#include "app/datamodule/query_searcher.h"
#include "foundation/forms/win_magnet_form.h"
#include "tools/search/search_rows.h"
#include "tools/search/full_search_results.h"
#include "tools/search/search_tables.h"

#include <array>
#include <functional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QToolBar;
class QTimer;
class QToolButton;
class TvelmRichView;
class Tdm;
class TBusyBar;
class TvelmTabset;
class TAllSearchForm;

// The full search of the first tab (the full-text search registers it).
using TFullSearchRunner = std::function<void(TAllSearchForm& Form)>;
void SetFullSearchRunner(TFullSearchRunner Runner);

class TAllSearchForm : public TWinMagnetForm, public TQuerySearcher {
public:
    enum TTab { tabFull = 0, tabField = 1, tabSql = 2 };

    // SettingsFile: "ZentavoSettings.ini"; DataFolder: where "Query
    // Scripts/LastSQL.txt" lives.
    TAllSearchForm(Tdm& Module, const QString& SettingsFile, const QString& DataFolder);
    ~TAllSearchForm() override;

    // ---- TQuerySearcher: what the data module's research command uses.
    void SetFullSearchWords(const QString& Words) override;
    bool WantInstantResults() const override;
    void actBeginSearchExecute() override;

    // ---- The tabs and their state.
    TTab CurrentTab() const;
    void SelectTab(TTab Tab);
    // Chooses a section (tag, -1 none) and a field entry of its list.
    void ChooseSection(int Tag);
    void ChooseField(const QString& Field);
    int SectionTag() const { return FSectionTag; }
    QString FieldName() const { return FFieldName; }
    QStringList FieldList() const { return FFieldList; }
    TMatchMode MatchMode() const;
    void SetMatchMode(TMatchMode Mode);
    // The field tab's statement as it stands.
    TFieldSearchStatement CurrentStatement() const;
    // Updates every action's enabled and visible state.
    void UpdateActions();

    // ---- Commands.
    void actClearSearchExecute();
    void actOpenSearchExecute();
    void actSaveSearchExecute();
    void actSaveSearchAsExecute();
    void actCopySimpleSQLtoAdvExecute();
    void actLocateRecordExecute();
    void actExportResultsExecute();
    void actPrintPreviewExecute();
    void actPrintExecute();
    void actAutoFitColumnsExecute();
    // Whether "Go to Record" may open the focused row.
    bool CanLocateRecord() const;
    // Asks to stop a running search (Close and Esc do this).
    void StopSearch() { FStopRequested = true; }
    bool Searching() const { return FSearching; }
    // Called between the rows a search reads (tests count on it).
    std::function<void()> OnSearchStep;

    // ---- Components.
    TvelmTabset* RecordTabs;
    QLabel* HeaderText;
    TBusyBar* BusyBar;
    QStackedWidget* Panels;
    // Full search.
    QWidget* PanelFullSearch;
    QLineEdit* edSearchWords;
    QCheckBox* cbWantInstantResults;
    QCheckBox* cbShowTextExtract;
    std::array<QCheckBox*, 11> SectionBoxes{};
    QWidget* PanelSectionBoxes;
    QToolButton* tbiFullSearchPopup;
    TvelmRichView* rvft;
    QTimer* SearchTimer;
    // The delayed search: the first key of a burst starts the wait, which
    // ends one second later by TypingClock (milliseconds; tests set it).
    TTypingDelay Typing;
    std::function<qint64()> TypingClock;
    // The timer's end: the full search when "Immediate Search While Typing"
    // is ticked and the first tab is active.
    void SearchTimerTimer();
    TSearchHistory MRUFullSearch;
    // The words of the last full search, underlined in the results, and
    // the results it wrote.
    QStringList SearchWords;
    QList<TFullSearchResult> FullResults;
    // The full search of the first tab (actBeginSearchExecute runs it there).
    void runFullSearch();
    // The index-needed page when the open database's lexicon is empty (or
    // the first paragraph for a database without an index); False, with
    // the view left alone, when the index holds words.
    bool ShowIndexNeededIfEmpty();
    // The history drop-down's items, rebuilt at every opening.
    void rebuildHistoryMenu(QMenu* Menu);
    // Field search.
    QWidget* PanelFieldSearch;
    QToolButton* smSearchIn;
    QToolButton* smFieldName;
    QMenu* SectionMenu;
    QMenu* FieldMenu;
    QLineEdit* edSearchText;
    QCheckBox* cbCaseSensitive;
    QRadioButton* rbContains;
    QRadioButton* rbStartsWith;
    QRadioButton* rbEndsWith;
    // SQL.
    QPlainTextEdit* SQLText;
    QMenu* SQLTextMenu;
    QString SqlFileName;
    bool SqlModified = false;
    // The grid and what surrounds it.
    QTableView* vst;
    TSearchResultModel* Results;
    QMenu* GridMenu;
    QToolBar* Toolbar;
    QLabel* StatusBar;
    QPushButton* btnHelp;
    QPushButton* btnClose;
    QMenuBar* WindowMenuBar;
    bool AutoFitColumnsOn = false;

    QAction *actBeginSearch, *actBeginFullSearch, *actClearSearch, *actOpenSearch, *actSaveSearch, *actSaveSearchAs,
        *actCopySimpleSQLtoAdv, *actLocateRecord, *actExportResults, *actPrintPreview, *actPrint, *actAutoFitColumns,
        *actAlwaysOnTop;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void reject() override;

private:
    void buildWindow();
    void buildActions();
    void buildFullPanel();
    void buildFieldPanel();
    void buildSqlPanel();
    void buildGrid();
    void tabChanged(int Tab);
    void rebuildFieldList();
    void updateMatchCaptions();
    void showOutcome(const struct TSearchOutcome& Outcome, bool FromSql);
    void fillGrid(TSearchResult Result, bool KeepSort);
    void runFieldSearch();
    void runSqlStatement();
    bool keepGoing();
    bool mayChangeData() const;
    std::function<bool(int32_t)> visibilityFor(int Tag, bool BodyRows, std::unique_ptr<class TRecordVisibility>& Keep);
    // The changed-text prompt: False for "&Cancel".
    bool askToSaveSql();
    bool runSqlDialog(bool Save);
    void loadSettings();
    void saveSettings();
    void loadLastSql();
    void saveLastSql();
    void applyTheme();

    Tdm& FModule;
    QString FSettingsFile;
    QString FDataFolder;
    bool FLoading = true;
    int FSectionTag = kNoSearchSection;
    int FSectionImage = kNoSectionImage;
    QString FSectionCaption;
    QString FFieldName;
    QStringList FFieldList;
    // The search the grid shows: field rows of this section, body rows, or
    // an SQL result that may or may not open records.
    int FResultTag = kNoSearchSection;
    bool FResultFromBody = false;
    bool FResultFromSql = false;
    bool FSqlRowsOpenRecords = false;
    QString FBodyText;
    bool FSearching = false;
    bool FPlaced = false;  // a stored place, or centred at the first showing
    bool FStopRequested = false;
};

// Registers the window under "TAllSearchForm" for the data module's
// "Database Search" command, with the program's settings file and data
// folder.
void RegisterSearchWindow();
