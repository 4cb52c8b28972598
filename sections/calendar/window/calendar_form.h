// TCalendarForm: the calendar section's window (code 1), made on first use
// and freed when it closes; CalendarForm holds it while it exists. Its body
// is the scheduler control over the data module's store, in the one-day,
// work-week (or any days), week, month, time grid or year view, grouped by
// resource or by date; beside it the control box: the date navigator of
// several months above the detail pane (its tab strip and four panels: the
// details card, the comments, the related links, the task pad). The rules
// of the commands are calendar_commands.h's; the store and its write-back
// are the calendar slice's (sections/calendar/data).
//
// Settings: section "Calendar" of the settings file, every key read when
// present and all written at every close query (calendar_form_settings.cpp);
// the toolbars' places in "Calendar\Toolbar_<name>".
#pragma once

#include "app/sections/section_window.h"
#include "app/sections/task_pad_host.h"
#include "base/datetime/datetime.h"
#include "foundation/forms/section/base_sub_form.h"
#include "platform/scheduler/scheduler_control.h"

#include <array>
#include <functional>

struct TICalTask;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
struct TDateNavigatorContentDraw;
struct TDateNavigatorDayDraw;
class QMenu;
class QSplitter;
class QTextBrowser;
class QToolBar;
class TDateNavigator;
class TGoToDateDialog;
class TNoteEditForm;
class TPreviewCardDocument;
class TRelatedLinksList;
class TResourcesDialog;
class TSchedulerEvent;
class TvelmTabset;
class TvelmRegistry;
class TCalendarTaskPad;
struct TCalendarRights;

// The item kinds of the calendar's current item.
enum : int { ckNone = -1, ckBirthday = 2000, ckAppointment = 3000, ckTask = 4000, ckJournal = 6000, ckResource = 71000 };

class TCalendarForm : public TBaseSubForm, public TSectionWindow, public TTaskPadHost {
public:
    explicit TCalendarForm(QWidget* Owner = nullptr);
    ~TCalendarForm() override;

    // ---- TSectionWindow.
    int SectionCode() const override { return 1; }
    // The base theme, then the record tabs' panel 32 darker than the face.
    void UpdateLook() override;
    int CreateLinkedAppointment(const QString& FirstText) override;
    // The related-links list of the detail pane: the links of the event
    // selected first (an appointment, a task, a contact's date or a journal
    // entry), or of the current resource.
    TRelatedLinksList* RelatedLinksList() const override { return vstAppLinks; }
    bool RelatedLinksItem(int& ItemIdType, int& ItemId) const override;
    // The link dispatcher's steps: the view moved to a day (keeping the
    // view), the event selection cleared, the events shown, and one shown
    // event selected and made visible with its resource's handler run.
    void MoveSchedulerToDate(double Date) override;
    void ClearEventSelection() override;
    std::vector<TCalendarEventRef> ShownEvents() const override;
    void ShowEvent(const TCalendarEventRef& Event) override;
    // The settings window's OK: the scheduler's week options.
    void ApplyDateNavigatorOptions(int StartOfWeek, int FirstWeekOfYear, bool ShowWeekNumbers) override;
    bool CalendarDays(std::vector<double>& SelectedDays, double& FirstShown, double& LastShown) const override;
    TRelatedLinksList* vstAppLinks = nullptr;

    TSchedulerControl* cxScheduler1 = nullptr;
    TDateNavigator* DateNavigator = nullptr;
    // The control box beside the view: the navigator above PanelAppsDet.
    QWidget* ControlBox = nullptr;
    QWidget* PanelAppsDet = nullptr;
    QWidget* PanelRecordTabs = nullptr;
    TvelmTabset* RecordTabs = nullptr;
    QToolBar* tbRecordTabsToolbar = nullptr;
    std::array<QWidget*, 4> PanelTabs{};
    QTextBrowser* rveAppDet = nullptr;
    // "No appointment selected — Add a New Appointment" over an empty card.
    QLabel* labNoSelection = nullptr;
    // The index of the detail tab shown (PanelRecordTabs' Tag).
    int RecordTabsTag = 0;

    // ---- The views (Tags 0 one day, 1 work days, 2 week, 3 month, 4 go to
    // other date, 5 time grid, 6 year).
    QAction* Show1DayCalendar = nullptr;
    QAction* Show5DayCalendar = nullptr;
    QAction* ShowWeekCalendar = nullptr;
    QAction* ShowMonthCalendar = nullptr;
    QAction* ShowTimeGridCalendar = nullptr;
    QAction* ShowYearCalendar = nullptr;
    QAction* actGoToOtherDate = nullptr;
    // The view actions' step: the calendar date from the selection, then the view.
    void ShowCustomDaysCalendarExecute(int Mode);
    // The mode "CalendarViewMode" keeps.
    int ViewMode() const;
    QMenu* TimeBarIntervalsMenu = nullptr;
    // The go-to-date dialog's run; tests and the driver answer it.
    static std::function<bool(TGoToDateDialog&)> GoToDatePresenter;

    // ---- The view options.
    // "Calendar View Options", rebuilt at each opening for the active view.
    QMenu* CalendarViewOptionsMenu = nullptr;
    void BuildViewOptionsMenu();
    // "Show Calendar Resources", rebuilt at each opening.
    QMenu* ShowCalendarResourcesMenu = nullptr;
    void BuildResourcesMenu();
    QAction* actWorkTimeOnly = nullptr;
    QAction* actAlwaysShowEventTime = nullptr;
    QAction* actEventGradients = nullptr;
    QAction* actShowAppTypeOnEvent = nullptr;
    QAction* actLockCalendarView = nullptr;
    QAction* actShowTimeAsClock = nullptr;
    // "Show/Hide Resources": the resources dialog on the store.
    QAction* actOrganizeUsers = nullptr;
    // The resources dialog's run; tests and the driver answer it.
    static std::function<bool(TResourcesDialog&)> ResourcesPresenter;
    // A layout item's value (100 * columns + rows): the navigator's grid,
    // each part only within 1 .. 5, and the navigator shown.
    void ApplyNavigatorLayout(int Value);
    // The navigator left of the view (True) or right of it, and shown or not;
    // the detail pane shown or not.
    void SetNavigatorOnLeft(bool Left);
    bool NavigatorOnLeft() const { return FNavigatorLeft; }
    void SetNavigatorVisible(bool Visible);
    void SetDetailPaneVisible(bool Visible);

    // ---- The appointment and moving commands.
    QAction* AddNewAppointment = nullptr;
    QAction* actAddAllDayAppointment = nullptr;
    QAction* EditSelectedAppointment = nullptr;
    QAction* DeleteSelectedAppointment = nullptr;
    // "Set Recurrence": the recurrence dialog on the selected appointment.
    QAction* actEditRecurrence = nullptr;
    QAction* actGoToToday = nullptr;
    QAction* actNextDay = nullptr;
    QAction* actPreviousDay = nullptr;
    QAction* actFullRefresh = nullptr;
    // Sets every command's enabled, visible and ticked state.
    void UpdateCalendarActions();

    // ---- The task overlay ("Overlay Tasks On Calendar", calendar_form_overlay.cpp).
    QMenu* OverlayTasksMenu = nullptr;
    QAction* actOverlayTasks = nullptr;
    QAction* actShowTasksOrigColor = nullptr;
    QAction* actShowTasksOtherColor = nullptr;
    QAction* actShowOverlayTaskGauge = nullptr;
    QAction* actShowOverlayTaskIcons = nullptr;
    QAction* actShowOverlayTaskIcons_Status = nullptr;
    QAction* actShowOverlayTaskIcons_Priority = nullptr;
    // The menu's items ticked and enabled as they stand now (its opening step).
    void BuildOverlayTasksMenu();
    // "Only Open Tasks" (2) and "Either Open or Closed Tasks" (1).
    void TaskOverlayTypesClick(int Value);
    // "Filtered By Flag...": the chooser, then the tasks again.
    void SpTBXItem119Click();
    // The commands on a task event and a contact's date.
    QAction* actOpenTaskItem = nullptr;
    QAction* actGoToTaskItem = nullptr;
    QAction* actLinkTask = nullptr;
    QAction* actEditContact = nullptr;
    void actOpenTaskItemExecute();
    void actGoToTaskItemExecute();
    void actLinkTaskExecute();
    void actEditContactExecute();
    // A journal page's event opened: its link through the dispatcher.
    void OpenJournalPage(int FolderId);
    // The "Flag" button's menu, rebuilt at each opening, and its choice:
    // the flag of the selected appointments (0 clears).
    QMenu* FlagMenu = nullptr;
    // The scheduler's pop-up menu, shown by a right click on it.
    QMenu* pmDayView = nullptr;
    void PopupDayViewMenu(const QPoint& ViewportPoint);
    void TBXSubmenuItem31Popup();
    void ChangeAppFlagMarker(int FlagId);

    // ---- The scheduler's questions.
    bool cxScheduler1BeforeEditing(TSchedulerEvent& Event, bool InPlace);
    bool cxScheduler1BeforeDragEvent(TSchedulerEvent& Event);
    // A dragged occurrence whose series was chosen moves its series' time.
    bool cxScheduler1DropEvent(TSchedulerEvent& Event, TDateTime NewStart, const QString& ResourceID);
    bool cxScheduler1BeforeSizingEvent(TSchedulerEvent& Event);
    void cxScheduler1AfterEditing(TSchedulerEvent* Event);
    bool cxScheduler1BeforeDeleting(TSchedulerEvent& Event);
    void cxScheduler1EventSelectionChanged();
    // The scheduler's selection changed: the current resource and its card
    // when no event is selected (nothing when that resource is current
    // already).
    void cxScheduler1SelectionChanged();

    // ---- Resources.
    // Brings a resource into view (the signed-in user's when ResourceID is
    // empty) without changing the others' visibility among the first 100,
    // and remembers ResourceID.
    void SelectResource(const QString& ResourceID);
    QString SelectedResourceID() const { return FSelectedResourceID; }
    // The current item (Part of the window state): its kind, the kind whose
    // details were shown last, and the current resource's record id.
    int FSelectedKind = ckAppointment;
    int FDetailKind = ckNone;
    int FResourceId = -1;
    int FContactId = -1;
    int FJournalId = -1;
    int FOverlayTaskId = -1;
    int FCommentsItemId = -1;
    int FCommentsItemKind = -1;
    // How many times a resource's card was shown (tests watch the reloads).
    int ResourceCardLoads = 0;

    // ---- The current item's details (calendar_form_details.cpp): its card
    // on the Details tab, its text in the comments editor on the Comments
    // tab (by the tab shown), both emptied first; nothing more when the row
    // is gone.
    void ShowResourceDetails(int ResourceId);
    void ShowTaskDetails(int TaskId);
    void ShowContactDetails(int ContactId);
    void ShowJournalDetails(int FolderId);
    void ShowAppointmentDetails(const QString& CardFile, int AppointmentId);
    // The current item's card again (after an edit), on the Details tab only.
    void ShowSelectedItemDetails();
    // The card files (the program's "System" folder and the card's name).
    QString FAppointmentCardFile, FTaskCardFile, FContactCardFile, FResourceCardFile, FJournalCardFile;
    // The HTML the details view got last (the driver reads it).
    QString LastCardHtml;
    // The comments editor of the Comments tab and its "Save".
    TNoteEditForm* FCommentsEditor = nullptr;
    QAction* actSaveComments = nullptr;
    // "Save": enabled and shown while the loaded item's text was changed and
    // the user may edit that kind; its step writes the text to the item's row.
    void actSaveCommentsUpdate();
    void actSaveCommentsExecute();

    // ---- The detail pane.
    // Only the panel of NewTab shows; its content is loaded for the current item.
    void RecordTabsChange(int NewTab);
    // The submenu of the tabs' toolbar and the window's tab menu.
    QMenu* RecordTabsMenu = nullptr;
    QMenu* pmRecordTabs = nullptr;
    void BuildRecordTabsMenu(QMenu* Menu);

    // The scheduler's work days and hours from the loaded resources.
    void ApplyResourceWorkTimes();
    // A calendar link: the view goes to Date, and the event of that item id
    // and kind (when shown) is selected and scrolled into view.
    void LocateItem(TDateTime Date, int ItemId, int ItemKind);

    // ---- The navigator's two triggers (the task pad refills on them once it exists).
    void cxScheduler1DateNavigatorPeriodChanged();
    void cxScheduler1DateNavigatorSelectionChanged();
    int NavigatorPeriodChanges = 0;
    int NavigatorSelectionChanges = 0;
    // The navigator's selection set from the days the view shows and its
    // bold days from the events of the months it shows.
    void SyncNavigator();
    void MarkNavigatorDays();

    // ---- The commands that leave the scheduler (calendar_form_exchange.cpp):
    // the current resource, the links of the current item, the exchange of
    // appointments with files and the wizard, and the previews and prints.
    QAction* actAddUser = nullptr;
    QAction* actEditSelectedUser = nullptr;
    QAction* actDeleteSelectedUser = nullptr;
    QAction* actLinkAppointment = nullptr;
    QAction* actLinkResource = nullptr;
    QAction* actLinkContact = nullptr;
    QMenu* AddOtherLinkedItemMenu = nullptr;
    QAction* actImportFromOutlook = nullptr;
    QAction* actExportToOutlook = nullptr;
    QAction* actImportAppointmentsFromFile = nullptr;
    // The hidden export items (never shown).
    QAction* actExportAppointmentsToFile = nullptr;
    QAction* actExportDetails = nullptr;
    QAction* actExportComments = nullptr;
    QAction* actExportTaskList = nullptr;
    // What a preview or print takes: the details card, the comments, the
    // task pad's list, the calendar as it is shown.
    enum class TPrintSubject { Details = 0, Comments = 1, Tasks = 2, Calendar = 3 };
    QMenu* PrintPreviewMenu = nullptr;
    QMenu* PrintMenu = nullptr;
    std::array<QAction*, 4> PrintPreviewCommands{};
    std::array<QAction*, 4> PrintCommands{};
    // "Edit Resource Details": the resource editor of FResourceId, an open
    // one brought forward.
    void actEditSelectedUserExecute();
    // The chooser, then one Links row from the item Kind/Id; every open
    // links list reloaded after a link was made.
    void LinkCurrentItem(int Kind, int Id);
    // "Import Appointments from File...": the open dialog, then the CSV
    // dialog or the iCalendar import; the imported rows shown at once.
    void ImportAppointmentsFromFile();
    // The iCalendar or vCalendar file File imported for the current
    // resource, with progress and Cancel; the report told at the end.
    void ImportCalendarFile(const QString& File);
    // The file's tasks as new TaskEvents rows of Resource, in the last tasks
    // folder used (else the tasks' top folder), inside the import's
    // transaction; the number written, and in Refused why the rest were not.
    int importCalendarTasks(const std::vector<TICalTask>& Tasks, const QString& Resource, QString& Refused);
    // The records the last import from a file added (the driver reads it).
    int LastImportCount = 0;
    // "Export Appointments to File...": the save dialog, then the iCalendar
    // file of every appointment.
    void ExportAppointmentsToFile();
    // Every appointment of the store written to File as iCalendar.
    void ExportCalendarFile(const QString& File);
    // The appointments the last export wrote, -1 when it wrote nothing.
    int LastExportCount = -1;
    // The Outlook commands of Step (9 import, 19 export of appointments):
    // Outlook is not available here, which the command says.
    void RunOutlookWizard(int Step);
    // Mode 0 preview, 1 print.
    void PrintCalendarItem(TPrintSubject What, int Mode);

    void LoadSettings();
    void SaveSettings();
    // A toolbar's saved dock and visibility ("Calendar\Toolbar_<name>").
    void RestoreToolbarPlace(TvelmRegistry& Registry, QToolBar* Bar);

    // ---- The calendar's own drawing, texts, work time and event balloon
    // (calendar_form_drawing.cpp; the rules are calendar_drawing.h's).
    void cxScheduler1CustomDrawEvent(QPainter& Painter, TSchedulerEventDraw& Draw);
    void cxScheduler1CustomDrawResourceHeader(QPainter& Painter, TSchedulerResourceHeaderDraw& Draw);
    bool cxScheduler1ViewDayCustomDrawTimeRuler(QPainter& Painter, const TSchedulerRulerTopDraw& Draw);
    bool cxScheduler1ViewDayCustomDrawRulerHour(QPainter& Painter, const TSchedulerRulerHourDraw& Draw);
    void cxScheduler1DateNavigatorCustomDrawDayNumber(TDateNavigatorDayDraw& Draw);
    void cxScheduler1DateNavigatorCustomDrawContent(TDateNavigatorContentDraw& Draw);
    // The text an event shows: with "Show Type and Category on Event", an
    // appointment's or task's type and category after its caption.
    QString EventDisplayText(const TSchedulerEvent& Event, const QString& Caption) const;
    // A resource's own work time (False: the scheduler's answer stays).
    bool IsWorkTime(const QString& ResourceID, TDateTime Time, bool& WorkTime) const;
    // "Show Event Balloon" and the balloon over events.
    QAction* actShowEventBalloon = nullptr;
    struct TEventBalloonText {
        QString Key;
        QString Title;
        QString Body;
    };
    TEventBalloonText EventBalloonText(const TSchedulerEvent& Event) const;
    void cxScheduler1MouseMove(const QPoint& At, Qt::MouseButtons Buttons);
    void cxScheduler1MouseLeave();
    // Hides the balloon and forgets its key.
    void HideEventBalloon();

    // ---- Cut, copy, paste and find (calendar_form_clipboard.cpp).
    QAction* actCutAppointment = nullptr;
    QAction* actCopyAppointment = nullptr;
    QAction* actPasteAppointment = nullptr;
    QAction* actFindFirst = nullptr;
    QAction* actFindNext = nullptr;
    QAction* actFirstAppointment = nullptr;
    QAction* actLastAppointment = nullptr;
    QToolBar* tbQuickSearch = nullptr;
    QComboBox* cbAppSearchField = nullptr;
    QComboBox* cbAppSearchOperator = nullptr;
    QLineEdit* cbAppFieldsSearchTerm = nullptr;
    // Tag 0 "Find First", 1 "Find Next"; True when an event was found.
    bool FindAppointmentExecute(int Tag);
    void UpdateEditCommands();

    // ---- The task pad of the fourth tab (calendar_task_pad.h,
    // calendar_form_taskpad.cpp).
    TCalendarTaskPad* TaskPadPanel = nullptr;
    void FillTaskPad() override;
    QAbstractItemView* TaskPad() override;
    void UpdateTaskPadItem(int TaskId, const QString& Subject, double StartDate, double DueDate) override;
    void MarkSelectedTasks(int Operation);
    void LoadTaskPadFilter(const QString& ResourceID);

    // The card view's popup menu (calendar_form_cardmenu.cpp), rebuilt at
    // each opening: copy, select all, select all and copy.
    QMenu* pmAppDetails = nullptr;
    void BuildDetailsMenu();

    // Values of the settings kept for the parts that show them (the event
    // balloon, the task overlay, the search box).
    struct TKeptSettings {
        bool ShowEventBalloon = true;
        bool ShowTaskBalloon = true;
        int FlagTag = 1;
        bool ShowTasksOtherColor = true;
        int OverlayTaskColor = 0x00A9E6E9;
        bool IconsOpenClosed = true;
        bool IconsPriority = false;
        bool IconsStatus = false;
        bool OverlayTaskGauge = true;
        bool WeekShowTimeAsClock = false;
        bool MonthShowTimeAsClock = false;
        int StartOfTheWeek = 2;
        int SearchField = 0;
        int SearchOperator = 1;
        QString SearchTerm;
        // The related-links list's sort column and direction.
        int LinksSortColumn = -1;
        int LinksSortDirection = 0;
    } Kept;

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent* Event) override;
    bool FormCloseQuery();

    TCalendarRights rights() const;

private:
    void makeDayViewMenu();
    QAction* makeAction(const char* Name, const QString& Caption, const QKeySequence& Key = {});
    void makeOverlayCommands();
    void makeDrawing();
    void makeEditCommands();
    void makeExchangeCommands();
    void updateExchangeActions(const TCalendarRights& Rights);
    void printCalendarAsShown(int Mode);
    void updateOverlayActions(const TCalendarRights& Rights);
    void repaintScheduler();
    void goTo(const struct TCalendarMove& Move);
    void setTimeScale(int Minutes);
    void makeControlBox();
    void makeViewOptions();
    void placeControlBox();
    void navigatorSelectionChanged();
    void setTabCaptions();
    void fillResourceImage();
    void makeDetailsPane();
    void makeTaskPad();
    void makeDetailsMenu();
    void arrangeCommentsEditor();
    void clearDetailViews();
    void renderCard(const QString& CardFile, Qt::CaseSensitivity TokenCase,
                    const std::function<QString(const QString& Name)>& FieldHtml);
    void loadComments(int Kind, int Id, const QString& Stored, bool MayEdit);
    void setLinksCaption(int Id, int Kind);
    TPreviewCardDocument* FCardDocument = nullptr;

    QSplitter* FBody = nullptr;
    QToolBar* FViewToolbar = nullptr;
    QToolBar* FAppToolbar = nullptr;
    QActionGroup* FTimeScales = nullptr;
    int FSelectedDaysCount = 0;
    QString FSelectedResourceID;
    bool FNavigatorLeft = false;
    bool FSyncing = false;
    bool FInTabChange = false;
    int FStorageChangedId = 0;
    // The item the related-links list shows: its link kind and id.
    // The answer to the series question of the drag under way.
    bool FDragSeries = false;
    int FLinkKind = 3000;
    int FLinkId = -1;
};

// The calendar window while it exists.
extern TCalendarForm* CalendarForm;
