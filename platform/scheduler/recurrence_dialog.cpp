// The recurrence dialog (see recurrence_dialog.h).
#include "platform/scheduler/recurrence_dialog.h"

#include "foundation/dialogs/dyna_mess.h"
#include "platform/scheduler/recurrence_rules.h"
#include "platform/scheduler/reminder_leads.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Edits an event's recurrence: its times, the pattern and the range. EditRecurrence shows the
// whole path: the constructor builds the controls and loads a record into them, Run shows the
// dialog, OK or Remove sets FResult, and Apply writes the outcome to the event. While the dialog
// is open the pattern lives in the controls; Info reads a record from them for both Validate and
// Apply. The length lives in FDurationMinutes, because the end time cannot show whole days.
// FLoading is set while code changes the controls, so that their signals are not taken for the
// user's input.
std::function<void(TRecurrenceDialog&)>& presenter()
{
    // Made at the first call, so a presenter can be set at any point of the program's start.
    static std::function<void(TRecurrenceDialog&)> value;
    return value;
}

// The lengths the duration box offers, in minutes.
constexpr int kDurations[] = {0, 5, 10, 15, 30, 60, 90, 120, 180, 240, 300, 360, 480, 720, 1440, 2880, 4320, 10080};
// Upper limit of the period boxes. A spin box holds setValue to its range, so a larger period in a
// record shows as 999.
constexpr int kMaxPeriod = 999;

QDate qDateOf(TDateTime Value)
{
    const DateParts parts = DecodeDate(Value);
    return QDate(parts.year, parts.month, parts.day);
}

// Seconds are dropped here and written as 0 by fromQTime; the dialog works in whole minutes.
QTime qTimeOf(TDateTime Value)
{
    const TimeParts parts = DecodeTime(Value);
    return QTime(parts.hour, parts.minute);
}

TDateTime fromQDate(const QDate& Date) { return EncodeDate(Date.year(), Date.month(), Date.day()); }

TDateTime fromQTime(const QTime& Time) { return EncodeTime(Time.hour(), Time.minute(), 0, 0); }

QSpinBox* spin(QWidget* Parent, const char* Name, int Maximum)
{
    auto* box = new QSpinBox(Parent);
    box->setObjectName(QLatin1String(Name));
    // 0 can be typed, so that it is refused with a message, not silently.
    box->setRange(0, Maximum);
    box->setValue(1);
    return box;
}

// The order matters: load and Info take the index plus 1 as the record's ordinal, so "last" is 5.
QComboBox* ordinals(QWidget* Parent, const char* Name)
{
    auto* box = new QComboBox(Parent);
    box->setObjectName(QLatin1String(Name));
    for (const char* word : {"first", "second", "third", "fourth", "last"})
        box->addItem(QLatin1String(word));
    return box;
}

// Day types 1..10 at index 0..9.
QComboBox* dayTypes(QWidget* Parent, const char* Name)
{
    auto* box = new QComboBox(Parent);
    box->setObjectName(QLatin1String(Name));
    box->addItems({QStringLiteral("day"), QStringLiteral("weekday"), QStringLiteral("weekend day")});
    // Sunday comes first, as in the record, while QLocale counts it as 7. Sunday stands at index 3
    // and Saturday at index 9.
    for (int day = 0; day < 7; ++day)
        box->addItem(QLocale().dayName(day == 0 ? 7 : day, QLocale::LongFormat));
    return box;
}

QComboBox* months(QWidget* Parent, const char* Name)
{
    auto* box = new QComboBox(Parent);
    box->setObjectName(QLatin1String(Name));
    for (int month = 1; month <= 12; ++month)
        box->addItem(QLocale().monthName(month, QLocale::LongFormat));
    return box;
}

// The ordinal of a day in its month (1..4, 5 for the last of its weekday).
int ordinalInMonth(const QDate& Date)
{
    // A day with no further such weekday in its month counts as the last one, even if it is also
    // the fourth. In a month of 31 days the 24th gives 23 / 7 + 1 = 4, but the 25th gives 5, since
    // 25 + 7 is past 31.
    return Date.day() + 7 > Date.daysInMonth() ? 5 : (Date.day() - 1) / 7 + 1;
}

// Qt counts Monday 1 .. Sunday 7; the record Sunday 0 .. Saturday 6.
int sundayBased(const QDate& Date) { return Date.dayOfWeek() % 7; }

QRadioButton* radio(QWidget* Parent, const QString& Caption, const char* Name)
{
    auto* button = new QRadioButton(Caption, Parent);
    button->setObjectName(QLatin1String(Name));
    return button;
}

// The layout comes back without a parent; the caller must add it to another layout, which then
// owns it. The stretch keeps the widgets together at the left.
QHBoxLayout* row(std::initializer_list<QWidget*> Widgets)
{
    auto* layout = new QHBoxLayout;
    for (QWidget* widget : Widgets)
        layout->addWidget(widget);
    layout->addStretch();
    return layout;
}

}  // namespace

// Holds for the dialogs run from now on, not for one dialog; an empty function brings back the
// normal modal run.
void TRecurrenceDialog::SetPresenter(std::function<void(TRecurrenceDialog&)> Presenter)
{
    presenter() = std::move(Presenter);
}

// A start of week outside 1 to 7 becomes 2, Monday. It has to be settled before buildControls,
// which orders the weekday boxes by it.
TRecurrenceDialog::TRecurrenceDialog(const TSchedulerEventData& Event, int StartOfWeek, QWidget* Owner)
    : QDialog(Owner), FEvent(Event), FStartOfWeek(StartOfWeek >= 1 && StartOfWeek <= 7 ? StartOfWeek : 2)
{
    setObjectName(QStringLiteral("TRecurrenceDialog"));
    setWindowTitle(QStringLiteral("Appointment Recurrence"));
    setModal(true);
    buildControls();
    // Setting the times fires their change signals. Without the flag, setting the start would move
    // the end by a duration not worked out yet.
    FLoading = true;
    teStart->setTime(qTimeOf(Event.Start));
    teEnd->setTime(qTimeOf(Event.Finish));
    teStart->setEnabled(!Event.AllDay());
    teEnd->setEnabled(!Event.AllDay());
    // Times are fractions of a day, so the product can fall just short of a whole minute; rounding
    // keeps 30 minutes from becoming 29. A finish before the start counts as 0.
    FDurationMinutes = std::max(0, static_cast<int>(std::lround((Event.Finish - Event.Start) * kMinutesPerDay)));
    cbDuration->setCurrentText(ReminderMinutesText(FDurationMinutes));
    FLoading = false;
    if (Event.EventType == etPattern) {
        load(Event.Recurrence);
    } else {
        // A weekly pattern on the start's weekday to begin with.
        TRecurrenceInfo info = TRecurrenceInfo::Default(Event.Start);
        info.Kind = rkWeekly;
        // Bit 0 is Sunday, so a start on a Wednesday sets bit 3, the value 8.
        info.OccurDays = static_cast<uint8_t>(1 << sundayBased(qDateOf(Event.Start)));
        info.OccurrenceCount = 0;
        load(info);
    }
    // An event that is no pattern yet has no recurrence to remove.
    btnRemove->setEnabled(Event.EventType == etPattern);
}

TRecurrenceDialog::~TRecurrenceDialog() = default;

void TRecurrenceDialog::buildControls()
{
    auto* column = new QVBoxLayout(this);

    auto* times = new QGroupBox(QStringLiteral("Appointment time"), this);
    teStart = new QTimeEdit(times);
    teStart->setObjectName(QStringLiteral("teStart"));
    teStart->setDisplayFormat(QStringLiteral("HH:mm"));
    teEnd = new QTimeEdit(times);
    teEnd->setObjectName(QStringLiteral("teEnd"));
    teEnd->setDisplayFormat(QStringLiteral("HH:mm"));
    cbDuration = new QComboBox(times);
    cbDuration->setObjectName(QStringLiteral("cbDuration"));
    cbDuration->setEditable(true);
    cbDuration->setInsertPolicy(QComboBox::NoInsert);
    for (int minutes : kDurations)
        cbDuration->addItem(ReminderMinutesText(minutes), minutes);
    auto* timeRow = new QHBoxLayout(times);
    timeRow->addWidget(new QLabel(QStringLiteral("Start:"), times));
    timeRow->addWidget(teStart);
    timeRow->addWidget(new QLabel(QStringLiteral("End:"), times));
    timeRow->addWidget(teEnd);
    timeRow->addWidget(new QLabel(QStringLiteral("Duration:"), times));
    timeRow->addWidget(cbDuration, 1);
    column->addWidget(times);

    auto* pattern = new QGroupBox(QStringLiteral("Recurrence pattern"), this);
    auto* patternRow = new QHBoxLayout(pattern);
    auto* kinds = new QVBoxLayout;
    rbDaily = radio(pattern, QStringLiteral("&Daily"), "rbDaily");
    rbWeekly = radio(pattern, QStringLiteral("&Weekly"), "rbWeekly");
    rbMonthly = radio(pattern, QStringLiteral("&Monthly"), "rbMonthly");
    rbYearly = radio(pattern, QStringLiteral("&Yearly"), "rbYearly");
    auto* kindGroup = new QButtonGroup(this);
    // The button ids double as page indexes, so the pages below must be added in the same order:
    // daily, weekly, monthly, yearly.
    int kind = 0;
    for (QRadioButton* button : {rbDaily, rbWeekly, rbMonthly, rbYearly}) {
        kinds->addWidget(button);
        kindGroup->addButton(button, kind++);
    }
    kinds->addStretch();
    patternRow->addLayout(kinds);
    Pages = new QStackedWidget(pattern);
    patternRow->addWidget(Pages, 1);
    // Reported for the button going off as well as for the one going on; the page follows the
    // latter.
    connect(kindGroup, &QButtonGroup::idToggled, this, [this](int Id, bool On) {
        if (On)
            Pages->setCurrentIndex(Id);
    });

    // Radio buttons exclude each other within one parent. Those of a page have the page as parent,
    // so choosing among them leaves the kind and the range alone.
    auto* daily = new QWidget(Pages);
    auto* dailyColumn = new QVBoxLayout(daily);
    rbDailyEvery = radio(daily, QStringLiteral("Every"), "rbDailyEvery");
    seDailyDays = spin(daily, "seDailyDays", kMaxPeriod);
    rbDailyWeekday = radio(daily, QStringLiteral("Every weekday"), "rbDailyWeekday");
    dailyColumn->addLayout(row({rbDailyEvery, seDailyDays, new QLabel(QStringLiteral("day(s)"), daily)}));
    dailyColumn->addWidget(rbDailyWeekday);
    dailyColumn->addStretch();
    Pages->addWidget(daily);

    auto* weekly = new QWidget(Pages);
    auto* weeklyColumn = new QVBoxLayout(weekly);
    seWeeklyWeeks = spin(weekly, "seWeeklyWeeks", kMaxPeriod);
    weeklyColumn->addLayout(row({new QLabel(QStringLiteral("Recur every"), weekly), seWeeklyWeeks,
                                 new QLabel(QStringLiteral("week(s) on:"), weekly)}));
    auto* days = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        // The start of week changes just where a box stands; cbWeekDays stays indexed by Sunday 0
        // to Saturday 6. With a start of 2, i = 0 gives day 1, Monday, and i = 6 gives 7 % 7 = 0,
        // Sunday.
        const int day = (FStartOfWeek - 1 + i) % 7;  // Sunday 0 .. Saturday 6
        auto* box = new QCheckBox(QLocale().dayName(day == 0 ? 7 : day, QLocale::LongFormat), weekly);
        box->setObjectName(QStringLiteral("cbWeekDay%1").arg(day));
        cbWeekDays[static_cast<size_t>(day)] = box;
        days->addWidget(box, i / 4, i % 4);
    }
    weeklyColumn->addLayout(days);
    weeklyColumn->addStretch();
    Pages->addWidget(weekly);

    auto* monthly = new QWidget(Pages);
    auto* monthlyColumn = new QVBoxLayout(monthly);
    rbMonthlyDay = radio(monthly, QStringLiteral("Day"), "rbMonthlyDay");
    seMonthlyDay = spin(monthly, "seMonthlyDay", 31);
    seMonthlyMonths = spin(monthly, "seMonthlyMonths", kMaxPeriod);
    monthlyColumn->addLayout(row({rbMonthlyDay, seMonthlyDay, new QLabel(QStringLiteral("of every"), monthly),
                                  seMonthlyMonths, new QLabel(QStringLiteral("month(s)"), monthly)}));
    rbMonthlyThe = radio(monthly, QStringLiteral("The"), "rbMonthlyThe");
    cbMonthlyOrdinal = ordinals(monthly, "cbMonthlyOrdinal");
    cbMonthlyDayType = dayTypes(monthly, "cbMonthlyDayType");
    seMonthlyTheMonths = spin(monthly, "seMonthlyTheMonths", kMaxPeriod);
    monthlyColumn->addLayout(row({rbMonthlyThe, cbMonthlyOrdinal, cbMonthlyDayType,
                                  new QLabel(QStringLiteral("of every"), monthly), seMonthlyTheMonths,
                                  new QLabel(QStringLiteral("month(s)"), monthly)}));
    monthlyColumn->addStretch();
    Pages->addWidget(monthly);

    auto* yearly = new QWidget(Pages);
    auto* yearlyColumn = new QVBoxLayout(yearly);
    seYearlyYears = spin(yearly, "seYearlyYears", kMaxPeriod);
    yearlyColumn->addLayout(row({new QLabel(QStringLiteral("Recur every"), yearly), seYearlyYears,
                                 new QLabel(QStringLiteral("year(s)"), yearly)}));
    rbYearlyEvery = radio(yearly, QStringLiteral("Every"), "rbYearlyEvery");
    cbYearlyMonth = months(yearly, "cbYearlyMonth");
    seYearlyDay = spin(yearly, "seYearlyDay", 31);
    yearlyColumn->addLayout(row({rbYearlyEvery, cbYearlyMonth, seYearlyDay}));
    rbYearlyThe = radio(yearly, QStringLiteral("The"), "rbYearlyThe");
    cbYearlyOrdinal = ordinals(yearly, "cbYearlyOrdinal");
    cbYearlyDayType = dayTypes(yearly, "cbYearlyDayType");
    cbYearlyTheMonth = months(yearly, "cbYearlyTheMonth");
    yearlyColumn->addLayout(row({rbYearlyThe, cbYearlyOrdinal, cbYearlyDayType, new QLabel(QStringLiteral("of"), yearly),
                                 cbYearlyTheMonth}));
    yearlyColumn->addStretch();
    Pages->addWidget(yearly);
    column->addWidget(pattern, 1);

    auto* range = new QGroupBox(QStringLiteral("Range of recurrence"), this);
    auto* rangeRow = new QHBoxLayout(range);
    deRangeStart = new QDateEdit(range);
    deRangeStart->setObjectName(QStringLiteral("deRangeStart"));
    deRangeStart->setCalendarPopup(true);
    deRangeStart->setDisplayFormat(QStringLiteral("ddd yyyy-MM-dd"));
    rangeRow->addWidget(new QLabel(QStringLiteral("Start:"), range));
    rangeRow->addWidget(deRangeStart, 0, Qt::AlignTop);
    auto* ends = new QVBoxLayout;
    rbNoEnd = radio(range, QStringLiteral("No end date"), "rbNoEnd");
    rbEndAfter = radio(range, QStringLiteral("End after:"), "rbEndAfter");
    seOccurrences = spin(range, "seOccurrences", 9999);
    // Replaces the 1 that spin sets, as a more useful count to offer.
    seOccurrences->setValue(10);
    rbEndBy = radio(range, QStringLiteral("End by:"), "rbEndBy");
    deEndBy = new QDateEdit(range);
    deEndBy->setObjectName(QStringLiteral("deEndBy"));
    deEndBy->setCalendarPopup(true);
    deEndBy->setDisplayFormat(QStringLiteral("ddd yyyy-MM-dd"));
    ends->addWidget(rbNoEnd);
    ends->addLayout(row({rbEndAfter, seOccurrences, new QLabel(QStringLiteral("occurrences"), range)}));
    ends->addLayout(row({rbEndBy, deEndBy}));
    rangeRow->addLayout(ends, 1);
    column->addWidget(range);

    auto* buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnRemove = new QPushButton(QStringLiteral("&Remove Recurrence"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnRemove);
    column->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, [this] { Ok(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { RemoveRecurrence(); });
    connect(teStart, &QTimeEdit::timeChanged, this, [this] { startChanged(); });
    connect(teEnd, &QTimeEdit::timeChanged, this, [this] { endChanged(); });
    // Typed text is reported by editingFinished, a choice from the list by activated, so both are
    // connected to the same handler.
    connect(cbDuration->lineEdit(), &QLineEdit::editingFinished, this, [this] { durationChanged(); });
    connect(cbDuration, &QComboBox::activated, this, [this] { durationChanged(); });
}

// Fills the controls from a record, in two passes: first the start's values on the pages, then the
// record's own on the page of its kind. A user who switches to another kind thus finds values that
// fit the start date.
void TRecurrenceDialog::load(const TRecurrenceInfo& Info)
{
    FLoading = true;
    // A record without a start date falls back on the event's own start.
    const QDate start = qDateOf(Info.Start > 0 ? Info.Start : FEvent.Start);
    // Every page shows the start's values first; the record's kind then
    // fills its own page.
    rbDailyEvery->setChecked(true);
    for (QCheckBox* box : cbWeekDays)
        box->setChecked(false);
    cbWeekDays[static_cast<size_t>(sundayBased(start))]->setChecked(true);
    rbMonthlyDay->setChecked(true);
    seMonthlyDay->setValue(start.day());
    cbMonthlyOrdinal->setCurrentIndex(ordinalInMonth(start) - 1);
    // The three general entries (day, weekday, weekend day) come before the weekdays, so a
    // Wednesday stands at 3 + 3 = 6.
    cbMonthlyDayType->setCurrentIndex(3 + sundayBased(start));
    rbYearlyEvery->setChecked(true);
    cbYearlyMonth->setCurrentIndex(start.month() - 1);
    seYearlyDay->setValue(start.day());
    cbYearlyOrdinal->setCurrentIndex(ordinalInMonth(start) - 1);
    cbYearlyDayType->setCurrentIndex(3 + sundayBased(start));
    cbYearlyTheMonth->setCurrentIndex(start.month() - 1);
    const int period = std::max(0, Info.Periodicity);
    // Decides how DayNumber is read: as the day of the month for this day type, else as the
    // ordinal of the day type, 1 to 5.
    const bool dayNumber = Info.DayType == kRecurrenceDayTypeDay;
    // The clamps here and below keep a record with values out of range from selecting an index
    // that its box does not have.
    const int dayType = std::clamp<int>(Info.DayType, 1, 10) - 1;
    const int ordinal = std::clamp(Info.DayNumber, 1, 5) - 1;
    switch (Info.Kind) {
    case rkDaily:
        rbDaily->setChecked(true);
        (Info.DayType == 2 ? rbDailyWeekday : rbDailyEvery)->setChecked(true);
        // Every weekday has no period of its own, so the hidden choice is left at 1 day.
        seDailyDays->setValue(Info.DayType == 2 ? 1 : period);
        break;
    case rkMonthly:
        rbMonthly->setChecked(true);
        (dayNumber ? rbMonthlyDay : rbMonthlyThe)->setChecked(true);
        if (dayNumber) {
            seMonthlyDay->setValue(Info.DayNumber);
            seMonthlyMonths->setValue(period);
        } else {
            cbMonthlyOrdinal->setCurrentIndex(ordinal);
            cbMonthlyDayType->setCurrentIndex(dayType);
            seMonthlyTheMonths->setValue(period);
        }
        break;
    case rkYearly:
        rbYearly->setChecked(true);
        (dayNumber ? rbYearlyEvery : rbYearlyThe)->setChecked(true);
        // In a yearly record Periodicity is the month, 1 to 12, and the step in years is
        // YearPeriodicity.
        seYearlyYears->setValue(std::max(0, Info.YearPeriodicity));
        if (dayNumber) {
            cbYearlyMonth->setCurrentIndex(std::clamp(Info.Periodicity, 1, 12) - 1);
            seYearlyDay->setValue(Info.DayNumber);
        } else {
            cbYearlyOrdinal->setCurrentIndex(ordinal);
            cbYearlyDayType->setCurrentIndex(dayType);
            cbYearlyTheMonth->setCurrentIndex(std::clamp(Info.Periodicity, 1, 12) - 1);
        }
        break;
    // Also takes a record of an unknown kind, which then shows as weekly.
    default:
        rbWeekly->setChecked(true);
        seWeeklyWeeks->setValue(period);
        // Sets the seven boxes anew, which also clears the start's weekday ticked above unless the
        // record has it.
        for (int day = 0; day < 7; ++day)
            cbWeekDays[static_cast<size_t>(day)]->setChecked((Info.OccurDays & (1 << day)) != 0);
        break;
    }
    deRangeStart->setDate(start);
    // Without an end date the box still needs a value: three months after the start, which counts
    // only if the user picks "End by".
    deEndBy->setDate(Info.Finish > 0 ? qDateOf(Info.Finish) : start.addMonths(3));
    // The count goes before the date: a record with both shows as "End after".
    if (Info.OccurrenceCount > 0) {
        rbEndAfter->setChecked(true);
        seOccurrences->setValue(Info.OccurrenceCount);
    } else {
        (Info.Finish > 0 ? rbEndBy : rbNoEnd)->setChecked(true);
    }
    FLoading = false;
}

// Builds a record from scratch out of the controls, reading the page of the chosen kind alone;
// what stands on the other pages is ignored. Nothing is checked here, so a period of 0 comes
// through and Validate has to refuse it.
TRecurrenceInfo TRecurrenceDialog::Info() const
{
    TRecurrenceInfo info;
    info.Start = fromQDate(deRangeStart->date());
    // An existing series keeps its dismiss date; a new one gets the day before its start.
    info.DismissDate = FEvent.EventType == etPattern ? FEvent.Recurrence.DismissDate : static_cast<int>(info.Start) - 1;
    // The two ways to end exclude each other: a count of 0 and a finish of -1 each stand for "not
    // used", and "No end date" gives both.
    info.OccurrenceCount = rbEndAfter->isChecked() ? seOccurrences->value() : 0;
    info.Finish = rbEndBy->isChecked() ? fromQDate(deEndBy->date()) : -1;
    // Values for the fields that the chosen kind does not set below.
    info.OccurDays = 0;
    info.DayNumber = 1;
    info.DayType = kRecurrenceDayTypeDay;
    info.YearPeriodicity = 1;
    if (rbDaily->isChecked()) {
        info.Kind = rkDaily;
        if (rbDailyWeekday->isChecked()) {
            info.DayType = 2;
            info.Periodicity = 1;
        } else {
            info.Periodicity = seDailyDays->value();
        }
    } else if (rbMonthly->isChecked()) {
        info.Kind = rkMonthly;
        if (rbMonthlyDay->isChecked()) {
            info.DayNumber = seMonthlyDay->value();
            info.Periodicity = seMonthlyMonths->value();
        } else {
            info.DayNumber = cbMonthlyOrdinal->currentIndex() + 1;
            // The index counts from 0 and day types from 1: Sunday at index 3 is stored as type 4,
            // the reverse of what load does.
            info.DayType = static_cast<uint8_t>(cbMonthlyDayType->currentIndex() + 1);
            info.Periodicity = seMonthlyTheMonths->value();
        }
    } else if (rbYearly->isChecked()) {
        info.Kind = rkYearly;
        info.YearPeriodicity = seYearlyYears->value();
        if (rbYearlyEvery->isChecked()) {
            info.Periodicity = cbYearlyMonth->currentIndex() + 1;
            info.DayNumber = seYearlyDay->value();
        } else {
            info.Periodicity = cbYearlyTheMonth->currentIndex() + 1;
            info.DayNumber = cbYearlyOrdinal->currentIndex() + 1;
            info.DayType = static_cast<uint8_t>(cbYearlyDayType->currentIndex() + 1);
        }
    } else {
        // Reached for the weekly button, and also if none of the four were checked.
        info.Kind = rkWeekly;
        info.Periodicity = seWeeklyWeeks->value();
        for (int day = 0; day < 7; ++day)
            if (cbWeekDays[static_cast<size_t>(day)]->isChecked())
                info.OccurDays = static_cast<uint8_t>(info.OccurDays | (1 << day));
    }
    return info;
}

// Returns false so that Validate can show the message, move the focus to the control at fault and
// fail in one statement.
bool TRecurrenceDialog::refuse(const QString& Message, QWidget* Control)
{
    DynaMessOK(mkWarning, Message);
    if (Control)
        Control->setFocus();
    return false;
}

// Checks the simple fields first, each with its own message, and asks the recurrence rules last.
// It stops at the first problem, so the user sees one message at a time.
bool TRecurrenceDialog::Validate()
{
    // The period box in use, or null for "Every weekday", which has none.
    QSpinBox* period = rbDaily->isChecked()     ? (rbDailyEvery->isChecked() ? seDailyDays : nullptr)
                       : rbWeekly->isChecked()  ? seWeeklyWeeks
                       : rbMonthly->isChecked() ? (rbMonthlyDay->isChecked() ? seMonthlyMonths : seMonthlyTheMonths)
                                                : seYearlyYears;
    if (period && period->value() < 1)
        return refuse(QStringLiteral("The appointment must recur at least every 1 period; 0 describes no recurrence."),
                      period);
    const TRecurrenceInfo info = Info();
    if (info.Kind == rkWeekly && info.OccurDays == 0)
        return refuse(QStringLiteral("Choose at least one day of the week on which the appointment recurs."),
                      cbWeekDays[0]);
    // Null unless the pattern names a day of the month. The box itself stops at 31, so just the 0
    // it lets through needs a check.
    QSpinBox* day = rbMonthly->isChecked() && rbMonthlyDay->isChecked()  ? seMonthlyDay
                    : rbYearly->isChecked() && rbYearlyEvery->isChecked() ? seYearlyDay
                                                                           : nullptr;
    if (day && day->value() < 1)
        return refuse(QStringLiteral("The day of the month must be from 1 to 31."), day);
    if (rbEndAfter->isChecked() && seOccurrences->value() < 1)
        return refuse(QStringLiteral("The appointment must end after at least 1 occurrence."), seOccurrences);
    // The same day for both is allowed: the range then covers a single day.
    if (rbEndBy->isChecked() && deEndBy->date() < deRangeStart->date())
        return refuse(QStringLiteral("The end date of the recurrence lies before its start date."), deEndBy);
    // Choices that pass the checks above can still give nothing, such as a weekly pattern on
    // Fridays with a range from a Monday to the Wednesday after. The times do not matter for this
    // question, so both are 0.
    TRecurrenceCursor cursor(info, 0, 0);
    TOccurrence first;
    if (!cursor.Next(first, std::numeric_limits<double>::max()))
        return refuse(QStringLiteral("The pattern and range you chose give no occurrence of the appointment."),
                      rbDaily->isChecked() ? static_cast<QWidget*>(rbDaily) : Pages);
    return true;
}

// ---- The appointment's times.

void TRecurrenceDialog::startChanged()
{
    if (FLoading)
        return;
    // Keeps endChanged from answering the change below and working out the duration again.
    FLoading = true;
    // A new start moves the end and keeps the duration. Only the part below a day shows: 1500
    // minutes move the end by 60. addSecs wraps at midnight, so 22:30 plus 90 minutes shows as
    // 00:00.
    teEnd->setTime(teStart->time().addSecs(60 * (FDurationMinutes % 1440)));
    FLoading = false;
}

void TRecurrenceDialog::endChanged()
{
    if (FLoading)
        return;
    int minutes = teStart->time().secsTo(teEnd->time()) / 60;
    // An end before the start means the next day: from 23:00 to 01:00 is -1320 minutes, which
    // becomes 120.
    if (minutes < 0)
        minutes += 1440;
    // The end box says nothing about days, so the whole days of the old duration stay. With 1500
    // minutes before and an end now 120 minutes after the start, the result is 1440 + 120 = 1560.
    FDurationMinutes = FDurationMinutes / 1440 * 1440 + minutes;
    FLoading = true;
    cbDuration->setCurrentText(ReminderMinutesText(FDurationMinutes));
    FLoading = false;
}

void TRecurrenceDialog::durationChanged()
{
    if (FLoading)
        return;
    // Empty if the text is no duration; FDurationMinutes then keeps its last valid value.
    const std::optional<int> minutes = ReminderMinutesFromText(cbDuration->currentText());
    // Set before the message too: a message box can take the focus from the edit, which fires
    // editingFinished and would lead back here.
    FLoading = true;
    if (minutes) {
        FDurationMinutes = *minutes;
        teEnd->setTime(teStart->time().addSecs(60 * (FDurationMinutes % 1440)));
    } else {
        DynaMessOK(mkError, QStringLiteral("You must enter a valid duration."));
    }
    // Writes the text in the standard wording, and puts the last valid duration back after a text
    // that was refused.
    cbDuration->setCurrentText(ReminderMinutesText(FDurationMinutes));
    FLoading = false;
}

// ---- Ending.

void TRecurrenceDialog::Ok()
{
    // Takes over a duration that was typed but not reported yet, so that Apply works with what the
    // box shows.
    durationChanged();
    // A refusal leaves the dialog open and FResult as it was.
    if (!Validate())
        return;
    FResult = TRecurrenceDialogResult::Accepted;
    accept();
}

void TRecurrenceDialog::RemoveRecurrence()
{
    // No validation here, as the pattern in the controls is given up. The dialog closes by accept
    // as for OK, so FResult is what tells the two apart.
    FResult = TRecurrenceDialogResult::Removed;
    accept();
}

TRecurrenceDialogResult TRecurrenceDialog::Run()
{
    // With a presenter set there is no modal loop: the dialog is shown, the presenter works it
    // directly, and Run goes on when that call returns.
    if (presenter()) {
        show();
        presenter()(*this);
        // The presenter may return without having closed the dialog.
        if (isVisible())
            hide();
    } else {
        exec();
    }
    return FResult;
}

void TRecurrenceDialog::Apply(TSchedulerEventData& Values) const
{
    if (FResult == TRecurrenceDialogResult::Removed) {
        // Turns the event back into a single one; its times and the recurrence record are left as
        // they are.
        Values.EventType = etNone;
        Values.ParentID = 0;
        Values.RecurrenceIndex = 0;
        return;
    }
    // After Cancel the event stays untouched.
    if (FResult != TRecurrenceDialogResult::Accepted)
        return;
    const TRecurrenceInfo info = Info();
    // An all-day event lasts whole days and at least one: 90 minutes count as 1 day, 3000 minutes
    // as 2.
    const TDateTime length = (Values.AllDay() ? std::max(1, FDurationMinutes / 1440) * 1440 : FDurationMinutes) / kMinutesPerDay;
    const TDateTime time = Values.AllDay() ? 0 : fromQTime(teStart->time());
    // The pattern event stands at the series' first occurrence.
    TRecurrenceCursor cursor(info, info.Start + time, info.Start + time + length);
    // Preset to the first day of the range, while the cursor looks for the first day that fits the
    // pattern. If the range starts on a Monday and the pattern is weekly on Wednesdays, the event
    // moves to that Wednesday.
    TOccurrence first{0, info.Start + time, info.Start + time + length};
    cursor.Next(first, std::numeric_limits<double>::max());
    Values.Recurrence = info;
    Values.EventType = etPattern;
    // A pattern heads its own series, so links to another series are cleared.
    Values.ParentID = 0;
    Values.RecurrenceIndex = 0;
    Values.Start = first.Start;
    Values.Finish = first.Start + length;
}

TRecurrenceDialogResult EditRecurrence(TSchedulerEventData& Values, int StartOfWeek, QWidget* Owner)
{
    TRecurrenceDialog dialog(Values, StartOfWeek, Owner);
    const TRecurrenceDialogResult result = dialog.Run();
    // Called whatever the result, since Apply itself does nothing for a cancelled dialog. It must
    // run while the dialog exists, as it reads the controls.
    dialog.Apply(Values);
    return result;
}
