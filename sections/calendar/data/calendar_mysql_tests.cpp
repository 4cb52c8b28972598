// The calendar slice on a MariaDB server (the data front's fixture): an
// appointment created, edited, deleted and loaded again, its row read by the
// mariadb client; and a write to a server that was stopped, which is told
// and leaves the store showing nothing the database does not hold; a weekly
// series with its rows of deleted and changed occurrences; the resources'
// order and visibility kept in the database's own section of the state file
// across the refresh.
#include "app/datamodule/dm.h"
#include "app/settings/database_state.h"
#include "foundation/settings/velm_registry.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/data/calendar_mysql_test_support.h"
#include "sections/calendar/data/calendar_series_scenario.h"
#include "sections/calendar/data/calendar_overlays_scenario.h"
#include "data/front/velm_db_query.h"
#include "testing/support/outside_reference.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

// Opens the database on the given server. Every setting is in place before SetConnected(true),
// which uses them. The port comes from the server object passed in, so a test with a server of its
// own reaches that one and not the shared one.
void connect(TVelmDB& Db, const MariaDbTestServer& On)
{
    Db.UseMySQL(MariaDbTestServer::kDatabase);
    Db.MySQLClient()->Host = "127.0.0.1";
    Db.MySQLClient()->Port = On.Port();
    Db.MySQLClient()->User = MariaDbTestServer::kUser;
    Db.MySQLClient()->SetPassword(MariaDbTestServer::kPassword);
    Db.SetConnected(true);
}

// Posts an appointment from 10:00 to 10:30 with a reminder 15 minutes ahead. The new event is
// moved into the storage, and the pointer returned is whatever PostEvent gave, so callers check it
// for null before use.
TSchedulerEvent* addDentist(TSchedulerStorage& Storage)
{
    auto event = Storage.CreateEvent();
    TSchedulerEventData& values = event->NewData();
    values.Caption = "Dentist";
    values.Finish = EncodeDateTime({2026, 2, 10}, {10, 30, 0, 0});
    values.SetEnabled(true);
    values.SetReminder(true);
    values.SetReminderMinutesBeforeStart(15);
    values.SetStart(EncodeDateTime({2026, 2, 10}, {10, 0, 0, 0}));
    values.Extension.ItemKind = ekAppointment;
    return Storage.PostEvent(std::move(event));
}

TEST(CalendarMySQL, CreateEditDeleteAndLoadAgain)
{
    REQUIRE_MARIADB_SERVER();
    // The schema is made afresh because the test later counts the rows of the whole table and
    // expects none.
    ASSERT_EQ(Server().Sql(FreshSchemaScript()).exitCode, 0);
    TCalendarServerModule on;
    ASSERT_TRUE(on.opened);
    Tdm& module = on.module;
    TCalendarData& data = on.data;
    QStringList& messages = on.messages;
    ASSERT_TRUE(module.SignedIn());
    TSchedulerStorage& storage = data.Storage();

    TSchedulerEvent* event = addDentist(storage);
    ASSERT_NE(event, nullptr);
    const int id = event->ItemId();
    ASSERT_GT(id, 0);
    const std::string where = " FROM DayViewEvents WHERE id = " + std::to_string(id);
    // The row is read through the server's own client, past the code under test. CONCAT_WS skips
    // NULL values, so a column left unwritten would shorten the text and fail the comparison. The
    // 6 is enabled (2) plus reminder (4); the last two numbers are the lengths of the event's id
    // and of its recurrence record.
    EXPECT_EQ(Server().Value("SELECT CONCAT_WS('|', Subject, StartDate, EndDate, Options, Reminder, AlarmLeadIndex, "
                             "ReminderDate, LENGTH(EventID), LENGTH(RecurrenceInfo))" + where),
              "Dentist|2026-02-10 10:00:00|2026-02-10 10:30:00|6|1|15|2026-02-10 09:45:00|36|40");

    TSchedulerEventData values = event->Data();
    values.Caption = "Dentist (moved)";
    values.Finish = EncodeDateTime({2026, 2, 11}, {14, 30, 0, 0});
    values.SetStart(EncodeDateTime({2026, 2, 11}, {14, 0, 0, 0}));
    storage.ModifyEvent(event, values);
    // The reminder moves along with the start although only the times and the caption were
    // changed: 14:00 less 15 minutes is 13:45.
    EXPECT_EQ(Server().Value("SELECT CONCAT_WS('|', Subject, StartDate, ReminderDate)" + where),
              "Dentist (moved)|2026-02-11 14:00:00|2026-02-11 13:45:00");

    // Loading replaces what the store held, so there is one event and not two. From here on the
    // event is fetched from the storage again instead of through the earlier pointer.
    data.LoadAppointmentsIntoScheduler();
    ASSERT_EQ(storage.EventCount(), 1) << messages.join('\n').toStdString();
    EXPECT_EQ(storage.Event(0)->Caption(), "Dentist (moved)");
    EXPECT_EQ(storage.Event(0)->ItemId(), id);
    EXPECT_EQ(storage.Event(0)->Data().Recurrence.Encode().size(), 40);

    storage.DeleteEvent(storage.Event(0));
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM DayViewEvents"), "0");
    // The server has already reported no rows; the second load shows that the store agrees.
    data.LoadAppointmentsIntoScheduler();
    EXPECT_EQ(storage.EventCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST(CalendarMySQL, AWeeklySeriesWithADeletedAndAMovedOccurrence)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_EQ(Server().Sql(FreshSchemaScript()).exitCode, 0);
    TCalendarServerModule on;
    ASSERT_TRUE(on.opened);
    // The scenario asks its questions through this function, which turns the server's text answer
    // into a number, so its SQL must yield a single numeric value.
    WalkWeeklySeries(on.data, [](const std::string& Sql) { return std::stoi(Server().Value(Sql)); }, on.messages);
}

TEST(CalendarMySQL, TheResourcesLayoutSurvivesTheRefresh)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_EQ(Server().Sql(FreshSchemaScript() + "INSERT INTO Resources (Caption, ResourceID, Visible) VALUES "
                                            "('Ann', 'R-Ann', TRUE), ('Bob', 'R-Bob', TRUE), ('Cleo', 'R-Cleo', TRUE);\n")
                  .exitCode,
              0);
    // Opened as the program opens a server's database, which names its state section.
    TCalendarTestEngine engine;
    QTemporaryDir dir;
    TCalendarServerModule::TBefore before{dir};
    QStringList messages;
    // The handler writes to the list above by reference, so the list has to be declared first and
    // outlive it.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        messages << dialog.MessageLabel->text();
        return 6;
    });
    // The module is declared after the engine, the home directory and the pictures. It needs them
    // when it is made, and since locals are destroyed in reverse order it is gone before they are.
    Tdm module;
    TCalendarData& data = InstallCalendarData(module);
    module.actOpenRemoteDatabaseExecute(TestServerConnection());
    ASSERT_TRUE(module.Connected()) << messages.join('\n').toStdString();
    // An administrator sees every visible resource, so all three load without any links being set
    // up.
    module.CurrentUser.IsAdministrator = true;
    TSchedulerResources& resources = data.Storage().Resources();
    data.LoadSchedulerResources();
    ASSERT_EQ(resources.Count(), 3);
    // The order of these two calls matters. Moving the third to the front turns Ann, Bob, Cleo
    // into Cleo, Ann, Bob, so index 1 now means Ann; hiding first would have hidden Bob.
    resources.Move(2, 0);
    resources.SetVisible(1, false);
    data.RefreshCalendar();
    QStringList order;
    // A hidden resource stays in the list and is marked here with a trailing minus, so one
    // comparison covers both order and visibility.
    for (int i = 0; i < resources.Count(); ++i)
        order << resources.Item(i).ResourceID + (resources.Item(i).Visible ? "" : "-");
    EXPECT_EQ(order, (QStringList{"R-Cleo", "R-Ann-", "R-Bob"}));
    // A server's database has no file: its section is the database's name.
    const QString section = module.DatabaseStateSectionName(module.EngineDatabaseFileName());
    EXPECT_EQ(section, QString::fromLatin1(MariaDbTestServer::kDatabase));
    // The state file is opened separately, to see what was written and not what the module holds
    // in memory. Its entries are named by the resource's key, so they do not depend on the
    // position.
    TvelmRegistry registry(DatabaseStatesFile());
    ASSERT_TRUE(registry.OpenKey(section, false));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Resource.R-Cleo.Position")), 0);
    EXPECT_FALSE(registry.ReadBool(QStringLiteral("Resource.R-Ann.Visible")));
    EXPECT_EQ(registry.ReadString(QStringLiteral("Resource.R-Bob.Name")), "Bob");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST(CalendarMySQL, AWriteToAStoppedServerIsToldAndNotShown)
{
    // A server of its own, which the test stops (by letting it go).
    auto own = std::make_unique<MariaDbTestServer>();
    if (!own->Available())
        return MissingReference(own->SkipReason());
    ASSERT_EQ(own->Sql(FreshSchemaScript()).exitCode, 0);
    TCalendarTestEngine engine;
    QTemporaryDir dir;
    ScopedEnvironment environment;
    // The home must be set before the module is made, as in the shared fixture.
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    UseProgramResources(ZentavoArtwork());
    QStringList messages;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        messages << dialog.MessageLabel->text();
        return 6;
    });
    Tdm module;
    TCalendarData& data = InstallCalendarData(module);
    connect(*module.Zentv, *own);
    ASSERT_TRUE(module.OpenTables());
    TSchedulerStorage& storage = data.Storage();
    // The first write is made while the server still runs, so the row exists and the later failure
    // can only come from the stop.
    TSchedulerEvent* event = addDentist(storage);
    ASSERT_NE(event, nullptr);
    ASSERT_GT(event->ItemId(), 0);
    // No message may be there yet, otherwise the one looked at after the failed write could be an
    // older one.
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // Letting go of the server stops it while the module still believes itself connected.
    own.reset();
    TSchedulerEventData values = event->Data();
    values.Caption = "Never stored";
    storage.ModifyEvent(event, values);
    // This has to end the test when it fails, because front() may not be called on an empty list.
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_FALSE(messages.front().isEmpty());
    // Loaded again: nothing the server did not store is shown.
    for (int i = 0; i < storage.EventCount(); ++i)
        EXPECT_NE(storage.Event(i)->Caption(), "Never stored");
    // The loop above accepts an empty store as well, since nothing can be read from a stopped
    // server. The loading flag must be down again whatever became of the reload.
    EXPECT_FALSE(data.SchedulerLoading);
}

// The overlays on the server: the task rule, the write-back of a move, the
// birthdays, anniversaries and journal pages as on a local file.
TEST(CalendarMySQL, TaskBirthdayAndJournalOverlaysAndTheTaskWriteBack)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_EQ(Server().Sql(FreshSchemaScript()).exitCode, 0);
    TCalendarServerModule on;
    ASSERT_TRUE(on.opened);
    ASSERT_TRUE(on.module.SignedIn());
    // Opens a query and hands it over to the caller, placed on its first row. The two functions
    // below read the column V, so the scenario's SQL has to name its result that way.
    const auto query = [&on](const std::string& Sql) {
        auto opened = std::make_unique<TVelmDBQuery>(on.module.Zentv.get());
        opened->GetSQL()->SetText(Sql);
        opened->Open();
        opened->First();
        return opened;
    };
    WalkTaskOverlay(on.module, on.data, [&](const std::string& Sql) { return query(Sql)->GetAsInteger("V"); },
                    [&](const std::string& Sql) { return query(Sql)->GetAsDateTime("V"); });
    // This runs on the same module after the task scenario, so it starts from whatever that one
    // left in the database and the store.
    WalkDateOverlays(on.module, on.data);
    EXPECT_TRUE(on.messages.isEmpty()) << on.messages.join('\n').toStdString();
    // The clock is not part of the module and does not go away with it; left set, it would carry
    // over into later tests in this process.
    ClearTestClock();
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt needs its application object before any widget is made, and the message dialogs hold
    // labels. It lives until all the tests have run.
    QApplication application(argc, argv);
    return mariadb_test::RunTestsWithMariaDbServer(argc, argv);
}
