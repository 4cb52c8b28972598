// The driver's calendar and reminder commands (see drive.h). An argument
// that holds blanks is written in double quotes; dates and times are read
// and printed "YYYY-MM-DDTHH:MM" (a date alone "YYYY-MM-DD", a time "HH:MM").
//   tick                   one run of the reminder timer: "TICK <now>"
//   calendar view [day|workweek|week|month|timegrid|year DATE]  (alone: the
//                          view shown) "CALENDAR view=<view> first=<date> days=<n>"
//   calendar group resource|date|none  the active view's grouping:
//                          "GROUP <view> <grouping> columns=<n>"
//   calendar select-days DATE [DATE ...]  the date navigator's selection (a
//                          click, then Ctrl for the others), the view following:
//                          "CALENDAR view=... first=... days=..."
//   calendar navigator     "MONTH YYYY-MM d d ..." per month shown, with its bold days
//   calendar resources     "RESOURCE <id> <name> visible=<0|1>" per resource in order
//   calendar add SUBJECT DATE HH:MM HH:MM [allday] [remind MIN] [resource ID]
//                          through the appointment editor: "ADDED <subject> id=<n>"
//   calendar edit SUBJECT start|end|subject|remind VALUE   "EDITED <subject>"
//   calendar edit SUBJECT type|category|flag NAME (none: no choice),
//                          color|fontcolor RRGGBB, style LETTERS (of B, U, I,
//                          S; none: plain), contact TEXT, sound PATH|none,
//                          attach PATH, detach FILENAME   through the editor's
//                          menus, colour dialog, style buttons and file
//                          dialogs: "EDITED <subject> <field>=<what it shows>"
//   calendar delete SUBJECT  "DELETED <subject>" or "KEPT <subject>"
//   calendar events        "EVENT <start> <finish> <subject> <resource> x y w h kind=<n>"
//                          per event the view lays out
//   calendar overlay tasks on|off  "Show Tasks On Calendar" as the menu
//                          ticks it; calendar overlay type 1|2  "Either Open or
//                          Closed Tasks" / "Only Open Tasks": both print
//                          "OVERLAY tasks=<on|off> type=<n> visual=<enabled 0|1>"
//   calendar overlay flags [ID ...]  "Filtered By Flag..." with exactly those
//                          markers ticked and "&OK": "OVERLAY flags=<ids,-1> filter=<on|off>"
//   calendar flag SUBJECT ID  the event selected and the "Flag" menu's entry
//                          of ID chosen (0: "Clear Flag Marker"):
//                          "FLAG <subject> <flag the event holds then>"
//   calendar open SUBJECT  the event opened as a double click opens it:
//                          "OPENED <subject> appointment-editor|<editor class> id=<n>|
//                          link <url>|nothing"
//   calendar move SUBJECT DATE [HH:MM]  the event dragged to DATE (and time):
//                          "MOVED <subject> <start> <finish>" or "NOT MOVED <subject>"
//   reminders              "REMINDER <subject> <due in>" per entry of the
//                          reminder window; a new entry prints it at once
//   reminder dismiss SUBJECT, reminder snooze SUBJECT LENGTH
//                          "DISMISSED <subject>", "SNOOZED <subject> <until>"
//   recurrence set SUBJECT daily [N] | weekday | weekly DAYS [N] [count N | until DATE]
//                          "Set Recurrence" with the dialog filled (DAYS as
//                          Mon,Wed,Fri): "RECURRENCE <subject> <pattern text>"
//   recurrence remove SUBJECT  "Remove Recurrence": "PLAIN <subject>"
//   occurrence delete|move|open SUBJECT DATE [HH:MM]  the appointment shown
//                          on DATE deleted, moved to HH:MM through the
//                          editor, or opened in it ("DELETED", "MOVED",
//                          "EDITOR <subject> times=<shown|hidden> series=<0|1>
//                          text=<recurrence text>"); the question of a series
//                          takes the next "answer" (first button: this occurrence)
#include "program/drive/drive.h"
#include "program/drive/drive_calendar_details.h"
#include "program/drive/drive_calendar_edit.h"
#include "program/drive/drive_calendar_times.h"
#include "program/drive/drive_calendar_import.h"
#include "program/drive/drive_words.h"

#include "app/datamodule/dm.h"
#include "base/datetime/datetime.h"
#include "platform/scheduler/date_navigator.h"
#include "platform/scheduler/recurrence_dialog.h"
#include "platform/scheduler/recurrence_text.h"
#include "platform/scheduler/scheduler_reminders.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/window/calendar_event_editor.h"
#include "sections/calendar/window/calendar_form.h"
#include "sections/calendar/window/calendar_section.h"
#include "sections/calendar/window/flag_markers_chooser_form.h"
#include "app/sections/item_editor.h"
#include "sections/calendar/window/scheduler_reminder_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimeEdit>

#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace {

// Carries out the driver's calendar, reminder, recurrence and occurrence commands by working the
// program's own window, menus and dialogs, then prints what the program holds afterwards. A
// typical command splits its argument into words, finds the event by its caption, brings its day
// into view, selects it, refreshes the actions and triggers one of them. Dialogs are answered
// through presenters: a callback is set before the action is triggered, fills and ends the dialog
// while the trigger runs, and is cleared afterwards. Event pointers may not survive a change, so
// commands generally look the event up again before reporting. Each command first makes sure that
// new reminders are printed.
QStringList calendarWords(const QString& Text)
{
    return DriveQuotedWords(Text);
}

QString shownText(const QString& Text)
{
    return DriveShownWord(Text);
}

QString dateText(TDateTime Value) { return DriveDateText(Value); }
QString momentText(TDateTime Value) { return DriveMomentText(Value); }
std::optional<TDateTime> readDate(const QString& Text) { return DriveReadDate(Text); }
std::optional<TDateTime> readTime(const QString& Text) { return DriveReadTime(Text); }

// Splits at the first "T" and needs both halves to parse, otherwise the result is empty. The
// halves can simply be added because a TDateTime counts whole days and keeps the time of day as
// the fraction: noon adds 0.5 to the day's number.
std::optional<TDateTime> readMoment(const QString& Text)
{
    const qsizetype t = Text.indexOf(QLatin1Char('T'));
    if (t < 0)
        return std::nullopt;
    const auto date = readDate(Text.left(t));
    const auto time = readTime(Text.mid(t + 1));
    if (!date || !time)
        return std::nullopt;
    return *date + *time;
}

// Qt's date fields need a QDate, so the day is taken apart and rebuilt; the time of day in Value
// is lost here and has to be set separately through qTime.
QDate qDate(TDateTime Value)
{
    const DateParts d = DecodeDate(Value);
    return QDate(d.year, d.month, d.day);
}

// Counterpart of qDate for the time fields. Only hour and minute are handed on, so anything finer
// than a minute is dropped.
QTime qTime(TDateTime Value)
{
    const TimeParts t = DecodeTime(Value);
    return QTime(t.hour, t.minute);
}

// New reminder window entries print as they come.
void listenToReminders(TDriveContext& Context)
{
    // Shared by all calls, so the handler is added once however many commands run; a second one
    // would print each reminder twice. It is set only once the storage is there, so a command that
    // comes too early leaves the hooking to a later one.
    static bool listening = false;
    if (listening || !dm || !dm->SchedulerDBStorage())
        return;
    listening = true;
    // The handler keeps this address after the function has returned. The context of the command
    // that did the hooking must therefore live as long as reminders can be shown.
    TDriveContext* context = &Context;
    dm->SchedulerDBStorage()->Reminders().ReminderShown.Add([context](TSchedulerEvent* Event) {
        context->Print(QStringLiteral("REMINDER %1 %2")
                           .arg(shownText(Event->Caption()), TSchedulerReminderForm::DueInText(Event->Start(), Now())));
    });
}

// Walks the storage in its own order and returns the first event whose caption equals Subject
// exactly, case included. With several events of one subject the earliest in the storage wins.
// Null stands for no data module, no storage or no match alike.
TSchedulerEvent* findEvent(const QString& Subject)
{
    TSchedulerStorage* storage = dm ? dm->SchedulerDBStorage() : nullptr;
    if (!storage)
        return nullptr;
    for (int i = 0; i < storage->EventCount(); ++i)
        if (storage->Event(i)->Caption() == Subject)
            return storage->Event(i);
    return nullptr;
}

// Runs Action with the editor driven by Fill, then its Save pressed.
void runEditor(QAction* Action, const std::function<void(TCalendarEventEditor&)>& Fill, int& SavedId, bool& Shown)
{
    // The presenter is called with the editor while the action below runs, and Save comes right
    // after Fill, so Fill only has to set fields. Shown and SavedId keep the caller's starting
    // values when no editor comes up, which is how callers tell "no editor" from "not saved".
    TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& Editor) {
        Shown = true;
        Fill(Editor);
        Editor.Save();
        SavedId = Editor.SavedItemId();
    });
    // Must come after the caller's selection and before the isEnabled test, so that the test sees
    // the state belonging to that selection.
    if (dm)
        dm->UpdateActions();
    // A disabled action is left alone, as a user could not choose it either; Shown then stays
    // false.
    if (Action->isEnabled())
        Action->trigger();
    // The presenter holds references to this call's parameters. Left in place, it would be run
    // with dead references by the next editor that opens.
    TCalendarEventEditor::SetPresenter({});
}

// The date and times never go into the editor directly: they become the scheduler's selection, and
// the triggered action opens the editor on it. Only subject and reminder are filled in by hand.
// Words[0] is "add" itself, so "add Lunch 2024-05-06 12:00 13:00 remind 15" has its options from
// index 5 on.
void calendarAdd(TDriveContext& Context, const QStringList& Words)
{
    if (Words.size() < 5)
        return Context.Fail(QStringLiteral("calendar add needs SUBJECT DATE HH:MM HH:MM"));
    const auto day = readDate(Words[2]);
    const auto from = readTime(Words[3]);
    const auto to = readTime(Words[4]);
    // Both times must be readable even with "allday", although the all-day selection then ignores
    // them.
    if (!day || !from || !to)
        return Context.Fail(QStringLiteral("calendar add: bad date or time"));
    bool allDay = false;
    std::optional<int> remind;
    QString resource;
    // An option with a value takes the next word by advancing i. The bounds test makes a trailing
    // "remind" or "resource" without a value fall through to the unknown option failure instead of
    // reading past the end.
    for (int i = 5; i < Words.size(); ++i) {
        if (Words[i] == QLatin1String("allday"))
            allDay = true;
        else if (Words[i] == QLatin1String("remind") && i + 1 < Words.size())
            remind = Words[++i].toInt();
        else if (Words[i] == QLatin1String("resource") && i + 1 < Words.size())
            resource = Words[++i];
        else
            return Context.Fail(QStringLiteral("calendar add: unknown option ") + Words[i]);
    }
    TSchedulerControl* control = CalendarForm->cxScheduler1;
    // An all-day selection runs from midnight to the next midnight, hence day + 1; otherwise both
    // times are added to the same day, so an appointment made here cannot be given an end on a
    // later date.
    if (allDay)
        control->SetSelection(*day, *day + 1, true);
    else
        control->SetSelection(*day + *from, *day + *to, false);
    // Set on every call, with an empty id when no resource was named, so that the choice of an
    // earlier command is not carried over.
    control->SetSelectedResourceID(resource);
    int savedId = -1;
    bool shown = false;
    const QString subject = Words[1];
    runEditor(allDay ? CalendarForm->actAddAllDayAppointment : CalendarForm->AddNewAppointment,
              [&](TCalendarEventEditor& Editor) {
                  Editor.teSubject->setText(subject);
                  // The option can only switch the reminder on. Without it the box keeps the state
                  // the editor opened with, and the minutes stay untouched as well.
                  Editor.cbReminder->setChecked(remind.has_value() || Editor.cbReminder->isChecked());
                  if (remind)
                      Editor.cbReminderMinutesBeforeStart->setCurrentText(QString::number(*remind));
              },
              savedId, shown);
    // savedId starts at -1 and only a positive id counts as stored. When nothing was stored, "(no
    // editor)" separates an action that never opened the editor from an editor whose Save gave no
    // id.
    if (savedId > 0)
        Context.Print(QStringLiteral("ADDED %1 id=%2").arg(shownText(subject)).arg(savedId));
    else
        Context.Print(QStringLiteral("NOT ADDED %1%2").arg(shownText(subject), shown ? QString() : QStringLiteral(" (no editor)")));
}

// The item of Menu whose caption, "&" undoubled, is Name.
QAction* calendarMenuItem(QMenu* Menu, const QString& Name)
{
    // Qt menus write a literal ampersand as "&&", so an entry with the text "R&&D" is found as
    // "R&D". A single "&" marking a shortcut key is not removed and stays part of the comparison.
    // The first match wins; null when there is none.
    for (QAction* item : Menu->actions())
        if (!item->isSeparator() && QString(item->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == Name)
            return item;
    return nullptr;
}

// One of the editor's added values set as a user sets it; what the editor
// then shows of it, or an error text starting with "!".
QString calendarEditChoice(TDriveContext& Context, TCalendarEventEditor& Editor, const QString& Field,
                           const QString& Value)
{
    // "none" has a meaning of its own for type, category, flag, style and sound. For a contact it
    // is ordinary text, and for a colour it fails as not being RRGGBB. The field must be one of
    // calendarEdit's choices, since whatever the tests below do not catch is handled as "detach".
    const bool none = Value == QLatin1String("none");
    if (Field == QLatin1String("type") || Field == QLatin1String("category")) {
        const bool categories = Field == QLatin1String("category");
        if (none) {
            categories ? Editor.ChooseCategory(0) : Editor.ChooseType(0);
        } else {
            // The menu is filled first because the search goes through the actions it holds at
            // that moment. Triggering the entry found takes the same path as a click on it.
            Editor.FillTypeMenu(categories);
            QAction* item = calendarMenuItem(categories ? Editor.CategoryMenu : Editor.TypeMenu, Value);
            if (!item)
                return QStringLiteral("!the menu offers no \"%1\"").arg(Value);
            item->trigger();
        }
        return (categories ? Editor.cbClass : Editor.cbType)->text();
    }
    if (Field == QLatin1String("flag")) {
        Editor.FillFlagMenu();
        QAction* item = calendarMenuItem(Editor.FlagMenu, none ? QStringLiteral("Not Flagged") : Value);
        // The second try lets a caller give the plain name of a flag whose entry carries the home
        // page suffix, without having to know whether it does.
        if (!item)
            item = calendarMenuItem(Editor.FlagMenu, Value + QStringLiteral(" [On Home Page]"));
        if (!item)
            return QStringLiteral("!the flag menu offers no \"%1\"").arg(Value);
        item->trigger();
        return Editor.cbFlagMarker->text();
    }
    if (Field == QLatin1String("color") || Field == QLatin1String("fontcolor")) {
        bool ok = false;
        // Parsed as one hexadecimal number, then red and blue change places: "FF8000" is read as
        // 0xFF8000 and becomes 0x0080FF, with red FF now lowest, green 80 still in the middle and
        // blue 00 on top. The length test refuses short forms such as "F00".
        const uint rgb = Value.toUInt(&ok, 16);
        if (!ok || Value.size() != 6)
            return QStringLiteral("!a colour is RRGGBB");
        // The colour value keeps red in its low byte.
        const int32_t color = int32_t(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
        // The colour dialog is a replaceable function of the data module. It is swapped for one
        // that hands back the wanted colour and reports acceptance, and put back straight after
        // the call, so that other users of the dialog get the real one again.
        auto previous = dm->RunColorDialog;
        dm->RunColorDialog = [color](int32_t& Color) {
            Color = color;
            return true;
        };
        Editor.ChangeSubjectColor(Field == QLatin1String("color"));
        dm->RunColorDialog = previous;
        // Read back from the subject field, where the background is the palette's Base and the
        // font colour its Text. name() gives "#ff8000"; dropping the first character and raising
        // the case brings it into the form of the argument.
        const QColor shown = Editor.teSubject->palette().color(Field == QLatin1String("color") ? QPalette::Base : QPalette::Text);
        return shown.name().mid(1).toUpper();
    }
    if (Field == QLatin1String("style")) {
        const QString wanted = none ? QString() : Value.toUpper();
        for (QChar letter : {u'B', u'U', u'I', u'S'})
            if (wanted.contains(letter) != Editor.ShownValues().FontStyle.contains(letter))
                Editor.ToggleSubjectStyle(letter);
        const QString style = Editor.ShownValues().FontStyle;
        return style.isEmpty() ? QStringLiteral("none") : style;
    }
    if (Field == QLatin1String("contact")) {
        Editor.cbxContact->setText(Value);
        return Editor.cbxContact->text();
    }
    if (Field == QLatin1String("sound")) {
        if (none) {
            Editor.NoSound();
        } else {
            // The path has to be queued before the call below, because the file is asked for
            // during that call. "attach" relies on the same order.
            Context.Files.push_back(Value);
            Editor.ChooseSoundFromDisk();
        }
        return Editor.cbSoundFile->text();
    }
    if (Field == QLatin1String("attach")) {
        // The result is the number of attachments afterwards, so a caller can see from the count
        // whether the file was really added; "detach" reports the same count.
        Context.Files.push_back(Value);
        Editor.AttachAdd();
        return QString::number(Editor.Attachments().size());
    }
    // detach: the entry of that file name (or path), after the question.
    for (int i = 0; i < Editor.vstExtra->topLevelItemCount(); ++i) {
        // Rows of the tree and entries of Attachments() are matched by index, so both must be in
        // the same order. The function returns right after the first removal, since the indexes no
        // longer fit from then on.
        QTreeWidgetItem* item = Editor.vstExtra->topLevelItem(i);
        if (item->text(2) == Value || Editor.Attachments()[size_t(i)].Path == Value) {
            // The old selection is dropped first so that AttachRemove, which gets no argument and
            // works from the selection, meets this one entry only.
            Editor.vstExtra->clearSelection();
            Editor.vstExtra->setCurrentItem(item);
            item->setSelected(true);
            Editor.AttachRemove();
            return QString::number(Editor.Attachments().size());
        }
    }
    return QStringLiteral("!no attachment \"%1\"").arg(Value);
}

// Everything that can be refused from the words alone, and the event's existence, is settled
// before the editor opens. One call changes one field; the new value is stored by the Save in
// runEditor.
void calendarEdit(TDriveContext& Context, const QStringList& Words)
{
    if (Words.size() < 4)
        return Context.Fail(QStringLiteral("calendar edit needs SUBJECT FIELD VALUE"));
    TSchedulerEvent* event = findEvent(Words[1]);
    if (!event)
        return Context.Fail(QStringLiteral("calendar edit: no event ") + Words[1]);
    const QString field = Words[2];
    const QString value = Words[3];
    static const QStringList choices{"type",    "category", "flag",  "color",  "fontcolor",
                                     "style",   "contact",  "sound", "attach", "detach"};
    const bool choice = choices.contains(field);
    std::optional<TDateTime> moment;
    // Parsed before the editor opens, so that the callback can use the moment without a test of
    // its own and an unreadable one changes nothing.
    if (field == QLatin1String("start") || field == QLatin1String("end")) {
        moment = readMoment(value);
        if (!moment)
            return Context.Fail(QStringLiteral("calendar edit: a moment is YYYY-MM-DDTHH:MM, not ") + value);
    } else if (field != QLatin1String("subject") && field != QLatin1String("remind") && !choice) {
        return Context.Fail(QStringLiteral("calendar edit: unknown field ") + field);
    }
    // The edit action gets no event passed to it and works on the scheduler's selection, so the
    // event's day is shown and the event selected first.
    CalendarForm->cxScheduler1->GoToDate(event->Start());
    CalendarForm->cxScheduler1->SelectEvent(event);
    int savedId = -1;
    bool shown = false;
    QString result;
    runEditor(CalendarForm->EditSelectedAppointment,
              [&](TCalendarEventEditor& Editor) {
                  if (choice) {
                      result = calendarEditChoice(Context, Editor, field, value);
                  } else if (field == QLatin1String("start")) {
                      Editor.deStart->setDate(qDate(*moment));
                      Editor.teStart->setTime(qTime(*moment));
                  } else if (field == QLatin1String("end")) {
                      Editor.deEnd->setDate(qDate(*moment));
                      Editor.teEnd->setTime(qTime(*moment));
                  } else if (field == QLatin1String("subject")) {
                      Editor.teSubject->setText(value);
                  } else if (value == QLatin1String("off")) {
                      // "remind off" unticks the reminder. Other values tick it and go into the
                      // minutes box as text, without being checked here for being a number.
                      Editor.cbReminder->setChecked(false);
                  } else {
                      Editor.cbReminder->setChecked(true);
                      Editor.cbReminderMinutesBeforeStart->setCurrentText(value);
                  }
              },
              savedId, shown);
    // The callback cannot stop runEditor, so a choice that failed is carried out in result behind
    // a "!" and becomes a failure only here, after the editor has been saved and closed. The mark
    // itself is cut off.
    if (result.startsWith(QLatin1Char('!')))
        return Context.Fail(QStringLiteral("calendar edit: ") + result.mid(1));
    // The event is named by the subject it was found under, even when the subject is what was
    // changed. "EDITED" tells that the editor came up; for a choice the value shown behind the
    // field name is what the editor displayed.
    QString line = QStringLiteral("%1 %2").arg(shown ? QStringLiteral("EDITED") : QStringLiteral("NOT EDITED"), shownText(Words[1]));
    if (shown && choice)
        line += QStringLiteral(" %1=%2").arg(field, shownText(result));
    Context.Print(line);
}

// Day and work week share one view mode and differ only in the number of days shown: exactly five
// reads as "workweek", and other counts, such as three picked days, as "day". The Day case
// therefore leaves the switch instead of returning.
QString viewName(const TSchedulerControl& Control)
{
    switch (Control.ViewMode()) {
    case TSchedulerViewMode::Week:
        return QStringLiteral("week");
    case TSchedulerViewMode::Month:
        return QStringLiteral("month");
    case TSchedulerViewMode::TimeGrid:
        return QStringLiteral("timegrid");
    case TSchedulerViewMode::Year:
        return QStringLiteral("year");
    case TSchedulerViewMode::Day:
        break;
    }
    return Control.SelectedDays().size() == 5 ? QStringLiteral("workweek") : QStringLiteral("day");
}

// Reads the state back from the control rather than echoing the request, so the line shows what
// the view really did.
void printView(TDriveContext& Context)
{
    TSchedulerControl* control = CalendarForm->cxScheduler1;
    Context.Print(QStringLiteral("CALENDAR view=%1 first=%2 days=%3")
                      .arg(viewName(*control), dateText(control->FirstSelectedDay()))
                      .arg(control->SelectedDays().size()));
}

// Default doubles as the mark for a word that is not understood. A missing word ends up there too,
// as value(1) then gives an empty string.
void calendarGroup(TDriveContext& Context, const QStringList& Words)
{
    const QString kind = Words.value(1);
    const TSchedulerGrouping grouping = kind == QLatin1String("resource") ? TSchedulerGrouping::Resource
                                        : kind == QLatin1String("date")   ? TSchedulerGrouping::Date
                                        : kind == QLatin1String("none")   ? TSchedulerGrouping::None
                                                                          : TSchedulerGrouping::Default;
    if (grouping == TSchedulerGrouping::Default)
        return Context.Fail(QStringLiteral("calendar group needs resource, date or none"));
    TSchedulerControl* control = CalendarForm->cxScheduler1;
    if (!control->DayViewActive() && !control->WeekViewActive() && !control->MonthViewActive())
        return Context.Fail(QStringLiteral("calendar group: only the day, week and month views group"));
    // Grouping is kept per view mode, so this changes the view now shown and no other.
    control->SetGrouping(control->ViewMode(), grouping);
    int columns = 0;
    // The count depends on the view: layout columns in the day view, cells in the week view and
    // shown resources in the month view. In the month view it is thus the number of resources
    // whatever the grouping.
    if (control->DayViewActive())
        columns = control->DayLayout().ColumnCount();
    else if (control->WeekViewActive())
        columns = static_cast<int>(control->WeekLayout().Cells().size());
    else
        columns = static_cast<int>(control->ShownResources().size());
    // Indexed by the numeric value of TSchedulerGrouping, so the order here must follow that
    // enumeration. The grouping printed is the one in effect, which need not be the one asked for.
    const char* names[] = {"default", "none", "date", "resource"};
    Context.Print(QStringLiteral("GROUP %1 %2 columns=%3")
                      .arg(viewName(*control), QLatin1String(names[static_cast<int>(control->ActiveGrouping())]))
                      .arg(columns));
}

void calendarSelectDays(TDriveContext& Context, const QStringList& Words)
{
    std::vector<TDateTime> days;
    // All dates are read before the navigator is touched, so one bad date leaves the selection as
    // it was.
    for (int i = 1; i < Words.size(); ++i) {
        const auto day = readDate(Words[i]);
        if (!day)
            return Context.Fail(QStringLiteral("calendar select-days: a date is YYYY-MM-DD, not ") + Words[i]);
        days.push_back(*day);
    }
    if (days.empty())
        return Context.Fail(QStringLiteral("calendar select-days needs DATE [DATE ...]"));
    TDateNavigator* navigator = CalendarForm->DateNavigator;
    // As a user does it: the first day clicked, the others added with Ctrl.
    navigator->SetDate(days.front());
    // Each further day is first toggled in the model, and the resulting selection is then handed
    // to the navigator as a whole, so that it learns of the change.
    for (size_t i = 1; i < days.size(); ++i) {
        navigator->Model().Select(days[i], TDateSelectMode::Toggle);
        navigator->SetSelection(navigator->Model().Selection());
    }
    // Taken from the model, not from the words, so the view shows what the navigator accepted. A
    // single day reaches ShowDays only while the day view is active; a week or month view is left
    // as the navigator's own SetDate put it.
    const std::vector<TDateTime> selection = navigator->Model().Selection();
    // SetSelection says nothing when the model has it already: the view follows here.
    if (selection.size() > 1 || CalendarForm->cxScheduler1->DayViewActive())
        CalendarForm->cxScheduler1->ShowDays(selection);
    CalendarForm->UpdateCalendarActions();
    printView(Context);
}

void calendarNavigator(TDriveContext& Context)
{
    const TDateNavigatorModel& model = CalendarForm->DateNavigator->Model();
    for (int index = 0; index < model.MonthCount(); ++index) {
        const TDateTime start = model.MonthStart(index);
        const DateParts parts = DecodeDate(start);
        QString line = QStringLiteral("MONTH %1-%2").arg(parts.year, 4, 10, QLatin1Char('0')).arg(parts.month, 2, 10, QLatin1Char('0'));
        std::vector<int> bold;
        // Year and month are both compared, since the marked days cover the whole range of the
        // navigator and may include the same month of another year. They are sorted afterwards
        // because their order in the model is not relied on. A month without marked days prints
        // its name alone.
        for (TDateTime day : model.Marked())
            if (DecodeDate(day).year == parts.year && DecodeDate(day).month == parts.month)
                bold.push_back(DecodeDate(day).day);
        std::sort(bold.begin(), bold.end());
        for (int day : bold)
            line += QLatin1Char(' ') + QString::number(day);
        Context.Print(line);
    }
}

void calendarResources(TDriveContext& Context)
{
    TSchedulerStorage* storage = CalendarForm->cxScheduler1->Storage();
    // Without a storage nothing is printed and no failure is raised, which looks the same to the
    // caller as an empty list of resources.
    if (!storage)
        return;
    const TSchedulerResources& resources = storage->Resources();
    for (int i = 0; i < resources.Count(); ++i)
        Context.Print(QStringLiteral("RESOURCE %1 %2 visible=%3")
                          .arg(shownText(resources.Item(i).ResourceID), shownText(resources.Item(i).Name))
                          .arg(resources.Item(i).Visible ? 1 : 0));
}

void calendarEvents(TDriveContext& Context)
{
    // Goes by laid out pieces, not by events: one event drawn in two pieces gives two lines with
    // the same times and subject but different rectangles. Events outside the shown range do not
    // appear.
    for (const TLaidOutEvent& piece : CalendarForm->cxScheduler1->LaidOutEvents()) {
        const TSchedulerEvent& event = *piece.Event;
        Context.Print(QStringLiteral("EVENT %1 %2 %3 %4 %5 %6 %7 %8")
                          .arg(momentText(event.Start()), momentText(event.Finish()), shownText(event.Caption()),
                               shownText(event.Data().ResourceID))
                          .arg(piece.Rect.x())
                          .arg(piece.Rect.y())
                          .arg(piece.Rect.width())
                          .arg(piece.Rect.height())
                      + QStringLiteral(" kind=%1").arg(event.ItemKind()));
    }
}

void printOverlay(TDriveContext& Context)
{
    // Needed before the last value is read: whether the gauge action is enabled depends on the
    // options that the caller may just have changed.
    CalendarForm->UpdateCalendarActions();
    Context.Print(QStringLiteral("OVERLAY tasks=%1 type=%2 visual=%3")
                      .arg(dm->Options.OverlayTasksOnCalendar ? QStringLiteral("on") : QStringLiteral("off"))
                      .arg(dm->Options.OverlayTasksOnCalendarType)
                      .arg(CalendarForm->actShowOverlayTaskGauge->isEnabled() ? 1 : 0));
}

// The menu item of Caption in the overlay menu as it opens.
QAction* overlayItem(const QString& Caption)
{
    // Rebuilt on each call so that the ticks and enabled states belong to the present options.
    // Pointers from an earlier call should not be kept across this one.
    CalendarForm->BuildOverlayTasksMenu();
    for (QAction* item : CalendarForm->OverlayTasksMenu->actions())
        if (item->text() == Caption)
            return item;
    return nullptr;
}

void calendarOverlay(TDriveContext& Context, const QStringList& Words)
{
    const QString what = Words.value(1);
    if (what == QLatin1String("tasks") && (Words.value(2) == QLatin1String("on") || Words.value(2) == QLatin1String("off"))) {
        QAction* show = overlayItem(QStringLiteral("Show Tasks On Calendar"));
        const bool wanted = Words.value(2) == QLatin1String("on");
        // Triggering flips the tick, so it is done only when the present state differs from the
        // wanted one; asking for "on" twice leaves it on. When the entry is missing or disabled
        // nothing changes, and the printed state shows that.
        if (show && show->isEnabled() && show->isChecked() != wanted)
            show->trigger();
        return printOverlay(Context);
    }
    if (what == QLatin1String("type") && (Words.value(2) == QLatin1String("1") || Words.value(2) == QLatin1String("2"))) {
        QAction* type = overlayItem(Words.value(2) == QLatin1String("2") ? QStringLiteral("Only Open Tasks")
                                                                         : QStringLiteral("Either Open or Closed Tasks"));
        if (type && type->isEnabled())
            type->trigger();
        return printOverlay(Context);
    }
    if (what == QLatin1String("flags")) {
        std::set<int> ids;
        for (int i = 2; i < Words.size(); ++i)
            ids.insert(Words[i].toInt());
        bool shown = false;
        // Set before the menu entry is triggered, as the chooser runs during the trigger. It
        // refers to local variables and is therefore cleared once the trigger has returned.
        TFlagMarkersChooserForm::Presenter = [&](TFlagMarkersChooserForm& Chooser) {
            shown = true;
            // Rows are matched with Choices().Items() by index. Each row is set either way, so
            // markers ticked earlier but not listed now are unticked, and a call without ids
            // unticks them all.
            for (int row = 0; row < Chooser.vstFlags->topLevelItemCount(); ++row) {
                QTreeWidgetItem* item = Chooser.vstFlags->topLevelItem(row);
                const int id = Chooser.Choices().Items()[static_cast<size_t>(row)].Id;
                item->setCheckState(0, ids.count(id) ? Qt::Checked : Qt::Unchecked);
            }
            Chooser.TeButton1->click();
        };
        QAction* filtered = overlayItem(QStringLiteral("Filtered By Flag..."));
        if (filtered)
            filtered->trigger();
        TFlagMarkersChooserForm::Presenter = {};
        if (!shown)
            return Context.Print(QStringLiteral("OVERLAY flags not-shown"));
        QStringList chosen;
        // Lists what the program stored after the chooser was accepted, not the ids given, so ids
        // that no row offers do not turn up merely because they were typed.
        for (const int id : dm->DatabaseState.TaskFlagCalendarOverlay)
            chosen << QString::number(id);
        return Context.Print(QStringLiteral("OVERLAY flags=%1 filter=%2")
                                 .arg(chosen.join(QLatin1Char(',')),
                                      dm->DatabaseState.TaskFlagCalendarOverlayActive ? QStringLiteral("on")
                                                                                     : QStringLiteral("off")));
    }
    Context.Fail(QStringLiteral("calendar overlay needs tasks on|off, type 1|2 or flags ID ..."));
}

// Selects the event of Subject on its day; null (and a failure) when none.
TSchedulerEvent* selectSubject(TDriveContext& Context, const QString& Subject)
{
    TSchedulerEvent* event = findEvent(Subject);
    if (!event) {
        Context.Fail(QStringLiteral("calendar: no event ") + Subject);
        return nullptr;
    }
    // floor cuts off the time of day, so a start of 45000.75 goes to day 45000. The order matters:
    // the event is selected once its day is shown, and the actions are refreshed last so that they
    // fit the new selection.
    CalendarForm->cxScheduler1->GoToDate(std::floor(event->Start()));
    CalendarForm->cxScheduler1->SelectEvent(event);
    if (dm)
        dm->UpdateActions();
    CalendarForm->UpdateCalendarActions();
    return event;
}

void calendarFlag(TDriveContext& Context, const QStringList& Words)
{
    if (Words.size() < 3)
        return Context.Fail(QStringLiteral("calendar flag needs SUBJECT ID"));
    TSchedulerEvent* event = selectSubject(Context, Words[1]);
    if (!event)
        return;
    // Read before the menu entry is triggered, because setting the flag may replace the event
    // object; the old pointer is not used after that.
    const int storageId = event->StorageId();
    // The handler that normally runs when the submenu opens is called directly, since the menu is
    // never shown here and its entries must be current for the search below.
    CalendarForm->TBXSubmenuItem31Popup();
    QAction* choice = nullptr;
    // The isValid test is essential: an entry without data would convert to 0 and pass for id 0,
    // the "Clear Flag Marker" entry.
    for (QAction* item : CalendarForm->FlagMenu->actions())
        if (!item->isSeparator() && item->data().isValid() && item->data().toInt() == Words[2].toInt())
            choice = item;
    if (!choice)
        return Context.Fail(QStringLiteral("calendar flag: the Flag menu has no entry ") + Words[2]);
    choice->trigger();
    // An appointment keeps its storage id; a task or a contact's date keeps its event.
    TSchedulerEvent* now = storageId > 0 ? dm->SchedulerDBStorage()->FindEvent(storageId) : findEvent(Words[1]);
    if (!now)
        now = findEvent(Words[1]);
    // The flag comes from the event as found after the change; -1 tells that no event could be
    // found any more.
    Context.Print(QStringLiteral("FLAG %1 %2").arg(shownText(Words[1])).arg(now ? now->Data().Extension.Flag : -1));
}

// The dialog call does not tell what it opened, so the outcome is worked out from traces: the
// presenter notices the appointment editor, comparing window lists reveals a new task or contact
// editor, and a longer link history reveals an opened link. If none applies the answer is
// "nothing".
void calendarOpen(TDriveContext& Context, const QStringList& Words)
{
    if (Words.size() < 2)
        return Context.Fail(QStringLiteral("calendar open needs SUBJECT"));
    TSchedulerEvent* event = selectSubject(Context, Words[1]);
    if (!event)
        return;
    const QStringList editors = {QStringLiteral("TTaskEditorForm"), QStringLiteral("TContactEditorForm")};
    std::map<QString, QList<QWidget*>> before;
    // Windows that are open already are remembered, so that they are neither reported as opened
    // nor closed further down.
    for (const QString& editor : editors)
        before[editor] = ItemEditorsOf(editor);
    const size_t links = dm->LinkHistory.Entries().size();
    QString opened;
    // Cancel rather than Save: this command only looks at what opens and must leave the
    // appointment unchanged.
    TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& Editor) {
        opened = QStringLiteral("appointment-editor");
        Editor.Cancel();
    });
    CalendarForm->cxScheduler1->EditEventViaDialog(event);
    TCalendarEventEditor::SetPresenter({});
    for (const QString& editor : editors)
        for (QWidget* window : ItemEditorsOf(editor))
            if (!before[editor].contains(window)) {
                // The record id is read before the window is closed, while the editor can still
                // answer.
                opened = QStringLiteral("%1 id=%2").arg(editor).arg(AsItemEditor(window)->RecordId());
                window->close();
            }
    // The link history is consulted only when no editor was seen. Its length was taken before the
    // call, so an older link is not mistaken for a new one; the newest entry is at the back.
    if (opened.isEmpty() && dm->LinkHistory.Entries().size() > links)
        opened = QStringLiteral("link ") + dm->LinkHistory.Entries().back().URL;
    Context.Print(QStringLiteral("OPENED %1 %2").arg(shownText(Words[1]), opened.isEmpty() ? QStringLiteral("nothing") : opened));
}

void calendarMove(TDriveContext& Context, const QStringList& Words)
{
    const auto day = Words.size() > 2 ? readDate(Words[2]) : std::nullopt;
    const auto time = Words.size() > 3 ? readTime(Words[3]) : std::nullopt;
    // A missing time is allowed, an unreadable one is not, which is why the word count is tested
    // together with the empty value.
    if (!day || (Words.size() > 3 && !time))
        return Context.Fail(QStringLiteral("calendar move needs SUBJECT YYYY-MM-DD [HH:MM]"));
    TSchedulerEvent* event = selectSubject(Context, Words[1]);
    if (!event)
        return;
    // Without a time the event keeps its own time of day: a start of 45000.375, which is 09:00,
    // moved to day 45007 becomes 45007.375. A given time replaces that fraction.
    const TDateTime start = *day + (time ? *time : event->Start() - std::floor(event->Start()));
    // Noted before the drag, after which the event pointer is no longer used. Kind and id are both
    // compared in the search below, so an item of another kind that has the same id is not taken
    // for this one.
    const int kind = event->ItemKind(), id = event->ItemId();
    const bool moved = CalendarForm->cxScheduler1->DragEventTo(event, start);
    TSchedulerEvent* now = nullptr;
    TSchedulerStorage* storage = dm->SchedulerDBStorage();
    for (int i = 0; storage && i < storage->EventCount() && !now; ++i)
        if (storage->Event(i)->ItemKind() == kind && storage->Event(i)->ItemId() == id)
            now = storage->Event(i);
    // A refused drag and an event that cannot be found again get the same answer. The times
    // printed on success come from the storage, so they show where the event really ended up.
    if (!moved || !now)
        return Context.Print(QStringLiteral("NOT MOVED ") + shownText(Words[1]));
    Context.Print(QStringLiteral("MOVED %1 %2 %3").arg(shownText(Words[1]), momentText(now->Start()), momentText(now->Finish())));
}

}  // namespace

ZT_DRIVE_COMMAND(tick)
{
    listenToReminders(Context);
    if (!dm)
        return Context.Fail(QStringLiteral("tick: the data module is gone"));
    // Printed before the timer method runs, so that reminders raised by this run follow their
    // "TICK" line.
    Context.Print(QStringLiteral("TICK ") + momentText(Now()));
    dm->ReminderTimerTimer();
}

ZT_DRIVE_COMMAND(calendar)
{
    listenToReminders(Context);
    const QStringList words = calendarWords(Argument);
    if (words.isEmpty())
        return Context.Fail(QStringLiteral("calendar needs view, group, select-days, navigator, resources, add, edit, delete, events, overlay, flag, open, move, select, select-resource, tab, card or comments"));
    // Guards the whole dispatch below, as the helpers use CalendarForm without testing it
    // themselves.
    if (!CalendarForm)
        return Context.Fail(QStringLiteral("calendar: the calendar window is not open (section 1)"));
    const QString what = words[0];
    // Must stand before the general "view" branch, which insists on a date and would refuse the
    // bare query.
    if (what == QLatin1String("view") && words.size() == 1) {
        printView(Context);
    } else if (what == QLatin1String("view")) {
        const auto day = words.size() > 2 ? readDate(words[2]) : std::nullopt;
        if (!day)
            return Context.Fail(QStringLiteral("calendar view needs day|workweek|week|month|timegrid|year YYYY-MM-DD"));
        TSchedulerControl* control = CalendarForm->cxScheduler1;
        if (words[1] == QLatin1String("day"))
            control->GoToDate(*day, TGoToDateMode::OneDay);
        else if (words[1] == QLatin1String("workweek"))
            control->GoToDate(*day, TGoToDateMode::WorkWeek);
        else if (words[1] == QLatin1String("week"))
            control->GoToDate(*day, TGoToDateMode::Week);
        else if (words[1] == QLatin1String("month"))
            control->GoToDate(*day, TGoToDateMode::Month);
        else if (words[1] == QLatin1String("timegrid"))
            control->ShowTimeGrid(*day);
        else if (words[1] == QLatin1String("year"))
            control->ShowYear(*day);
        else
            return Context.Fail(QStringLiteral("calendar view: unknown view ") + words[1]);
        CalendarForm->UpdateCalendarActions();
        printView(Context);
    } else if (what == QLatin1String("group")) {
        calendarGroup(Context, words);
    } else if (what == QLatin1String("select-days")) {
        calendarSelectDays(Context, words);
    } else if (what == QLatin1String("navigator")) {
        calendarNavigator(Context);
    } else if (what == QLatin1String("resources")) {
        calendarResources(Context);
    } else if (what == QLatin1String("add")) {
        calendarAdd(Context, words);
    } else if (what == QLatin1String("edit")) {
        calendarEdit(Context, words);
    } else if (what == QLatin1String("delete")) {
        if (words.size() < 2)
            return Context.Fail(QStringLiteral("calendar delete needs SUBJECT"));
        TSchedulerEvent* event = findEvent(words[1]);
        if (!event)
            return Context.Fail(QStringLiteral("calendar delete: no event ") + words[1]);
        CalendarForm->cxScheduler1->GoToDate(event->Start());
        CalendarForm->cxScheduler1->SelectEvent(event);
        dm->UpdateActions();
        QAction* action = CalendarForm->DeleteSelectedAppointment;
        if (action->isVisible() && action->isEnabled())
            action->trigger();
        // Searched for anew rather than through the old pointer, which may be gone. When the
        // action was unavailable or its question was declined, the event is still in the storage
        // and the answer is "KEPT".
        Context.Print(QStringLiteral("%1 %2").arg(findEvent(words[1]) ? QStringLiteral("KEPT") : QStringLiteral("DELETED"),
                                                   shownText(words[1])));
    } else if (what == QLatin1String("events")) {
        calendarEvents(Context);
    } else if (what == QLatin1String("overlay")) {
        calendarOverlay(Context, words);
    } else if (what == QLatin1String("flag")) {
        calendarFlag(Context, words);
    } else if (what == QLatin1String("open")) {
        calendarOpen(Context, words);
    } else if (what == QLatin1String("move")) {
        calendarMove(Context, words);
    } else if (DriveCalendarDetails(Context, words)) {
    } else if (DriveCalendarEdit(Context, words)) {
    } else if (DriveCalendarImport(Context, words)) {
    } else {
        // Reached only after DriveCalendarDetails, DriveCalendarEdit and DriveCalendarImport have
        // each returned false. Their branches are empty because a true result means the helper has
        // dealt with the command; a new helper belongs in that chain, before this failure.
        Context.Fail(QStringLiteral("calendar: unknown command ") + what);
    }
}

ZT_DRIVE_COMMAND(reminders)
{
    listenToReminders(Context);
    // No reminder window means no lines and no failure. An existing one is rebuilt first so that
    // the "due in" texts are those of this moment.
    if (TSchedulerReminderForm* window = SchedulerReminderWindow()) {
        window->Rebuild();
        for (const TSchedulerReminderForm::TEntry& entry : window->Entries())
            Context.Print(QStringLiteral("REMINDER %1 %2").arg(shownText(entry.Subject), entry.DueIn));
    }
}

ZT_DRIVE_COMMAND(reminder)
{
    listenToReminders(Context);
    const QStringList words = calendarWords(Argument);
    if (words.size() < 2 || (words[0] != QLatin1String("dismiss") && words[0] != QLatin1String("snooze")))
        return Context.Fail(QStringLiteral("reminder needs dismiss SUBJECT or snooze SUBJECT LENGTH"));
    TSchedulerReminderForm* window = SchedulerReminderWindow();
    TSchedulerEvent* event = nullptr;
    if (window)
        for (const TSchedulerReminderForm::TEntry& entry : window->Entries())
            if (entry.Subject == words[1])
                event = entry.Event;
    if (!event)
        return Context.Fail(QStringLiteral("reminder: no entry ") + words[1]);
    // An event is found only when the window exists, so the window needs no further test from here
    // on. Dismiss and Snooze take no argument and act on the selected entry, hence the selection
    // first.
    window->SelectEvent(event);
    if (words[0] == QLatin1String("dismiss")) {
        window->Dismiss();
        Context.Print(QStringLiteral("DISMISSED ") + shownText(words[1]));
        return;
    }
    if (words.size() < 3)
        return Context.Fail(QStringLiteral("reminder snooze needs a length"));
    // The length must equal one of the box's texts exactly, and an unknown one fails before
    // anything is snoozed.
    const int index = window->cbSnoozeTime->findText(words[2]);
    if (index < 0)
        return Context.Fail(QStringLiteral("reminder snooze: unknown length ") + words[2]);
    window->cbSnoozeTime->setCurrentIndex(index);
    // Taken before Snooze, which may replace the event object. The new reminder time is then read
    // from the event found under that id, or "gone" is printed when there is none.
    const int id = event->StorageId();
    window->Snooze();
    TSchedulerEvent* snoozed = dm->SchedulerDBStorage()->FindEvent(id);
    Context.Print(QStringLiteral("SNOOZED %1 %2").arg(shownText(words[1]), snoozed ? momentText(snoozed->Data().ReminderDate) : QStringLiteral("gone")));
}

// ---- Series.

namespace {

// The appointment of SUBJECT shown on Day (an occurrence, a changed one or a plain event).
TSchedulerEvent* findShown(const QString& Subject, TDateTime Day)
{
    // Asks for the events between this midnight and the next instead of walking the stored ones as
    // findEvent does, so that a single occurrence of a series can be found on its own day. The
    // first match of the day wins.
    TSchedulerStorage* storage = dm ? dm->SchedulerDBStorage() : nullptr;
    if (!storage)
        return nullptr;
    for (TSchedulerEvent* event : storage->EventsBetween(Day, Day + 1))
        if (event->Caption() == Subject)
            return event;
    return nullptr;
}

// Event and Day are results and may be used only after true. On false the failure has been
// reported already, so the caller just returns.
bool selectShown(TDriveContext& Context, const QStringList& Words, TSchedulerEvent*& Event, TDateTime& Day)
{
    const auto day = Words.size() > 2 ? readDate(Words[2]) : std::nullopt;
    if (!day) {
        Context.Fail(QStringLiteral("occurrence needs SUBJECT YYYY-MM-DD"));
        return false;
    }
    Day = *day;
    Event = findShown(Words[1], Day);
    if (!Event) {
        Context.Fail(QStringLiteral("occurrence: no %1 on %2").arg(Words[1], Words[2]));
        return false;
    }
    CalendarForm->cxScheduler1->GoToDate(Day);
    CalendarForm->cxScheduler1->SelectEvent(Event);
    if (dm)
        dm->UpdateActions();
    CalendarForm->UpdateCalendarActions();
    return true;
}

// Fills the recurrence dialog from the words after the kind: daily [N],
// weekday, weekly DAYS [N]; then count N or until DATE.
std::function<void(TRecurrenceDialog&)> patternFiller(TDriveContext& Context, const QStringList& Words, bool& Ok)
{
    // Checks the words now and returns a function that fills the dialog later. Ok stays false on
    // every path that has reported a failure, and the function returned there is empty and must
    // not be called.
    Ok = false;
    if (Words.size() < 3) {
        Context.Fail(QStringLiteral("recurrence set needs SUBJECT daily|weekday|weekly DAYS"));
        return {};
    }
    const QString kind = Words[2];
    int next = 3;
    uint8_t days = 0;
    if (kind == QLatin1String("weekly")) {
        // The position of a name is its bit in days and also its index in the dialog's cbWeekDays,
        // so the week must start with Sunday here. "Mon,Wed,Fri" sets bits 1, 3 and 5, which makes
        // 2 + 8 + 32 = 42.
        static const QStringList names = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        for (const QString& name : (Words.size() > 3 ? Words[3] : QString()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const qsizetype index = names.indexOf(name);
            if (index < 0) {
                Context.Fail(QStringLiteral("recurrence: a day is Sun, Mon, Tue, Wed, Thu, Fri or Sat, not ") + name);
                return {};
            }
            days = static_cast<uint8_t>(days | (1 << index));
        }
        next = 4;
    } else if (kind != QLatin1String("daily") && kind != QLatin1String("weekday")) {
        Context.Fail(QStringLiteral("recurrence: unknown kind ") + kind);
        return {};
    }
    int every = 1;
    // The interval is optional and is used up only when it is a positive number. In "daily 2 count
    // 5" the 2 is taken and next moves on to "count"; in "daily count 5" the word converts to 0,
    // so every stays 1 and the word is still there for the test below.
    if (next < Words.size() && Words[next].toInt() > 0)
        every = Words[next++].toInt();
    std::optional<int> count;
    std::optional<TDateTime> until;
    if (next + 1 < Words.size() && Words[next] == QLatin1String("count"))
        count = Words[next + 1].toInt();
    else if (next + 1 < Words.size() && Words[next] == QLatin1String("until"))
        until = readDate(Words[next + 1]);
    Ok = true;
    // Captured by value because the function runs after this one has returned; references to the
    // local variables would be dead by then.
    return [=](TRecurrenceDialog& Dialog) {
        if (kind == QLatin1String("weekly")) {
            Dialog.rbWeekly->setChecked(true);
            Dialog.seWeeklyWeeks->setValue(every);
            // All seven boxes are set, not just the wanted ones, since the dialog may open with
            // days already ticked.
            for (int day = 0; day < 7; ++day)
                Dialog.cbWeekDays[static_cast<size_t>(day)]->setChecked((days & (1 << day)) != 0);
        } else {
            Dialog.rbDaily->setChecked(true);
            (kind == QLatin1String("weekday") ? Dialog.rbDailyWeekday : Dialog.rbDailyEvery)->setChecked(true);
            Dialog.seDailyDays->setValue(every);
        }
        if (count) {
            Dialog.rbEndAfter->setChecked(true);
            Dialog.seOccurrences->setValue(*count);
        } else if (until) {
            Dialog.rbEndBy->setChecked(true);
            Dialog.deEndBy->setDate(qDate(*until));
        }
    };
}

// "Set Recurrence" on SUBJECT with the dialog driven by Fill, then OK (or
// "Remove Recurrence").
void setRecurrence(TDriveContext& Context, const QString& Subject, const std::function<void(TRecurrenceDialog&)>& Fill,
                   bool Remove)
{
    // The plain appointment or the series' pattern, not a row of one occurrence.
    TSchedulerEvent* event = nullptr;
    TSchedulerStorage* storage = dm ? dm->SchedulerDBStorage() : nullptr;
    // The comparison relies on the order of the event types: plain appointments and patterns must
    // not lie above etPattern, and the rows of single occurrences must.
    for (int i = 0; storage && i < storage->EventCount() && !event; ++i)
        if (storage->Event(i)->Caption() == Subject && storage->Event(i)->Data().EventType <= etPattern)
            event = storage->Event(i);
    if (!event)
        return Context.Fail(QStringLiteral("recurrence: no event ") + Subject);
    CalendarForm->cxScheduler1->GoToDate(event->Start());
    CalendarForm->cxScheduler1->SelectEvent(event);
    if (dm)
        dm->UpdateActions();
    CalendarForm->UpdateCalendarActions();
    bool shown = false;
    TRecurrenceDialog::SetPresenter([&](TRecurrenceDialog& Dialog) {
        shown = true;
        // Has to return before Fill is reached: "recurrence remove" passes an empty function, and
        // calling that would throw.
        if (Remove) {
            Dialog.RemoveRecurrence();
            return;
        }
        Fill(Dialog);
        Dialog.Ok();
        // A dialog that is still visible did not accept its values. Rejecting it lets the
        // triggered action come to an end instead of waiting for a user.
        if (Dialog.isVisible())
            Dialog.reject();
    });
    QAction* action = CalendarForm->actEditRecurrence;
    if (action->isEnabled())
        action->trigger();
    TRecurrenceDialog::SetPresenter({});
    const int id = event->ItemId();
    TSchedulerEvent* now = dm->SchedulerDBStorage()->FindEvent(id);
    if (!shown || !now)
        return Context.Print(QStringLiteral("NOT CHANGED ") + shownText(Subject));
    // The stored type decides the wording, not the command given, so a "set" that left the
    // appointment without a series is reported as "PLAIN".
    if (now->Data().EventType == etPattern)
        Context.Print(QStringLiteral("RECURRENCE %1 %2").arg(shownText(Subject), RecurrencePatternText(now->Data().Recurrence)));
    else
        Context.Print(QStringLiteral("PLAIN ") + shownText(Subject));
}

}  // namespace

ZT_DRIVE_COMMAND(recurrence)
{
    listenToReminders(Context);
    const QStringList words = calendarWords(Argument);
    if (!CalendarForm)
        return Context.Fail(QStringLiteral("recurrence: the calendar window is not open (section 1)"));
    if (words.size() >= 2 && words[0] == QLatin1String("remove"))
        return setRecurrence(Context, words[1], {}, true);
    if (words.size() < 2 || words[0] != QLatin1String("set"))
        return Context.Fail(QStringLiteral("recurrence needs set SUBJECT ... or remove SUBJECT"));
    bool ok = false;
    const auto fill = patternFiller(Context, words, ok);
    // When ok is false patternFiller has already reported the reason, so there is nothing to add
    // here.
    if (ok)
        setRecurrence(Context, words[1], fill, false);
}

ZT_DRIVE_COMMAND(occurrence)
{
    listenToReminders(Context);
    const QStringList words = calendarWords(Argument);
    if (!CalendarForm)
        return Context.Fail(QStringLiteral("occurrence: the calendar window is not open (section 1)"));
    if (words.size() < 3)
        return Context.Fail(QStringLiteral("occurrence needs delete|move|open SUBJECT YYYY-MM-DD"));
    TSchedulerEvent* event = nullptr;
    TDateTime day = 0;
    // Leaves the appointment selected in the scheduler, which the delete and edit actions below
    // depend on.
    if (!selectShown(Context, words, event, day))
        return;
    const QString what = words[0];
    if (what == QLatin1String("delete")) {
        // Success is judged by the number of appointments on that day before and after, as the
        // selected event's pointer may no longer be valid once the action has run.
        const int before = static_cast<int>(dm->SchedulerDBStorage()->EventsBetween(day, day + 1).size());
        QAction* action = CalendarForm->DeleteSelectedAppointment;
        if (action->isVisible() && action->isEnabled())
            action->trigger();
        const bool gone = static_cast<int>(dm->SchedulerDBStorage()->EventsBetween(day, day + 1).size()) < before;
        return Context.Print(QStringLiteral("%1 %2 %3").arg(gone ? QStringLiteral("DELETED") : QStringLiteral("KEPT"),
                                                            shownText(words[1]), words[2]));
    }
    if (what == QLatin1String("move")) {
        const auto time = words.size() > 3 ? readTime(words[3]) : std::nullopt;
        if (!time)
            return Context.Fail(QStringLiteral("occurrence move needs SUBJECT YYYY-MM-DD HH:MM"));
        // Taken before the editor opens so that the appointment keeps its duration. One and a half
        // hours is 0.0625; moved to 23:00 it ends at 00:30 on the next day, which is why the end
        // date is set along with the end time. The start date is not touched.
        const TDateTime length = event->Finish() - event->Start();
        int savedId = -1;
        bool shown = false;
        runEditor(CalendarForm->EditSelectedAppointment,
                  [&](TCalendarEventEditor& Editor) {
                      Editor.teStart->setTime(qTime(*time));
                      Editor.deEnd->setDate(qDate(day + *time + length));
                      Editor.teEnd->setTime(qTime(day + *time + length));
                  },
                  savedId, shown);
        return Context.Print(QStringLiteral("%1 %2 %3").arg(shown ? QStringLiteral("MOVED") : QStringLiteral("NOT MOVED"),
                                                            shownText(words[1]), words[2]));
    }
    if (what == QLatin1String("open")) {
        bool shown = false;
        TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& Editor) {
            shown = true;
            // Printed from inside the presenter, because the editor's fields can be read only
            // while it is open. The recurrence text stays empty when its label is hidden. Cancel
            // afterwards keeps the look from changing anything.
            Context.Print(QStringLiteral("EDITOR %1 times=%2 series=%3 text=%4")
                              .arg(shownText(Editor.teSubject->text()),
                                   Editor.pnlTimes->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"),
                                   Editor.WholeSeries() ? QStringLiteral("1") : QStringLiteral("0"),
                                   Editor.lbRecurrence->isVisible() ? Editor.lbRecurrence->text() : QString()));
            Editor.Cancel();
        });
        QAction* action = CalendarForm->EditSelectedAppointment;
        if (action->isEnabled())
            action->trigger();
        TCalendarEventEditor::SetPresenter({});
        if (!shown)
            Context.Print(QStringLiteral("NOT OPENED ") + shownText(words[1]));
        return;
    }
    Context.Fail(QStringLiteral("occurrence: unknown command ") + what);
}
