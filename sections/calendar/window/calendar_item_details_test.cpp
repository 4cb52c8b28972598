// The calendar's detail pane with the task pad beside it: a task selected on
// the calendar is focused in the pad, the same task selected again renders
// its card again while the same contact's does not, the resource's comments
// on the Comments tab saved to its row, and the card view's popup menu.
#include "sections/calendar/window/calendar_window_test_support.h"

#include "sections/calendar/data/calendar_overlays_scenario.h"
#include "sections/calendar/window/calendar_task_pad.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/notes/window/module_note_store.h"
#include "sections/notes/window/note_body_store.h"
#include "app/fulltext/index_tables.h"

#include "platform/richwrappers/rich_view_wrapper.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeView>

namespace {

// Drives a calendar window over a test database and checks what a selection does beside it: the
// focused row of the task pad, the rendered card, the comments editor and the rows it saves. Data
// takes one path in most tests: helpers add rows to the tables, RefreshCalendar brings them into
// the scheduler's storage, GoToDate shows their month, and pick selects an event as the window's
// handlers expect. Rights and the current tab are set before the editor is looked at, because the
// tests read its state straight after those calls. The clock is set during set-up, so time stamps
// can be compared.
class CalendarItemDetails : public CalendarWindow {
protected:
    void SetUp() override
    {
        CalendarWindow::SetUp();
        SetTestClock(OverlayDay(2026, 3, 2, 9));
        Exec("INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Ann Lee', 'R-Ann', TRUE)");
        // The resource went in by plain SQL, so the list is loaded again; the tests that select
        // R-Ann or give her tasks rely on the window knowing her.
        data_->LoadSchedulerResources();
    }
    void pick(int Kind, const char* Caption)
    {
        TSchedulerEvent* event = OverlayEvent(Storage(), Kind, QString::fromUtf8(Caption));
        // ASSERT_NE leaves pick alone, not the test that called it: a missing event is reported
        // with its caption, and the test body then runs on with the earlier selection.
        ASSERT_NE(event, nullptr) << Caption;
        control().SelectEvent(event);
        // Work queued by the selection runs here, so a test can read the pad, the card or the
        // editor as soon as pick returns.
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
    // Tab 3 is the page makeTaskPad puts the pad on; it is made current before the selection, so
    // the focus is checked on the tab in use.
    form_->RecordTabsChange(3);
    pick(ekTask, "Second task");
    ASSERT_EQ(module_->DatabaseState.CurrentResourceID, QStringLiteral("R-Ann"));
    ASSERT_EQ(form_->TaskPadPanel->Model->rowCount(), 2);
    // The tree's current row and the id the pad remembers are two separate records of the focus,
    // and both must name the second task. The row count above makes sure the first task was there
    // to be chosen wrongly.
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
    // Emptying the stored card turns it into a probe: the handler is called again with the
    // selection unchanged, and the text stays empty unless a card was rendered.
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
    // No event is picked in this test. Selecting the resource alone has to turn the comments
    // editor to ckResource before anything is typed, or the text would belong to another item.
    control().SetSelectedResourceID(QStringLiteral("R-Ann"));
    QApplication::processEvents();
    ASSERT_EQ(form_->FCommentsItemKind, ckResource);
    TNoteEditForm* editor = form_->FCommentsEditor;
    ASSERT_FALSE(editor->rve->isReadOnly());
    editor->rve->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(editor->rve, QStringLiteral("Away in May"));
    // The save action's enabled state is brought up to date by a direct call, so the test need not
    // wait for the window to do it after the typing.
    form_->actSaveCommentsUpdate();
    ASSERT_TRUE(form_->actSaveComments->isEnabled());
    form_->actSaveComments->trigger();
    EXPECT_FALSE(editor->IsModified());
    EXPECT_TRUE(Query("SELECT Notes FROM Resources WHERE ResourceID = 'R-Ann'")
                    ->GetWideMemo("Notes")
                    .contains(QStringLiteral("Away in May")));
    // Without "Edit Resources" the editor is read-only.
    Grant({prCalendar});
    // The tab change is run again after the rights were taken away, and the same editor object is
    // then expected to be read-only.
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
    // QWidget::actions returns a list by value, so this loop stays valid even if triggering an
    // entry changes the menu.
    for (QAction* action : menu->actions())
        if (action->text() == QLatin1String("Select All and Cop&y"))
            action->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Report due")))
        << QApplication::clipboard()->text().toStdString();
}

// The comments editor in the narrow pane: the font toolbar above the
// paragraph toolbar, no ruler, tool panel, table or insert toolbar.
TEST_F(CalendarItemDetails, TheCommentsEditorsToolbarsStandInTwoRows)
{
    Grant({prCalendar, prTasks, prEditTasks});
    form_->RecordTabsChange(1);
    QApplication::processEvents();
    TNoteEditForm* editor = form_->FCommentsEditor;
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->RulerVisible());
    EXPECT_TRUE(editor->PanelRichTools->isHidden());
    EXPECT_TRUE(editor->tbrveTable->isHidden());
    EXPECT_TRUE(editor->tbrveInsertTools->isHidden());
    if (!editor->tbrveParagraph->isHidden() && !editor->tbrveFontFormat->isHidden()) {
        // QRect's bottom is top plus height minus one. A font toolbar at top 0 with height 24 has
        // bottom 23, so a paragraph toolbar at 24 passes and one in the same row at 0 fails.
        EXPECT_GE(editor->tbrveParagraph->geometry().top(), editor->tbrveFontFormat->geometry().bottom());
    }
}

// A page saved from the calendar's Comments tab writes its two rows as the
// journals window's save (the journals' page store) writes another page
// with the same text at the same moment.
TEST_F(CalendarItemDetails, AJournalPageSavedFromTheCalendarMatchesTheJournalsSave)
{
    Grant({prCalendar, prJournals, prEditJournal});
    const int fromCalendar = AddOverlayJournal(*module_, "Trip A", OverlayDay(2026, 3, 2, 20), OverlayDay(2026, 3, 2));
    const int fromJournals = AddOverlayJournal(*module_, "Trip B", OverlayDay(2026, 3, 3, 20), OverlayDay(2026, 3, 3));
    data_->RefreshCalendar();
    control().GoToDate(OverlayDay(2026, 3, 2), TGoToDateMode::Month);
    form_->RecordTabsChange(1);
    pick(ekJournal, "Trip A");
    ASSERT_EQ(form_->FCommentsItemKind, ckJournal);
    TNoteEditForm* editor = form_->FCommentsEditor;
    editor->rve->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(editor->rve, QStringLiteral("Day one"));
    form_->actSaveCommentsUpdate();
    ASSERT_TRUE(form_->actSaveComments->isEnabled());
    form_->actSaveComments->trigger();
    ASSERT_FALSE(editor->IsModified());

    // The journals window's save of the other page: its page store on an
    // editor of its own with the same text.
    QWidget host;
    TNoteEditForm* journals = EmbedSectionCommentsEditor(&host, true);
    std::unique_ptr<TNoteBodyStore> pages = MakeModuleNoteStore(true);
    // The page is loaded into the editor's store before the typing, as the save below writes that
    // whole store back under the same id.
    pages->Load(fromJournals, journals->Store());
    journals->rve->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(journals->rve, QStringLiteral("Day one"));
    bool modified = true;
    ASSERT_TRUE(pages->Save(fromJournals, journals->Store(), modified));

    // Collects what both saves must agree on: size, body, modified date and index time. Title and
    // page day are left out because the two pages differ there. The time stamps can agree since
    // both saves run under the clock set in SetUp.
    auto rows = [this](int Id) {
        auto page = Query("SELECT DocumentSize FROM DiaryProperties WHERE DiaryId = " + std::to_string(Id));
        auto folder = Query("SELECT ModifiedDate, LastIndexTime FROM Folders WHERE id = " + std::to_string(Id));
        QByteArray body;
        TVelmDBTable& diary = *module_->DiaryProperties;
        // When no row is found the body stays empty; two empty bodies would compare as equal,
        // which is why the checks after the comparison look for real content.
        if (diary.Locate("DiaryId", TVariant::FromInteger(Id))) {
            std::unique_ptr<TStream> stream = diary.CreateBlobStream("DocumentBody", TBlobStreamMode::bmRead);
            body.resize(qsizetype(stream->Size()));
            stream->Seek(0, TSeekOrigin::soBeginning);
            stream->Read(body.data(), body.size());
        }
        return QStringList{page->GetFieldText(0), QString::fromLatin1(body), folder->GetFieldText(0), folder->GetFieldText(1)};
    };
    const QStringList calendar = rows(fromCalendar), window = rows(fromJournals);
    EXPECT_EQ(calendar.join(" | ").toStdString(), window.join(" | ").toStdString());
    // Equality alone would also hold if neither save had written anything, so the calendar's page
    // must have a size, the typed words and a modified date.
    EXPECT_NE(calendar.value(0), QStringLiteral("0"));
    EXPECT_TRUE(calendar.value(1).contains(QStringLiteral("Day one"))) << calendar.value(1).toStdString();
    EXPECT_FALSE(calendar.value(2).isEmpty());
}

}  // namespace
