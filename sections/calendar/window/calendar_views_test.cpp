// The calendar window's views, navigators and settings offscreen: the
// window as it opens without settings, the date navigator's selection
// driving the day view and its bold days, the period moves of every view,
// the current resource among many, the settings read back by Python's
// configparser and restored by a second window, and the pictures of the
// week, time grid, year and grouped views.
#include "sections/calendar/window/calendar_window_test_support.h"

#include "app/settings/app_settings.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/scheduler/date_navigator.h"
#include "platform/scheduler/resources_dialog.h"
#include "platform/scheduler/recurrence_info.h"

#include <QListWidget>
#include <QTextBrowser>
#include <QMenu>
#include <QTest>

namespace {

// Lets a test throw the window away and build another over the same settings file, so that what
// one window writes can be checked against what the next one reads. The navigator belongs to the
// window held by form_, so a reference to it must not be kept across CloseWindow or Reopen.
class CalendarViews : public CalendarWindow {
protected:
    // The window closed (its settings written) and a new one over what is
    // stored then.
    void CloseWindow()
    {
        form_->close();
        // Qt holds a deferred delete back until control returns to an event loop, and a test body
        // never does that by itself. Asking for this event type by name carries the deletion out
        // here, so the old window is gone before a new one is made.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // From here until OpenWindow has run, navigator() and dayPoint() have no window to work
        // on.
        form_ = nullptr;
    }
    void OpenWindow()
    {
        // Settings and module options that the window is to open with must be in place before this
        // point. The fixed size gives the pictures and the mouse points the same geometry in every
        // test.
        form_ = new TCalendarForm;
        form_->resize(1000, 700);
        form_->show();
    }
    void Reopen()
    {
        CloseWindow();
        OpenWindow();
    }
    // Adds Count resources numbered from zero, so number 7 becomes "User 007" with the ID "R-007".
    // The numbering starts again on each call, so a second call in one test would repeat the IDs.
    // Tests rely on a resource's number also being its index in the scheduler's list.
    void AddResources(int Count)
    {
        std::string sql;
        for (int i = 0; i < Count; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "'User %03d', 'R-%03d'", i, i);
            sql += std::string("INSERT INTO Resources (Caption, ResourceID, Visible) VALUES (") + name + ", TRUE);";
        }
        // The rows go straight into the table with one batch of statements, so the scheduler's own
        // list has to be loaded afterwards to know of them.
        Exec(sql);
        data_->LoadSchedulerResources();
    }
    // Puts one value into the Calendar section through a registry object of its own. Call it
    // between CloseWindow and OpenWindow: an open window writes its settings when it closes and
    // could replace the value, and a window already open has done its reading.
    void WriteSetting(const QString& Name, const QString& Value)
    {
        TvelmRegistry registry(MainSettingsFile());
        registry.OpenKey(QStringLiteral("Calendar"), true);
        registry.WriteString(Name, Value);
        registry.UpdateFile();
    }
    TDateNavigator& navigator() { return *form_->DateNavigator; }
    // The middle of a day's cell, for use as a mouse position in the navigator. The day should
    // belong to the months on show, which is why tests call SetDate before they click.
    QPoint dayPoint(TDateTime Day) { return navigator().Model().DayRectOf(Day).center(); }
};

TEST_F(CalendarViews, WithoutSettingsTheWindowOpensAsDesigned)
{
    EXPECT_TRUE(control().DayViewActive());
    EXPECT_EQ(control().SelectedDays().size(), 1u);
    EXPECT_TRUE(form_->Show1DayCalendar->isChecked());
    EXPECT_EQ(form_->RecordTabsTag, 0);
    EXPECT_EQ(form_->RecordTabs->TabIndex(), 0);
    EXPECT_EQ(navigator().Model().Columns(), 2);
    EXPECT_EQ(navigator().Model().Rows(), 1);
    EXPECT_TRUE(form_->Kept.ShowEventBalloon);
    EXPECT_TRUE(form_->actEventGradients->isChecked());
    EXPECT_FALSE(form_->DateNavigator->isHidden());
    EXPECT_FALSE(form_->PanelAppsDet->isHidden());
    // "SelectedDays.Count" 0: no day of the navigator is selected.
    EXPECT_TRUE(navigator().Model().Selection().empty());
    // The record tabs' panel is 32 darker than the face.
    const QColor face = form_->palette().color(QPalette::Button);
    const QColor tabs = form_->PanelRecordTabs->palette().color(QPalette::Window);
    // The darkening stops at zero: a face channel of 240 gives 208, one of 20 gives 0 and not a
    // negative number.
    EXPECT_EQ(tabs.red(), std::max(0, face.red() - 32));
    EXPECT_EQ(tabs.blue(), std::max(0, face.blue() - 32));
}

// The settings hold how many days were selected but not which ones, so the window has to pick the
// first day itself. It takes today, Tuesday 10 February, and not Monday 9 February, where the work
// week holding it would begin. The navigator must come up with the same five days selected as the
// view.
TEST_F(CalendarViews, FiveSelectedDaysWithModeOneReopenTheWorkWeekFromToday)
{
    CloseWindow();
    WriteSetting(QStringLiteral("SelectedDays.Count"), QStringLiteral("5"));
    WriteSetting(QStringLiteral("CalendarViewMode"), QStringLiteral("1"));
    // The clock stands on Tuesday 10 February 2026.
    OpenWindow();
    ASSERT_EQ(control().SelectedDays().size(), 5u);
    EXPECT_EQ(control().FirstSelectedDay(), CalAt(2026, 2, 10));
    EXPECT_TRUE(form_->Show5DayCalendar->isChecked());
    EXPECT_EQ(form_->ViewMode(), 1);
    EXPECT_EQ(navigator().Model().Selection().size(), 5u);
    EXPECT_EQ(navigator().Model().Selection().front(), CalAt(2026, 2, 10));
}

TEST_F(CalendarViews, TheGlobalStartOfWeekWinsOverTheWindowsOwn)
{
    CloseWindow();
    WriteSetting(QStringLiteral("StartOfTheWeek"), QStringLiteral("1"));
    // The two values differ on purpose: the stored one is 1 and the global one 2, so the checks
    // below show which of them was used.
    module_->Options.dnStartOfWeek = 2;
    OpenWindow();
    EXPECT_EQ(control().StartOfWeek(), 2);
    EXPECT_EQ(navigator().Model().StartOfWeek(), 2);
    form_->ShowWeekCalendar->trigger();
    // DayOfWeek counts from Sunday as 1, so 2 means that the week view opens on a Monday.
    EXPECT_EQ(DayOfWeek(control().SelectedDays().front()), 2);
}

// The same row of January is numbered under two settings for the first week of the year. The row
// runs from Monday 28 December 2026 to Sunday 3 January 2027. As the week of 1 January it is
// number 1. Counted instead from Monday 29 December 2025, the week holding 1 January 2026, it
// begins 364 days or 52 weeks later and is number 53.
TEST_F(CalendarViews, TheNavigatorsMonthsWeeksAndWeekNumbers)
{
    module_->Options.dnStartOfWeek = 2;
    module_->Options.dnShowWeekNumbers = true;
    struct Case {
        int firstWeekOfYear;
        int weekOfFirstRowOfJanuary;  // the row holding 1 January 2027 (a Friday)
    } cases[] = {{1, 1}, {3, 53}};
    for (const Case& c : cases) {
        module_->Options.dnFirstWeekOfYear = c.firstWeekOfYear;
        // The option is changed first and the window rebuilt after it, so each case is read by a
        // window that started with its value.
        Reopen();
        // A day after the months shown becomes the last month's.
        navigator().SetDate(CalAt(2027, 1, 15));
        // The checks below use month indexes 0 and 1, so the test stops here if there are not two
        // months. January takes the last place, which leaves December in the first.
        ASSERT_EQ(navigator().Model().MonthCount(), 2);
        EXPECT_EQ(navigator().Model().MonthStart(0), CalAt(2026, 12, 1));
        EXPECT_EQ(navigator().Model().MonthStart(1), CalAt(2027, 1, 1));
        EXPECT_EQ(navigator().Model().WeekDayOfColumn(0), 2);
        EXPECT_TRUE(navigator().Model().ShowWeekNumbers());
        EXPECT_EQ(navigator().Model().WeekNumber(1, 0), c.weekOfFirstRowOfJanuary) << c.firstWeekOfYear;
        // The view follows the one day clicked.
        EXPECT_EQ(control().SelectedDays(), (std::vector<TDateTime>{CalAt(2027, 1, 15)}));
    }
}

TEST_F(CalendarViews, AClickADragAndCtrlSelectDaysAndTheDayViewFollows)
{
    // Brings February into the navigator, with March beside it, so that all the days clicked below
    // have a cell.
    navigator().SetDate(CalAt(2026, 2, 10));
    QTest::mouseClick(&navigator(), Qt::LeftButton, {}, dayPoint(CalAt(2026, 2, 12)));
    EXPECT_EQ(control().SelectedDays(), (std::vector<TDateTime>{CalAt(2026, 2, 12)}));
    // Taken after the single click, so the comparison further down counts only the changes that
    // the drag causes.
    const int before = form_->NavigatorSelectionChanges;
    // A drag from Monday to Friday: the work week.
    QTest::mousePress(&navigator(), Qt::LeftButton, {}, dayPoint(CalAt(2026, 2, 16)));
    QTest::mouseMove(&navigator(), dayPoint(CalAt(2026, 2, 18)));
    QTest::mouseMove(&navigator(), dayPoint(CalAt(2026, 2, 20)));
    QTest::mouseRelease(&navigator(), Qt::LeftButton, {}, dayPoint(CalAt(2026, 2, 20)));
    ASSERT_EQ(control().SelectedDays().size(), 5u);
    EXPECT_EQ(control().FirstSelectedDay(), CalAt(2026, 2, 16));
    EXPECT_TRUE(form_->Show5DayCalendar->isChecked());
    EXPECT_EQ(form_->ViewMode(), 1);
    EXPECT_GT(form_->NavigatorSelectionChanges, before);
    // Ctrl adds days apart.
    QTest::mouseClick(&navigator(), Qt::LeftButton, Qt::ControlModifier, dayPoint(CalAt(2026, 3, 3)));
    const std::vector<TDateTime> days = control().SelectedDays();
    // The five days from 16 to 20 February stay selected and 3 March joins them as the last, which
    // makes six. The day view then shows six columns side by side, leaving out the days between.
    ASSERT_EQ(days.size(), 6u);
    EXPECT_EQ(days.back(), CalAt(2026, 3, 3));
    EXPECT_EQ(control().DayLayout().ColumnCount(), 6);
    // In the week view one day clicked keeps the week view on its week.
    form_->ShowWeekCalendar->trigger();
    QTest::mouseClick(&navigator(), Qt::LeftButton, {}, dayPoint(CalAt(2026, 3, 4)));
    EXPECT_TRUE(control().WeekViewActive());
    // 4 March 2026 is a Wednesday. The week view does not shrink to that day but starts on the
    // Monday of its week, 2 March.
    EXPECT_EQ(control().FirstSelectedDay(), CalAt(2026, 3, 2));
}

// One single event and one weekly series are stored, and the navigator must mark the day of the
// first and each occurrence of the second. Six Thursdays from 5 February are 5, 12, 19 and 26
// February and 5 and 12 March; with the dentist on 4 February that makes seven days.
TEST_F(CalendarViews, TheDaysOfEventsAreBoldRecurringOnesIncluded)
{
    AddThroughEditor("Dentist", CalAt(2026, 2, 4, 10), CalAt(2026, 2, 4, 11));
    // A weekly series on Thursdays from 5 February.
    auto series = Storage().CreateEvent();
    TSchedulerEventData& data = series->NewData();
    data.Caption = QStringLiteral("Choir");
    data.Start = CalAt(2026, 2, 5, 19);
    data.Finish = CalAt(2026, 2, 5, 20);
    data.EventType = etPattern;
    data.Recurrence = TRecurrenceInfo::Default(data.Start);
    data.Recurrence.Kind = rkWeekly;
    // The weekdays are a bit mask with Sunday as bit 0, so Thursday is bit 4. It has to agree with
    // the start date, and 5 February 2026 is a Thursday.
    data.Recurrence.OccurDays = 1 << 4;  // Thursday
    data.Recurrence.OccurrenceCount = 6;
    data.SetEnabled(true);
    data.Extension.ItemKind = ekAppointment;
    Storage().StartSeriesReminder(data);
    // Posting takes the event over, so everything is filled in through the data reference before
    // this line, and neither series nor data is used after it.
    ASSERT_NE(Storage().PostEvent(std::move(series)), nullptr);
    navigator().SetDate(CalAt(2026, 2, 10));
    std::vector<int> bold;
    // Each day becomes one number, month times 100 plus day, so 5 March is 305. Sorting makes the
    // order of the marks irrelevant, while the comparison of whole lists still fails on a missing,
    // extra or doubled day.
    for (TDateTime day : navigator().Model().Marked())
        bold.push_back(DecodeDate(day).day + 100 * DecodeDate(day).month);
    std::sort(bold.begin(), bold.end());
    EXPECT_EQ(bold, (std::vector<int>{204, 205, 212, 219, 226, 305, 312})) << ::testing::PrintToString(bold);
}

// Each row opens a view on a date, steps forward once and names the first day and the number of
// days expected. The work week and the week holding 10 February both begin on Monday 9 February,
// so one day on gives the 10th and seven days on give the 16th. January steps to the whole of
// February, 28 days in 2026.
TEST_F(CalendarViews, PeriodMovesOfEveryViewAsATable)
{
    // The view is a pointer to a member, so a row can name an action of the window without holding
    // a window; it is resolved against form_ inside the loop.
    struct Case {
        const char* name;
        QAction* TCalendarForm::*view;
        TDateTime from;
        TDateTime nextFirst;
        size_t days;
    } cases[] = {
        {"the work week moves five days by one", &TCalendarForm::Show5DayCalendar, CalAt(2026, 2, 10), CalAt(2026, 2, 10), 5},
        {"the week by seven", &TCalendarForm::ShowWeekCalendar, CalAt(2026, 2, 10), CalAt(2026, 2, 16), 7},
        {"the month by a calendar month, clamped", &TCalendarForm::ShowMonthCalendar, CalAt(2026, 1, 31), CalAt(2026, 2, 1), 28},
        {"the time grid by a day", &TCalendarForm::ShowTimeGridCalendar, CalAt(2026, 2, 10), CalAt(2026, 2, 11), 1},
        {"the year does not move", &TCalendarForm::ShowYearCalendar, CalAt(2026, 2, 10), CalAt(2026, 2, 10), 1},
    };
    for (const Case& c : cases) {
        // Starts every row from a single day, so the view and selection left by the row before
        // cannot influence the step.
        control().GoToDate(c.from, TGoToDateMode::OneDay);
        (form_->*c.view)->trigger();
        form_->actNextDay->trigger();
        EXPECT_EQ(control().FirstSelectedDay(), c.nextFirst) << c.name;
        EXPECT_EQ(control().SelectedDays().size(), c.days) << c.name;
        EXPECT_TRUE((form_->*c.view)->isChecked()) << c.name;
        // "Go to Today" keeps the view.
        form_->actGoToToday->trigger();
        EXPECT_TRUE((form_->*c.view)->isChecked()) << c.name;
        // Only an upper bound fits all the views, since some begin before today: the week on 9
        // February, the month on the 1st.
        EXPECT_LE(control().FirstSelectedDay(), CalAt(2026, 2, 10)) << c.name;
    }
    // The month on from 31 January stops at the end of February.
    control().GoToDate(CalAt(2026, 1, 31), TGoToDateMode::Month);
    // Selects the whole of 31 January, from its midnight to the next. February 2026 has no such
    // day, so the step of one calendar month has to fall back to the 28th.
    control().SetSelection(CalAt(2026, 1, 31), CalAt(2026, 2, 1), true);
    form_->actNextDay->trigger();
    EXPECT_EQ(control().ShownMonth(), CalAt(2026, 2, 28));
    // From a day view of 3 days, today comes in the one-day view.
    control().ShowDays(CalAt(2026, 3, 2), 3);
    form_->actGoToToday->trigger();
    // The five-day work week in the table above keeps its view on "Go to Today"; three days do
    // not, and give way to today alone.
    EXPECT_EQ(control().SelectedDays(), (std::vector<TDateTime>{CalAt(2026, 2, 10)}));
    EXPECT_TRUE(form_->Show1DayCalendar->isChecked());
}

// The same six resources are shown twice, first to the user the test starts with and then to one
// who is neither administrator nor manager. The first half proves that the day view does bring up
// the resource navigator for six resources, so its absence in the second half can only come from
// the change of user.
TEST_F(CalendarViews, APlainUserNeverSeesTheResourceNavigator)
{
    AddResources(6);
    Reopen();
    form_->Show1DayCalendar->trigger();
    EXPECT_TRUE(control().ResourceNavigatorShown());
    module_->CurrentUser.IsAdministrator = false;
    module_->CurrentUser.IsManager = false;
    module_->CurrentUser.ResourceID = QStringLiteral("R-000");
    // The linked resources are one ID to a line. Together with the user's own R-000 these five
    // make the six that are expected to be visible.
    module_->CurrentUser.TimeBlockLinks = QStringLiteral("R-001\r\nR-002\r\nR-003\r\nR-004\r\nR-005\r\n");
    data_->LoadSchedulerResources();
    Reopen();
    EXPECT_EQ(control().VisibleResources().size(), 6u);
    // One day with three resources on the page, so half of the six are out of sight and the
    // navigator stays hidden all the same.
    EXPECT_EQ(control().DayLayout().ColumnCount(), 3);
    EXPECT_FALSE(control().ResourceNavigatorShown());
}

TEST_F(CalendarViews, SelectResourceAmongHundredFiftyKeepsTheOthersAndShowsTheTarget)
{
    AddResources(150);
    TSchedulerResources& resources = Storage().Resources();
    // Mirrors what the visibility of each resource should be. It is carried on from case to case:
    // once R-050 and R-140 have been selected they stay visible, while 3 and 120 remain hidden.
    // R-007 was visible from the start, so its case alters no entry and must still report exactly
    // one change.
    std::vector<bool> expected(150, true);
    for (int i : {3, 50, 120, 140}) {
        resources.SetVisible(i, false);
        expected[static_cast<size_t>(i)] = false;
    }
    struct Case {
        const char* target;
        int index;
    } cases[] = {{"R-050", 50}, {"R-140", 140}, {"R-007", 7}};
    for (const Case& c : cases) {
        int changes = 0;
        // The listener refers to a counter that lives for one round only, so it is removed again
        // before the round ends. Removing it directly after the call also keeps the checks from
        // being counted.
        const int listener = Storage().Changed.Add([&] { ++changes; });
        form_->SelectResource(QLatin1String(c.target));
        Storage().Changed.Remove(listener);
        // The hiding and restoring reach the views as one change.
        EXPECT_EQ(changes, 1) << c.target;
        EXPECT_EQ(form_->SelectedResourceID(), QLatin1String(c.target));
        EXPECT_TRUE(resources.Item(c.index).Visible) << c.target;
        expected[static_cast<size_t>(c.index)] = true;
        for (int i = 0; i < 150; ++i)
            EXPECT_EQ(resources.Item(i).Visible, expected[static_cast<size_t>(i)]) << c.target << " " << i;
    }
    // An empty ID brings the signed-in user's resource.
    module_->CurrentUser.ResourceID = QStringLiteral("R-120");
    // The signed-in user's resource, hidden until now, becomes visible, but the window's selected
    // ID stays empty and does not turn into R-120.
    form_->SelectResource(QString());
    EXPECT_TRUE(resources.Item(120).Visible);
    EXPECT_EQ(form_->SelectedResourceID(), QString());
}

TEST_F(CalendarViews, SelectingTheSameResourceTwiceDoesNotReloadItsCard)
{
    AddResources(4);
    Reopen();
    // Read after Reopen, because the count belongs to the window and the new one may already have
    // loaded a card while opening.
    const int before = form_->ResourceCardLoads;
    control().SetSelectedResourceID(QStringLiteral("R-002"));
    EXPECT_EQ(form_->FSelectedKind, ckResource);
    EXPECT_EQ(form_->ResourceCardLoads, before + 1);
    EXPECT_EQ(module_->DatabaseState.CurrentResourceID, "R-002");
    EXPECT_EQ(form_->RecordTabs->TabItems()->Items(0)->Caption(), "&Resource");
    EXPECT_TRUE(form_->rveAppDet->toPlainText().contains("User 002"));
    control().SetSelectedResourceID(QStringLiteral("R-002"));
    // The repeated selection leaves the count where it was; the next, different resource raises it
    // by one, which shows that the card is still loaded when it has to be.
    EXPECT_EQ(form_->ResourceCardLoads, before + 1);
    control().SetSelectedResourceID(QStringLiteral("R-003"));
    EXPECT_EQ(form_->ResourceCardLoads, before + 2);
    // No resource: everything current is cleared.
    control().SetSelectedResourceID(QString());
    EXPECT_EQ(form_->FSelectedKind, -1);
    EXPECT_EQ(form_->FResourceId, -1);
    EXPECT_EQ(form_->RecordTabs->TabItems()->Items(0)->Caption(), "&Detail");
}

TEST_F(CalendarViews, TheViewOptionsMenuFollowsTheActiveView)
{
    AddResources(3);
    // The menu is filled when it is about to show, so the signal is sent before each reading;
    // otherwise the list would still be that of the view active before. Separators are listed as
    // "-" so that their places can be compared too.
    auto captions = [this] {
        emit form_->CalendarViewOptionsMenu->aboutToShow();
        QStringList list;
        for (QAction* item : form_->CalendarViewOptionsMenu->actions())
            list << (item->isSeparator() ? QStringLiteral("-") : item->text());
        return list;
    };
    form_->Show1DayCalendar->trigger();
    QStringList day = captions();
    EXPECT_EQ(day.mid(0, 13), (QStringList{"Hide Calendars", "Hide Information Panel", "Show Calendar on Right",
                                           "Show Calendar on Left", "-", "Group By Resource", "Group By Date",
                                           "Group By None", "-", "Show Type and Category on Event",
                                           "Always Show Event Time", "Work Time Only", "Resource Header"}));
    EXPECT_EQ(day.mid(13, 2), (QStringList{"-", "1 across by 1 down"}));
    EXPECT_EQ(day.last(), "Cancel");
    // Three separators are the ones at positions 4, 8 and 13 checked above. The other five come
    // further down, among the navigator layouts and before Cancel.
    EXPECT_EQ(day.count("-"), 3 + 4 + 1);
    form_->ShowTimeGridCalendar->trigger();
    EXPECT_EQ(captions().mid(5, 4), (QStringList{"Work Days Only", "Work Time Only", "Major Units", "Resource Header"}));
    form_->ShowMonthCalendar->trigger();
    EXPECT_TRUE(captions().contains("Show Time As Clock Icons"));
    // A layout item: 3 across by 2 down; the grouping of the active view.
    emit form_->CalendarViewOptionsMenu->aboutToShow();
    for (QAction* item : form_->CalendarViewOptionsMenu->actions())
        if (item->text() == "3 across by 2 down")
            item->trigger();
    EXPECT_EQ(navigator().Model().Columns(), 3);
    EXPECT_EQ(navigator().Model().Rows(), 2);
    // Neither code is taken up, and the navigator stays at 3 by 2. The hundreds of a code are the
    // columns, as 301 gives three in the settings test, so 99 has none and 702 would ask for
    // seven.
    form_->ApplyNavigatorLayout(99);
    form_->ApplyNavigatorLayout(702);
    EXPECT_EQ(navigator().Model().Columns(), 3);
    EXPECT_EQ(navigator().Model().Rows(), 2);
    for (QAction* item : form_->CalendarViewOptionsMenu->actions())
        if (item->text() == "Group By Date")
            item->trigger();
    // The month view was active when the menu was filled, so only its grouping changes. The day
    // view keeps its own, which shows that the grouping is held for each view separately.
    EXPECT_EQ(control().Grouping(TSchedulerViewMode::Month), TSchedulerGrouping::Date);
    EXPECT_EQ(control().Grouping(TSchedulerViewMode::Day), TSchedulerGrouping::Resource);
}

TEST_F(CalendarViews, TheResourcesDialogAndTheResourcesMenu)
{
    AddResources(3);
    // Stands in for the user at the dialog: it edits the rows and returns true to accept them.
    // Rows are looked up by ID before each step because a move shifts them. From R-000, R-001,
    // R-002, moving the last up by two gives R-002, R-000, R-001.
    TCalendarForm::ResourcesPresenter = [](TResourcesDialog& dialog) {
        dialog.SetShown(dialog.RowOf("R-001"), false);
        dialog.MoveRow(dialog.RowOf("R-002"), -2);
        return true;
    };
    form_->actOrganizeUsers->trigger();
    // The hook is static and would outlive this test, so it is emptied as soon as the dialog has
    // been through.
    TCalendarForm::ResourcesPresenter = {};
    QStringList order;
    // A trailing "-" marks a hidden resource, so a single list checks both order and visibility.
    for (int i = 0; i < Storage().Resources().Count(); ++i)
        order << Storage().Resources().Item(i).ResourceID + (Storage().Resources().Item(i).Visible ? "" : "-");
    EXPECT_EQ(order, (QStringList{"R-002", "R-000", "R-001-"}));
    emit form_->ShowCalendarResourcesMenu->aboutToShow();
    QStringList menu;
    for (QAction* item : form_->ShowCalendarResourcesMenu->actions())
        menu << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(menu, (QStringList{"Add a New Resource", "Edit Resource Details", "Delete Selected Resource", "-",
                                 "Organize View of Resources...", "-", "User 002", "User 000", "User 001", "-", "&Cancel"}));
    // A hidden resource's item shows it and makes it current.
    form_->ShowCalendarResourcesMenu->actions().at(8)->trigger();
    // Entry 8 of the menu is "User 001", after six fixed entries and the two resources before it.
    // In the new order that resource has index 2.
    EXPECT_TRUE(Storage().Resources().Item(2).Visible);
    EXPECT_EQ(control().SelectedResourceID(), "R-001");
    EXPECT_EQ(module_->DatabaseState.CurrentResourceID, "R-001");
}

// Sets many options in one window, closes it, checks the file by itself and then opens a second
// window on it. The check in between tells a value that was never written from one that was
// written but not read back. A new setting needs a line in each part: set, key, stored value and
// restored value.
TEST_F(CalendarViews, EveryKeyIsWrittenAtCloseAndRestoredByTheNextWindow)
{
    AddResources(4);
    Reopen();
    form_->ShowWeekCalendar->trigger();
    control().SetGrouping(TSchedulerViewMode::Week, TSchedulerGrouping::Resource);
    control().SetGrouping(TSchedulerViewMode::Day, TSchedulerGrouping::None);
    control().SetWeekCompressWeekends(true);
    control().SetTimeGridMajorUnit(TTimeGridUnit::Quarter);
    control().SetResourceImagePosition(TResourceImagePosition::Right);
    control().SetRotateResourceCaptions(true);
    control().SetAdditionalTimeZone(58, true);
    control().SetResourcesPerPage(2);
    control().SetTimeScale(15);
    control().SetSelectedResourceID(QStringLiteral("R-001"));
    form_->ApplyNavigatorLayout(301);
    form_->SetNavigatorOnLeft(true);
    form_->actWorkTimeOnly->setChecked(true);
    form_->actEventGradients->setChecked(false);
    form_->actShowAppTypeOnEvent->setChecked(false);
    form_->RecordTabsChange(2);
    form_->Kept.SearchTerm = QStringLiteral("dentist");
    form_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form_ = nullptr;

    // The file is read by a parser that shares no code with the one that wrote it, so a mistake
    // made equally in writing and reading cannot cancel itself out.
    const QMap<QString, QString> values = PythonIniSection(MainSettingsFile(), QStringLiteral("Calendar"));
    // Accepts 1 or true in any letter case. A missing key gives an empty string and so counts as
    // false, which is why a check for false means something only for keys whose presence is tested
    // in the loop below, as EventGradients is.
    auto truth = [&](const char* Name) {
        const QString value = values.value(QLatin1String(Name)).toLower();
        return value == "1" || value == "true";
    };
    const char* keys[] = {"SelectedResourceID", "PanelSectionHeader.visible", "StatusBar.visible", "RecordTabs.index",
                          "TBXSubmenuItem31.tag", "ShowEventBalloon", "ShowTaskBalloon", "AdditionalTimeZone",
                          "ShowAdditionalTimeZone", "DateNavigator.ColCount", "DateNavigator.RowCount",
                          "DateNavigator.Visible", "ControlBox.Visible", "DateNavigator.ViewPositionRight",
                          "StartOfTheWeek", "TimeBarIntervals", "Week.CompressWeekends", "Month.CompressWeekends",
                          "Day.GroupingKind", "Week.GroupingKind", "Month.GroupingKind", "Week.ShowTimeAsClock",
                          "Month.ShowTimeAsClock", "Day.AlwaysShowEventTime", "ShowAppTypeOnEvent", "ShowWorkTimeOnly",
                          "TG.MajorUnit", "ResourceHeaders.ImagePosition", "ResourceHeaders.RotateCaptions",
                          "EventGradients", "ShowTasksOtherColor", "OverlayTaskColor", "ShowOverlayTaskIcons_OpenClosed",
                          "ShowOverlayTaskIcons_Priority", "ShowOverlayTaskIcons_Status", "ShowOverlayTaskGauge",
                          "ResourcesPerPage", "SelectedDays.Count", "CalendarViewMode", "vstAppLinks.Header.SortColumn",
                          "vstAppLinks.Header.SortDirection", "vstAppLinks.ListViewColWid.0", "vstAppLinks.ListViewColPos.2",
                          "vstAppLinks.ListViewColVis.1", "cbAppSearchField", "cbAppSearchOperator", "cbAppFieldsSearchTerm"};
    for (const char* key : keys)
        EXPECT_TRUE(values.contains(QLatin1String(key))) << key;
    // Views, groupings, units and positions are stored as plain numbers: here 2 is the week view,
    // grouping 3 is by resource and 1 is none. Renumbering them would change the meaning of
    // settings files already written.
    EXPECT_EQ(values.value("CalendarViewMode"), "2");
    EXPECT_EQ(values.value("Week.GroupingKind"), "3");
    EXPECT_EQ(values.value("Day.GroupingKind"), "1");
    EXPECT_EQ(values.value("TG.MajorUnit"), "4");
    EXPECT_EQ(values.value("DateNavigator.ColCount"), "3");
    EXPECT_EQ(values.value("AdditionalTimeZone"), "58");
    EXPECT_EQ(values.value("SelectedResourceID"), "R-001");
    EXPECT_EQ(values.value("RecordTabs.index"), "2");
    EXPECT_EQ(values.value("ResourcesPerPage"), "2");
    EXPECT_EQ(values.value("TimeBarIntervals"), "15");
    EXPECT_EQ(values.value("cbAppFieldsSearchTerm"), "dentist");
    EXPECT_TRUE(truth("Week.CompressWeekends"));
    // Mind the name: the key speaks of the right, but it is true here after the navigator was put
    // on the left.
    EXPECT_TRUE(truth("DateNavigator.ViewPositionRight"));
    EXPECT_TRUE(truth("ShowWorkTimeOnly"));
    EXPECT_FALSE(truth("EventGradients"));
    EXPECT_EQ(values.value("ResourceHeaders.ImagePosition"), "2");
    // The toolbars' places.
    EXPECT_TRUE(PythonIniSection(MainSettingsFile(), QStringLiteral("Calendar\\Toolbar_tbCalendarViewControl")).contains("Dock"));

    // Built from the file alone, with none of the setters called again, so whatever matches below
    // was restored by the window.
    form_ = new TCalendarForm;
    form_->resize(1000, 700);
    form_->show();
    EXPECT_TRUE(control().WeekViewActive());
    EXPECT_EQ(control().Grouping(TSchedulerViewMode::Week), TSchedulerGrouping::Resource);
    EXPECT_EQ(control().StoredGrouping(TSchedulerViewMode::Day), TSchedulerGrouping::None);
    EXPECT_TRUE(control().WeekCompressWeekends());
    EXPECT_EQ(control().TimeGridMajorUnit(), TTimeGridUnit::Quarter);
    EXPECT_EQ(control().ResourceImagePosition(), TResourceImagePosition::Right);
    EXPECT_TRUE(control().RotateResourceCaptions());
    EXPECT_EQ(control().AdditionalTimeZone(), 58);
    EXPECT_TRUE(control().ShowAdditionalTimeZone());
    EXPECT_EQ(control().ResourcesPerPage(), 2);
    EXPECT_EQ(control().TimeScale(), 15);
    EXPECT_EQ(navigator().Model().Columns(), 3);
    EXPECT_TRUE(form_->NavigatorOnLeft());
    EXPECT_TRUE(form_->actWorkTimeOnly->isChecked());
    EXPECT_TRUE(control().DayWorkTimeOnly());
    EXPECT_FALSE(form_->actEventGradients->isChecked());
    EXPECT_FALSE(form_->actShowAppTypeOnEvent->isChecked());
    EXPECT_EQ(form_->RecordTabsTag, 2);
    EXPECT_EQ(form_->SelectedResourceID(), "R-001");
    EXPECT_EQ(form_->Kept.SearchTerm, "dentist");
}

// Places four events in three resources' calendars and then saves a picture of each of four views.
// The images are not compared with anything; the test itself checks that the right view is active,
// that the Workshop event is laid out in it and that the picture could be saved.
TEST_F(CalendarViews, PicturesOfTheWeekTimeGridYearAndGroupedViews)
{
    AddResources(3);
    Reopen();
    // Each made in its resource's calendar, as a click in its group does.
    const struct {
        const char* subject;
        const char* resource;
        TDateTime start, finish;
        bool allDay;
    } events[] = {{"Standup", "R-001", CalAt(2026, 2, 11, 9), CalAt(2026, 2, 11, 9, 30), false},
                  {"Workshop", "R-002", CalAt(2026, 2, 11, 13), CalAt(2026, 2, 11, 16), false},
                  {"Review", "R-000", CalAt(2026, 2, 11, 10), CalAt(2026, 2, 11, 11, 30), false},
                  {"Trip", "R-000", CalAt(2026, 2, 12), CalAt(2026, 2, 14), true}};
    for (const auto& e : events) {
        // The editor gives a new event the resource that is current at that moment, so the
        // selection has to come before it. The check on ResourceID below confirms this for each
        // event.
        control().SetSelectedResourceID(QLatin1String(e.resource));
        AddThroughEditor(QLatin1String(e.subject), e.start, e.finish, e.allDay);
        ASSERT_NE(Find(QLatin1String(e.subject)), nullptr) << e.subject;
        EXPECT_EQ(Find(QLatin1String(e.subject))->Data().ResourceID, QLatin1String(e.resource));
    }
    struct Case {
        const char* name;
        QAction* TCalendarForm::*view;
        bool (TSchedulerControl::*active)() const;
    } cases[] = {
        {"calendar-week", &TCalendarForm::ShowWeekCalendar, &TSchedulerControl::WeekViewActive},
        {"calendar-timegrid", &TCalendarForm::ShowTimeGridCalendar, &TSchedulerControl::TimeGridActive},
        {"calendar-year", &TCalendarForm::ShowYearCalendar, &TSchedulerControl::YearViewActive},
        {"calendar-grouped", &TCalendarForm::Show1DayCalendar, &TSchedulerControl::DayViewActive},
    };
    // The order of the rows matters: the checks after the loop look at the grouped day view, so
    // its row has to stay the last.
    for (const Case& c : cases) {
        control().GoToDate(CalAt(2026, 2, 11), TGoToDateMode::OneDay);
        (form_->*c.view)->trigger();
        if (c.view == &TCalendarForm::ShowTimeGridCalendar)
            control().ShowTimeGrid(CalAt(2026, 2, 9));
        // The colleagues' weeks one above the other.
        if (c.view == &TCalendarForm::ShowWeekCalendar)
            control().SetGrouping(TSchedulerViewMode::Week, TSchedulerGrouping::Resource);
        EXPECT_TRUE((control().*c.active)()) << c.name;
        // Counts the laid-out pieces and asks for at least one, since a view may lay the same
        // event out in more than one piece.
        int shown = 0;
        for (const TLaidOutEvent& piece : control().LaidOutEvents())
            shown += piece.Event->Caption() == QLatin1String("Workshop");
        EXPECT_GE(shown, 1) << c.name;
        EXPECT_TRUE(form_->grab().save(screenshotPath(c.name))) << c.name;
    }
    // The grouped day view: three resources side by side.
    EXPECT_EQ(control().DayLayout().GroupCount(), 3);
    EXPECT_EQ(control().DayLayout().ColumnResourceID(2), "R-002");
    EXPECT_FALSE(form_->DateNavigator->isHidden());
    EXPECT_FALSE(form_->PanelAppsDet->isHidden());
}

}  // namespace
