// The journals window on a data module with a database: the three view
// modes over pages before, inside and after the months shown, the range
// texts and the status line, going to a date, new pages and their marks,
// re-dating by a drop (and a drop that fails half way), the edit right of
// journal pages, the drawing checked pixel by pixel with Python's PIL, and
// the screenshot.
#include "sections/notes/window/notes_and_journals_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "app/users/permissions.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/controls/edits/velm_edit.h"
#include "foundation/controls/palette.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "base/datetime/datetime_format.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/document/document_text.h"
#include "platform/scheduler/date_navigator.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/notes/window/notes_commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <memory>

namespace {

// Whole days without a time part, so they compare exactly with the dates stored in the tables and
// held by the navigator.
TDateTime day(int Year, int Month, int Day)
{
    return EncodeDate(Year, Month, Day);
}

// Each test gets its own database in a temporary folder, a data module opened on it and a journals
// window. The protected helpers work at three levels: add() writes rows straight into the tables,
// focus() and childrenOf() go through the tree, and creationDate() and diaryDate() read back what
// is stored. A test can therefore change something through the window and check the rows
// independently of it.
class JournalsWindow : public ::testing::Test {
protected:
    // The order matters: the home folder, clock and date format come first, then the engine and
    // the database file, then the module that opens it, and the window last. An ASSERT that fails
    // here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        // Noon on 10 February 2031. The half day lets the tests see that the window's "today" is
        // the bare date, since they compare it with day(2031, 2, 10).
        SetTestClock(day(2031, 2, 10) + 0.5);
        saved_ = DefaultFormatSettings();
        TFormatSettings settings = saved_;
        // The slashes stand for the date separator, which is set to a dash next, so 10 February
        // 2031 is written 2031-02-10. The range and status texts in the tests depend on this
        // format.
        settings.shortDateFormat = "yyyy/mm/dd";
        settings.dateSeparator = '-';
        SetDefaultFormatSettings(settings);
        ruv::StartDatabaseEngine();
        const std::string file = (dir_.path() + "/journals.zt3").toStdString();
        // The file has to exist with its tables before the module connects to it and opens them.
        schema::WriteTemplate(file);
        module_ = std::make_unique<Tdm>();
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file);
        db.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        module_->StartAdministratorSession();
        // Weeks run from Monday to Sunday with this value, which decides the first and last day
        // the month grid shows.
        module_->Options.dnStartOfWeek = 2;
        // The types used here are 100 for the root, 101 for a folder and 102 for a journal page.
        // Travel is dated 1 February 2031, inside the months shown, which matters where an
        // overview filters folders by date.
        root_ = add(0, 100, "Journals", 0, 0);
        travel_ = add(root_, 101, "Travel", 1, day(2031, 2, 1));
        // One page lies before the shown range, two lie inside it and one lies after it, so each
        // view mode gives a different list.
        before_ = add(travel_, 102, "Before", 1, day(2030, 11, 5));
        inside1_ = add(travel_, 102, "Inside one", 2, day(2031, 2, 10));
        inside2_ = add(travel_, 102, "Inside two", 3, day(2031, 3, 20));
        after_ = add(travel_, 102, "After", 4, day(2031, 5, 2));
        window_ = std::make_unique<TNotesAndJournalsForm>();
        // The module keeps a plain pointer here; the fixture's window_ stays the owner.
        module_->SectionWindows[5] = window_.get();
        window_->SetJournalMode(true);
        window_->resize(1000, 700);
        // January to March 2031, from Monday 30 December 2030 to Sunday
        // 6 April 2031.
        showMonths(day(2031, 1, 1), 3);
        // The rows were added behind the window's back and the months were set after it was made,
        // so the tree is read again with both in place.
        window_->RefreshTree();
    }
    // Taken down in reverse: the window works on the module's tables and the module on the engine,
    // so each goes before what it uses. The format, clock and palette are global and would
    // otherwise leak into the next test; the drawing test switches the palette to dark.
    void TearDown() override
    {
        window_.reset();
        module_.reset();
        ruv::StopDatabaseEngine();
        SetDefaultFormatSettings(saved_);
        ClearTestClock();
        ResetThemePalette();
    }
    // Adds a row under the given parent and returns its new id. A page (102) also gets a
    // DiaryProperties row with the same day, so its date is stored twice. The tests on dropping
    // and on a missing diary row rely on this pair.
    int add(int parent, int type, const char* name, int order, TDateTime created)
    {
        TVelmDBTable& folders = *module_->Folders;
        folders.Append();
        folders.SetAsInteger("ParentId", parent);
        folders.SetAsInteger("FolderType", type);
        folders.SetAsWideString("Name", QString::fromLatin1(name));
        folders.SetAsInteger("order", order);
        folders.SetAsDateTime("CreationDate", created);
        folders.Post();
        // Read right after the folder's Post, because the diary row below needs the id as its
        // DiaryId.
        const int id = int(folders.GetLastAutoIncValue("id"));
        if (type == 102) {
            module_->DiaryProperties->Append();
            module_->DiaryProperties->SetAsInteger("DiaryId", id);
            module_->DiaryProperties->SetAsInteger("FolderId", parent);
            module_->DiaryProperties->SetAsDateTime("DiaryDate", created);
            module_->DiaryProperties->Post();
        }
        return id;
    }
    TDateNavigator& navigator() const { return *window_->DateNavigator(); }
    // Lays the months out in one row of Count columns, beginning with the month of First.
    void showMonths(TDateTime First, int Count)
    {
        navigator().Model().SetGrid(1, Count);
        navigator().Model().SetFirstMonth(First);
        // Sized for them, so clicks land inside the widget.
        navigator().resize(navigator().Model().GridSize());
    }
    TNavigatorTree& tree() const { return *window_->vstNJTree; }
    // The names the tree lists below a folder.
    QStringList childrenOf(int Id) const
    {
        // The marker text makes a comparison fail visibly when the folder is not in the tree,
        // where an empty list would look like a folder without pages.
        TNavNode* node = module_->FindNodeById(&tree(), Id);
        if (!node)
            return {QStringLiteral("<no node>")};
        // The children are loaded on demand, so an unopened folder would otherwise count as empty.
        tree().Model()->LoadChildren(node);
        QStringList names;
        for (int n = 0; n < node->Count(); ++n)
            names << node->ChildAt(n)->Data()->Name;
        return names;
    }
    // The ASSERT leaves only this helper: a failed lookup marks the test as failed, but the test's
    // next line still runs.
    void focus(int id) { ASSERT_NE(module_->LoadAndSelectNodeById(&tree(), id), nullptr) << id; }
    // Sorted, so a comparison does not depend on the order in which the marks were added.
    std::vector<TDateTime> marks() const
    {
        std::vector<TDateTime> days = navigator().Model().Marked();
        std::sort(days.begin(), days.end());
        return days;
    }
    // Reads the stored folder row, not the copy of the date in the tree node, and leaves the table
    // on that row.
    TDateTime creationDate(int Id)
    {
        EXPECT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(Id)));
        return module_->Folders->GetAsDateTime("CreationDate");
    }
    TDateTime diaryDate(int Id)
    {
        EXPECT_TRUE(module_->DiaryProperties->Locate("DiaryId", TVariant::FromInteger(Id)));
        return module_->DiaryProperties->GetAsDateTime("DiaryDate");
    }
    // The text in the editor at this moment, which is not necessarily saved yet.
    QString shown() const { return plainText(window_->GetEditor()->document()).trimmed(); }
    // The centre of the day's cell in navigator coordinates, used for mouse clicks and for drops.
    QPoint dayPoint(TDateTime Day) const { return navigator().Model().DayRectOf(Day).center(); }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    TFormatSettings saved_;
    std::unique_ptr<Tdm> module_;
    std::unique_ptr<TNotesAndJournalsForm> window_;
    // The ids SetUp gets from add(); the tests name folders and pages by them.
    int root_ = 0, travel_ = 0, before_ = 0, inside1_ = 0, inside2_ = 0, after_ = 0;
};

TEST_F(JournalsWindow, TheJournalModeShowsItsPartsAndCaptions)
{
    EXPECT_EQ(tree().Tag(), 5);
    EXPECT_EQ(window_->SectionCode(), 5);
    EXPECT_FALSE(navigator().isHidden());
    EXPECT_FALSE(window_->tbJournalDate->isHidden());
    EXPECT_TRUE(window_->actGoToToday->isVisible());
    EXPECT_TRUE(window_->SpTBXSubmenuItem6->menuAction()->isVisible());
    EXPECT_EQ(window_->actAddNewNotebook->text(), QStringLiteral("Add Folder"));
    EXPECT_EQ(window_->actAddSubNotebook->text(), QStringLiteral("Add Sub Folder"));
    EXPECT_EQ(window_->actAddNote->text(), QStringLiteral("Add A New Journal"));
    // The view mode starts at 2, the date box at today.
    EXPECT_EQ(window_->JournalViewMode(), 2);
    // Today comes from the test clock, with the noon part dropped.
    EXPECT_EQ(window_->edDateFrom->asdate(), day(2031, 2, 10));
    // Opening "Show" checks the item of the mode.
    window_->SpTBXSubmenuItem6->popup(QPoint(0, 0));
    // ShowItems is indexed by the mode number, so item 2 belongs to mode 2.
    EXPECT_TRUE(window_->ShowItems[2]->isChecked());
    window_->SpTBXSubmenuItem6->hide();

    // The notes window hides all of it.
    TNotesAndJournalsForm notes;
    // A second form in the other mode, living on the stack and not entered in SectionWindows.
    notes.SetJournalMode(false);
    EXPECT_TRUE(notes.DateNavigator()->isHidden());
    EXPECT_TRUE(notes.tbJournalDate->isHidden());
    EXPECT_FALSE(notes.actGoToToday->isVisible());
    EXPECT_FALSE(notes.SpTBXSubmenuItem6->menuAction()->isVisible());
    TJournalDateNavigator state;
    // Without journal mode there is no navigator state to hand out, which the call reports by
    // returning false.
    EXPECT_FALSE(notes.JournalDateNavigator(state));
}

TEST_F(JournalsWindow, TheThreeModesListThePagesOfTheirRange)
{
    // Each case sets a selection and a mode, then expects the same pages from the folder's
    // children and from its overview, plus the matching range text.
    struct Case {
        int mode;
        std::vector<TDateTime> selected;
        QStringList pages;
        QString range;
    };
    // Mode 0 follows the shown weeks, so 5 November and 2 May fall outside. Mode 1 follows the
    // selection: days given as 20 March, 10 February still read "2031-02-10 to 2031-03-20", and 5
    // November is listed though its month is not shown. Mode 2 has no lower bound but stops at the
    // last shown day, 6 April, so "After" is missing even though the text says "All".
    const Case cases[] = {
        {0, {}, {"Inside one", "Inside two"}, "2030-12-30 to 2031-04-06"},
        {1, {day(2031, 2, 10)}, {"Inside one"}, "2031-02-10"},
        {1, {day(2031, 3, 20), day(2031, 2, 10)}, {"Inside one", "Inside two"}, "2031-02-10 to 2031-03-20"},
        {1, {day(2030, 11, 5)}, {"Before"}, "2030-11-05"},
        {1, {}, {}, ""},
        {2, {}, {"Before", "Inside one", "Inside two"}, "All"},
    };
    for (const Case& c : cases) {
        // The selection is in place before the mode is set, so a tree built by the mode change
        // already sees the days of this case.
        navigator().SetSelection(c.selected);
        window_->SetJournalViewMode(c.mode);
        // With no range even the folders below the root are not loaded.
        const int folder = c.mode == 1 && c.selected.empty() ? root_ : travel_;
        focus(folder);
        EXPECT_EQ(childrenOf(folder), c.pages) << c.mode << " " << c.selected.size();
        QString range;
        window_->GetJournalRangeText(range);
        EXPECT_EQ(range, c.range) << c.mode;
        // The overview of the folder shows the same pages.
        QStringList cells;
        for (const auto& cell : window_->Overview()->Cells)
            cells << cell->TitleText;
        EXPECT_EQ(cells, c.pages) << c.mode;
    }
    // Mode 1 with nothing selected lists nothing even below the root.
    navigator().SetSelection({});
    window_->SetJournalViewMode(1);
    EXPECT_EQ(childrenOf(root_), QStringList());
    // Mode 2: the page after the last shown day appears once the navigator
    // shows its day.
    window_->SetJournalViewMode(2);
    EXPECT_FALSE(childrenOf(travel_).contains(QStringLiteral("After")));
    // 2 May lies beyond 6 April, so going there has to move the months and thereby the upper bound
    // of mode 2.
    window_->edDateFrom->setAsdate(day(2031, 5, 2));
    window_->GoToDate();
    EXPECT_TRUE(childrenOf(travel_).contains(QStringLiteral("After")));
}

TEST_F(JournalsWindow, ASelectionChangeOutsideTheSelectedDaysModeChangesNothing)
{
    for (int mode : {0, 2}) {
        window_->SetJournalViewMode(mode);
        focus(inside1_);
        ASSERT_EQ(window_->OpenNoteId(), inside1_);
        // Kept to compare addresses later: getting the same node object back shows that the tree
        // was not rebuilt, which equal names alone would not prove.
        TNavNode* node = module_->FindNodeById(&tree(), inside1_);
        const QStringList before = childrenOf(travel_);
        // A real click through the widget's mouse handling, so the selection change is reported
        // the way it is for a user.
        QTest::mouseClick(&navigator(), Qt::LeftButton, Qt::NoModifier, dayPoint(day(2031, 3, 3)));
        EXPECT_EQ(navigator().Model().Selection(), std::vector<TDateTime>{day(2031, 3, 3)});
        EXPECT_EQ(window_->OpenNoteId(), inside1_) << mode;
        EXPECT_EQ(module_->FindNodeById(&tree(), inside1_), node) << mode;
        EXPECT_EQ(childrenOf(travel_), before) << mode;
    }
    // In mode 1 the click rebuilds the tree for the day and the date box
    // takes it.
    window_->SetJournalViewMode(1);
    QTest::mouseClick(&navigator(), Qt::LeftButton, Qt::NoModifier, dayPoint(day(2031, 3, 20)));
    // The page that was open is not among the pages of 20 March, and after the rebuild no journal
    // is current.
    EXPECT_EQ(module_->CurrentJournalID, -1);
    EXPECT_EQ(childrenOf(travel_), QStringList{QStringLiteral("Inside two")});
    EXPECT_EQ(window_->edDateFrom->asdate(), day(2031, 3, 20));
}

TEST_F(JournalsWindow, AFolderOutsideTheRangeIsInTheTreeButNotInItsParentsOverview)
{
    // Dated 1 June 2030, well before 30 December 2030 where the shown range begins; Travel, dated
    // 1 February 2031, is inside it.
    add(root_, 101, "Old trips", 2, day(2030, 6, 1));
    window_->SetJournalViewMode(0);
    focus(root_);
    // The tree keeps folders whatever their date, so pages below an old folder stay reachable. The
    // overview goes by the folder's own date and leaves it out.
    EXPECT_EQ(childrenOf(root_), (QStringList{"Travel", "Old trips"}));
    QStringList cells;
    for (const auto& cell : window_->Overview()->Cells)
        cells << cell->TitleText;
    EXPECT_EQ(cells, QStringList{QStringLiteral("Travel")});
}

TEST_F(JournalsWindow, GoToDateTodayAndTheStatusText)
{
    // Marks belong to the months shown and not to the view mode: mode 2 lists "Before", yet 5
    // November gets no mark because the calendar does not show it.
    window_->LoadJournalDateMarks();
    EXPECT_EQ(window_->StatusBarCaption()->text(), QStringLiteral("Calendar: 2030-12-30 to 2031-04-06   Selected: All"));
    EXPECT_EQ(marks(), (std::vector<TDateTime>{day(2031, 2, 10), day(2031, 3, 20)}));
    // An empty box does nothing.
    window_->edDateFrom->clear();
    const TDateTime before = navigator().Date();
    window_->GoToDate();
    // The toolbar action is tried as well as the direct call, and it must leave an empty box alone
    // too.
    window_->actGoToDate->trigger();
    EXPECT_EQ(navigator().Date(), before);
    EXPECT_EQ(navigator().Model().FirstMonth(), day(2031, 1, 1));
    // A date moves the navigator; Enter in the box does the same.
    window_->edDateFrom->setAsdate(day(2031, 6, 14));
    QTest::keyClick(window_->edDateFrom, Qt::Key_Return);
    EXPECT_EQ(navigator().Date(), day(2031, 6, 14));
    // Three months are shown and June becomes the last of them, so the grid starts in April. Its
    // weeks run from Monday 31 March to Sunday 6 July, which brings in the mark of 2 May.
    EXPECT_EQ(navigator().Model().FirstMonth(), day(2031, 4, 1));
    EXPECT_EQ(marks(), std::vector<TDateTime>{day(2031, 5, 2)});
    EXPECT_EQ(window_->StatusBarCaption()->text(), QStringLiteral("Calendar: 2031-03-31 to 2031-07-06   Selected: All"));
    window_->actGoToToday->trigger();
    EXPECT_EQ(navigator().Date(), day(2031, 2, 10));
    // February has to be in view, but the test leaves open which of the three columns it takes.
    EXPECT_TRUE(navigator().Model().FirstMonth() <= day(2031, 2, 1));
}

TEST_F(JournalsWindow, ANewPageTakesTheNavigatorsDayAndMarksItOnce)
{
    // Differs from the clock's 10 February, so the checks below tell the navigator's day from
    // today.
    navigator().SetDate(day(2031, 3, 14));
    focus(travel_);
    TNavNode* node = window_->AddNavigatorNode(TNotesAdd::Note, QStringLiteral("Trip"));
    ASSERT_NE(node, nullptr);
    const int trip = node->Data()->Id;
    EXPECT_EQ(creationDate(trip), day(2031, 3, 14));
    EXPECT_EQ(diaryDate(trip), day(2031, 3, 14));
    EXPECT_EQ(tree().NodeEditor(), nullptr);  // the caption is not edited
    EXPECT_TRUE(navigator().Model().IsMarked(day(2031, 3, 14)));
    // The page is open and takes typed text, saved when the user leaves it.
    EXPECT_EQ(window_->OpenNoteId(), trip);
    window_->GetEditor()->insertText(QStringLiteral("Packed the bags"));
    // Focusing the folder leaves the page, which saves it; focusing the page again shows the text
    // as loaded, not as typed.
    focus(travel_);
    focus(trip);
    EXPECT_EQ(shown(), QStringLiteral("Packed the bags"));

    // A second page on a marked day adds no second mark.
    const size_t count = navigator().Model().Marked().size();
    // The folder is focused again so that the second page is added to Travel like the first one.
    focus(travel_);
    ASSERT_NE(window_->AddNavigatorNode(TNotesAdd::Note, QStringLiteral("Trip again")), nullptr);
    EXPECT_EQ(navigator().Model().Marked().size(), count);

    // Deleting a page leaves its mark until the next rebuild.
    TScopedDynaMessPresenter presenter([](TteDynaMess&) { return 6; });
    for (const char* name : {"Trip again", "Trip"}) {
        TNavNode* page = nullptr;
        // Folder and page are looked up again in each round, since the deletion in the round
        // before changed the tree.
        TNavNode* folder = module_->FindNodeById(&tree(), travel_);
        for (int n = 0; n < folder->Count(); ++n)
            if (folder->ChildAt(n)->Data()->Name == QLatin1String(name))
                page = folder->ChildAt(n);
        ASSERT_NE(page, nullptr) << name;
        focus(page->Data()->Id);
        ASSERT_TRUE(window_->DeleteFocusedNode()) << name;
    }
    // Both pages of 14 March are gone by now, so this mark stands for no page; RefreshTree builds
    // the marks again from the pages that are left.
    EXPECT_TRUE(navigator().Model().IsMarked(day(2031, 3, 14)));
    window_->RefreshTree();
    EXPECT_FALSE(navigator().Model().IsMarked(day(2031, 3, 14)));
}

TEST_F(JournalsWindow, DroppingAPageOnADayMovesBothItsDates)
{
    // Shares 20 March with "Inside two", so that day still has a page after the first drop and
    // loses its last one with the second.
    const int twin = add(travel_, 102, "Twin", 5, day(2031, 3, 20));
    window_->SetJournalViewMode(0);
    focus(inside2_);
    // Dragged from the tree only, with a node focused.
    EXPECT_TRUE(window_->AcceptsJournalDrag(&tree()));
    EXPECT_FALSE(window_->AcceptsJournalDrag(window_->edDateFrom));
    // The drop takes the focused page and finds the target day from the point, so the right node
    // has to be focused first.
    ASSERT_TRUE(window_->DropOnJournalDate(&tree(), dayPoint(day(2031, 3, 21))));
    EXPECT_EQ(creationDate(inside2_), day(2031, 3, 21));
    EXPECT_EQ(diaryDate(inside2_), day(2031, 3, 21));
    // The tree node carries its own copy of the date, which has to move together with the two
    // rows.
    EXPECT_EQ(module_->FindNodeById(&tree(), inside2_)->Data()->CreationDate, day(2031, 3, 21));
    EXPECT_EQ(navigator().Date(), day(2031, 3, 21));
    // The old day keeps its mark while the twin page has that date.
    EXPECT_EQ(marks(), (std::vector<TDateTime>{day(2031, 2, 10), day(2031, 3, 20), day(2031, 3, 21)}));
    focus(twin);
    ASSERT_TRUE(window_->DropOnJournalDate(&tree(), dayPoint(day(2031, 3, 22))));
    // With the twin gone from 20 March no page has that date any more, so the mark disappears and
    // 22 March gains one.
    EXPECT_EQ(marks(), (std::vector<TDateTime>{day(2031, 2, 10), day(2031, 3, 21), day(2031, 3, 22)}));

    // Outside any day (the caption, a corner of the widget): nothing.
    EXPECT_FALSE(window_->DropOnJournalDate(&tree(), navigator().Model().CaptionRect(0).center()));
    EXPECT_FALSE(window_->DropOnJournalDate(&tree(), QPoint(0, 0)));
    // The two refused drops left the page on the day of the last valid one.
    EXPECT_EQ(creationDate(twin), day(2031, 3, 22));
}

TEST_F(JournalsWindow, ADropWhoseSecondWriteFailsLeavesBothRowsAsTheyWere)
{
    window_->SetJournalViewMode(0);
    focus(inside1_);
    window_->LoadJournalDateMarks();
    // Taken after an explicit load, so the comparison at the end starts from marks that match the
    // stored pages.
    const std::vector<TDateTime> before = marks();
    QStringList told;
    // Collects the text of each message dialog and closes it with 1, so the test can check what
    // the user was told.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        told << dialog.MessageLabel->text();
        return 1;
    });
    // The diary row's write fails: the folder row was written first and is
    // rolled back.
    module_->Zentv->WriteFailureHook = [](const std::string& Operation) {
        // The hook is asked before a write and lets it through by returning true; the name joins
        // the operation and the table. Just the posting of the diary row is refused.
        return Operation != "Post DiaryProperties";
    };
    EXPECT_FALSE(window_->DropOnJournalDate(&tree(), dayPoint(day(2031, 1, 8))));
    // Taken off before the checks, so nothing later in the test runs with failing writes.
    module_->Zentv->WriteFailureHook = nullptr;
    // An ASSERT, because the next line reads told[0], which does not exist when no message came.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("The journal page could not be moved"))) << told[0].toStdString();
    // The folder row, the diary row and the node's copy must agree on the old day; a rollback of
    // the tables alone would leave the tree showing 8 January.
    EXPECT_EQ(creationDate(inside1_), day(2031, 2, 10));
    EXPECT_EQ(diaryDate(inside1_), day(2031, 2, 10));
    EXPECT_EQ(module_->FindNodeById(&tree(), inside1_)->Data()->CreationDate, day(2031, 2, 10));
    EXPECT_EQ(marks(), before);
}

TEST_F(JournalsWindow, AMissingDiaryRowIsMadeAgainWithThePagesDay)
{
    // Removes just the diary row. The folder row with its creation date of 20 March stays, so the
    // page is still in the tree.
    ASSERT_TRUE(module_->DiaryProperties->LocateAndDelete("DiaryId", TVariant::FromInteger(inside2_)));
    focus(inside2_);
    window_->GetEditor()->insertText(QStringLiteral("Rewritten"));
    ASSERT_TRUE(window_->SaveCurrentDocument());
    // The day is the page's own, 20 March, and not the clock's 10 February, on which the save
    // takes place.
    EXPECT_EQ(diaryDate(inside2_), day(2031, 3, 20));
    window_->RefreshTree();
    EXPECT_TRUE(navigator().Model().IsMarked(day(2031, 3, 20)));
}

TEST_F(JournalsWindow, ItsTreeLeavesTheNotesWindowsExpandedNodesAlone)
{
    // The test looks for DatabaseStates.ini in the folder of this database file, so the module has
    // to know the file's name before it saves.
    module_->Options.CurrentDatabaseFileName = dir_.path() + "/journals.zt3";
    tree().SetExpanded(module_->FindNodeById(&tree(), travel_), true);
    module_->SaveSectionTrees();
    // A missing file reads as empty text, so the first check also holds when nothing was written.
    // The save by hand further down proves that the key would be found in this very file.
    auto stateText = [this] {
        QFile file(dir_.path() + "/DatabaseStates.ini");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    EXPECT_FALSE(stateText().contains(QStringLiteral("ScribeTreeExpandedNodes")));
    // The same tree saved under the key by hand does land there.
    module_->SaveTreeExpandedNodes(QStringLiteral("ScribeTreeExpandedNodes"), &tree());
    EXPECT_TRUE(stateText().contains(QStringLiteral("ScribeTreeExpandedNodes")));
}

TEST_F(JournalsWindow, JournalPagesNeedTheEditJournalRight)
{
    // Refusing 41 leaves the page editable and refusing 44 makes it read-only, so a page that
    // obeyed the wrong right would fail in one case or the other.
    struct Case {
        int refused;
        bool readOnly;
    };
    for (const Case& c : {Case{41, false}, Case{44, true}}) {
        // A new session for each case gives back the right that the case before took away.
        module_->StartAdministratorSession();
        users::RefusePermission(module_->CurrentUser.Permissions, c.refused);
        // The page is loaded again after the right was refused, so the editor takes up the current
        // permissions.
        window_->LoadItemDocument(inside1_, 102);
        EXPECT_EQ(window_->GetEditor()->isReadOnly(), c.readOnly) << c.refused;
    }
}

TEST_F(JournalsWindow, TheViewModeAndTheLastDateAreKept)
{
    window_->SetJournalViewMode(1);
    window_->edDateFrom->setAsdate(day(2031, 3, 14));
    window_->show();
    ASSERT_TRUE(window_->close());
    // The form deletes itself when it closes, so the unique_ptr has to let go of it or it would be
    // deleted twice.
    window_.release();  // freed on close
    // The delayed deletion normally waits for an event loop; sending it here finishes the old
    // window before its settings are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    {
        TvelmRegistry registry(MainSettingsFile());
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Journals"), false));
        EXPECT_EQ(registry.ReadInteger(QStringLiteral("JournalDateNavigator.viewmode")), 1);
        EXPECT_EQ(registry.ReadDateTime(QStringLiteral("LastJournal.Date")), day(2031, 3, 14));
    }
    window_ = std::make_unique<TNotesAndJournalsForm>();
    module_->SectionWindows[5] = window_.get();
    window_->SetJournalMode(true);
    // Both values differ from the defaults of a first start, mode 2 and today's 10 February, so
    // they can only come from the stored settings.
    EXPECT_EQ(window_->JournalViewMode(), 1);
    EXPECT_EQ(window_->edDateFrom->asdate(), day(2031, 3, 14));
    // An empty box writes no date: the stored one stays.
    window_->edDateFrom->clear();
    window_->show();
    ASSERT_TRUE(window_->close());
    // Let go as above; window_ stays empty, so the reset in TearDown has nothing to delete.
    window_.release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TvelmRegistry registry(MainSettingsFile());
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Journals"), false));
    EXPECT_EQ(registry.ReadDateTime(QStringLiteral("LastJournal.Date")), day(2031, 3, 14));
}

// The drawing, read back by Python's PIL from the navigator's picture.
class JournalDrawing : public JournalsWindow {
protected:
    // Each line: "pixel X Y R G B" or "count X Y W H R G B MIN"; the script
    // prints the lines that do not hold.
    static QString checkWithPil(const QString& Png, const QStringList& Lines)
    {
        // The script gets the picture and the list of checks as its two arguments. It converts to
        // RGB first, so colours compare as three numbers, and it prints OK or the failed lines
        // with the values it found.
        const char* script = R"(
import sys
from PIL import Image
img = Image.open(sys.argv[1]).convert('RGB')
bad = []
for line in open(sys.argv[2]):
    f = line.split()
    if not f:
        continue
    if f[0] == 'pixel':
        x, y, r, g, b = map(int, f[1:6])
        if img.getpixel((x, y)) != (r, g, b):
            bad.append(line.strip() + ' got ' + str(img.getpixel((x, y))))
    elif f[0] == 'count':
        x, y, w, h, r, g, b, least = map(int, f[1:9])
        n = sum(1 for i in range(x, x + w) for j in range(y, y + h) if img.getpixel((i, j)) == (r, g, b))
        if n < least:
            bad.append(line.strip() + ' got ' + str(n))
print('\n'.join(bad) if bad else 'OK')
)";
        QFile list(Png + ".txt");
        list.open(QIODevice::WriteOnly | QIODevice::Truncate);
        list.write(Lines.join('\n').toUtf8());
        list.close();
        QProcess python;
        // After "-c" and the script, the remaining arguments arrive as sys.argv[1] and
        // sys.argv[2].
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), Png, Png + ".txt"});
        // Also false when Python could not be started, so a machine without it fails the test with
        // this text.
        if (!python.waitForFinished(60000))
            return QStringLiteral("python did not finish");
        // Error output is added, so a Python error such as a missing PIL appears in the failed
        // comparison with "OK".
        return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
    }
    // A check that one pixel has exactly this colour, without tolerance.
    static QString pixel(const QPoint& At, const QColor& Colour)
    {
        return QStringLiteral("pixel %1 %2 %3 %4 %5").arg(At.x()).arg(At.y()).arg(Colour.red()).arg(Colour.green()).arg(Colour.blue());
    }
    // A check that at least Least pixels of the area have the colour. It suits drawn digits, whose
    // tone is known but whose exact pixels depend on the font.
    static QString count(const QRect& Area, const QColor& Colour, int Least)
    {
        return QStringLiteral("count %1 %2 %3 %4 %5 %6 %7 %8")
            .arg(Area.x()).arg(Area.y()).arg(Area.width()).arg(Area.height())
            .arg(Colour.red()).arg(Colour.green()).arg(Colour.blue()).arg(Least);
    }
    QString grabNavigator(const QString& Name)
    {
        // Goes into the temporary folder and is removed with it. The light and dark pictures need
        // different names to keep both.
        const QString path = dir_.path() + "/" + Name + ".png";
        EXPECT_TRUE(navigator().grab().toImage().save(path));
        return path;
    }
};

TEST_F(JournalDrawing, MonthColoursWatermarksAndMarkedDaysAtTheirPixels)
{
    // January to October in two rows of five, so the first month of each
    // quarter is shown.
    navigator().setParent(nullptr);
    showMonths(day(2031, 1, 1), 10);
    navigator().Model().SetGrid(2, 5);
    // showMonths() sized the widget for one row of ten; with two rows of five the grid size is
    // different.
    navigator().resize(navigator().Model().GridSize());
    navigator().show();
    QCoreApplication::processEvents();
    ASSERT_EQ(navigator().Model().Rows(), 2);
    ASSERT_EQ(navigator().Model().Columns(), 5);
    // This also selects 16 April. The check after it makes sure the months did not scroll, since
    // the indexes below count from January.
    navigator().SetDate(day(2031, 4, 16));
    ASSERT_EQ(navigator().Model().FirstMonth(), day(2031, 1, 1));
    // Removes the marks of the fixture's pages, leaving the two days added next.
    navigator().Model().ClearMarks();
    navigator().Model().AddMark(day(2031, 4, 9));   // marked, not selected
    navigator().Model().AddMark(day(2031, 4, 16));  // marked and selected
    // index is the month's place in the grid, so 0, 3, 6 and 9 are January, April, July and
    // October.
    struct Quarter {
        int index;
        // January's red, for example, is 0.95 * 242 + 0.05 * 50 = 232.4, so 232; its green is 0.95
        // * 242 = 229.9, so 230.
        QColor fill, watermark;
    };
    // The watermark: 95 % of the fill and 5 % of RGB(50, 0, 0), rounded.
    const Quarter quarters[] = {{0, QColor(242, 242, 255), QColor(232, 230, 242)},
                                {3, QColor(239, 245, 240), QColor(230, 233, 228)},
                                {6, QColor(255, 240, 240), QColor(245, 228, 228)},
                                {9, QColor(255, 255, 236), QColor(245, 242, 224)}};
    QStringList lines;
    for (const Quarter& q : quarters) {
        const QRect content = navigator().Model().ContentRect(q.index);
        // A corner of the days area is the fill; the big month number
        // leaves a good patch of the watermark tone.
        lines << pixel(content.topLeft(), q.fill) << pixel(content.bottomRight(), q.fill)
              << count(content, q.watermark, 40);
    }
    const QRect marked = navigator().Model().DayRectOf(day(2031, 4, 9));
    const QRect selected = navigator().Model().DayRectOf(day(2031, 4, 16));
    // A marked day has a one-pixel darker border around its yellow fill. When it is also selected
    // the border stays, but the inside takes the highlight colour, so both states can be seen at
    // once.
    lines << pixel(marked.topLeft(), QColor(191, 191, 0)) << pixel(marked.bottomRight(), QColor(191, 191, 0))
          << pixel(marked.topLeft() + QPoint(1, 1), QColor(255, 255, 64))
          << pixel(selected.topLeft(), QColor(191, 191, 0))
          << pixel(selected.topLeft() + QPoint(1, 1), ToQColor(ThemePalette.Highlight));
    EXPECT_EQ(checkWithPil(grabNavigator("light"), lines), QStringLiteral("OK"));

    // With a dark palette neither the month colours nor the marks.
    ThemePalette.DarkTheme = true;
    QStringList dark;
    const QColor window = ToQColor(ThemePalette.Window);
    for (const Quarter& q : quarters)
        dark << pixel(navigator().Model().ContentRect(q.index).topLeft(), window);
    // The selected day's corner is now the highlight itself, which shows that the mark's border is
    // gone as well.
    dark << pixel(marked.topLeft(), window) << pixel(selected.topLeft(), ToQColor(ThemePalette.Highlight));
    EXPECT_EQ(checkWithPil(grabNavigator("dark"), dark), QStringLiteral("OK"));
    // Given back, so that it is destroyed with the window in TearDown.
    navigator().setParent(window_.get());
}

TEST_F(JournalsWindow, Screenshot)
{
    // Lies in the build folder and not in the temporary one, so the picture is still there after
    // the run.
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    // Eight days with pages from February to the first days of May that
    // April's weeks show, two selected.
    const int diary = add(root_, 101, "Diary", 2, day(2031, 2, 1));
    // Names and days belong together by position. With 10 February, 20 March and 2 May from the
    // fixture they make eight marked days.
    const char* names[] = {"Ski trip", "Dentist", "Book club", "Garden plan", "Spring walk"};
    const TDateTime days[] = {day(2031, 2, 3), day(2031, 2, 17), day(2031, 3, 5), day(2031, 3, 28), day(2031, 4, 8)};
    for (int n = 0; n < 5; ++n)
        add(diary, 102, names[n], n + 1, days[n]);
    window_->resize(1100, 800);
    window_->show();
    // The left side wide enough for three months side by side.
    auto* body = window_->findChild<QSplitter*>(QStringLiteral("NotesBody"));
    auto* splitter = window_->findChild<QSplitter*>(QStringLiteral("SplitterJournalDates"));
    ASSERT_TRUE(body && splitter);
    // The splitters get their real size only when the layout has run, so pending events are
    // handled before and after the sizes are set.
    QCoreApplication::processEvents();
    navigator().Model().SetGrid(1, 3);
    const QSize months = navigator().Model().GridSize();
    // The two widths add up to the window's 1100 pixels. The left one is the grid's width and a
    // few pixels more, so three months fit side by side.
    body->setSizes({months.width() + 4, 1100 - months.width() - 4});
    splitter->setSizes({months.height() + 2, 400});
    QCoreApplication::processEvents();
    navigator().SetDate(day(2031, 3, 5));
    // Set after SetDate, which may move the months by itself.
    navigator().Model().SetFirstMonth(day(2031, 2, 1));
    navigator().SetSelection({day(2031, 3, 5), day(2031, 3, 20)});
    window_->SetJournalViewMode(2);
    // The Diary folder and its pages were added after the tree was built, so it has to be read
    // again before they can be expanded.
    window_->RefreshTree();
    tree().SetExpanded(module_->FindNodeById(&tree(), travel_), true);
    tree().SetExpanded(module_->FindNodeById(&tree(), diary), true);
    focus(inside2_);
    window_->GetEditor()->insertText(QStringLiteral("Lisbon: trams, tiles and custard tarts."));
    QCoreApplication::processEvents();
    // Fails when the splitters left too little room and the navigator shows a different number of
    // months.
    ASSERT_EQ(navigator().Model().MonthCount(), 3);
    EXPECT_EQ(marks().size(), 8u);
    EXPECT_EQ(navigator().Model().Selection().size(), 2u);
    const QImage shot = window_->grab().toImage();
    ASSERT_TRUE(shot.save(folder + "/journals-window.png"));
    // What it shows: the navigator above the tree, the page open.
    EXPECT_EQ(window_->OpenNoteId(), inside2_);
    EXPECT_EQ(shown(), QStringLiteral("Lisbon: trams, tiles and custard tarts."));
    // Both areas are turned into window coordinates, the same as those of the grabbed picture, so
    // they can be compared with each other and with it.
    const QRect navigatorArea(navigator().mapTo(window_.get(), QPoint(0, 0)), navigator().size());
    const QRect treeArea(tree().mapTo(window_.get(), QPoint(0, 0)), tree().size());
    EXPECT_LE(navigatorArea.bottom(), treeArea.top());
    EXPECT_TRUE(shot.rect().contains(navigatorArea));
}

}  // namespace
