// TCalendarTaskPad: the fourth tab of the calendar's detail pane, the tasks
// of the calendar's current resource under the named filter the user picked
// for it (sections/calendar/taskpad). It owns the list (vstTaskPad) with its
// model, the "Task List Toolbar", the popup menu, the window's "Tas&ks"
// menu, the task commands and the hover balloon, and it takes task rows
// dropped on the scheduler (a new appointment for the task's subject).
//
// The list holds rows only while the Tasks tab shows: every fill empties it
// first. The filter is read from "FilterSettings.ini" at every fill, so an
// edit in the filter dialog or another window counts at the next one. The
// ticks of its options live in the calendar's settings (LoadSettings,
// SaveSettings, called from the window's own).
#pragma once

#include "app/navigator/item_roles.h"
#include "app/settings/database_state.h"
#include "sections/calendar/taskpad/task_pad_rows.h"
#include "sections/calendar/taskpad/task_pad_statement.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeView;
class TCalendarForm;
class TFilterTasks;
class TVelmDBQuery;
class TvelmRegistry;

// The drag format of a task row: its task id as text.
inline constexpr const char* kTaskPadMimeType = "application/x-zentavo-taskpad-task";

// The row's percent (column 9) for the painting; the task id of a row.
constexpr int kTaskPadPercentRole = Qt::UserRole + 90;
constexpr int kTaskPadIdRole = kItemIdRole;

class TTaskPadModel : public QAbstractTableModel {
public:
    explicit TTaskPadModel(QObject* Parent = nullptr);

    void Load(std::vector<TTaskPadItem> Rows);
    void Clear();
    // Sorts by Column (ascending or not), the layout changing.
    void Sort(int Column, bool Ascending);
    void Repaint();
    std::vector<TTaskPadItem>& Rows() { return FRows; }
    TTaskPadItem* At(int Row);
    TTaskTextContext& Context() { return FContext; }
    bool HighlightOverdue = false;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    mutable std::vector<TTaskPadItem> FRows;
    mutable TTaskTextContext FContext;
};

class TCalendarTaskPad : public QWidget {
public:
    // The window is going: no more events of its scheduler, no more calls
    // into it.
    void DetachForm();
    TCalendarTaskPad(TCalendarForm* Form, QWidget* Parent);
    ~TCalendarTaskPad() override;

    // ---- Filling (TCalendarForm.FillTaskPad): empties the list and, while
    // the Tasks tab shows and a resource is current (or selected in the
    // scheduler), reads the resource's tasks under its filter.
    void FillTaskPad();
    // Empties the list alone.
    void ClearTaskPad();
    // The resource the pad lists: CurrentResourceID, else the scheduler's
    // selected one.
    QString PadResourceID() const;
    // FTaskFilter and FSelectedFilter for ResourceID from the file.
    void LoadTaskPadFilter(const QString& ResourceID);
    // The first row of TaskId takes the subject and the two dates (no repaint).
    void UpdateTaskPadItem(int TaskId, const QString& Subject, TDateTime StartDate, TDateTime DueDate);
    // 100 marks the selected rows closed, 101 open.
    void MarkSelectedTasks(int Operation);
    // Focuses and selects the row of TaskId when it is listed.
    bool FocusTask(int TaskId);
    // The date navigator's two triggers: a refill when the filter uses the
    // calendar's range (kind 2) or its selected days (kind 1).
    void DateNavigatorPeriodChanged();
    void DateNavigatorSelectionChanged();

    // ---- A task row dropped on the scheduler at ViewportPoint.
    bool DropTaskOnScheduler(int TaskId, const QPoint& ViewportPoint);

    // ---- The commands and their rules.
    void UpdateTaskPadActions();
    QAction *actAddTask, *actEditTask, *actDeleteTask, *actMarkTaskAsDone, *actMarkTaskAsNotDone, *actLocateTask,
        *actShowTasks, *actShowAllTasks, *actIncludeOverdueTasks, *actHighlightOverdueTasks, *actShowTaskBalloon;
    void actEditTaskExecute();
    void actDeleteTaskExecute();
    void actLocateTaskExecute();
    void actShowTasksExecute();
    // A filter item of the "Show Tasks" menu (numbers 0 .. 999).
    void SelectFilter(int Number);
    // The "Show Tasks" menu as it is rebuilt at each opening.
    void BuildShowTasksMenu();
    QMenu* ShowTasksMenu = nullptr;
    QToolButton* ShowTasksButton = nullptr;
    QMenu* pmTaskPad = nullptr;
    QMenu* smTasks = nullptr;  // the window's "Tas&ks" menu

    // ---- The Folder menu ("Folder...").
    void BuildFolderMenu();
    void ChooseTaskPadFolder();
    void SetTaskPadFolder(int FolderId);
    void ClearFolderHistory();
    // A recent entry: the folder id, a backslash, the folder's name.
    void TaskPadFoldersMRUClick(const QString& Entry);
    QMenu* FolderMenu = nullptr;
    QToolButton* FolderButton = nullptr;
    QStringList FoldersMRU;

    // ---- The balloon over a row (the list's mouse move).
    void ShowRowBalloon(const QPoint& ListPoint);
    void HideBalloon();
    QString LastBalloonTitle, LastBalloonText;

    // ---- Settings (section "Calendar").
    void LoadSettings(TvelmRegistry& Registry);
    void SaveSettings(TvelmRegistry& Registry);

    // ---- State.
    TTaskFilterProps FTaskFilter;
    int FSelectedFilter = 0;
    int FTaskPadTaskId = -1;
    int FTaskPadFolder = -1;
    bool FQueryOpen = false;
    // What the last fill ran and why it ended (empty: read whole).
    TTaskPadStatement LastStatement;
    QString LastError;
    int Fills = 0;

    QToolBar* TaskListToolbar = nullptr;
    QTreeView* vstTaskPad = nullptr;
    TTaskPadModel* Model = nullptr;
    // The filter dialog's run; tests and the driver answer it (True: OK).
    static std::function<bool(TFilterTasks&)> FilterDialogPresenter;

    // The visible columns' texts of each row, " | " between them.
    QStringList ListedRows();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QAction* makeAction(const char* Name, const QString& Caption);
    void makeMenus();
    void headerClicked(int Section);
    void focusChanged();
    void setShowTasksCaption(const QString& Caption, const QString& Hint);
    TTaskPadDays padDays() const;
    bool tasksTableActive() const;
    std::vector<int> selectedIds() const;
    TTaskPadItem* focusedItem();

    TCalendarForm* FForm;
    std::unique_ptr<TVelmDBQuery> FTaskPadQuery;
    int FSortColumn = kTaskPadSortColumn;
    bool FSortAscending = false;
};
