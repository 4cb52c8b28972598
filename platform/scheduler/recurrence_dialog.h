// TRecurrenceDialog: the modal dialog in which a user makes an appointment
// recur or changes how it does: the appointment's start, end and duration;
// the pattern (daily every N days or every weekday; weekly every N weeks on
// chosen days; monthly on a day number or an ordinal day type of every M
// months; yearly on a month and day, or an ordinal day type of a month,
// every N years); the range (its start date, and no end, an end after N
// occurrences or an end by a date); "Remove Recurrence". OK keeps the dialog
// open with a message while the input describes nothing (a period of 0, no
// day ticked, an end before the start, a pattern without an occurrence).
//
// The dialog works on values handed in; Apply writes an accepted result
// into an event's values (the record, event type 1, and the times of the
// first occurrence) or, after "Remove Recurrence", makes them plain again.
#pragma once

#include "base/datetime/datetime.h"
#include "platform/scheduler/scheduler_event.h"

#include <QDialog>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

enum class TRecurrenceDialogResult { Cancelled, Accepted, Removed };

class TRecurrenceDialog : public QDialog {
public:
    // Event: the values of the event (a plain one gets a weekly pattern on
    // its start's weekday to begin with). StartOfWeek: 1 Sunday .. 7
    // Saturday, the first day the week's boxes show and weekly series count from.
    TRecurrenceDialog(const TSchedulerEventData& Event, int StartOfWeek, QWidget* Owner = nullptr);
    ~TRecurrenceDialog() override;

    // Shows the dialog modally (or hands it to the presenter) and returns
    // how it ended.
    TRecurrenceDialogResult Run();
    TRecurrenceDialogResult Result() const { return FResult; }
    // The record the controls describe.
    TRecurrenceInfo Info() const;
    // The controls' input describes a series; otherwise the message is
    // shown, the control at fault focused and False returned.
    bool Validate();
    // Writes the dialog's outcome into Values (nothing for Cancelled).
    void Apply(TSchedulerEventData& Values) const;

    // The buttons' steps.
    void Ok();
    void RemoveRecurrence();

    // The controls (tests and the driver fill them as a user does).
    QTimeEdit* teStart = nullptr;
    QTimeEdit* teEnd = nullptr;
    QComboBox* cbDuration = nullptr;
    QRadioButton* rbDaily = nullptr;
    QRadioButton* rbWeekly = nullptr;
    QRadioButton* rbMonthly = nullptr;
    QRadioButton* rbYearly = nullptr;
    QStackedWidget* Pages = nullptr;
    // Daily.
    QRadioButton* rbDailyEvery = nullptr;
    QSpinBox* seDailyDays = nullptr;
    QRadioButton* rbDailyWeekday = nullptr;
    // Weekly; the boxes by weekday, Sunday first.
    QSpinBox* seWeeklyWeeks = nullptr;
    std::array<QCheckBox*, 7> cbWeekDays{};
    // Monthly.
    QRadioButton* rbMonthlyDay = nullptr;
    QSpinBox* seMonthlyDay = nullptr;
    QSpinBox* seMonthlyMonths = nullptr;
    QRadioButton* rbMonthlyThe = nullptr;
    QComboBox* cbMonthlyOrdinal = nullptr;
    QComboBox* cbMonthlyDayType = nullptr;
    QSpinBox* seMonthlyTheMonths = nullptr;
    // Yearly.
    QRadioButton* rbYearlyEvery = nullptr;
    QComboBox* cbYearlyMonth = nullptr;
    QSpinBox* seYearlyDay = nullptr;
    QRadioButton* rbYearlyThe = nullptr;
    QComboBox* cbYearlyOrdinal = nullptr;
    QComboBox* cbYearlyDayType = nullptr;
    QComboBox* cbYearlyTheMonth = nullptr;
    QSpinBox* seYearlyYears = nullptr;
    // The range.
    QDateEdit* deRangeStart = nullptr;
    QRadioButton* rbNoEnd = nullptr;
    QRadioButton* rbEndAfter = nullptr;
    QSpinBox* seOccurrences = nullptr;
    QRadioButton* rbEndBy = nullptr;
    QDateEdit* deEndBy = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnRemove = nullptr;

    // Stands in for the modal run while set (tests and the offscreen
    // driver): it is handed the dialog, shown, and drives it.
    static void SetPresenter(std::function<void(TRecurrenceDialog&)> Presenter);

private:
    void buildControls();
    void load(const TRecurrenceInfo& Info);
    void startChanged();
    void endChanged();
    void durationChanged();
    bool refuse(const QString& Message, QWidget* Control);

    TSchedulerEventData FEvent;
    int FStartOfWeek;
    int FDurationMinutes = 0;
    bool FLoading = false;
    TRecurrenceDialogResult FResult = TRecurrenceDialogResult::Cancelled;
};

// Runs the dialog on Values and applies its outcome; how it ended.
TRecurrenceDialogResult EditRecurrence(TSchedulerEventData& Values, int StartOfWeek, QWidget* Owner = nullptr);
