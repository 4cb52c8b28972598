// TCategoryList: reading a list, the editing steps and the save's rules for
// positions, deleted entries and rows gone meanwhile, on a real local
// database.
#include "app/dialogs/category_editor_test_support.h"

// Checks the fixed table of lists, then the reading, editing and saving of one list against a real
// database. The tests of the table and the pictures need no database and run without the fixture.
// The others follow one path: Fill writes known rows, Load reads them, the editing steps change
// the copy in memory, Save writes it back, and Rows shows the outcome as "Name@Position". Expected
// values are spelled out again here, so a change to a right, title or numbering rule in the code
// has to be repeated on purpose.
TEST(CategoryLists, NineListsWithTheirOwnRightsAndTheFinanceOnesOnTaskCategories)
{
    const struct {
        const char* table;
        const char* title;
        bool colorMode;
        int add, edit, remove;
    } expected[] = {
        {"AppCategories", "Appointment Categories", true, 67, 68, 69},
        {"AppTypes", "Appointment Types", true, 87, 88, 89},
        {"TaskCategories", "Task Categories", true, 64, 65, 66},
        {"TaskTypes", "Task Types", true, 61, 62, 63},
        {"PlannerCategories", "Planner Event Categories", false, 70, 71, 72},
        {"FinanceTransTypes", "Finance Types", true, 64, 65, 66},
        {"FinanceTransCategories", "Finance Categories", true, 64, 65, 66},
        {"ResourceTypes", "Resource Types", true, 76, 77, 78},
        {"ResourceCategories", "Resource Categories", true, 73, 74, 75},
    };
    // The sizes are compared first: the loop looks up only the expected names and would not notice
    // a tenth list.
    ASSERT_EQ(CategoryLists().size(), std::size(expected));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.table);
        const TCategoryListInfo* list = CategoryListOfTable(QString::fromLatin1(e.table));
        ASSERT_NE(list, nullptr);
        EXPECT_STREQ(list->Title, e.title);
        EXPECT_EQ(list->ColorMode, e.colorMode);
        EXPECT_EQ(list->AddPermission, e.add);
        EXPECT_EQ(list->EditPermission, e.edit);
        EXPECT_EQ(list->DeletePermission, e.remove);
    }
    EXPECT_EQ(CategoryListOfTable(QStringLiteral("Folders")), nullptr);
    // The lookup wants the exact name, so text that merely begins with a known table name finds
    // nothing and cannot reach a query.
    EXPECT_EQ(CategoryListOfTable(QStringLiteral("AppTypes; DROP TABLE Folders")), nullptr);
}

// Goes through all nine titles. The last three have no case of their own in CategoryPictureOfTitle
// and reach its final return.
TEST(CategoryLists, PicturesFollowTheTitle)
{
    const std::pair<const char*, TCategoryPicture> cases[] = {
        {"Appointment Categories", TCategoryPicture::AppCategories},
        {"Appointment Types", TCategoryPicture::AppTypes},
        {"Planner Event Categories", TCategoryPicture::PlannerCategories},
        {"Task Categories", TCategoryPicture::TaskCategories},
        {"Resource Categories", TCategoryPicture::TaskCategories},
        {"Finance Categories", TCategoryPicture::TaskCategories},
        {"Task Types", TCategoryPicture::TaskTypes},
        {"Resource Types", TCategoryPicture::TaskTypes},
        {"Finance Types", TCategoryPicture::TaskTypes},
    };
    for (const auto& [title, picture] : cases)
        EXPECT_EQ(CategoryPictureOfTitle(QString::fromLatin1(title)), picture) << title;
}

TEST_F(CategoryEditorTest, LoadReadsTheRowsInPositionOrder)
{
    Fill("TaskTypes", {"Call", "Visit", "Write"});
    // Reorder in the table: Write first.
    TVelmDBQuery query(db.get());
    // Fill gave the rows positions 0, 1 and 2. With -1, Write sorts before Call at 0, although it
    // was inserted last.
    query.GetSQL()->SetText("UPDATE TaskTypes SET Position = -1 WHERE Name = 'Write'");
    query.ExecSQL();
    TCategoryList list;
    ASSERT_TRUE(list.Load(db.get(), QStringLiteral("TaskTypes")));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.At(0).Name, "Write");
    EXPECT_EQ(list.At(1).Name, "Call");
    // Call was the first row filled, so it has the first colour; the colour moved along with its
    // row to index 1.
    EXPECT_EQ(list.At(1).Color, 0x0000FF);
    // A failed Load on a list already filled must also drop the three entries it held.
    EXPECT_FALSE(list.Load(db.get(), QStringLiteral("Folders")));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(CategoryEditorTest, AddingToFiveEntriesProposesItemSixAndCountsDeletedOnes)
{
    Fill("TaskTypes", {"a", "b", "c", "d", "e"});
    TCategoryList list;
    list.Load(db.get(), QStringLiteral("TaskTypes"));
    // Hides an entry without lowering the count. Five entries are still there, so the new one gets
    // index 5 and the number 6; counting visible entries would give "Item 5".
    list.Delete(1);
    const int added = list.Add();
    EXPECT_EQ(added, 5);
    EXPECT_EQ(list.At(added).Name, "Item 6");
    EXPECT_EQ(list.At(added).Id, -1);
    EXPECT_EQ(list.At(added).Color, 0xFFFFFF);
    EXPECT_EQ(list.At(added).ImageIndex, -1);
}

TEST_F(CategoryEditorTest, SaveWritesPositionsAsIndexesCountingDeletedEntries)
{
    Fill("TaskTypes", {"a", "b", "c", "d"});
    TCategoryList list;
    list.Load(db.get(), QStringLiteral("TaskTypes"));
    list.Delete(1);                   // b hidden, still counted
    EXPECT_EQ(list.MoveUp(2), 1);     // c passes the hidden b
    EXPECT_EQ(list.MoveUp(1), 0);     // and a
    EXPECT_EQ(list.MoveUp(0), 0);     // nothing at the top
    EXPECT_EQ(list.MoveDown(3), 3);   // nor at the bottom
    const int added = list.Add();     // appended at index 4
    list.Rename(added, QStringLiteral("new"));
    // Takes index 5, but with no row in the table and Hidden set it leaves no trace after the
    // save.
    const int dropped = list.Add();   // added and deleted before the save
    list.Delete(dropped);
    ASSERT_TRUE(list.Save(Table("TaskTypes")));
    // The moves turn a, b, c, d into c, a, b, d. Saving deletes b at index 2 and leaves its number
    // unused, so d keeps 3 and the new entry gets 4.
    EXPECT_EQ(Rows("TaskTypes"), QStringList({"c@0", "a@1", "d@3", "new@4"}));
}

TEST_F(CategoryEditorTest, ARowDeletedElsewhereIsNotMadeAgain)
{
    const std::vector<int> ids = Fill("AppTypes", {"a", "b"});
    TCategoryList list;
    list.Load(db.get(), QStringLiteral("AppTypes"));
    // The new name makes a wrongly recreated row easy to spot: it would appear as "a2@0".
    list.Rename(0, QStringLiteral("a2"));
    Table("AppTypes").LocateAndDelete("id", TVariant::FromInteger(ids[0]));
    ASSERT_TRUE(list.Save(Table("AppTypes")));
    // The lost row still takes up index 0 in the list, so b is written with position 1 and does
    // not move up.
    EXPECT_EQ(Rows("AppTypes"), QStringList({"b@1"}));
}

TEST_F(CategoryEditorTest, AClosedTableSavesNothing)
{
    Fill("AppTypes", {"a"});
    TCategoryList list;
    list.Load(db.get(), QStringLiteral("AppTypes"));
    list.Rename(0, QStringLiteral("b"));
    Table("AppTypes").SetActive(false);
    EXPECT_FALSE(list.Save(Table("AppTypes")));
    // Opened again without another Save, so the row read below shows that the refused one changed
    // nothing.
    Table("AppTypes").SetActive(true);
    EXPECT_EQ(Rows("AppTypes"), QStringList({"a@0"}));
}

TEST_F(CategoryEditorTest, NamesOutsideTheCodePageAreStoredUnchanged)
{
    // Starts from an empty table, so the added entry has index 0 and is saved at position 0.
    Fill("ResourceCategories", {});
    TCategoryList list;
    list.Load(db.get(), QStringLiteral("ResourceCategories"));
    // Mixes Cyrillic with a character beyond the 16-bit range, which a QString holds as two code
    // units.
    const QString cyrillic = QStringLiteral("Переговорная \U0001F4C5");
    list.Rename(list.Add(), cyrillic);
    ASSERT_TRUE(list.Save(Table("ResourceCategories")));
    EXPECT_EQ(Rows("ResourceCategories"), QStringList({cyrillic + "@0"}));
}
