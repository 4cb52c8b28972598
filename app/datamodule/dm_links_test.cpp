// Item links on a database from the template: adding and counting Links
// rows, choosing an item to link (through a recording chooser), the
// question whether a new item is linked to the selected one, deleting
// linked items, and refreshing every open related-links list (recording
// section windows that each show one). Rows are read back by the engine's
// SQL tool.
#include "app/datamodule/dm_links_test_support.h"

namespace {

// A link is an ordered pair: 5 to 77 and 77 to 5 are two rows, and only a repeat with the same
// From and To counts as a copy.
TEST_F(TdmItemLinks, LinksInOppositeDirectionsBothExistAndTheSameDirectionIsRefused)
{
    int choices = 0;
    module->ChooseItemDialog = [&](Tdm::TChosenItem& Chosen) {
        ++choices;
        Chosen = {77, 602, QStringLiteral("contact://0/77")};
        return true;
    };
    EXPECT_TRUE(module->ChooseAndLinkItem(ltTask, 5));
    EXPECT_TRUE(asked.empty());
    // The other direction between the same pair is a link of its own.
    EXPECT_TRUE(module->AddLinkRecord(ltContact, 77, 5, ltTask));
    EXPECT_TRUE(module->ChooseAndLinkItem(ltTask, 5));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Message, "This Related Link already exists between these two records. Therefore, a new link "
                                "has not been created.");
    // The chooser ran for the refused link too, since the copy can be recognised only once the
    // other item is known.
    EXPECT_EQ(choices, 2);
    EXPECT_EQ(LinkRows(), QStringList({"4000:5>2000:77", "2000:77>4000:5"}));
    // LinkRowsByZtsql closes the database before it reads the file, so it has to come last.
    EXPECT_EQ(LinkRowsByZtsql(), QStringList({"4000:5>2000:77", "2000:77>4000:5"}));
}

TEST_F(TdmItemLinks, ChoosingStoresNothingWithoutAChoiceALinkableKindOrTheRight)
{
    // Each case but the last breaks one condition. An id of -1 counts as no choice even when
    // confirmed, and folder type 1300 has no link type.
    struct TCase {
        const char* name;
        bool confirmed;
        int id, folderType;
        std::vector<int> permissions;
        bool result;
    } cases[] = {
        {"cancelled", false, 7, 302, kLinkUserRights, false},
        {"no id", true, -1, 302, kLinkUserRights, false},
        {"a folder type without a link type", true, 7, 1300, kLinkUserRights, false},
        {"without permission 23", true, 7, 302, {1, 2, 3, 24}, false},
        {"an appointments folder", true, 7, 801, kLinkUserRights, true},
    };
    for (const TCase& c : cases) {
        // Signing in again for each case keeps the missing right 23 of the fourth case from
        // reaching the fifth.
        SignIn(c.permissions);
        module->ChooseItemDialog = [&](Tdm::TChosenItem& Chosen) {
            Chosen = {c.id, c.folderType, {}};
            return c.confirmed;
        };
        EXPECT_EQ(module->ChooseAndLinkItem(ltNote, 3), c.result) << c.name;
    }
    // Only the appointments case wrote a row: note 3 to item 7, with folder type 801 stored as
    // link type 9000.
    EXPECT_EQ(LinkRows(), QStringList({"1000:3>9000:7"}));
    // A cancelled choice, a missing id and an unlinkable folder type fail without a message; only
    // the missing right is reported.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Message, "You do not have the permission to add related links.");
}

TEST_F(TdmItemLinks, WithoutAChooserTheCommandSaysSo)
{
    EXPECT_FALSE(module->ChooseAndLinkItem(ltNote, 3));
    // The text put in beforehand shows that the call empties url when nothing can be chosen,
    // rather than leaving it as it was.
    QString url = "kept";
    module->ChooseItemLink(url);
    EXPECT_TRUE(url.isEmpty());
    // Both commands spoke up, one message each; the second block then sets a chooser and gets its
    // link back unchanged.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Message, "Choosing an item to link to is not available in this version of Zentavo yet.");
    module->ChooseItemDialog = [](Tdm::TChosenItem& Chosen) {
        Chosen = {9, 302, QStringLiteral("task://4/9")};
        return true;
    };
    module->ChooseItemLink(url);
    EXPECT_EQ(url, "task://4/9");
}

TEST_F(TdmItemLinks, AddLinkRecordNeedsOpenFoldersAndAType)
{
    // A type of -1 at the To end is refused while the folders are open; the same ids with a real
    // type are accepted on the next line.
    EXPECT_FALSE(module->AddLinkRecord(ltNote, 1, 2, -1));
    EXPECT_TRUE(module->AddLinkRecord(ltNote, 1, 2, ltTask));
    module->CloseDatabase();
    EXPECT_FALSE(module->AddLinkRecord(ltNote, 1, 2, ltTask));
}

TEST_F(TdmItemLinks, CountLinksCountsEachRowThatTouchesTheItemOnce)
{
    EXPECT_TRUE(module->AddLinkRecord(ltTask, 5, 5, ltTask));   // to itself
    EXPECT_TRUE(module->AddLinkRecord(ltTask, 5, 8, ltNote));
    EXPECT_TRUE(module->AddLinkRecord(ltNote, 9, 5, ltTask));
    EXPECT_TRUE(module->AddLinkRecord(ltNote, 5, 6, ltNote));   // another kind with the same id
    // Rows 5 to 5, 5 to 8 and 9 to 5 touch task 5, the first at both ends but counted once. The
    // fourth row has id 5 as a note, so it counts only for the note.
    EXPECT_EQ(module->CountLinks(5, ltTask), 3);
    EXPECT_EQ(module->CountLinks(5, ltNote), 1);
    EXPECT_EQ(module->CountLinks(0, ltTask), 0);
}

TEST_F(TdmItemLinks, AskLinkNewItemAsksOnlyWithASelectedItem)
{
    // The section picks which selected id matters, and in section 12 the folder type picks between
    // spreadsheet (1740) and transaction (1730). There is no falling back: type 1740 without a
    // spreadsheet asks nothing although transaction 31 is selected. A null ending marks the cases
    // without a question.
    struct TCase {
        int section;
        int folderType;  // the finance window's folder
        int transaction, spreadsheet, task, contact;
        const char* ending;
        const char* button;
        int result;
    } cases[] = {
        {3, 0, 0, 0, -1, 0, nullptr, nullptr, 0},
        {3, 0, 0, 0, 14, 0, " to your selected Task?", "&Link to Task", ltTask},
        {2, 0, 0, 0, 14, 21, " to your selected Contact?", "&Link to Contact", ltContact},
        {12, 1740, 31, 41, 0, 0, " to your selected Spreadsheet?", "&Link to Spreadsheet", ltSpreadsheet},
        {12, 1730, 31, 41, 0, 0, " to your selected Transaction?", "&Link to Transaction", ltFinanceTransaction},
        {12, 1740, 31, 0, 0, 0, nullptr, nullptr, 0},
        {0, 0, 31, 41, 14, 21, nullptr, nullptr, 0},
    };
    for (const TCase& c : cases) {
        asked.clear();
        module->SetCurrentSection(c.section);
        module->CurrentFolders[12].Type = c.folderType;
        module->DatabaseState.CurrentFinanceTransID = c.transaction;
        module->DatabaseState.CurrentSpreadSheetID = c.spreadsheet;
        module->DatabaseState.CurrentTaskID = c.task;
        module->DatabaseState.CurrentContactID = c.contact;
        // -5 is neither a link type nor an id used here, so a value left untouched can be told
        // from one written.
        int type = -5, id = -5;
        EXPECT_EQ(module->AskLinkNewItem(ltNote, type, id), c.result) << c.section;
        if (!c.ending) {
            EXPECT_TRUE(asked.empty()) << c.section;
            EXPECT_EQ(type, -5);
            continue;
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Message, QStringLiteral("Would you like to link the new Note") + c.ending);
        EXPECT_EQ(asked[0].YesCaption, c.button);
        EXPECT_EQ(asked[0].NoCaption, "&Cancel");
        EXPECT_EQ(type, c.result);
        int target = -5, targetId = -5;
        // The question and GetCurrentLinkTarget must agree on the target, or the new item would be
        // linked to something other than what the user was asked about.
        EXPECT_EQ(module->GetCurrentLinkTarget(target, targetId), c.result);
        EXPECT_EQ(targetId, id);
    }
    // Cancel: nothing is written.
    module->SetCurrentSection(3);
    module->DatabaseState.CurrentTaskID = 14;
    // The fixture's presenter reads answer when a dialog is shown, so this takes effect from the
    // next question. After Cancel the call returns 0 and leaves type and id alone, though a task
    // was selected.
    answer = mrCancelSlot;
    int type = -5, id = -5;
    EXPECT_EQ(module->AskLinkNewItem(ltContact, type, id), 0);
    EXPECT_EQ(type, -5);
    EXPECT_EQ(id, -5);
    EXPECT_EQ(asked.back().Message, "Would you like to link the new Contact to your selected Task?");
}

TEST_F(TdmItemLinks, RefreshReloadsEveryOpenListForItsWindowsItem)
{
    // The window classes must be registered before ShowSection makes the windows. Section 4 is
    // registered but never shown, for the last check.
    TLinksListRegistrations registrations({3, 1, 4}, log);
    const int task = AddTask("Plan the move");
    module->DatabaseState.CurrentTaskID = task;
    module->CurrentAppointmentID = -1;
    module->ShowSection(3);
    module->ShowSection(1);
    auto* tasks = dynamic_cast<TLinksSectionWindow*>(module->SectionWindow(3));
    auto* calendar = dynamic_cast<TLinksSectionWindow*>(module->SectionWindow(1));
    ASSERT_TRUE(tasks && calendar);
    // The calendar's list shows a task its scheduler holds.
    calendar->CalendarType = ltTask;
    // With CalendarType no longer 0 the window names its own item, so both fields are needed for
    // the list to show this task.
    calendar->CalendarId = task;
    ASSERT_TRUE(module->AddLinkRecord(ltTask, task, task, ltTask));
    module->RefreshAllRelatedLinks();
    // The tasks window gets the task from CurrentTaskID and the calendar from its own fields; both
    // must come to the same content.
    for (TRelatedLinksList* list : {tasks->List, calendar->List}) {
        ASSERT_EQ(list->HeaderCount(), 1);
        EXPECT_EQ(list->Header(0)->Title, "Tasks");
        // Linked to itself: the other end once from each direction.
        EXPECT_EQ(list->RowCount(0), 2);
        EXPECT_EQ(list->Row(0, 0)->Title, "Plan the move");
    }
    // A refresh reloads windows that exist and must not make one for a section that was not
    // opened.
    EXPECT_EQ(module->SectionWindow(4), nullptr);
}

TEST_F(TdmItemLinks, DeletingAFolderRemovesTheLinksOfItsItemsAndItsOwn)
{
    const int taskFolder = module->AddFolder(0, 301, {}, 0, 0, 0, "Errands");
    // The note is itself a folder, so its folder id is also the id its links use.
    const int note = module->AddFolder(0, 202, {}, 0, 0, 0, "Shopping list");
    ASSERT_GT(taskFolder, 0);
    ASSERT_GT(note, 0);
    TVelmDBTable& tasks = *module->TaskEvents;
    tasks.Append();
    tasks.SetAsWideString("Subject", "Buy bread");
    // This places the task in the folder to be deleted; the other task gets FolderId 0 from
    // AddTask and has to survive.
    tasks.SetAsInteger("FolderId", taskFolder);
    ASSERT_TRUE(tasks.Post());
    const int task = int(tasks.GetLastAutoIncValue("id"));
    const int other = AddTask("Elsewhere");
    ASSERT_TRUE(module->AddLinkRecord(ltTask, task, note, ltNote));
    ASSERT_TRUE(module->AddLinkRecord(ltContact, 3, task, ltTask));
    ASSERT_TRUE(module->AddLinkRecord(ltNote, note, other, ltTask));
    ASSERT_TRUE(module->AddLinkRecord(ltTask, other, 9, ltContact));
    // The task's id as a note's names another item: no link of the task.
    ASSERT_TRUE(module->AddLinkRecord(ltNote, task, 9, ltContact));

    // Links go whichever end the task is on: task to note, and contact 3 to task. The three rows
    // left do not name it as a task.
    ASSERT_TRUE(module->DeleteFolderAndItems(taskFolder, "TaskEvents"));
    EXPECT_EQ(LinkRows(), QStringList({QStringLiteral("1000:%1>4000:%2").arg(note).arg(other),
                                       QStringLiteral("4000:%1>2000:9").arg(other),
                                       QStringLiteral("1000:%1>2000:9").arg(task)}));
    // No item table is named for the note. Its own link to the other task goes, and the two rows
    // that do not touch the note stay.
    ASSERT_TRUE(module->DeleteFolderAndItems(note, ""));
    EXPECT_EQ(LinkRowsByZtsql(), QStringList({QStringLiteral("4000:%1>2000:9").arg(other),
                                              QStringLiteral("1000:%1>2000:9").arg(task)}));
}

} // namespace
