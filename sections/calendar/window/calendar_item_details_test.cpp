// The calendar's detail pane with the task pad beside it: a task selected on
// the calendar is focused in the pad, the same task selected again renders
// its card again while the same contact's does not, the resource's comments
// on the Comments tab saved to its row, and the card view's popup menu.
#include "sections/calendar/window/calendar_window_test_support.h"

#include "sections/calendar/data/calendar_overlays_scenario.h"
#include "sections/calendar/window/calendar_task_pad.h"
#include "sections/notes/editor/note_edit_form.h"

#include "foundation/controls/richwrappers/rich_view_wrapper.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

namespace {

class CalendarItemDetails : public CalendarWindow {
protected:
    void SetUp() override
    {
        CalendarWindow::SetUp();
        SetTestClock(OverlayDay(2026, 3, 2, 9));
        Exec("INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Ann Lee', 'R-Ann', TRUE)");
        data_->LoadSchedulerResources();
    }
    void pick(int Kind, const char* Caption)
    {
        TSchedulerEvent* event = OverlayEvent(Storage(), Kind, QString::fromUtf8(Caption));
        ASSERT_NE(event, nullptr) << Caption;
        control().SelectEvent(event);
        QApplication::processEvents();
    }
};

TEST_F(CalendarItemDetails, ATaskSelectedOnTheCalendarIsFocusedInThePad)
{
    AddOverlayTask(*module_, {"First task", OverlayDay(2026, 3, 2), OverlayDay(2026, 3, 3), "R-Ann"});
    const int second = AddOverlayTask(*module_, {"Second task", OverlayDay(2026, 3, 2), OverlayDay(2026, 3, 4), "R-Ann"});
    data_->RefreshCalendar();
    control().GoToDate(OverlayDay(2026, 3, 2), TGoToDateMode::Month);
    form_->TaskPadPanel->actShowAllTasks->setChecked(true);
    form_->RecordTabsChange(3);
    pick(ekTask, "Second task");
    ASSERT_EQ(module_->DatabaseState.CurrentResourceID, QStringLiteral("R-Ann"));
    ASSERT_EQ(form_->TaskPadPanel->Model->rowCount(), 2);
    const QModelIndex current = form_->TaskPadPanel->vstTaskPad->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(current.data(kTaskPadIdRole).toInt(), second);
    EXPECT_EQ(form_->TaskPadPanel->FTaskPadTaskId, second);
}

TEST_F(CalendarItemDetails, TheSameTaskIsRenderedAgainAndTheSameContactIsNot)
{
    AddOverlayTask(*module_, {"Report due", OverlayDay(2026, 3, 2), OverlayDay(2026, 3, 3), ""});
    AddOverlayContact(*module_, "Fox, Ada", OverlayDay(1990, 3, 2), 0);
    data_->RefreshCalendar();
    control().GoToDate(OverlayDay(2026, 3, 2), TGoToDateMode::Month);
    pick(ekContact, "Birthday: Fox, Ada");
    ASSERT_FALSE(form_->LastCardHtml.isEmpty());
    form_->LastCardHtml.clear();
    form_->cxScheduler1EventSelectionChanged();
    EXPECT_TRUE(form_->LastCardHtml.isEmpty()) << "the same contact is not rendered again";
    pick(ekTask, "Report due");
    ASSERT_FALSE(form_->LastCardHtml.isEmpty());
    form_->LastCardHtml.clear();
    form_->cxScheduler1EventSelectionChanged();
    EXPECT_FALSE(form_->LastCardHtml.isEmpty()) << "the same task is rendered again";
}

TEST_F(CalendarItemDetails, TheResourcesCommentsAreSavedFromTheCommentsTab)
{
    Grant({prCalendar, 26});
    form_->RecordTabsChange(1);
    control().SetSelectedResourceID(QStringLiteral("R-Ann"));
    QApplication::processEvents();
    ASSERT_EQ(form_->FCommentsItemKind, ckResource);
    TNoteEditForm* editor = form_->FCommentsEditor;
    ASSERT_FALSE(editor->rve->isReadOnly());
    editor->rve->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(editor->rve, QStringLiteral("Away in May"));
    form_->actSaveCommentsUpdate();
    ASSERT_TRUE(form_->actSaveComments->isEnabled());
    form_->actSaveComments->trigger();
    EXPECT_FALSE(editor->IsModified());
    EXPECT_TRUE(Query("SELECT Notes FROM Resources WHERE ResourceID = 'R-Ann'")
                    ->GetWideMemo("Notes")
                    .contains(QStringLiteral("Away in May")));
    // Without "Edit Resources" the editor is read-only.
    Grant({prCalendar});
    form_->RecordTabsChange(1);
    EXPECT_TRUE(editor->rve->isReadOnly());
}

TEST_F(CalendarItemDetails, TheCardViewOffersCopyAndSelectAll)
{
    AddOverlayTask(*module_, {"Report due", OverlayDay(2026, 3, 2), OverlayDay(2026, 3, 3), ""});
    data_->RefreshCalendar();
    control().GoToDate(OverlayDay(2026, 3, 2), TGoToDateMode::Month);
    form_->RecordTabsChange(0);
    pick(ekTask, "Report due");
    QMenu* menu = form_->pmAppDetails;
    ASSERT_NE(menu, nullptr);
    form_->BuildDetailsMenu();
    QStringList items;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            items << action->text();
    EXPECT_EQ(items, (QStringList{"&Copy", "Select &All", "Select All and Cop&y"}));
    for (QAction* action : menu->actions())
        if (action->text() == QLatin1String("Select All and Cop&y"))
            action->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Report due")))
        << QApplication::clipboard()->text().toStdString();
}

}  // namespace
