// The notebook overview on a database of folders: direct children only, in
// their order, the types shown, journal dates, visibility, pictures and the
// cells made on the canvas.
#include "sections/notes/window/notebook_overview.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/base/test_support.h"
#include "engine/components/session.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

class Overview : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruv::StartDatabaseEngine();
        schema::WriteTemplate(folder_.File("overview.zt3"));
        db_ = std::make_unique<TVelmDB>("Zentv");
        db_->UseLocalEngine("Zentv");
        db_->SetDatabaseFileName(folder_.File("overview.zt3"));
        db_->SetConnected(true);
        folders_ = std::make_unique<TVelmDBTable>(db_.get(), false, "Folders");
        folders_->CreateLocalTable();
        folders_->SetActive(true);
    }
    void TearDown() override
    {
        folders_.reset();
        db_.reset();
        ruv::StopDatabaseEngine();
    }
    int add(int parent, int type, const QString& name, int order, int image = 0, double created = 0)
    {
        folders_->Append();
        folders_->SetAsInteger("ParentId", parent);
        folders_->SetAsInteger("FolderType", type);
        folders_->SetAsWideString("Name", name);
        folders_->SetAsInteger("order", order);
        folders_->SetAsInteger("ImageIndex", image);
        folders_->SetAsDateTime("CreationDate", created);
        folders_->Post();
        return int(folders_->GetLastAutoIncValue("id"));
    }
    static QStringList names(const std::vector<TOverviewEntry>& entries)
    {
        QStringList list;
        for (const TOverviewEntry& e : entries)
            list << e.Name;
        return list;
    }

    ruv::testsupport::ScratchFolder folder_;
    std::unique_ptr<TVelmDB> db_;
    std::unique_ptr<TVelmDBTable> folders_;
};

TEST_F(Overview, ANotebookShowsItsDirectChildrenInOrder)
{
    const int root = add(0, 200, "Vuzezu", 0);
    const int trips = add(root, 201, "Trips", 1);
    const int inner = add(trips, 201, "Norway", 2);
    add(trips, 202, "Oslo", 1);
    add(trips, 202, "Bergen", 3, 75);
    add(inner, 202, "Grandchild", 1);
    add(trips, 5900, "Deleted Items", 4);
    add(trips, 200, "Stray root", 5);

    const std::vector<TOverviewEntry> entries = ReadOverviewEntries(*db_, trips, {});
    EXPECT_EQ(names(entries), QStringList({"Oslo", "Norway", "Bergen"}));
    EXPECT_EQ(entries[1].Id, inner);

    TOverviewFilter hidden;
    hidden.Visible = [&](int id) { return id != inner; };
    EXPECT_EQ(names(ReadOverviewEntries(*db_, trips, hidden)), QStringList({"Oslo", "Bergen"}));

    // Pictures: up to 60 the type's default; above, the own icon when found.
    auto defaultOf = [](int type) { return type == 201 ? 1 : 2; };
    auto customOf = [](const TOverviewEntry& e) { return e.Name == "Bergen" ? 70 : 0; };
    EXPECT_EQ(OverviewImageIndex(entries[0], defaultOf, customOf), 2);
    EXPECT_EQ(OverviewImageIndex(entries[1], defaultOf, customOf), 1);
    EXPECT_EQ(OverviewImageIndex(entries[2], defaultOf, customOf), 70);
    TOverviewEntry lost = entries[2];
    lost.Name = "no icon";
    EXPECT_EQ(OverviewImageIndex(lost, defaultOf, customOf), 2);

    TMindscape canvas;
    canvas.resize(500, 300);
    SetUpOverviewCanvas(canvas);
    ShowOverviewCells(canvas, entries, [&](const TOverviewEntry& e) { return OverviewImageIndex(e, defaultOf, customOf); });
    ASSERT_EQ(canvas.Cells.size(), 3u);
    EXPECT_EQ(canvas.Cells[0]->TitleText, QStringLiteral("Oslo"));
    EXPECT_EQ(canvas.Cells[0]->RecordId, entries[0].Id);
    EXPECT_EQ(canvas.Cells[2]->ImageIndex, 70);
    EXPECT_FALSE(canvas.Modified);
    // Arranged: no two cells at one place.
    EXPECT_TRUE(canvas.Cells[0]->Left != canvas.Cells[1]->Left || canvas.Cells[0]->Top != canvas.Cells[1]->Top);
}

TEST_F(Overview, JournalFoldersAndPagesShowByTheirDay)
{
    const int root = add(0, 100, "Journals", 0);
    add(root, 102, "Monday", 1, 0, 46000.75);
    add(root, 102, "Tuesday", 2, 0, 46001.25);
    add(root, 101, "Folder", 3, 0, 45990);
    TOverviewFilter filter;
    filter.JournalMode = true;
    filter.From = 46000;
    filter.To = 46000;
    EXPECT_EQ(names(ReadOverviewEntries(*db_, root, filter)), QStringList({"Monday"}));
    filter.From = 45990;
    filter.To = 46001;
    EXPECT_EQ(names(ReadOverviewEntries(*db_, root, filter)), QStringList({"Monday", "Tuesday", "Folder"}));
}

// The children are sorted after they are read; the result must be what a
// query sorted on "order" and then id gives (rows of one order keep the
// order they were made in): the same rows in the same order, with every
// column the cell uses equal to the stored row's.
TEST_F(Overview, ReadsTheSameRowsInTheSameOrderAsASortingQuery)
{
    const int root = add(0, 200, "Notes", 0);
    const int notebook = add(root, 201, "Big", 1);
    const int other = add(root, 201, "Other", 2);
    std::mt19937 random(246);
    std::vector<int> made;
    for (int i = 0; i < 400; ++i) {
        // Few distinct orders, so many rows tie; some rows go to another
        // parent and some are deleted, so the table's order has gaps.
        const int order = int(random() % 40) - 5;
        const int parent = random() % 5 == 0 ? other : notebook;
        const int type = random() % 7 == 0 ? 201 : 202;
        made.push_back(add(parent, type, QStringLiteral("Child %1").arg(i), order, int(random() % 80)));
        if (random() % 9 == 0) {
            folders_->SetActive(false);
            folders_->SetActive(true);
        }
    }
    for (size_t i = 3; i < made.size(); i += 11) {
        ASSERT_TRUE(folders_->LocateAndDelete("id", TVariant::FromInteger(made[i])));
    }
    for (int i = 0; i < 30; ++i)
        add(notebook, 202, QStringLiteral("Late %1").arg(i), int(random() % 40) - 5);

    TVelmDBQuery sorted(db_.get());
    sorted.GetSQL()->SetText("SELECT * FROM Folders WHERE (ParentId=:ParentId) ORDER BY Folders.\"order\", id");
    sorted.ParamByName("ParentId").SetAsInteger(notebook);
    sorted.Open();
    std::vector<TOverviewEntry> expected;
    for (sorted.First(); !sorted.GetEof(); sorted.Next()) {
        TOverviewEntry e;
        e.Id = sorted.GetAsInteger("id");
        e.FolderType = sorted.GetAsInteger("FolderType");
        e.Name = sorted.GetAsWideString("Name");
        e.ImageIndex = sorted.GetAsInteger("ImageIndex");
        e.CreationDate = sorted.GetAsDateTime("CreationDate");
        expected.push_back(e);
    }
    sorted.Close();
    ASSERT_GT(expected.size(), 300u);

    const std::vector<TOverviewEntry> entries = ReadOverviewEntries(*db_, notebook, {});
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].Id, expected[i].Id);
        EXPECT_EQ(entries[i].FolderType, expected[i].FolderType);
        EXPECT_EQ(entries[i].Name, expected[i].Name);
        EXPECT_EQ(entries[i].ImageIndex, expected[i].ImageIndex);
        EXPECT_EQ(entries[i].CreationDate, expected[i].CreationDate);
    }
}

}  // namespace
