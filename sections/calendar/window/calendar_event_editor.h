// TCalendarEventEditor: the modal appointment editor the scheduler control
// opens for a new or an existing event (registered with the control at the
// data module's start). It edits the subject with its own colours and font
// style, the location, type, category, flag marker, "Show As", the owning
// resource, the contact reference, start and end, "All day event", the
// reminder with its lead and alarm sound, the attached files and the notes
// (an embedded note editor; rich-text XML, plain text accepted).
//
// The window is thin: the values and the rules between them are
// appointment_values.h's, the conflict test and the free-time search the
// scheduler layer's (scheduler_conflicts.h). The editor works on a copy of
// the event's values: "&Save" posts a new event to the store (whose insert
// handler gives it its row id, SavedItemId) or modifies an existing one;
// "&Delete" ends with the Deleted result.
//
// Series: opened on an occurrence, the editor first asks whether the
// occurrence or the series is meant; the series is edited as its pattern
// (the "whole series" flag), whose times give way to the pattern's
// description. "&Edit Recurrence" runs the recurrence dialog (a plain
// event's edited times put into it first); accepted, the editor edits the
// whole series. A new event made as recurring opens the dialog at once.
//
// Resources: the event keeps one resource (DayViewEvents.ResourceID). The
// "Resource(s):" list shows it checked, and checking another resource
// moves the appointment there (the resource button follows), so what the
// list shows is what is stored.
//
// Settings: section "CalEventEditor" ("Top", "Left", "Height", the recent
// sounds "mruAlarms.Count" and "mruAlarm<n>"); the note editor's layout
// under "CalEventEditorNoteEdit".
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "platform/scheduler/scheduler_control.h"
#include "platform/scheduler/scheduler_event.h"
#include "sections/calendar/window/appointment_values.h"
#include "sections/tasks/editor/task_sounds.h"

#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimeEdit;
class QToolButton;
class QTreeWidget;
class TNoteEditForm;
class TvelmTabset;

class TCalendarEventEditor : public TWinMagnetForm {
public:
    explicit TCalendarEventEditor(TSchedulerEditRequest& Request, QWidget* Owner = nullptr);
    ~TCalendarEventEditor() override;

    // Shows the editor modally (or hands it to the presenter) and applies
    // its result; what the control is told.
    TSchedulerEditResult Run();

    // Copies the event's values into the controls (loading quietly).
    void LoadEventData();
    // The controls' values into Values (which holds the loaded ones).
    void PostEventData(TSchedulerEventData& Values);
    // The values the controls show.
    TAppointmentValues ShownValues() const;
    // "Event - " + the subject, or "Untitled".
    void UpdateCaption();
    // End before start: the warning, the end date focused; False.
    bool ValidateTimes();
    // The reminder combo's text read back: the lead texts or a bare number;
    // anything else says "You must enter a valid number." and gives False.
    bool ValidateReminderLead();

    // ---- Conflicts.
    // The information panel and "&Save" follow the store's conflict rule
    // for the times, state and resource shown.
    void CheckIntersection();
    bool HasConflict() const { return FConflict; }
    // "Find available time": the next free slot of the same length within
    // the calendar's work time, or "No free time is available.".
    void FindAvailableTime();
    // The store has resources (the "Resource(s):" list shows).
    bool HasResources() const;

    // ---- The choices (each marks the editor modified).
    void FillFlagMenu();
    void ChooseFlag(int FlagId);
    // "Edit Flag Markers": the flag markers editor, modally.
    void EditFlagMarkers();
    void FillTypeMenu(bool Categories);
    void ChooseType(int TypeId);
    void ChooseCategory(int CategoryId);
    // "Add or Edit Appointment Types" / "... Categories".
    void EditTypes(bool Categories);
    void FillResourceMenu();
    void ChooseResource(const QString& ResourceID);
    // The "Resource(s):" list: every visible store resource and the one the
    // event uses, that one checked.
    void FillResourcesList();
    void ChangeSubjectColor(bool Background);
    void ToggleSubjectStyle(QChar Letter);
    void ResetSubjectLook();

    // ---- Sounds.
    TTaskSoundHistory SoundHistory;
    QString SoundPath() const { return FValues.AlarmFile; }
    void FillSoundMenu();
    // A sound chosen: shown, on top of the recent list, played at once
    // when Play and "PlayPreviewSound" are on.
    void ChooseSound(const QString& Path, bool Play);
    void NoSound();
    void ChooseSoundFromDisk();
    void PlaySelectedSound();
    void ClearSoundHistory();

    // ---- Attachments (tab "&Attachments").
    std::vector<TTaskAttachment> Attachments() const;
    void AttachAdd();
    void AttachRemove();
    // Through the link launcher: programs, scripts and desktop entries are
    // refused, other files are asked about first.
    void AttachOpen();
    void AttachMove(bool Up);
    void RefreshAttachmentCommands();

    // 0 "&Event Details and Comments", 1 "&Attachments".
    void SelectTab(int Index);

    // The buttons' steps (the dialog closes when they succeed).
    void Save();
    void Delete();
    void Cancel();
    void reject() override;

    bool Modified() const;
    // The editor edits a series' pattern, not one occurrence.
    bool WholeSeries() const { return FWholeSeries; }
    // "&Edit Recurrence".
    void EditRecurrence();
    // The row id the insert handler gave a new appointment (-1 before).
    int SavedItemId() const { return FSavedItemId; }

    // The controls (tests and the driver fill them as a user does).
    QWidget* pnlCaption = nullptr;
    QLineEdit* teSubject = nullptr;
    QToolButton *btnTextColor = nullptr, *btnBackColor = nullptr, *btnBold = nullptr, *btnItalic = nullptr,
                *btnStrikeOut = nullptr, *btnResetLook = nullptr;
    QLineEdit* teLocation = nullptr;
    QComboBox* cbShowTimeAs = nullptr;
    QToolButton *cbType = nullptr, *cbClass = nullptr, *cbFlagMarker = nullptr, *cbUser = nullptr,
                *cbResources = nullptr, *cbSoundFile = nullptr;
    QPushButton *btnEditTypes = nullptr, *btnEditCategories = nullptr, *btnEditFlagMarkers = nullptr,
                *btnPlaySound = nullptr;
    QMenu *TypeMenu = nullptr, *CategoryMenu = nullptr, *FlagMenu = nullptr, *UserMenu = nullptr,
          *ResourcesMenu = nullptr, *SoundMenu = nullptr;
    QLineEdit* cbxContact = nullptr;
    QWidget* pnlResources = nullptr;
    QDateEdit* deStart = nullptr;
    QTimeEdit* teStart = nullptr;
    QDateEdit* deEnd = nullptr;
    QTimeEdit* teEnd = nullptr;
    QCheckBox* cbAllDayEvent = nullptr;
    QWidget* pnlReminder = nullptr;
    QCheckBox* cbReminder = nullptr;
    QComboBox* cbReminderMinutesBeforeStart = nullptr;
    QWidget* pnlTimes = nullptr;
    QLabel* lbRecurrence = nullptr;
    QWidget* pnlInformation = nullptr;
    QLabel* lbInformation = nullptr;
    QPushButton* btnFindAvailableTime = nullptr;
    TvelmTabset* Tabs = nullptr;
    QStackedWidget* Pages = nullptr;
    QWidget* pnlNotes = nullptr;
    TNoteEditForm* NoteEditor = nullptr;
    QTreeWidget* vstExtra = nullptr;
    QAction *actAttachAdd = nullptr, *actAttachRemove = nullptr, *actAttachOpen = nullptr, *actAttachUp = nullptr,
            *actAttachDown = nullptr;
    QPushButton* btnEditRecurrence = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnCancel = nullptr;

    // Stands in for the modal run while set (tests and the offscreen
    // driver): it is handed the editor, shown, and drives it.
    static void SetPresenter(std::function<void(TCalendarEventEditor&)> Presenter);

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildControls();
    QWidget* buildCaptionPanel();
    QWidget* buildTimesPanel();
    QWidget* buildReminderPanel();
    QWidget* buildAttachmentsPage();
    void connectHandlers();
    void setResource(const QString& ResourceID);
    void setTimes(TDateTime Start, TDateTime Finish, bool AllDay);
    void setTypeCaptions();
    void setFlagCaption();
    void setSoundCaption();
    void applySubjectLook();
    void showAttachments();
    void loadNotes(const QString& Message);
    void changed();
    void timesChanged();
    void startDateChanged();
    void allDayToggled(bool On);
    void updateLayout();
    bool resourceAccepted(const QString& Message);
    bool saveEvent();
    void loadSettings();
    void saveSettings();
    void setInitialFocus();

    TSchedulerEditRequest& FRequest;
    TSchedulerEventData FEvent;
    // What the controls do not hold themselves (flag, type, category, the
    // subject's look, the sound, the attachments, the notes as loaded).
    TAppointmentValues FValues;
    bool FLoading = false;
    bool FModified = false;
    bool FWholeSeries = false;
    bool FIsNew = false;
    bool FConflict = false;
    int FSavedItemId = -1;
    double FDurationDays = 0;
    bool FLastAllDay = false;
    TSchedulerEditResult FResult = TSchedulerEditResult::Cancelled;
};

// The editor the scheduler control uses (RegisterSchedulerEventEditor).
TSchedulerEditResult RunCalendarEventEditor(TSchedulerEditRequest& Request);
