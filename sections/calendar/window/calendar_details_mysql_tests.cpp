// The calendar's comments saved on a MariaDB server beside a local file:
// a task's and a resource's text typed on the Comments tab and saved reach
// their rows alike on both engines (labels sections, mysql).
#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "platform/scheduler/scheduler_control.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/data/calendar_overlays_scenario.h"
#include "sections/calendar/window/calendar_form.h"
#include "sections/calendar/window/calendar_section.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString column(Tdm& Module, const std::string& Sql)
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText(Sql);
    query.Open();
    query.First();
    return query.GetEof() ? QStringLiteral("<none>") : query.GetFieldText(0);
}

// True only when the editor was writable, the typed text made the save action available, and the
// editor no longer counted as modified after the save. That one result is what "saved=1" stands
// for in the scenario's lines.
bool typeAndSave(TCalendarForm& Form, const QString& Text)
{
    TNoteEditForm* editor = Form.FCommentsEditor;
    if (editor->rve->isReadOnly())
        return false;
    editor->rve->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(editor->rve, Text);
    // The update handler is called by hand, so that the enabled state read next already reflects
    // the typed text.
    Form.actSaveCommentsUpdate();
    if (!Form.actSaveComments->isEnabled())
        return false;
    Form.actSaveComments->trigger();
    return !editor->IsModified();
}

// Runs once for each engine and reports as lines of text, which the test compares with one
// expected list. The early returns give a single line naming the step that failed, which can never
// match that list.
QStringList scenario(Tdm& Module)
{
    QStringList lines;
    // A message shown during the run is answered at once and becomes a line of its own, so an
    // unexpected one breaks the comparison.
    TScopedDynaMessPresenter presenter([&lines](TteDynaMess& dialog) {
        lines << QStringLiteral("message ") + dialog.MessageLabel->text();
        return 6;
    });
    InstallCalendarSection(Module, {});
    auto* data = dynamic_cast<TCalendarData*>(Module.Calendar());
    if (!data)
        return {QStringLiteral("no calendar slice")};
    // The byte for right p lies at 3 + p. Bytes not set here stay zero.
    QByteArray rights(308, '\0');
    rights[0] = 1;
    for (int p : {int(prCalendar), int(prTasks), int(prEditTasks), 26})
        rights[3 + p] = 1;
    Module.CurrentUser.Permissions = rights;
    Module.UserSignedIn = true;
    SetTestClock(OverlayDay(2026, 3, 2, 9));
    TVelmDBQuery insert(Module.Zentv.get());
    insert.GetSQL()->SetText("INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Ann Lee', 'R-Ann', 1)");
    insert.ExecSQL();
    // The resource was inserted by plain SQL, so the list is loaded again before the form selects
    // it by its ID.
    data->LoadSchedulerResources();
    const int task = AddOverlayTask(Module, {"Report due", OverlayDay(2026, 3, 2), OverlayDay(2026, 3, 3), "R-Ann"});
    // An indexed row, so the save's reset shows.
    if (Module.TaskEvents->Locate("id", TVariant::FromInteger(task))) {
        Module.TaskEvents->Edit();
        // A date in 2026 is a day number above 46000, far from the value below 1 that is expected
        // after the save.
        Module.TaskEvents->SetAsDateTime("LastIndexTime", OverlayDay(2026, 3, 1));
        Module.TaskEvents->Post();
    }
    data->RefreshCalendar();
    {
        TCalendarForm form;
        form.resize(900, 700);
        form.show();
        form.cxScheduler1->GoToDate(OverlayDay(2026, 3, 2), TGoToDateMode::Month);
        // Comments is opened before anything is selected, so each selection that follows has to
        // fill the editor itself.
        form.RecordTabsChange(1);
        TSchedulerEvent* event = OverlayEvent(data->Storage(), ekTask, QStringLiteral("Report due"));
        if (!event)
            return {QStringLiteral("the task is not on the calendar")};
        form.cxScheduler1->SelectEvent(event);
        QApplication::processEvents();
        // The kind is put into the text before typeAndSave runs, so it is the kind the selection
        // set, not one left by the save.
        lines << QStringLiteral("task kind=%1 saved=%2").arg(form.FCommentsItemKind).arg(typeAndSave(form, QStringLiteral("Said on both")));
        // The event is let go first, so that the comments turn to the resource.
        form.ClearEventSelection();
        form.cxScheduler1->SetSelectedResourceID(QStringLiteral("R-Ann"));
        QApplication::processEvents();
        lines << QStringLiteral("resource kind=%1 saved=%2").arg(form.FCommentsItemKind).arg(typeAndSave(form, QStringLiteral("Away in May")));
    }
    ClearTestClock();
    lines << QStringLiteral("task notes hold it: %1")
                 .arg(column(Module, "SELECT Notes FROM TaskEvents WHERE id = " + std::to_string(task)).contains("Said on both"));
    {
        TVelmDBQuery indexed(Module.Zentv.get());
        indexed.GetSQL()->SetText("SELECT LastIndexTime FROM TaskEvents WHERE id = " + std::to_string(task));
        indexed.Open();
        indexed.First();
        // Read as a date, so the comparison works on the number. A missing row counts as not
        // reset.
        lines << QStringLiteral("task index reset: %1").arg(!indexed.GetEof() && indexed.GetAsDateTime("LastIndexTime") < 1);
    }
    lines << QStringLiteral("resource notes hold it: %1")
                 .arg(column(Module, "SELECT Notes FROM Resources WHERE ResourceID = 'R-Ann'").contains("Away in May"));
    return lines;
}

TEST(CalendarDetailsMySQL, CommentsSavedFromTheCommentsTabReachTheirRowsOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    // A fatal failure inside the helper ends the test here, before half-filled lists are compared.
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(scenario, local, server));
    const QStringList expected = {"task kind=4000 saved=1", "resource kind=71000 saved=1", "task notes hold it: 1",
                                  "task index reset: 1", "resource notes hold it: 1"};
    // Joined into one string, so a failure prints the whole run, with any message lines in it.
    EXPECT_EQ(local.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(server.join('\n').toStdString(), expected.join('\n').toStdString());
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }
