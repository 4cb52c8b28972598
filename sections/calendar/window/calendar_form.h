// TCalendarForm: the calendar section's window (code 1), made on first use
// and freed when it closes; CalendarForm holds it while it exists. Its body
// is the scheduler control over the data module's store, in the one-day,
// work-week or month view, with the view and appointment commands in two
// toolbars. The rules of the commands are calendar_commands.h's; the store
// and its write-back are the calendar slice's (sections/calendar/data).
//
// Settings of section "Calendar": "Maximized", "Top", "Left", "Width",
// "Height", "SelectedDays.Count", "TimeBarIntervals" and "CalendarViewMode",
// each read when present and all written at every close query.
#pragma once

#include "app/sections/section_window.h"
#include "foundation/datetime/datetime.h"
#include "foundation/forms/section/base_sub_form.h"
#include "platform/scheduler/scheduler_control.h"

#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;
class TGoToDateDialog;
class TRelatedLinksList;
class TSchedulerEvent;
struct TCalendarRights;

class TCalendarForm : public TBaseSubForm, public TSectionWindow {
public:
    explicit TCalendarForm(QWidget* Owner = nullptr);
    ~TCalendarForm() override;

    // ---- TSectionWindow.
    int SectionCode() const override { return 1; }
    void UpdateLook() override;
    int CreateLinkedAppointment(const QString& FirstText) override;
    // The related-links list below the scheduler: the links of the event
    // selected first (an appointment, a task, a contact's date or a journal
    // entry), empty while none is selected.
    TRelatedLinksList* RelatedLinksList() const override { return vstAppLinks; }
    bool RelatedLinksItem(int& ItemIdType, int& ItemId) const override;
    // The settings window's OK: the scheduler's week options.
    void ApplyDateNavigatorOptions(int StartOfWeek, int FirstWeekOfYear, bool ShowWeekNumbers) override;
    TRelatedLinksList* vstAppLinks = nullptr;

    TSchedulerControl* cxScheduler1 = nullptr;

    // ---- The views (Tags 0 one day, 1 work days, 3 month, 4 go to other date).
    QAction* Show1DayCalendar = nullptr;
    QAction* Show5DayCalendar = nullptr;
    QAction* ShowMonthCalendar = nullptr;
    QAction* actGoToOtherDate = nullptr;
    // The view actions' step: the calendar date from the selection, then the view.
    void ShowCustomDaysCalendarExecute(int Mode);
    // The mode "CalendarViewMode" keeps.
    int ViewMode() const;
    QMenu* TimeBarIntervalsMenu = nullptr;
    // The go-to-date dialog's run; tests and the driver answer it.
    static std::function<bool(TGoToDateDialog&)> GoToDatePresenter;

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

    // ---- The scheduler's questions.
    bool cxScheduler1BeforeEditing(TSchedulerEvent& Event, bool InPlace);
    void cxScheduler1AfterEditing(TSchedulerEvent* Event);
    bool cxScheduler1BeforeDeleting(TSchedulerEvent& Event);
    void cxScheduler1EventSelectionChanged();

    // The scheduler's work days and hours from the loaded resources.
    void ApplyResourceWorkTimes();
    // A calendar link: the view goes to Date, and the event of that item id
    // and kind (when shown) is selected and scrolled into view.
    void LocateItem(TDateTime Date, int ItemId, int ItemKind);

    void LoadSettings();
    void SaveSettings();

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent* Event) override;
    bool FormCloseQuery();

private:
    QAction* makeAction(const char* Name, const QString& Caption, const QKeySequence& Key = {});
    TCalendarRights rights() const;
    void goTo(bool Month, TDateTime First, int DayCount);
    void setTimeScale(int Minutes);

    QToolBar* FViewToolbar = nullptr;
    QToolBar* FAppToolbar = nullptr;
    QActionGroup* FTimeScales = nullptr;
    int FSelectedDaysCount = 0;
    // The item the related-links list shows: its link kind and id.
    int FLinkKind = 3000;
    int FLinkId = -1;
};

// The calendar window while it exists.
extern TCalendarForm* CalendarForm;
