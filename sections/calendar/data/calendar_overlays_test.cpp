// The calendar's overlays on a local file: tasks by owner, due date, type
// and flag marker with their values and the write-back of a move;
// birthdays and anniversaries with their days, ages and reminders; journal
// pages of the last year; the full refresh keeping a hidden resource hidden
// and ending cleanly when a step fails.
#include "sections/calendar/data/calendar_overlays_scenario.h"
#include "sections/calendar/data/calendar_test_support.h"

#include <QApplication>

#include <stdexcept>

namespace {

class CalendarOverlays : public CalendarDataTest {
protected:
    int RowValue(const std::string& Sql) { return Query(Sql)->GetAsInteger("V"); }
    TDateTime RowDate(const std::string& Sql) { return Query(Sql)->GetAsDateTime("V"); }
};

TEST_F(CalendarOverlays, TasksShowByOwnerDueDateTypeAndFlagAndAMoveIsWrittenBack)
{
    Open();
    ASSERT_TRUE(module_->SignedIn());
    WalkTaskOverlay(*module_, *data_, [this](const std::string& Sql) { return RowValue(Sql); },
                    [this](const std::string& Sql) { return RowDate(Sql); });
}

TEST_F(CalendarOverlays, BirthdaysAnniversariesAndJournalPagesFallOnTheirDays)
{
    Open();
    WalkDateOverlays(*module_, *data_);
    EXPECT_TRUE(dialogs_.isEmpty()) << dialogs_.join("\n").toStdString();
}

TEST_F(CalendarOverlays, OverlaysNeedTheirSectionsRight)
{
    Open();
    SetTestClock(OverlayDay(2026, 3, 2, 9));
    AddOverlayTask(*module_, {"Mine", OverlayDay(2026, 3, 2), OverlayDay(2026, 3, 3)});
    AddOverlayContact(*module_, "Today, Tom", OverlayDay(1990, 3, 2), 0);
    AddOverlayJournal(*module_, "Page", OverlayDay(2026, 3, 1), OverlayDay(2026, 3, 1));
    data_->RefreshCalendar();
    Storage().EnsureAllLoaded();
    ASSERT_EQ(Storage().EventCount(), 3);
    // Without the rights, nothing of those kinds is touched: the events stay.
    const auto permissions = module_->CurrentUser.Permissions;
    module_->CurrentUser.IsAdministrator = false;
    module_->CurrentUser.Permissions = QByteArray(308, '\0');
    data_->LoadTasksIntoScheduler();
    data_->LoadBirthdaysIntoScheduler();
    data_->LoadJournalsIntoScheduler();
    EXPECT_EQ(Storage().EventCount(), 3);
    module_->CurrentUser.Permissions = permissions;
}

TEST_F(CalendarOverlays, AFullRefreshKeepsAHiddenResourceHiddenAndEndsCleanlyWhenAStepFails)
{
    Open();
    Exec("INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Ann', 'R-Ann', TRUE);"
         "INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Bob', 'R-Bob', TRUE);");
    module_->CurrentUser.IsAdministrator = true;
    data_->RefreshCalendar();
    TSchedulerResources& resources = Storage().Resources();
    ASSERT_EQ(resources.Count(), 2);
    resources.SetVisible(resources.IndexOf("R-Bob"), false);
    data_->RefreshCalendar();
    ASSERT_EQ(resources.Count(), 2);
    EXPECT_FALSE(resources.Item(resources.IndexOf("R-Bob")).Visible);
    EXPECT_TRUE(resources.Item(resources.IndexOf("R-Ann")).Visible);
    EXPECT_FALSE(data_->CalendarRefreshing);

    // A step that raises: the refresh is told, ends and can run again.
    SetTestClock(OverlayDay(2026, 3, 2, 9));
    AddOverlayTask(*module_, {"Mine", OverlayDay(2026, 3, 2), OverlayDay(2026, 3, 3)});
    data_->ApplyResourceWorkTimes = [] { throw std::runtime_error("the work times broke"); };
    data_->RefreshCalendar();
    EXPECT_FALSE(data_->CalendarRefreshing);
    ASSERT_EQ(dialogs_.size(), 1);
    EXPECT_TRUE(dialogs_[0].contains("the work times broke")) << dialogs_[0].toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    data_->ApplyResourceWorkTimes = {};

    // A table the test took away: its loader tells, the others still load.
    module_->TaskEvents->SetActive(false);
    Exec("DROP TABLE TaskEvents");
    dialogs_.clear();
    Add("Dentist", OverlayDay(2026, 3, 2, 10), OverlayDay(2026, 3, 2, 11));
    // A view shows the day: the refresh reads its tasks.
    Storage().EnsureRange(OverlayDay(2026, 3, 2), OverlayDay(2026, 3, 3), true);
    data_->RefreshCalendar();
    EXPECT_FALSE(data_->CalendarRefreshing);
    ASSERT_EQ(dialogs_.size(), 1);
    EXPECT_TRUE(dialogs_[0].startsWith("The tasks could not be read from the database:")) << dialogs_[0].toStdString();
    EXPECT_NE(Find("Dentist"), nullptr);
    EXPECT_FALSE(resources.Item(resources.IndexOf("R-Bob")).Visible);
}

}  // namespace
