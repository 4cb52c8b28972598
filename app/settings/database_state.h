// The per-database state: what a user was looking at in one database (current
// items and last folders, the home page's choices and filters, the calendar's
// flag-marker filter, the theme colour when it is kept per database) and which
// folders of each navigator tree were expanded. It lives in "DatabaseStates.ini"
// in the settings folder, one section per database and signed-in user, and is
// reached through TvelmRegistry, one object per operation.
//
// The data module holds a TDatabaseStateOptions and calls these functions with
// its main database's names and the signed-in user; the navigator trees take
// part through the small TStateTree interface below.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// A task filter: the home page's, and each named filter of the calendar's
// task pad ("FilterSettings.ini", sections/calendar/taskpad). The member
// defaults are the home page's; the pad sets its own for absent keys.
struct TTaskFilterProps {
    int DueDate = 5;  // date-range kinds (5 today, 0 any)
    int StartDate = 5;
    int CompletedDate = 0;
    int ReviewDate = 0;
    int CustomDate = 0;
    int LastActivityDate = 0;
    int ReminderDate = 0;
    bool StatusOpen = true;
    bool StatusClosed = false;
    bool StatusCompleted = true;
    bool StatusInProgress = true;
    bool StatusWaitingSomeone = true;
    bool StatusWaitingSomething = true;
    bool StatusDeferred = true;
    bool StatusNotStarted = true;
    int FolderId = 0;  // 0 any
    bool IncludeSubfolders = false;
    int GenericType = 0;
    int GenericCategory = 0;
    int Priority = 0;
    // The filter's name (the task pad's filters; the home page keeps none).
    QString Name;

    bool operator==(const TTaskFilterProps&) const = default;
};

// The row tests both task filters make while reading: the Status text
// (exact, case-sensitive) is one of the six whose flag is set; the
// Priority passes any text for 0, only "Normal", "Important", "Low" and
// "Urgent" for 1 to 4, and nothing for any other value.
bool TaskFilterStatusPasses(const TTaskFilterProps& Filter, const QString& Status);
bool TaskFilterPriorityPasses(int Priority, const QString& RowPriority);

// The home page's appointment filter.
struct TAppointmentFilterProps {
    int StartDate = 5;
    int EndDate = 0;
    int ReminderDate = 0;
    bool StatusOpen = true;
    bool StatusClosed = false;
    bool StatusFree = true;
    bool StatusTentative = true;
    bool StatusBusy = true;
    bool StatusOutOfOffice = true;
    int GenericType = 0;
    int GenericCategory = 0;

    bool operator==(const TAppointmentFilterProps&) const = default;
};

// The number of home-page panels with an item limit of their own.
constexpr int kHomePanelItemCounts = 11;

// The options the state file keeps, with their defaults.
struct TDatabaseStateOptions {
    // Current item of each section (-1 none).
    int CurrentNoteID = -1;
    int CurrentTaskID = -1;
    int CurrentContactID = -1;
    int CurrentMailID = -1;
    int CurrentBookmarkID = -1;
    int CurrentResID = -1;
    int CurrentFinanceTransID = -1;
    int CurrentSpreadSheetID = -1;
    int CurrentMindscapeId = -1;
    int CurrentMindscapeCellDBId = -1;
    int CurrentPlannerID = -1;
    int CurrentPlannerEventDBId = -1;
    // Last folder of each section's tree (0 the top folder, -1 none).
    int LastNoteFolderId = 0;
    int LastTaskFolderId = 0;
    int LastContactFolderId = 0;
    int LastMailFolderId = 0;
    int LastBookmarkFolderId = 0;
    int LastResourceFolderId = 0;
    int LastPasswordFolderId = 0;
    int LastMindscapeFolderId = 0;
    int LastPlannerFolderId = 0;
    int LastFinanceFolderId = -1;

    // Home page.
    QString PanelBlocks = QStringLiteral("ab");
    int HomePanelsDataColumns = 2;
    bool HideHomePanelsIfZeroItems = false;
    bool ShowPhraseOnHomePage = true;
    bool ShowHomePageImage = true;
    QString CustomHomePageImage;
    int CustomHomePageImageAlign = 0;
    bool ShowHomePageImage2 = false;
    QString CustomHomePageImage2;
    int CustomHomePageImage2Align = 1;
    int NumOfLastItemsOnHomePage = 5;
    // The item limit of each panel; loading sets all of them to
    // NumOfLastItemsOnHomePage.
    std::array<int, kHomePanelItemCounts> HomePanelItemCounts{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    bool ShowAppsIncludePastDueOnHomePage = true;
    bool ShowAppointmentsDurationOnHomePage = true;
    bool ShowAppointmentsUserNameOnHomePage = false;
    bool ShowHomeAppsFilterDesc = true;
    bool HomeUseAppTextColor = false;
    bool HomeUseAppBackColor = false;
    bool HomePageTasksIncludeOverdueItems = false;
    bool ShowTasksIncludeNoDueDateOnHomePage = false;
    bool ShowTasksUserNameOnHomePage = false;
    bool ShowTasksTimeDueOnHomePage = true;
    bool ShowHomeTasksFilterDesc = true;
    bool HomeUseTasksTextColor = false;
    bool HomeUseTasksBackColor = false;
    TTaskFilterProps Home_TaskFilterProps;
    TAppointmentFilterProps Home_AppointmentFilterProps;

    // The calendar resource selected last (its resource id text).
    QString CurrentResourceID;
    // Kept here only while SaveThemeColorPerDatabase is on (a setting of the
    // settings file, copied in by the data module). Button face by default.
    bool SaveThemeColorPerDatabase = false;
    uint32_t MainThemeColor = 0xFF00000F;

    // The flag markers whose tasks the calendar's task overlay shows: ids
    // ended by -1; the filter is active when it holds an id.
    std::vector<int> TaskFlagCalendarOverlay{-1};
    bool TaskFlagCalendarOverlayActive = false;

    bool operator==(const TDatabaseStateOptions&) const = default;
};

// The path of the state file: SettingsFile("DatabaseStates.ini").
QString DatabaseStatesFile();

// The section of a database's state: the base name of databaseFileName (no
// folder, no extension) followed by userId in decimal; for an empty file name
// databaseName as it stands, without a user id. Empty when both names are
// empty (then nothing is read or written). The calendar keeps its resource keys
// ("Resource.<id>.Visible", ".Position", ".Name") in this section too.
QString DatabaseStateSection(const QString& databaseFileName, const QString& databaseName, int userId);

// The section of the navigator trees' keys: the base name of the file name,
// else of the database name, always followed by userId. Empty when both names
// are empty.
QString TreeStateSection(const QString& databaseFileName, const QString& databaseName, int userId);

// Writes every key of options into section of stateFile ("MainThemeColor"
// only while SaveThemeColorPerDatabase is on; the flag-marker filter up to its
// first negative id, then its count). Nothing for an empty section or when the
// file's folder does not exist. Throws EFileStreamError when the file cannot be
// written.
void SaveDatabaseState(const QString& stateFile, const QString& section, const TDatabaseStateOptions& options);

// Applies every key present in section of stateFile to options; absent keys
// leave their option as it is. Then copies NumOfLastItemsOnHomePage into the
// per-panel item counts and rebuilds the flag-marker filter from the file
// (empty and inactive when the keys are absent). "MainThemeColor" is read only
// while SaveThemeColorPerDatabase is on. Nothing at all for an empty section or
// when the file's folder does not exist. Throws EFileStreamError when an
// existing file cannot be read.
void LoadDatabaseState(const QString& stateFile, const QString& section, TDatabaseStateOptions& options);

// A node of a navigator tree as the expanded-node state sees it.
class TStateTreeNode {
public:
    virtual ~TStateTreeNode() = default;
    // The record id of the node's data (a folder id), none for a node
    // without data.
    virtual std::optional<int> RecordId() const = 0;
    virtual bool Expanded() const = 0;
    // The children as the tree holds them now (also under a collapsed node).
    virtual int ChildCount() const = 0;
    virtual TStateTreeNode* Child(int index) const = 0;
    // Drops the children, builds them again from the data and expands the
    // node. Child pointers taken before become invalid.
    virtual void ResetAndExpand() = 0;
};

// A navigator tree: its top-level nodes in display order.
class TStateTree {
public:
    virtual ~TStateTree() = default;
    virtual int RootCount() const = 0;
    virtual TStateTreeNode* Root(int index) const = 0;
};

// The record ids of the expanded visible nodes in display order, each
// followed by a comma ("12,40,41,"); empty when none is expanded.
QString ExpandedNodesText(const TStateTree& tree);

// The ids a saved text names: split at commas, blank parts skipped, a part
// that is no integer counted as -1.
std::vector<int> ParseExpandedNodesText(const QString& text);

// Expands every node of the whole tree (collapsed branches included) whose
// record id is one of ids of 0 or more.
void ExpandNodes(TStateTree& tree, const std::vector<int>& ids);

// Writes ExpandedNodesText(*tree) under key in section, also when empty.
// Nothing for a null tree, an empty section or a missing folder. Throws
// EFileStreamError when the file cannot be written.
void SaveTreeExpandedNodes(const QString& stateFile, const QString& section, const QString& key,
                           const TStateTree* tree);
// Expands the nodes listed under key in section. Nothing for a null tree, an
// empty section or a missing section, key or text.
void LoadTreeExpandedNodes(const QString& stateFile, const QString& section, const QString& key, TStateTree* tree);
