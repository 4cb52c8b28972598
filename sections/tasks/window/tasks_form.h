// TTasksForm: the tasks section's window (code 3). On the left the shared
// folder navigator (vstTasksTree, driven by the data module's handlers);
// on the right the task list (vstTasksList over TTaskListModel) under the
// tasks toolbar and the filter bar with the task tabs, and below it the
// details area with its record tabs. The status bar carries the counters
// and the four panel toggles.
//
// The window is thin: the statement, the row tests, the tree with its
// grouping and sorting, the texts and the change kinds are the plain
// classes of sections/tasks/list; the window reads the filter controls,
// runs them and writes what the commands change. Section "Tasks" of the
// settings file keeps its layout and filters (LoadSettings, SaveSettings).
// Main thread only.
#pragma once

#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"
#include "sections/tasks/list/task_filter.h"
#include "sections/finance/frame/quick_search.h"
#include "sections/tasks/list/task_node_data.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QToolButton;
class TNoteEditForm;
class TvelmRegistry;
class TvelmRichView;
class TvelmRichViewEdit;
class QMenu;
class QToolBar;
class QTreeView;
class TNavigatorTree;
class TRelatedLinksList;
class TTaskDatePalette;
class TTaskListModel;
class TTaskListPages;
struct TTaskPage;
class TTaskRow;
class TVelmDBQuery;
class TVelmSplitter;
class TvelmTabset;
struct TNavNodeData;

class TTasksForm : public TBaseSubForm, public TSectionWindow {
public:
    explicit TTasksForm(QWidget* Owner = nullptr);
    ~TTasksForm() override;

    // ---- TSectionWindow.
    int SectionCode() const override { return 3; }
    void UpdateLook() override { ApplyTheme(); }
    TNavigatorTree* NavigatorTree() const override { return vstTasksTree; }
    QAbstractItemView* ItemList() const override;
    void NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node) override;
    // Tasks dropped onto a navigator folder left this one: their rows go.
    void RemoveListItems(const std::vector<int>& Ids) override;
    // The "Related Links" page's list, for the current task.
    TRelatedLinksList* RelatedLinksList() const override { return vstTaskLinks; }

    void ApplyTheme() override;

    // ---- The list.
    // Rebuilds the list for the navigator node's record (null: an empty
    // list with zero counts).
    void LoadTaskList(const TNavNodeData* NodeData);
    // Re-runs the navigator's change handling on its focused node, then
    // selects the current task (the preview cleared when it is not listed).
    void RefreshTaskList();
    // The first row of TaskId in tree order: its Subject, StartDate and
    // DueDate set in memory only.
    void UpdateTaskListItem(int TaskId, const QString& Subject, TDateTime StartDate, TDateTime DueDate);
    TTaskRow* FindTaskNode(int TaskId) const;
    TTaskRow* FindGroupNode(int Column, const QString& Text) const;
    void UpdateStatusCounts();
    // A long list is read a page at a time (the first page of FirstRows
    // top-level tasks, then Next a page; a task's children when it is
    // opened). Work on every row reads the rest first: the sort, select
    // all, the move to the end, expand all, the quick search, printing and
    // exporting. LoadWholeList reads it; ListReadWhole tells whether it is.
    void LoadWholeList();
    bool ListReadWhole() const;
    void SetPageRows(int FirstRows, int Next);
    // The group-by menu's choice: -1 the hierarchy, else a column.
    void GroupByItemClick(int Column);
    // The header's sort (a click flips the direction of the sort column).
    void SortBy(int Column, bool Ascending);
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FSortAscending; }
    int GroupByColumn() const { return FGroupByColumn; }

    // ---- Task commands.
    // A change kind of task_changes.h on the selected rows, with the Edit
    // Tasks right: the progress kinds, the colours (10 and 11 ask with the
    // colour dialog, preset from the focused task), the style letters and
    // the start and due dates (Days). Group rows and tasks gone meanwhile are
    // skipped; the rows are repainted, not reloaded.
    void ChangeSelectedTasks(int Kind, int Days = 0);
    // flag1 := FlagId (0 clears) on the selected tasks, in one transaction:
    // a refused write rolls every row back and is shown. A FlagId above 0
    // becomes the Flag button's tag and picture.
    void AssignFlagToSelectedTasks(int FlagId);
    // Rebuilds the Flag drop-down (also the "Flag Selected Task" submenus).
    void tbiFlagMarkerPopup();
    // Prepares a schedule submenu's palette from the focused task: its due
    // (Due) or start date, else today.
    void SchedulePopup(bool Due);
    // "Link Current Task to...": the item chooser; every related-links list
    // reloaded after a link was made.
    void actLinkToExecute();
    // "Locate Task in Folders": the task's folder and row selected through
    // its "task://" link, or a message for a task that is gone.
    void actLocateTaskExecute();
    // The list printed or previewed (Mode 1 or 0) and exported, with the
    // Print and Export rights.
    void PrintTaskList(int Mode);
    void ExportTaskList();
    // "Import from File...", "Import from Outlook...", "Export Tasks to
    // Outlook...".
    void ImportTasksFromFile();
    void RunOutlookWizard(int Step);
    // The selected rows' task ids in selection order (group rows skipped).
    std::vector<int> SelectedTaskIds() const;
    // Selects and focuses the row of TaskId (false when not listed).
    bool SelectTask(int TaskId);
    // Rows dropped onto Target become its children (the Edit Tasks right).
    void DropRowsOnRow(TTaskRow* Target, const std::vector<int>& Ids);
    // The subject of a row typed in place (the Edit Tasks right): only
    // Subject written; the list sorted again, the row scrolled to.
    bool WriteSubject(TTaskRow* Row, const QString& Subject);

    // ---- Navigator commands.
    void FlagSelectedFolders(int FlagId);
    void AddRootNode();

    // ---- Settings of section "Tasks".
    void LoadSettings();
    void SaveSettings();

    // The filter the controls stand for.
    TTaskFilter CurrentFilter() const;
    const TTaskCounters& Counters() const { return FCounters; }
    TTaskListModel* ListModel() const { return FModel; }
    // Today as the list sees it (the program's clock, midnight).
    TDateTime ListToday() const;

    // Parts other code and the tests reach.
    TNavigatorTree* vstTasksTree = nullptr;
    QTreeView* vstTasksList = nullptr;
    QWidget *PanelTasksNav = nullptr, *Panel10 = nullptr, *Panel12 = nullptr, *PanelTasksList = nullptr,
            *PanelTasksDet = nullptr, *PanelRecordTabs = nullptr, *PanelTaskTabs = nullptr;
    std::array<QWidget*, 3> PanelTabs{};
    TRelatedLinksList* vstTaskLinks = nullptr;
    TVelmSplitter *SplitterTasks = nullptr, *SplitterTasksDet = nullptr;
    TvelmTabset *TaskTabs = nullptr, *RecordTabs = nullptr;
    QToolBar *tbNavigatorToolbar = nullptr, *tbTasksToolbar = nullptr, *tbTaskFilter = nullptr,
             *tbRecordTabsToolbar = nullptr;
    QLabel *labTotalFolderItems = nullptr, *labTotalOverdue = nullptr;
    std::array<QLabel*, kTaskStatusCount> labStatusCounts{};
    QAction *actNavAddFolder = nullptr, *actnavAddSubFolder = nullptr, *actNavRename = nullptr,
            *actNavProperties = nullptr, *actFlagSelectedItem = nullptr, *actNavMoveUp = nullptr,
            *actNavMoveDown = nullptr, *actNavDelete = nullptr, *actNavShowSubRecords = nullptr;
    QAction *actTogglePanel_Nav = nullptr, *actTogglePanel_Details = nullptr, *actTogglePanel_Both = nullptr,
            *actTogglePanel_DetailsFull = nullptr;
    QAction *actAddTodo = nullptr, *actAddSubTodo = nullptr, *actEditSubject = nullptr, *actTaskDelete = nullptr,
            *actMarkAsClosed = nullptr, *actMarkAsOpen = nullptr;
    // The six status items in the order of TaskStatusTexts().
    std::array<QAction*, kTaskStatusCount> smfStatus{};
    // The due-date items by tag (month, week, today, all).
    std::array<QAction*, 4> tbiDue{};
    QAction *tbiIncludeTasksNoDueDate = nullptr, *tbiIncludeOverdueTasks = nullptr,
            *tbiHighlightOverdueTasks = nullptr, *actShowAttachmentsMarker = nullptr,
            *tbiExpandAllTasks = nullptr, *tbiCollapseAllTasks = nullptr, *smiExpandAllTasks = nullptr;
    // "Set Selected Tasks..." and its items (kinds 0 to 5).
    QMenu *TBXSubmenuItem38 = nullptr, *smGroupBy = nullptr, *sbmFlagSelectedNavItem = nullptr;
    // The Flag button and its tag: the flag marker assigned last, whose
    // picture the button shows; its drop-down (the same menu stands under
    // "Flag Selected Task" in the menu and the list popup).
    QAction* tbiFlagMarker = nullptr;
    int FlagMarkerTag = 1;
    QMenu* tbcFlagMenu = nullptr;
    // The look items of "Set Selected Tasks..." (kinds 10 to 17).
    QAction *smiBackColor = nullptr, *smiTextColor = nullptr, *smiResetColors = nullptr, *smiBold = nullptr,
            *smiItalic = nullptr, *smiStrikeOut = nullptr, *smiResetStyle = nullptr;
    // "Schedule Task Due Date" (24) and "Schedule Task Start Date" (25),
    // their labels (whose tag holds the base date), palettes and items.
    QMenu *SpTBXSubmenuItem24 = nullptr, *SpTBXSubmenuItem25 = nullptr;
    QWidget *labAdjustDueDate = nullptr, *labAdjustStartDate = nullptr;
    TTaskDatePalette *TBXToolPalette1 = nullptr, *TBXToolPalette2 = nullptr;
    QAction *actLinkTo = nullptr, *actLocateTask = nullptr, *actPrintPreviewTaskList = nullptr,
            *actPrintListofTasks = nullptr, *actExportListofTasks = nullptr, *SpTBXItem71 = nullptr,
            *SpTBXItem72 = nullptr, *SpTBXItem125 = nullptr;
    QMenu* smAddOtherLinkedItem = nullptr;
    // The tag of PanelRecordTabs: the record tab shown.
    int RecordTabsTag = 0;

    // The update step of the window's actions (menus run it as they open).
    void UpdateTaskActions();

    // ---- The details pane (tasks_form_details.cpp): the task's card, its
    // comments and its links in the three record tabs.
    // Shows TaskId in the record tab shown; 0 or less clears the pane (the
    // comments offered for saving first).
    void ShowTaskPreview(int TaskId);
    // The card (tab 0) or the comments (tab 1) of TaskId, whose TaskEvents
    // row is the table's current one.
    void RenderTaskPreview(const QString& TemplatePath, int TaskId);
    // A placeholder's value, as HTML, for the located task.
    QString GetPreviewFieldValue(const QString& FieldName) const;
    // The comments editor's rich-text control (null without the editor).
    TvelmRichViewEdit* GetCommentsEditor() const;
    // Changed comments of FCommentsTaskId, with the Edit Tasks right: asks
    // whether to save them; "Do &Not Save" drops the change.
    void AskSaveComments();
    // Writes the comments back to the task (Notes as XML).
    void SaveComments();
    bool CommentsSaveAllowed() const;
    // One part per selected task, each from a new page, of View (the card
    // view or the comments editor): Mode 0 the preview, 1 printed at once.
    void PrintSelectedTaskViews(QWidget* View, int Mode);
    // The HTML the card was last made of (empty when the pane is clear).
    const QString& CardHtml() const { return FCardHtml; }
    int CommentsTaskId() const { return FCommentsTaskId; }
    TvelmRichView* rveTasksDet = nullptr;
    TNoteEditForm* FCommentsEditor = nullptr;
    QAction *actSaveComments = nullptr, *actSaveAndFocusList = nullptr, *actEditTaskComments = nullptr,
            *actPrintPreviewTaskDetails = nullptr, *actPrintPreviewTaskComments = nullptr,
            *actPrintTaskDetails = nullptr, *actPrintTaskComments = nullptr;

    // ---- The quick search below the list (tasks_form_search.cpp).
    // "Find First" (Next false) and "Find Next Match"; True when a row was
    // found (also after "&Search from Top").
    bool QuickSearch(bool Next);
    // The field menu's choice: -1 any column, 0 .. 20 a column, -2 the
    // comments (which also chooses "Contains").
    void SearchFieldItemClick(int Field);
    void ChooseSearchOperator(TQuickSearchOperator Operator);
    void PasteAndSearch();
    void ClearSearchHistory();
    int SearchField() const { return FSearchField; }
    TQuickSearchOperator SearchOperator() const { return FSearchOperator; }
    TQuickSearchHistory SearchHistory;
    QToolBar* tbQuickSearch = nullptr;
    QToolButton *cbTaskGridSearchField = nullptr, *cbTaskGridSearchOperator = nullptr, *smiSearchHistory = nullptr;
    QLineEdit* cbTaskGridFieldsSearchTerm = nullptr;
    QMenu *pmSearchField = nullptr, *pmSearchOperator = nullptr, *MRUQuickSearch = nullptr;
    QAction *tbiFindFirst = nullptr, *tbiFindNext = nullptr, *tbiPasteAndSearch = nullptr,
            *tbiClearSearchHistory = nullptr;

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    bool FormCloseQuery();

private:
    // The details pane and the quick search.
    void buildDetailsPane();
    void updateDetailsActions();
    void vstTasksListChange(TTaskRow* Row);
    void clearDetails();
    void setLinksCaption(int Count);
    void editTaskComments();
    void buildQuickSearch();
    void rebuildSearchFieldMenu();
    void rebuildSearchHistoryMenu();
    bool searchComments(const QModelIndex& Index, const QString& Term);
    void loadSearchSettings(TvelmRegistry& Registry);
    void saveSearchSettings(TvelmRegistry& Registry) const;
    int FCommentsTaskId = -1;
    QString FCardHtml;
    int FSearchField = 5;
    TQuickSearchOperator FSearchOperator = TQuickSearchOperator::Contains;

    // The related-links list filled for TaskId (-1: emptied).
    void loadTaskLinks(int TaskId);
    void buildBody();
    void buildNavigator();
    void buildList();
    void buildDetails();
    void buildActions();
    void buildMenus();
    void buildStatusBar();
    void placeBody();
    void reload();
    void addTodo(bool Sub);
    void deleteTasks();
    void navDelete();
    void navMove(bool Up);
    void addFolder(bool Sub);
    void rebuildGroupByMenu();
    void rebuildFlagMenu();
    // The task commands of tasks_form_commands.cpp: their actions and menus.
    void buildCommandActions();
    void buildCommandMenus(QMenu* Tasks, QMenu* ListPopup);
    void updateCommandActions(bool Focused);
    QMenu* makeScheduleMenu(bool Due);
    // The task of the focused row (null: none, or a group row).
    TTaskRow* focusedTask() const;
    void recordTabsChange(int Tab);
    void taskTabsChange(int Tab);
    void togglePanel(int Which);
    void toggleDetailsFull();
    void expandAll(bool Expand);
    void listDoubleClicked();
    void listCollapsed(const QModelIndex& Index);
    void restoreColumnLayout();
    bool canEdit() const;
    std::vector<int> folderIdsOf(const TNavNodeData& Data) const;

    // The next page of the top level (Row null) or Row's children.
    void readPage(TTaskRow* Row, int Rows);
    // Read runs as one read of pages: an engine error is shown, the list
    // stays as far as it was read and reads no further. False then.
    bool readSafely(const std::function<void()>& Read);
    // A page read put in place (Row null: after the top level's last row);
    // with "Always Expand Groups" the children below are read too.
    void placePage(TTaskRow* Row, TTaskPage Page);
    // The unread children of Rows and of every row below them.
    void readBelow(std::vector<TTaskRow*> Rows);

    TTaskListModel* FModel = nullptr;
    std::unique_ptr<TVelmDBQuery> FListQuery;
    std::unique_ptr<TTaskListPages> FPages;
    bool FReadingPage = false;
    bool FReadingWhole = false;
    int FFirstPageRows = 100;
    int FPageRows = 400;
    int FGroupByColumn = -1;
    QString FPreviewCardPath;
    int FSortColumn = 6;
    bool FSortAscending = false;
    TTaskCounters FCounters;
    int FNavWidth = 189;
    int FDetHeight = 221;
    int FDetailsFullHeight = -1;
    bool FDetailsFull = false;
    bool FLoading = false;
};

// Registers the window for the tasks section (code 3); once at start.
void RegisterTasksSection();
