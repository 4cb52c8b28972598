// The task, birthday and journal overlays as the calendar's tests walk them
// on the local engine and on a MariaDB server alike. Rows are written
// through the data module's table objects, so the same helpers serve both
// engines; RowValue answers an SQL query for one whole number and RowDate
// for one date (as a day count), each the column V of the first row.
#pragma once

#include "app/datamodule/dm.h"
#include "app/settings/app_options.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "base/datetime/datetime.h"
#include "foundation/utils/date_texts.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

// Builds fixed dates, writes task, contact and journal rows straight to the tables, and walks the
// overlay loaders over them. A walk sets the clock and the options first, then adds its rows, runs
// a loader and looks the resulting events up by kind and caption. Changes go the other way,
// through ModifyEvent or DeleteEvent on the store, and are checked by SQL on the row or by loading
// again. Options and user fields belong to the module and outlast a loader call, so a change to
// them shows after the next load. The rows a walk adds stay in the database, so captions must be
// unique within a kind.
inline TDateTime OverlayDay(int Year, int Month, int Day, int Hour = 0, int Minute = 0)
{
    return EncodeDateTime({Year, Month, Day}, {Hour, Minute, 0, 0});
}

// Filled by position in braces, so the order of the fields is part of its use: {"Flagged", start,
// due, "R-Ann", false, 5} sets Flag to 5. A Start or Due of 0 stands for a missing date.
struct TOverlayTask {
    // Borrowed text: the caller's bytes must live until AddOverlayTask returns.
    const char* Subject;
    TDateTime Start;
    TDateTime Due;
    const char* ResourceID = "";
    bool Done = false;
    int Flag = 0;
    int BackColor = 0;
};

// Returns the new row's id, which the loaded event later carries as its ItemId. A failed Post is
// reported through EXPECT and the function still returns, because gtest's ASSERT macros need a
// void function.
inline int AddOverlayTask(Tdm& Module, const TOverlayTask& Task)
{
    TVelmDBTable& table = *Module.TaskEvents;
    table.Append();
    table.SetAsWideString("Subject", QString::fromUtf8(Task.Subject));
    table.SetAsDateTime("StartDate", Task.Start);
    table.SetAsDateTime("DueDate", Task.Due);
    table.SetAsWideString("ResourceID", QString::fromUtf8(Task.ResourceID));
    table.SetAsBoolean("Done", Task.Done);
    table.SetAsInteger("flag1", Task.Flag);
    table.SetAsFloat("BackColor", Task.BackColor);
    table.SetAsInteger("FolderId", 7);
    // Kept in step with Done, so that a row never says completed in one column and open in the
    // other.
    table.SetAsWideString("Status", Task.Done ? QStringLiteral("Completed") : QStringLiteral("In Progress"));
    table.SetAsWideString("Priority", QStringLiteral("High"));
    // The fraction is deliberate: the walk expects 42 on the event, so a loader that rounded to 43
    // would be caught.
    table.SetAsFloat("PercentComplete", 42.7);
    EXPECT_TRUE(table.Post()) << Task.Subject;
    return static_cast<int>(table.GetLastAutoIncValue("id"));
}

// A date of 0 means the contact has none, and the walk then expects no event for it. One contact
// can so give two events, one or none. Color goes to flag5, which the walk expects back as the
// event's label colour, with 0 giving the window colour.
inline int AddOverlayContact(Tdm& Module, const char* FileAs, TDateTime Birthday, TDateTime Anniversary, int Color = 0)
{
    TVelmDBTable& table = *Module.Contacts;
    table.Append();
    table.SetAsWideString("FileAs", QString::fromUtf8(FileAs));
    table.SetAsDateTime("Birthday", Birthday);
    table.SetAsDateTime("Anniversary", Anniversary);
    table.SetAsInteger("flag5", Color);
    table.SetAsInteger("Folder", 3);
    EXPECT_TRUE(table.Post()) << FileAs;
    return static_cast<int>(table.GetLastAutoIncValue("id"));
}

// A journal page: its Folders row (created at Created) and its
// DiaryProperties row dated DiaryDate.
inline int AddOverlayJournal(Tdm& Module, const char* Name, TDateTime Created, TDateTime DiaryDate)
{
    // The folder row must be posted first, since its generated id is what the DiaryProperties row
    // refers to.
    TVelmDBTable& folders = *Module.Folders;
    folders.Append();
    folders.SetAsWideString("Name", QString::fromUtf8(Name));
    folders.SetAsDateTime("CreationDate", Created);
    folders.SetAsInteger("FolderType", 502);
    EXPECT_TRUE(folders.Post()) << Name;
    const int id = static_cast<int>(folders.GetLastAutoIncValue("id"));
    TVelmDBTable& pages = *Module.DiaryProperties;
    pages.Append();
    pages.SetAsInteger("DiaryId", id);
    // The two dates are not interchangeable: the event's time of day comes from CreationDate. The
    // walk passes a DiaryDate without a time and still expects the page at 21:15.
    pages.SetAsDateTime("DiaryDate", DiaryDate);
    pages.SetAsWideString("Name", QString::fromUtf8(Name));
    EXPECT_TRUE(pages.Post()) << Name;
    return id;
}

// The events of Kind in the store, by caption.
inline TSchedulerEvent* OverlayEvent(TSchedulerStorage& Storage, int Kind, const QString& Caption)
{
    // The store may hold just the ranges asked for so far, so without this an event outside them
    // would look missing.
    Storage.EnsureAllLoaded();
    // The first match wins. The pointer refers to an event of the store, so look it up again after
    // a loader has run instead of keeping it.
    for (int i = 0; i < Storage.EventCount(); ++i)
        if (Storage.Event(i)->ItemKind() == Kind && Storage.Event(i)->Caption() == Caption)
            return Storage.Event(i);
    return nullptr;
}

inline QStringList OverlayCaptions(TSchedulerStorage& Storage, int Kind)
{
    // Sorted, so the order in which rows were read does not matter; expected lists must be written
    // in sorted order too. Duplicates are kept, which makes an event loaded twice fail the
    // comparison.
    QStringList captions;
    Storage.EnsureAllLoaded();
    for (int i = 0; i < Storage.EventCount(); ++i)
        if (Storage.Event(i)->ItemKind() == Kind)
            captions << Storage.Event(i)->Caption();
    captions.sort();
    return captions;
}

// Tasks: which rows show for which user and setting; the values of a whole-day
// and a timed task; the write-back of a move, read back from the row.
inline void WalkTaskOverlay(Tdm& Module, TCalendarData& Data, const std::function<int(const std::string&)>& RowValue,
                            const std::function<TDateTime(const std::string&)>& RowDate)
{
    SetTestClock(OverlayDay(2026, 3, 2, 9));
    // Midnight on 4 March 2026. As a due date without a time it covers that whole day, so the
    // event is expected to end at d + 1, 5 March 00:00.
    const TDateTime d = OverlayDay(2026, 3, 4);
    const int whole = AddOverlayTask(Module, {"Whole day", OverlayDay(2026, 3, 2), d, "R-Ann"});
    AddOverlayTask(Module, {"Timed", OverlayDay(2026, 3, 2, 9), OverlayDay(2026, 3, 3, 17, 30), "R-Ann", false, 0, 0x0000FF});
    // Appears in none of the expected lists below: a task without a start date stays off the
    // calendar whatever the user or setting.
    AddOverlayTask(Module, {"No start", 0, d, "R-Ann"});
    AddOverlayTask(Module, {"No due", OverlayDay(2026, 3, 2), 0, "R-Ann"});
    AddOverlayTask(Module, {"Done", OverlayDay(2026, 3, 2), d, "R-Ann", true});
    AddOverlayTask(Module, {"Bob's", OverlayDay(2026, 3, 2), d, "R-Bob"});
    AddOverlayTask(Module, {"Flagged", OverlayDay(2026, 3, 2), d, "R-Ann", false, 5});
    TSchedulerStorage& storage = Data.Storage();
    TSignedInUser& user = Module.CurrentUser;
    const bool wasAdministrator = user.IsAdministrator, wasManager = user.IsManager;
    const QString ownResource = user.ResourceID;
    TAppOptions& options = Module.Options;
    // Type 2 leaves out the task marked Done and type 1 includes it. The cases share one set of
    // rows, so each list follows from that case's user, options and flags alone.
    struct Case {
        const char* name;
        bool administrator, manager;
        bool noDueDate;
        int type;
        std::vector<int> flags;
        QStringList shown;
    } cases[] = {
        {"the administrator sees every user's open tasks", true, false, true, 2, {-1},
         {"Bob's", "Flagged", "No due", "Timed", "Whole day"}},
        {"a manager only his own", false, true, true, 2, {-1}, {"Flagged", "No due", "Timed", "Whole day"}},
        {"a plain user only his own", false, false, true, 2, {-1}, {"Flagged", "No due", "Timed", "Whole day"}},
        {"without the tasks that have no due date", false, false, false, 2, {-1}, {"Flagged", "Timed", "Whole day"}},
        {"open and closed", false, false, true, 1, {-1}, {"Done", "Flagged", "No due", "Timed", "Whole day"}},
        {"only the chosen flag marker's", true, false, true, 2, {9, 5, -1}, {"Flagged"}},
    };
    for (const Case& c : cases) {
        user.IsAdministrator = c.administrator;
        user.IsManager = c.manager;
        // Makes Ann's tasks the user's own, whoever is signed in. Bob's task must then vanish as
        // soon as the administrator right is off, even for a manager.
        user.ResourceID = "R-Ann";
        options.OverlayTasksWithNoDueDate = c.noDueDate;
        options.OverlayTasksOnCalendarType = c.type;
        Module.DatabaseState.TaskFlagCalendarOverlay = c.flags;
        // The lists here end in -1, so a size above 1 means a real marker was chosen: {-1} leaves
        // the filter off, while {9, 5, -1} turns it on. No row carries 9, so just the task with
        // flag 5 remains.
        Module.DatabaseState.TaskFlagCalendarOverlayActive = c.flags.size() > 1;
        // Each load has to replace the task events of the case before; otherwise the five captions
        // of the first case would still be there in the second, which expects four.
        Data.LoadTasksIntoScheduler();
        EXPECT_EQ(OverlayCaptions(storage, ekTask), c.shown) << c.name;
    }
    user.IsAdministrator = wasAdministrator;
    user.IsManager = wasManager;
    user.ResourceID = ownResource;
    // The rest runs with the widest view: administrator, no flag filter, tasks without a due date
    // included. The events looked up below then do not depend on the last case of the loop.
    user.IsAdministrator = true;
    Module.DatabaseState.TaskFlagCalendarOverlay = {-1};
    Module.DatabaseState.TaskFlagCalendarOverlayActive = false;
    options.OverlayTasksWithNoDueDate = true;
    options.OverlayTasksOnCalendarType = 2;
    Data.LoadTasksIntoScheduler();

    // A whole due day D: all-day, ending at D + 1; the window colour for BackColor 0.
    TSchedulerEvent* event = OverlayEvent(storage, ekTask, "Whole day");
    // A failed ASSERT returns from this walk at once, which keeps the lines below from using a
    // null event; the calling test itself goes on.
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->ItemId(), whole);
    EXPECT_TRUE(event->Data().AllDay());
    EXPECT_NEAR(event->Finish(), d + 1, 1e-9);
    EXPECT_EQ(event->Data().LabelColor, static_cast<int>(ThemePalette.Window));
    EXPECT_EQ(event->Data().ResourceID, "R-Ann");
    EXPECT_EQ(event->Data().State, tlsBusy);
    EXPECT_TRUE(event->Data().Enabled());
    EXPECT_FALSE(event->Data().Reminder());
    EXPECT_EQ(event->Data().Extension.Folder, 7);
    EXPECT_EQ(event->Data().Extension.TaskStatus, "In Progress");
    EXPECT_EQ(event->Data().Extension.TaskPriority, "High");
    EXPECT_EQ(event->Data().Extension.PercentComplete, 42);
    TSchedulerEvent* timed = OverlayEvent(storage, ekTask, "Timed");
    ASSERT_NE(timed, nullptr);
    EXPECT_FALSE(timed->Data().AllDay());
    // Tolerances are in days: 1e-6 is about 0.09 seconds and 1e-9 about 0.09 milliseconds.
    EXPECT_NEAR(timed->Finish(), OverlayDay(2026, 3, 3, 17, 30), 1e-6);
    EXPECT_EQ(timed->Data().LabelColor, 0x0000FF);

    // Moved by one day: DueDate D + 1, not D + 2; the owner goes with it.
    TSchedulerEventData moved = event->Data();
    moved.Start += 1;
    moved.Finish += 1;
    moved.ResourceID = "R-Cleo";
    ASSERT_TRUE(storage.ModifyEvent(event, moved));
    const std::string where = " FROM TaskEvents WHERE id = " + std::to_string(whole);
    // The event's end is exclusive and the row's due day inclusive, so the write-back has to take
    // the added day off again: Finish goes from 5 to 6 March and the row gets 5 March. Without
    // that, each move would push the due date one day further.
    EXPECT_NEAR(RowDate("SELECT DueDate AS V" + where), d + 1, 1e-6);
    EXPECT_NEAR(RowDate("SELECT StartDate AS V" + where), OverlayDay(2026, 3, 3), 1e-6);
    // A timed finish is stored as it stands.
    TSchedulerEventData later = timed->Data();
    // One hour, so 17:30 becomes 18:30. No day is taken off here, because the event is not
    // all-day.
    later.Finish += 1.0 / 24;
    ASSERT_TRUE(storage.ModifyEvent(timed, later));
    EXPECT_NEAR(RowDate("SELECT DueDate AS V FROM TaskEvents WHERE Subject = 'Timed'"), OverlayDay(2026, 3, 3, 18, 30), 1e-5);
    // Without a due date: shown on its start day, and moved it keeps none.
    TSchedulerEvent* open = OverlayEvent(storage, ekTask, "No due");
    ASSERT_NE(open, nullptr);
    EXPECT_NEAR(open->Finish(), OverlayDay(2026, 3, 3), 1e-9);
    EXPECT_TRUE(open->Data().AllDay());
    TSchedulerEventData openMoved = open->Data();
    openMoved.Start += 2;
    openMoved.Finish += 2;
    ASSERT_TRUE(storage.ModifyEvent(open, openMoved));
    EXPECT_NEAR(RowDate("SELECT StartDate AS V FROM TaskEvents WHERE Subject = 'No due'"), OverlayDay(2026, 3, 4), 1e-6);
    // Anything up to day 1 counts as no date. Had the event's new finish, 5 March 2026, been
    // written as a due date, the value would be above 46000.
    EXPECT_LE(RowDate("SELECT DueDate AS V FROM TaskEvents WHERE Subject = 'No due'"), 1.0);
    // Deleted from the calendar, the row goes.
    EXPECT_TRUE(storage.DeleteEvent(OverlayEvent(storage, ekTask, "Whole day")));
    // Counted by id, so the other task rows cannot hide a row that was left behind.
    EXPECT_EQ(RowValue("SELECT COUNT(*) AS V" + where), 0);
    // Switched off, no task shows.
    options.OverlayTasksOnCalendar = false;
    Data.LoadTasksIntoScheduler();
    EXPECT_TRUE(OverlayCaptions(storage, ekTask).isEmpty());
    options.OverlayTasksOnCalendar = true;
}

// Birthdays and anniversaries on 2 March 2026, and journal pages of the last year.
inline void WalkDateOverlays(Tdm& Module, TCalendarData& Data)
{
    SetTestClock(OverlayDay(2026, 3, 2, 9));
    TAppOptions& options = Module.Options;
    // Reminder times are fractions of a day: 8.5 / 24 is 08:30 and 7.0 / 24 is 07:00, the times
    // expected on the reminder dates below.
    options.BirthdayReminderTime = 8.5 / 24;
    options.AnnivsReminderTime = 7.0 / 24;
    const int today = AddOverlayContact(Module, "Today, Tom", OverlayDay(1990, 3, 2), OverlayDay(2015, 6, 20), 0x00FF00);
    AddOverlayContact(Module, "Leap, Lea", OverlayDay(2000, 2, 29), OverlayDay(2020, 1, 10));
    AddOverlayContact(Module, "Tomorrow, Tim", OverlayDay(1985, 3, 3), 0);
    AddOverlayContact(Module, "Nobody, Ned", 0, 0);
    TSchedulerStorage& storage = Data.Storage();
    Data.LoadBirthdaysIntoScheduler();
    // Four contacts give five events: two each for Tom and Lea, one for Tim, who has no
    // anniversary, and none for Ned.
    EXPECT_EQ(OverlayCaptions(storage, ekContact),
              (QStringList{"Anniversary: Leap, Lea", "Anniversary: Today, Tom", "Birthday: Leap, Lea",
                           "Birthday: Today, Tom", "Birthday: Tomorrow, Tim"}));
    TSchedulerEvent* birthday = OverlayEvent(storage, ekContact, "Birthday: Today, Tom");
    ASSERT_NE(birthday, nullptr);
    EXPECT_EQ(birthday->ItemId(), today);
    // The age reached in the year shown: 2026 - 1990 = 36.
    EXPECT_EQ(birthday->Data().Location, "36 years");
    EXPECT_TRUE(birthday->Data().AllDay());
    EXPECT_NEAR(birthday->Start(), OverlayDay(2026, 3, 2), 1e-9);
    EXPECT_NEAR(birthday->Finish(), OverlayDay(2026, 3, 3), 1e-9);
    EXPECT_TRUE(birthday->Data().Reminder());
    EXPECT_NEAR(birthday->Data().ReminderDate, OverlayDay(2026, 3, 2, 8, 30), 1e-6);
    EXPECT_EQ(birthday->Data().LabelColor, 0x00FF00);
    // Born on 29 February: 1 March in 2026, as SetDateYear gives it.
    TSchedulerEvent* leap = OverlayEvent(storage, ekContact, "Birthday: Leap, Lea");
    ASSERT_NE(leap, nullptr);
    // Checked against the helper and against a literal date, so a change in SetDateYear itself
    // shows up as well.
    EXPECT_NEAR(leap->Start(), SetDateYear(2026, OverlayDay(2000, 2, 29)), 1e-9);
    EXPECT_NEAR(leap->Start(), OverlayDay(2026, 3, 1), 1e-9);
    EXPECT_EQ(leap->Data().LabelColor, static_cast<int>(ThemePalette.Window));
    // Tomorrow's birthday has no reminder; an anniversary later this year
    // has one, an earlier one none.
    TSchedulerEvent* tomorrow = OverlayEvent(storage, ekContact, "Birthday: Tomorrow, Tim");
    ASSERT_NE(tomorrow, nullptr);
    EXPECT_FALSE(tomorrow->Data().Reminder());
    // Birthdays and anniversaries follow different reminder rules, so do not merge them: Tim's
    // birthday one day ahead has no reminder, while this anniversary, 110 days ahead on 20 June,
    // has one.
    TSchedulerEvent* later = OverlayEvent(storage, ekContact, "Anniversary: Today, Tom");
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->Data().Reminder());
    EXPECT_NEAR(later->Data().ReminderDate, OverlayDay(2026, 6, 20, 7), 1e-6);
    EXPECT_EQ(later->Data().Location, "11 years");
    TSchedulerEvent* earlier = OverlayEvent(storage, ekContact, "Anniversary: Leap, Lea");
    ASSERT_NE(earlier, nullptr);
    EXPECT_FALSE(earlier->Data().Reminder());
    // Anniversaries follow their own setting too.
    options.OverlayAnnivsOnCalendar = false;
    Data.LoadBirthdaysIntoScheduler();
    EXPECT_EQ(OverlayCaptions(storage, ekContact),
              (QStringList{"Birthday: Leap, Lea", "Birthday: Today, Tom", "Birthday: Tomorrow, Tim"}));
    options.OverlayAnnivsOnCalendar = true;
    options.UseBirthdayReminder = false;
    Data.LoadBirthdaysIntoScheduler();
    // Looked up again, since the load above may have replaced the event the old pointer refers to.
    birthday = OverlayEvent(storage, ekContact, "Birthday: Today, Tom");
    ASSERT_NE(birthday, nullptr);
    EXPECT_FALSE(birthday->Data().Reminder());
    options.UseBirthdayReminder = true;

    // Journal pages dated 364 days ago and 366 days ago.
    const TDateTime now = Today();
    // Counted from 2 March 2026, 364 days back is 3 March 2025 and 366 days back is 1 March 2025,
    // so the two pages lie on either side of the one-year limit.
    const int recent = AddOverlayJournal(Module, "Recent page", OverlayDay(2025, 3, 3, 21, 15), now - 364);
    AddOverlayJournal(Module, "Old page", OverlayDay(2025, 3, 1), now - 366);
    AddOverlayJournal(Module, "Whole day page", OverlayDay(2026, 2, 20), now - 10);
    Data.LoadJournalsIntoScheduler();
    EXPECT_EQ(OverlayCaptions(storage, ekJournal), (QStringList{"Recent page", "Whole day page"}));
    TSchedulerEvent* page = OverlayEvent(storage, ekJournal, "Recent page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ItemId(), recent);
    EXPECT_NEAR(page->Start(), OverlayDay(2025, 3, 3, 21, 15), 1e-6);
    // A page has no end of its own; the event is given half an hour, 21:15 to 21:45.
    EXPECT_NEAR(page->Finish(), OverlayDay(2025, 3, 3, 21, 45), 1e-6);
    EXPECT_FALSE(page->Data().AllDay());
    EXPECT_EQ(page->Data().State, tlsFree);
    EXPECT_EQ(page->Data().LabelColor, kSchedulerDefaultColor);
    EXPECT_EQ(page->Data().ReminderMinutesBeforeStart, 15);
    EXPECT_FALSE(page->Data().Reminder());
    TSchedulerEvent* wholePage = OverlayEvent(storage, ekJournal, "Whole day page");
    ASSERT_NE(wholePage, nullptr);
    // This page was created at midnight. A creation time without hours makes the event all-day, as
    // 21:15 did not.
    EXPECT_TRUE(wholePage->Data().AllDay());
    // Overlays are read-only: a moved birthday writes nothing back.
    TSchedulerEvent* moved = OverlayEvent(storage, ekContact, "Birthday: Today, Tom");
    TSchedulerEventData values = moved->Data();
    values.Start += 1;
    values.Finish += 1;
    // The store accepts the change and returns true, unlike a refusal; it is the reload from
    // Contacts that brings 2 March back.
    ASSERT_TRUE(storage.ModifyEvent(moved, values));
    Data.LoadBirthdaysIntoScheduler();
    EXPECT_NEAR(OverlayEvent(storage, ekContact, "Birthday: Today, Tom")->Start(), OverlayDay(2026, 3, 2), 1e-9);
    options.OverlayJournalsOnCalendar = false;
    Data.LoadJournalsIntoScheduler();
    EXPECT_TRUE(OverlayCaptions(storage, ekJournal).isEmpty());
    options.OverlayJournalsOnCalendar = true;
}
