// The data module's calendar slice on a local file: appointments written
// with every column, loaded back value for value, edited and deleted; the
// cap; the full-text hooks; the reminder tick's conditions; the resources a
// user sees. The visibility rules as tables.
#include "sections/calendar/data/calendar_rules.h"
#include "sections/calendar/data/calendar_test_support.h"

#include "platform/scheduler/recurrence_info.h"

namespace {

// ---- The rules.

TEST(CalendarRules, TimeBlockLinksNameWholeLinesOnly)
{
    // Lines are parted by CR LF and the last one has no end here. A key has to match from a line's
    // start to its end, so "ob" (inside "Bob") and "Bobby" (longer than "Bob") both fail.
    const QString links = "Bob\r\nCarol\r\nR-Dave";
    // The two-line key does occur in the text as it stands, yet it is refused because it names no
    // single line. An empty key matches nothing, and "bob" fails because case counts.
    struct Case {
        const char* key;
        bool held;
    } cases[] = {{"Bob", true}, {"Carol", true}, {"R-Dave", true}, {"Bobby", false}, {"ob", false},
                 {"Bob\r\nCarol", false}, {"", false}, {"bob", false}};
    for (const Case& c : cases)
        EXPECT_EQ(TimeBlockLinksHold(links, c.key), c.held) << c.key;
    EXPECT_TRUE(TimeBlockLinksHold("Bob", "Bob"));  // a last line without its end
}

TEST(CalendarRules, WhoseRemindersAUserGets)
{
    // The flags are, in order: signed in, holding the calendar right, and seeing everyone's. Then
    // come the user's own resource key and the linked keys, one to a line.
    TCalendarViewer plain{true, true, false, "R-Ann", "Bob\r\n"};
    TCalendarViewer admin{true, true, true, "Administrator", ""};
    TCalendarViewer noCalendar{true, false, false, "R-Ann", "Bob\r\n"};
    TCalendarViewer signedOut{false, true, false, "R-Ann", ""};
    // The right and the sign-in come before everything else: an event without a resource reminds
    // every user, but not one who lacks either of them.
    struct Case {
        const char* name;
        const TCalendarViewer* viewer;
        const char* resource;
        bool shown;
    } cases[] = {
        {"the administrator sees every reminder", &admin, "R-Zed", true},
        {"an event without a resource reminds every user", &plain, "", true},
        {"a user's own events", &plain, "R-Ann", true},
        {"an allowed user's events", &plain, "Bob", true},
        {"not a user whose key only begins alike", &plain, "Bobby", false},
        {"not another user's", &plain, "R-Zed", false},
        {"nothing without the calendar right", &noCalendar, "", false},
        {"nothing while nobody is signed in", &signedOut, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppointmentReminderShownTo(*c.viewer, c.resource), c.shown) << c.name;
}

TEST(CalendarRules, WhichResourcesAUserSees)
{
    TCalendarViewer plain{true, true, false, "R-Ann", "R-Bob\r\nR-Carl\r\n"};
    TCalendarViewer manager{true, true, true, "R-Max", ""};
    for (const char* key : {"R-Ann", "R-Bob", "R-Carl"})
        EXPECT_TRUE(ResourceVisibleTo(plain, key)) << key;
    // "R-Bobby" only begins like the linked "R-Bob". The empty key is no resource to be seen,
    // whereas a reminder with an empty resource is shown to every user with the right.
    for (const char* key : {"R-Bobby", "R-Dan", ""})
        EXPECT_FALSE(ResourceVisibleTo(plain, key)) << key;
    // The third flag alone decides here: the manager has no links and "R-Dan" is not their own
    // key.
    EXPECT_TRUE(ResourceVisibleTo(manager, "R-Dan"));
}

// ---- The slice on a file.

class CalendarData : public CalendarDataTest {};

TEST_F(CalendarData, ANewAppointmentIsWrittenWithEveryColumn)
{
    Open();
    // The clock is fixed before anything is written, because the change marker and the three
    // bookkeeping dates of the row are compared with 08:00 exactly.
    SetTestClock(CalAt(2026, 2, 10, 8, 0));
    // With this mode the post itself fills the word index, so the lookups below need no separate
    // indexing run.
    module_->Options.IndexBuildMode = 1;
    auto made = Storage().CreateEvent();
    TSchedulerEventData& values = made->NewData();
    values.Caption = "Dentist";
    values.Location = "Main St";
    values.Finish = CalAt(2026, 2, 10, 10, 30);
    values.SetEnabled(true);
    values.SetReminder(true);
    // The lead is given in minutes before the start, and the row must hold both the lead and the
    // moment it works out to: 10:00 less 15 minutes is 09:45.
    values.SetReminderMinutesBeforeStart(15);
    values.SetStart(CalAt(2026, 2, 10, 10));
    values.State = tlsBusy;
    values.LabelColor = 0x00FF00;
    values.Extension.FontStyle = "BI";
    values.Extension.Flag = 3;
    values.Message = "Bring the card";
    // Its kind not set: an appointment all the same.
    TSchedulerEvent* event = Storage().PostEvent(std::move(made));
    // An assertion that ends the test, since the lines after it use the pointer.
    ASSERT_NE(event, nullptr);
    EXPECT_GT(event->ItemId(), 0);
    EXPECT_EQ(event->ItemKind(), ekAppointment);
    EXPECT_EQ(event->StorageId(), event->ItemId());
    EXPECT_EQ(module_->CurrentAppointmentID, event->ItemId());
    // The caller set no EventId. One of 36 characters is supplied on the way, and the row must
    // carry the same text.
    EXPECT_EQ(event->Data().Extension.EventId.size(), 36);
    // Marked as changed and, in this indexing mode, indexed at once.
    EXPECT_EQ(ChangeMarker(), "10-02-2026 08:00:00");
    // The lookup is in lower case although the caption is "Dentist", and "card" comes from the
    // notes, so both texts are indexed. A result of zero or more means the word was found for this
    // row.
    EXPECT_GE(IndexedAt("dentist", event->ItemId()), 0);
    EXPECT_GE(IndexedAt("card", event->ItemId()), 0);

    // The row is read by a query of its own, so the checks see what the database holds and not
    // what the store remembers.
    auto row = Query("SELECT * FROM DayViewEvents WHERE id = " + std::to_string(event->ItemId()));
    ASSERT_FALSE(row->GetEof());
    EXPECT_EQ(row->GetAsWideString("Subject"), "Dentist");
    EXPECT_EQ(row->GetAsWideString("Location"), "Main St");
    // Dates are numbers counted in days, so the tolerance of 1e-6 is a little under a tenth of a
    // second.
    EXPECT_NEAR(row->GetAsDateTime("StartDate"), CalAt(2026, 2, 10, 10), 1e-6);
    EXPECT_NEAR(row->GetAsDateTime("EndDate"), CalAt(2026, 2, 10, 10, 30), 1e-6);
    EXPECT_NEAR(row->GetAsDateTime("ReminderDate"), CalAt(2026, 2, 10, 9, 45), 1e-6);
    // Options is a set of bits: 1 for all day, 2 for enabled, 4 for reminder. Enabled and reminder
    // were set, so 2 + 4 = 6. The Reminder column repeats the last bit and has to agree with it.
    EXPECT_EQ(row->GetAsInteger("Options"), 6);
    EXPECT_TRUE(row->GetAsBoolean("Reminder"));
    EXPECT_EQ(row->GetAsInteger("AlarmLeadIndex"), 15);
    EXPECT_EQ(row->GetAsInteger("State"), tlsBusy);
    EXPECT_EQ(row->GetAsFloat("BackColor"), 0x00FF00);
    EXPECT_EQ(row->GetAsWideString("FontStyle"), "BI");
    EXPECT_EQ(row->GetAsInteger("flag1"), 3);
    EXPECT_EQ(row->GetWideMemo("Notes"), "Bring the card");
    EXPECT_EQ(row->GetAsWideString("EventID"), event->Data().Extension.EventId);
    // No resource was given, so the column stays empty, which the reminder rule reads as an event
    // for every user.
    EXPECT_TRUE(row->GetAsWideString("ResourceID").isEmpty());
    EXPECT_NEAR(row->GetAsDateTime("CreatedOn"), CalAt(2026, 2, 10, 8), 1e-6);
    EXPECT_NEAR(row->GetAsDateTime("LastModificationTime"), CalAt(2026, 2, 10, 8), 1e-6);
    EXPECT_NEAR(row->GetAsDateTime("LastIndexTime"), CalAt(2026, 2, 10, 8), 1e-6);
    const std::unique_ptr<TStream> blob = row->CreateBlobStream("RecurrenceInfo", TBlobStreamMode::bmRead);
    ASSERT_TRUE(blob);
    // An event that does not repeat still stores a full recurrence record of 40 bytes.
    EXPECT_EQ(blob->Size(), 40);
}

TEST_F(CalendarData, AnUpdateBracketMarksTheFullTextChangeOnceAtItsEnd)
{
    // An import posts thousands of events in one bracket: the change mark is
    // written at its end (with the time then), not once per row. Empty
    // notes leave a new row's memo columns unwritten, and read back empty.
    Open();
    SetTestClock(CalAt(2026, 2, 10, 8, 0));
    // Each BeginUpdate needs its EndUpdate; the mark for the full-text change waits for that call.
    Storage().BeginUpdate();
    for (int n = 0; n < 3; ++n) {
        auto made = Storage().CreateEvent();
        TSchedulerEventData& values = made->NewData();
        values.Caption = QStringLiteral("Imported %1").arg(n);
        // The events start at 09:00 on the 11th, 12th and 13th, one day for each pass.
        values.SetStart(CalAt(2026, 2, 11 + n, 9));
        values.Finish = CalAt(2026, 2, 11 + n, 10);
        values.SetEnabled(true);
        ASSERT_NE(Storage().PostEvent(std::move(made)), nullptr);
    }
    // Three posts are done and the marker is still empty, so no post has written it.
    EXPECT_EQ(ChangeMarker(), "");
    // Five minutes pass before the bracket closes. A mark of 08:05 can then only come from the
    // end, as one made by a post would say 08:00.
    SetTestClock(CalAt(2026, 2, 10, 8, 5));
    Storage().EndUpdate();
    EXPECT_EQ(ChangeMarker(), "10-02-2026 08:05:00");
    auto rows = Query("SELECT COUNT(*) AS n FROM DayViewEvents WHERE Subject LIKE 'Imported %'");
    // The bracket gathers the mark, not the events: each post has a row of its own.
    EXPECT_EQ(rows->GetAsInteger("n"), 3);
    auto row = Query("SELECT Notes, Attachments FROM DayViewEvents WHERE Subject = 'Imported 0'");
    ASSERT_FALSE(row->GetEof());
    EXPECT_EQ(row->GetWideMemo("Notes"), "");
    EXPECT_EQ(row->GetWideMemo("Attachments"), "");
}

TEST_F(CalendarData, EditingAndDeletingReachTheRow)
{
    Open();
    TSchedulerEvent* event = Add("Dentist", CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 10, 30));
    const int id = event->ItemId();
    EXPECT_EQ(IndexRows(id), 0);  // saved before indexing at once was chosen
    module_->Options.IndexBuildMode = 1;
    // This is a copy, so the event changes only when ModifyEvent is given the new values. The same
    // copy is altered again for the second edit.
    TSchedulerEventData values = event->Data();
    values.Finish = CalAt(2026, 2, 11, 14, 30);
    // Only start and finish are moved. The reminder date has to follow by itself, keeping its 15
    // minutes: 14:00 becomes 13:45.
    values.SetStart(CalAt(2026, 2, 11, 14));
    Storage().ModifyEvent(event, values);
    // The change is indexed at once; a second change indexes it again in
    // place of its old rows.
    EXPECT_GE(IndexedAt("dentist", id), 0);
    const int rows = IndexRows(id);
    EXPECT_GT(rows, 0);
    values.Caption = "Dentist Appointment";
    Storage().ModifyEvent(event, values);
    // The new caption adds one word. Had the old index rows been left in place, the count would be
    // twice the old one plus one.
    EXPECT_EQ(IndexRows(id), rows + 1);
    EXPECT_GE(IndexedAt("appointment", id), 0);
    auto row = Query("SELECT * FROM DayViewEvents WHERE id = " + std::to_string(id));
    EXPECT_NEAR(row->GetAsDateTime("StartDate"), CalAt(2026, 2, 11, 14), 1e-6);
    EXPECT_NEAR(row->GetAsDateTime("EndDate"), CalAt(2026, 2, 11, 14, 30), 1e-6);
    EXPECT_NEAR(row->GetAsDateTime("ReminderDate"), CalAt(2026, 2, 11, 13, 45), 1e-6);
    // The appointment's links go with it, from either end.
    ASSERT_TRUE(module_->AddLinkRecord(3000, id, 5, 4000));
    ASSERT_TRUE(module_->AddLinkRecord(2000, 7, id, 3000));
    ASSERT_TRUE(module_->AddLinkRecord(4000, id, 5, 4000));  // a task of the same id stays linked
    Storage().DeleteEvent(event);
    EXPECT_EQ(Count("DayViewEvents"), 0);
    // Three links were added. The two that pair this id with 3000 are gone, one with the
    // appointment at its first end and one at its second; the link pairing the same number with
    // 4000 remains, so ids are matched together with their kind.
    EXPECT_EQ(Count("Links"), 1);
    EXPECT_EQ(module_->CountLinks(id, 3000), 0);
    EXPECT_TRUE(dialogs_.isEmpty()) << dialogs_.join('\n').toStdString();
}

TEST_F(CalendarData, RowsLoadValueForValueAndAnUnchangedEventWritesTheSameBytes)
{
    Open();
    // The bytes run 200, 197, 194 and so on down to 83, all different, so a field that was moved,
    // dropped or rebuilt on the way would show in the comparison at the end.
    QByteArray recurrence(40, '\0');
    for (int i = 0; i < 40; ++i)
        recurrence[i] = static_cast<char>(200 - i * 3);
    const std::string hex40 = recurrence.toHex().toStdString();
    // The rows are inserted by SQL so that loading is tested apart from the store's own writing.
    // Two hex digits make a byte: 78 digits give a record of 39 bytes and 82 give 41, one on
    // either side of the proper 40. The third row's Options of 9 is 8 + 1, and the 8 is no known
    // bit.
    Exec("INSERT INTO DayViewEvents (Subject, StartDate, EndDate, Options, BackColor, FontStyle, Notes, "
         "RecurrenceInfo, ResourceID, AlarmLeadIndex, EventType, State, GenericType, GenericCategory, Contact, "
         "FontColor, flag1, AlarmFileName, Attachments, ParentID, RecurrenceIdNum, EventID) VALUES "
         "('Forty', TODATE('2026-02-10 10:00:00', 'YYYY-MM-DD HH24:NN:SS'), TODATE('2026-02-10 11:00:00', 'YYYY-MM-DD HH24:NN:SS'), 7, 255, 'UB', '<?xml version=\"1.0\"?><rvxml/>', "
         "TOBLOB('" + hex40 + "', HEX), 'R-Bob', 30, 1, 3, 4, 5, 'Ann', 128, 9, '/s/a.wav', 'a\tb', 2, 6, 'E1');"
         "INSERT INTO DayViewEvents (Subject, StartDate, EndDate, Options, Notes, RecurrenceInfo) VALUES "
         "('ThirtyNine', TODATE('2026-02-11 09:00:00', 'YYYY-MM-DD HH24:NN:SS'), TODATE('2026-02-11 09:30:00', 'YYYY-MM-DD HH24:NN:SS'), 2, 'plain words', TOBLOB('" + std::string(78, 'a') + "', HEX));"
         "INSERT INTO DayViewEvents (Subject, StartDate, EndDate, Options, RecurrenceInfo) VALUES "
         "('FortyOne', TODATE('2026-02-12 09:00:00', 'YYYY-MM-DD HH24:NN:SS'), TODATE('2026-02-12 09:30:00', 'YYYY-MM-DD HH24:NN:SS'), 9, TOBLOB('" + std::string(82, 'b') + "', HEX));");
    data_->LoadAppointmentsIntoScheduler();
    // February is asked for by no view: only the series row is there; the
    // others come when every row is asked for.
    EXPECT_EQ(Storage().EventCount(), 1);
    Storage().EnsureAllLoaded();
    ASSERT_EQ(Storage().EventCount(), 3);
    const TSchedulerEvent* forty = Find("Forty");
    ASSERT_TRUE(forty);
    const TSchedulerEventData& d = forty->Data();
    // All three bits are set: 1 + 2 + 4 = 7.
    EXPECT_EQ(d.Options, 7);
    EXPECT_TRUE(d.AllDay() && d.Enabled() && d.Reminder());
    EXPECT_EQ(d.LabelColor, 255);
    EXPECT_EQ(d.Extension.FontStyle, "UB");
    EXPECT_EQ(d.Message, "<?xml version=\"1.0\"?><rvxml/>");
    EXPECT_EQ(d.ResourceID, "R-Bob");
    EXPECT_EQ(d.ReminderMinutesBeforeStart, 30);
    EXPECT_EQ(d.EventType, 1);
    EXPECT_EQ(d.State, 3);
    EXPECT_EQ(d.Extension.Type, 4);
    EXPECT_EQ(d.Extension.Category, 5);
    EXPECT_EQ(d.Extension.Contact, "Ann");
    EXPECT_EQ(d.Extension.FontColor, 128);
    EXPECT_EQ(d.Extension.Flag, 9);
    EXPECT_EQ(d.Extension.AlarmFile, "/s/a.wav");
    EXPECT_EQ(d.Extension.Attachments, "a\tb");
    EXPECT_EQ(d.ParentID, 2);
    EXPECT_EQ(d.RecurrenceIndex, 6);
    EXPECT_EQ(d.Extension.EventId, "E1");
    EXPECT_EQ(d.Extension.ItemKind, ekAppointment);
    EXPECT_EQ(forty->StorageId(), forty->ItemId());
    EXPECT_EQ(Find("ThirtyNine")->Data().Message, "plain words");
    // Only the three stored bits are kept.
    EXPECT_EQ(Find("FortyOne")->Data().Options, 1);
    // A recurrence record that is not exactly 40 bytes long is not read in part; the event gets
    // the default recurrence for its own start.
    for (const char* name : {"ThirtyNine", "FortyOne"}) {
        const TRecurrenceInfo& info = Find(name)->Data().Recurrence;
        EXPECT_TRUE(info == TRecurrenceInfo::Default(Find(name)->Start())) << name;
    }
    // Written back unchanged: the same 40 bytes.
    TSchedulerEvent* event = Find("Forty");
    // The event is given its own data back. The row is still written, which makes this a round
    // trip through decoding and encoding.
    Storage().ModifyEvent(event, event->Data());
    auto row = Query("SELECT * FROM DayViewEvents WHERE Subject = 'Forty'");
    const std::unique_ptr<TStream> blob = row->CreateBlobStream("RecurrenceInfo", TBlobStreamMode::bmRead);
    const std::vector<uint8_t> bytes = blob->ReadAll();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())), recurrence);
    EXPECT_EQ(row->GetAsInteger("Options"), 7);
    EXPECT_TRUE(row->GetAsBoolean("Reminder"));
    EXPECT_EQ(row->GetWideMemo("Notes"), "<?xml version=\"1.0\"?><rvxml/>");
}

TEST_F(CalendarData, ALoadStopsAtTheCapAndSaysSoOnce)
{
    Open();
    std::string sql;
    for (int i = 0; i < 10; ++i)
        sql += "INSERT INTO DayViewEvents (Subject, StartDate, EndDate) VALUES ('E" + std::to_string(i)
               + "', TODATE('2026-02-10 10:00:00', 'YYYY-MM-DD HH24:NN:SS'), TODATE('2026-02-10 11:00:00', 'YYYY-MM-DD HH24:NN:SS'));";
    Exec(sql);
    // Ten rows are waiting and the cap is half of that, so the load has to stop partway.
    data_->AppointmentCap = 5;
    // Texts shown before this point must not count, since the whole list is compared below.
    statusTexts_.clear();
    data_->LoadAppointmentsIntoScheduler();
    Storage().EnsureAllLoaded();
    EXPECT_EQ(Storage().EventCount(), 5);
    // Both the load and the request for all rows may run into the cap, yet the list holds the
    // message a single time.
    EXPECT_EQ(statusTexts_, QStringList{kAppointmentCapMessage});
    // The loading flag must be lowered on the early way out too.
    EXPECT_FALSE(data_->SchedulerLoading);
}

TEST_F(CalendarData, LoadersReturnWithoutADatabaseAndClosingEmptiesTheStore)
{
    // Nothing has been opened yet, so the loader has to come back quietly and leave the store
    // empty.
    data_->LoadAppointmentsIntoScheduler();
    EXPECT_EQ(Storage().EventCount(), 0);
    Open();
    Add("A", CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 11));
    // 09:50 lies after the reminder time of 09:45, so the tick leaves one reminder pending and
    // Close has both an event and a reminder to clear.
    SetTestClock(CalAt(2026, 2, 10, 9, 50));
    module_->ReminderTimerTimer();
    EXPECT_EQ(Storage().Reminders().Pending().size(), 1u);
    Close();
    EXPECT_EQ(Storage().EventCount(), 0);
    EXPECT_TRUE(Storage().Reminders().Pending().empty());
}

TEST_F(CalendarData, TheTickChecksRemindersOnlyWhenItMay)
{
    Open();
    Add("A", CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 11));
    // The reminder is due at 09:45:00 and this tick comes ten seconds early.
    SetTestClock(CalAt(2026, 2, 10, 9, 44, 50));
    module_->ReminderTimerTimer();
    EXPECT_TRUE(Storage().Reminders().Pending().empty());
    SetTestClock(CalAt(2026, 2, 10, 9, 46));
    // The reminder is due by now but held back. It is not lost: the first tick after the option is
    // turned off finds it.
    module_->Options.DoNotDisturb = true;
    module_->ReminderTimerTimer();
    EXPECT_TRUE(Storage().Reminders().Pending().empty());
    module_->Options.DoNotDisturb = false;
    SetTestClock(CalAt(2026, 2, 10, 9, 47));
    module_->ReminderTimerTimer();
    EXPECT_EQ(Storage().Reminders().Pending().size(), 1u);
}

TEST_F(CalendarData, ADismissAndASnoozeAreWrittenAtOnce)
{
    Open();
    TSchedulerEvent* a = Add("A", CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 11));
    TSchedulerEvent* b = Add("B", CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 11));
    // Both events have a reminder time of 09:45, so a single tick at 09:46 brings up the two of
    // them.
    SetTestClock(CalAt(2026, 2, 10, 9, 46));
    module_->ReminderTimerTimer();
    ASSERT_EQ(Storage().Reminders().Pending().size(), 2u);
    Storage().Reminders().Dismiss(*a);
    // The five minutes count from now, not from the event's start or its earlier reminder: 09:46
    // becomes 09:51.
    Storage().Reminders().Snooze(*b, 5, Now());
    auto rowA = Query("SELECT * FROM DayViewEvents WHERE Subject = 'A'");
    // Dismissing takes away the reminder bit and leaves the event enabled: 6 - 4 = 2. The snoozed
    // event keeps its 6.
    EXPECT_EQ(rowA->GetAsInteger("Options"), 2);
    EXPECT_FALSE(rowA->GetAsBoolean("Reminder"));
    auto rowB = Query("SELECT * FROM DayViewEvents WHERE Subject = 'B'");
    EXPECT_NEAR(rowB->GetAsDateTime("ReminderDate"), CalAt(2026, 2, 10, 9, 51), 1e-6);
    EXPECT_EQ(rowB->GetAsInteger("Options"), 6);
}

TEST_F(CalendarData, ResourcesAUserSeesAndTheirRecords)
{
    // Four visible users and one hidden, written before the file opens.
    Open();
    // 30 December 1899 is day zero of the date type, so these values carry a time of day and
    // nothing else. Bobby's key begins like Bob's, to show that a link to "R-Bob" does not bring
    // him in.
    Exec("INSERT INTO Resources (Caption, ResourceID, Visible, ImageIndex, Mon_IsWorkDay, Mon_DayBegins, Mon_DayEnds) "
         "VALUES ('Ann', 'R-Ann', TRUE, 4, TRUE, TODATE('1899-12-30 08:00:00', 'YYYY-MM-DD HH24:NN:SS'), TODATE('1899-12-30 16:00:00', 'YYYY-MM-DD HH24:NN:SS'));"
         "INSERT INTO Resources (Caption, ResourceID, Visible, ImageIndex) VALUES ('Bob', 'R-Bob', TRUE, 5);"
         "INSERT INTO Resources (Caption, ResourceID, Visible, ImageIndex) VALUES ('Bobby', 'R-Bobby', TRUE, 6);"
         "INSERT INTO Resources (Caption, ResourceID, Visible, ImageIndex) VALUES ('Carl', 'R-Carl', TRUE, 7);"
         "INSERT INTO Resources (Caption, ResourceID, Visible, ImageIndex) VALUES ('Hidden', 'R-Hid', FALSE, 8);");
    struct Case {
        const char* name;
        bool administrator, manager;
        const char* own;
        const char* links;
        QStringList seen;
    } cases[] = {
        {"a plain user and two allowed", false, false, "R-Ann", "R-Bob\r\nR-Carl\r\n", {"R-Ann", "R-Bob", "R-Carl"}},
        {"a manager", false, true, "R-Max", "", {"R-Ann", "R-Bob", "R-Bobby", "R-Carl"}},
        {"the administrator", true, false, "Administrator", "", {"R-Ann", "R-Bob", "R-Bobby", "R-Carl"}},
    };
    // The cases run on one module without clearing it, so each load has to replace the list of the
    // case before and not add to it.
    for (const Case& c : cases) {
        module_->CurrentUser.IsAdministrator = c.administrator;
        module_->CurrentUser.IsManager = c.manager;
        module_->CurrentUser.ResourceID = c.own;
        module_->CurrentUser.TimeBlockLinks = c.links;
        int workTimes = 0;
        // The hook counts its calls: one load asks for the work times to be applied once.
        data_->ApplyResourceWorkTimes = [&] { ++workTimes; };
        data_->LoadSchedulerResources();
        QStringList seen;
        for (int i = 0; i < Storage().Resources().Count(); ++i)
            seen << Storage().Resources().Item(i).ResourceID;
        EXPECT_EQ(seen, c.seen) << c.name;
        // The module keeps its own records beside the store's resources, and the two must cover
        // the same users.
        EXPECT_EQ(int(module_->CalendarResources.size()), c.seen.size()) << c.name;
        EXPECT_EQ(workTimes, 1) << c.name;
        for (const QString& key : c.seen)
            EXPECT_NE(module_->FindResourceData(key), nullptr) << c.name << key.toStdString();
    }
    // The administrator's case ran last, so its resources are the ones still loaded here.
    const Tdm::TdvResData* ann = module_->FindResourceData("R-Ann");
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->Caption, "Ann");
    EXPECT_EQ(ann->Position, 0);
    EXPECT_TRUE(ann->IsWorkDay[0]);
    // Times are fractions of a day: 08:00 is 8/24. Index 0 is Monday, the day the row was given.
    EXPECT_NEAR(ann->DayBegins[0], 8.0 / 24, 1e-6);
    EXPECT_NEAR(ann->DayEnds[0], 16.0 / 24, 1e-6);
    EXPECT_EQ(Storage().Resources().ImageIndex(Storage().Resources().IndexOf("R-Ann")), 4);
    // An unknown key yields picture 1 rather than an error.
    EXPECT_EQ(data_->ResourceImageIndex("R-Nobody"), 1);
}

}  // namespace
