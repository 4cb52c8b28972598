// TCalendarEventEditor: the modal appointment editor the scheduler control
// opens for a new or an existing event (registered with the control at the
// data module's start). This first form edits the subject, the location,
// "Show As", the owning resource, the start and end, "All day event", the
// reminder with its lead, and the notes (stored as rich-text XML; plain text
// is accepted). Type, category, flag, colours and font style, contact,
// sound, attachments and the resources list come later and leave the
// event's values as they are.
//
// The editor works on a copy of the event's values: "&Save" posts a new
// event to the store (whose insert handler gives it its row id, SavedItemId)
// or modifies an existing one; "&Delete" ends with the Deleted result.
//
// Series: opened on an occurrence, the editor first asks whether the
// occurrence or the series is meant; the series is edited as its pattern
// (the "whole series" flag), whose times give way to the pattern's
// description. "&Edit Recurrence" runs the recurrence dialog (a plain
// event's edited times put into it first); accepted, the editor edits the
// whole series. A new event made as recurring opens the dialog at once.
// Settings "Top", "Left" and "Height" of section "CalEventEditor".
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "platform/scheduler/scheduler_control.h"
#include "platform/scheduler/scheduler_event.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QToolButton;
class TRichDocumentStore;
class TvelmRichViewEdit;

class TCalendarEventEditor : public TWinMagnetForm {
public:
    explicit TCalendarEventEditor(TSchedulerEditRequest& Request, QWidget* Owner = nullptr);
    ~TCalendarEventEditor() override;

    // Shows the editor modally (or hands it to the presenter) and applies
    // its result; what the control is told.
    TSchedulerEditResult Run();

    // Copies the event's values into the controls (loading quietly).
    void LoadEventData();
    // The controls' values into Values.
    void PostEventData(TSchedulerEventData& Values);
    // "Event - " + the subject, or "Untitled".
    void UpdateCaption();
    // End before start: the warning, the end date focused; False.
    bool ValidateTimes();
    // The reminder combo's text read back: the lead texts or a bare number;
    // anything else says "You must enter a valid number." and gives False.
    bool ValidateReminderLead();

    // The buttons' steps (the dialog closes when they succeed).
    void Save();
    void Delete();
    void Cancel();
    void reject() override;

    bool Modified() const { return FModified; }
    // The editor edits a series' pattern, not one occurrence.
    bool WholeSeries() const { return FWholeSeries; }
    // "&Edit Recurrence".
    void EditRecurrence();
    // The row id the insert handler gave a new appointment (-1 before).
    int SavedItemId() const { return FSavedItemId; }

    // The controls (tests and the driver fill them as a user does).
    QLineEdit* teSubject = nullptr;
    QLineEdit* teLocation = nullptr;
    QComboBox* cbShowTimeAs = nullptr;
    QToolButton* cbUser = nullptr;
    QDateEdit* deStart = nullptr;
    QTimeEdit* teStart = nullptr;
    QDateEdit* deEnd = nullptr;
    QTimeEdit* teEnd = nullptr;
    QCheckBox* cbAllDayEvent = nullptr;
    QCheckBox* cbReminder = nullptr;
    QComboBox* cbReminderMinutesBeforeStart = nullptr;
    TvelmRichViewEdit* NotesEditor = nullptr;
    QWidget* pnlTimes = nullptr;
    QLabel* lbRecurrence = nullptr;
    QPushButton* btnEditRecurrence = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnCancel = nullptr;

    // Stands in for the modal run while set (tests and the offscreen
    // driver): it is handed the editor, shown, and drives it.
    static void SetPresenter(std::function<void(TCalendarEventEditor&)> Presenter);

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void buildControls();
    void setResource(const QString& ResourceID);
    void fillResourceMenu();
    void setTimes(TDateTime Start, TDateTime Finish, bool AllDay);
    TDateTime startValue() const;
    TDateTime endValue() const;
    void changed();
    void startDateChanged();
    void allDayToggled(bool On);
    void updateLayout();
    bool resourceAccepted(const QString& Message);
    bool saveEvent();
    void loadSettings();
    void saveSettings();
    void setInitialFocus();

    TSchedulerEditRequest& FRequest;
    TSchedulerEventData FValues;
    std::unique_ptr<TRichDocumentStore> FNotes;
    bool FNotesModified = false;
    bool FLoading = false;
    bool FModified = false;
    bool FWholeSeries = false;
    bool FIsNew = false;
    int FSavedItemId = -1;
    double FDurationDays = 0;
    bool FLastAllDay = false;
    TSchedulerEditResult FResult = TSchedulerEditResult::Cancelled;
};

// The editor the scheduler control uses (RegisterSchedulerEventEditor).
TSchedulerEditResult RunCalendarEventEditor(TSchedulerEditRequest& Request);
