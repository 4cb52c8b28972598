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
#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_tree.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindmap_painting.h"
#include "platform/canvas/mindscape.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

namespace {

// Fixture with a fresh database file per test. Rows go in through folders_, while the code under
// test reads them back through db_, so the tests see stored rows and not objects kept in memory.
class Overview : public ::testing::Test {
protected:
    // The order matters: the engine runs before anything opens the database, the template file
    // exists before the connection points at it, and folders_ is made last because it takes a raw
    // pointer to db_.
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
    // The reverse of SetUp: the table goes before the database it points at, and the engine stops
    // when neither is left.
    void TearDown() override
    {
        folders_.reset();
        db_.reset();
        ruv::StopDatabaseEngine();
    }
    // Adds one row and returns its id, which the tests then use as the parent of further rows. The
    // id is read after Post, from the table's last auto-increment value. created is a day number
    // whose fraction is the time of day.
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
    // Reduces the entries to their names, so that one comparison checks both which rows came back
    // and in what order.
    static QStringList names(const std::vector<TOverviewEntry>& entries)
    {
        QStringList list;
        for (const TOverviewEntry& e : entries)
            list << e.Name;
        return list;
    }

    // Holds the database file. Members are destroyed in reverse order, so being declared first
    // keeps the folder in place until the table and the database are gone.
    ruv::testsupport::ScratchFolder folder_;
    std::unique_ptr<TVelmDB> db_;
    std::unique_ptr<TVelmDBTable> folders_;
};

TEST_F(Overview, ANotebookShowsItsDirectChildrenInOrder)
{
    // The rows are made out of order on purpose: Norway is added before Oslo but has order 2
    // against Oslo's 1, so a result in id order would fail.
    const int root = add(0, 200, "Vuzezu", 0);
    const int trips = add(root, 201, "Trips", 1);
    const int inner = add(trips, 201, "Norway", 2);
    add(trips, 202, "Oslo", 1);
    add(trips, 202, "Bergen", 3, 75);
    add(inner, 202, "Grandchild", 1);
    // Type 5900 and a type 200 row below another notebook are direct children too, yet neither is
    // expected in the result: the read selects by type as well as by parent.
    add(trips, 5900, "Deleted Items", 4);
    add(trips, 200, "Stray root", 5);

    const std::vector<TOverviewEntry> entries = ReadOverviewEntries(*db_, trips, {});
    EXPECT_EQ(names(entries), QStringList({"Oslo", "Norway", "Bergen"}));
    EXPECT_EQ(entries[1].Id, inner);

    TOverviewFilter hidden;
    // Visibility is asked by folder id. Hiding Norway must leave the other two in their order.
    hidden.Visible = [&](int id) { return id != inner; };
    EXPECT_EQ(names(ReadOverviewEntries(*db_, trips, hidden)), QStringList({"Oslo", "Bergen"}));

    // Pictures: up to 60 the type's default; above, the own icon when found.
    auto defaultOf = [](int type) { return type == 201 ? 1 : 2; };
    // Stands in for the search of an own icon; 0 means that none was found.
    auto customOf = [](const TOverviewEntry& e) { return e.Name == "Bergen" ? 70 : 0; };
    // Oslo has image 0, not above 60, so its type 202 gives 2. Norway's type 201 gives 1. Bergen
    // has image 75, so its own icon 70 is taken.
    EXPECT_EQ(OverviewImageIndex(entries[0], defaultOf, customOf), 2);
    EXPECT_EQ(OverviewImageIndex(entries[1], defaultOf, customOf), 1);
    EXPECT_EQ(OverviewImageIndex(entries[2], defaultOf, customOf), 70);
    // Keeps Bergen's image 75 but has a name for which customOf gives 0, so the picture falls back
    // to the default of type 202, which is 2.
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
    // Filling the canvas from the database is not an edit by the user, so it must not leave the
    // canvas marked as changed.
    EXPECT_FALSE(canvas.Modified);
    // Arranged: no two cells at one place.
    EXPECT_TRUE(canvas.Cells[0]->Left != canvas.Cells[1]->Left || canvas.Cells[0]->Top != canvas.Cells[1]->Top);
}

TEST_F(Overview, JournalFoldersAndPagesShowByTheirDay)
{
    const int root = add(0, 100, "Journals", 0);
    // The times of day show that the range counts whole days: 46000.75 lies inside a range from
    // 46000 to 46000, though as a plain number it is above the upper end.
    add(root, 102, "Monday", 1, 0, 46000.75);
    add(root, 102, "Tuesday", 2, 0, 46001.25);
    // Dated before both pages but last in order. The first range must drop it, since folders are
    // filtered by day like pages, and the second must still list it last, since dates never decide
    // the order.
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
    // The fixed seed gives the same rows in each run, so a failure can be repeated.
    std::mt19937 random(246);
    std::vector<int> made;
    for (int i = 0; i < 400; ++i) {
        // Few distinct orders, so many rows tie; some rows go to another
        // parent and some are deleted, so the table's order has gaps.
        const int order = int(random() % 40) - 5;
        const int parent = random() % 5 == 0 ? other : notebook;
        const int type = random() % 7 == 0 ? 201 : 202;
        made.push_back(add(parent, type, QStringLiteral("Child %1").arg(i), order, int(random() % 80)));
        // Closes and reopens the table now and then, so that rows are also appended to a table
        // opened over existing ones.
        if (random() % 9 == 0) {
            folders_->SetActive(false);
            folders_->SetActive(true);
        }
    }
    // Deletes the rows made at 3, 14, 25 and so on up to 399, 37 in all, from both parents. The
    // assert stops the test if a row is not found.
    for (size_t i = 3; i < made.size(); i += 11) {
        ASSERT_TRUE(folders_->LocateAndDelete("id", TVariant::FromInteger(made[i])));
    }
    // Rows made after the deletions. Their orders fall in the same range of -5 to 34, so they tie
    // with older rows and test the second sort key.
    for (int i = 0; i < 30; ++i)
        add(notebook, 202, QStringLiteral("Late %1").arg(i), int(random() % 40) - 5);

    // The expected list comes from the engine's own sort. The query does not filter by type, which
    // is right here because the notebook's children are all of type 201 or 202, and both are
    // shown.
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
    // Guards the test itself: a short list could agree by luck and would hold few ties.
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

// A notebook read without its notes makes unfilled cells; a picture fills
// the cells it shows, and only those, with what the cells read whole hold,
// and draws them as those are drawn.
TEST_F(Overview, CellsReadWithoutNotesGetTheirNotesWhenTheyComeIntoView)
{
    const int root = add(0, 200, "Notes", 0);
    const int notebook = add(root, 201, "Big", 1);
    // A fixed seed again, so the layout and the views below are the same in each run.
    std::mt19937 random(2461);
    for (int i = 0; i < 300; ++i) {
        // Orders apart from the ids, so the cells of one view hold ids far
        // apart as well as close together.
        add(notebook, random() % 6 == 0 ? 201 : 202, QStringLiteral("Child %1").arg(i), int(random() % 60));
        // Edits the row that add has just posted, which is still the table's current row.
        folders_->Edit();
        // Each tenth child has empty notes; the others repeat their text one to seven times, so
        // the cells differ in content. For i = 8 the count is 8 % 7 + 1 = 2, and arg replaces both
        // markers with 8.
        folders_->SetAsWideString("Notes", i % 10 == 0 ? QString() : QStringLiteral("Notes of child %1 ").repeated(i % 7 + 1).arg(i));
        folders_->Post();
    }
    const std::vector<TOverviewEntry> whole = ReadOverviewEntries(*db_, notebook, {});
    TOverviewFilter without;
    without.WithNotes = false;
    const std::vector<TOverviewEntry> bare = ReadOverviewEntries(*db_, notebook, without);
    ASSERT_EQ(bare.size(), whole.size());
    for (size_t i = 0; i < bare.size(); ++i) {
        EXPECT_EQ(bare[i].Id, whole[i].Id);
        EXPECT_TRUE(bare[i].Notes.isEmpty());
        // NotesRead tells notes that were not read from notes that are empty: the rows with empty
        // notes must have it set in the whole read.
        EXPECT_FALSE(bare[i].NotesRead);
        EXPECT_TRUE(whole[i].NotesRead);
    }

    // The eager canvas is the reference: its cells have their notes from the start. The lazy one
    // must look the same after asking for them through FillCells.
    TMindscape eager, lazy;
    int fills = 0;
    lazy.FillCells = [&](const std::vector<TmmObjectBase*>& Cells) {
        ++fills;
        FillOverviewNotes(*db_, Cells);
    };
    for (TMindscape* canvas : {&eager, &lazy}) {
        canvas->resize(500, 300);
        canvas->Resize();  // as the shown canvas does, so the cells take several columns
        SetUpOverviewCanvas(*canvas);
    }
    ShowOverviewCells(eager, whole, {});
    ShowOverviewCells(lazy, bare, {});
    ASSERT_EQ(lazy.Cells.size(), eager.Cells.size());
    for (const auto& cell : lazy.Cells)
        ASSERT_TRUE(cell->Unfilled && cell->DescriptionText.isEmpty());

    // Repeats the canvas's test for a cell in view: the cell, widened by 4 on each side, must
    // overlap the picture. With VertPosition 1000 and a cell at Top 900, a height of 97 gives -100
    // + 97 + 4 = 1 and counts, while 96 gives 0 and does not.
    const auto inView = [](const TMindscape& Canvas, const TmmObjectBase& Cell) {
        const int left = Cell.Left - Canvas.HorzPosition, top = Cell.Top - Canvas.VertPosition;
        return left + Cell.Width + 4 > 0 && top + Cell.Height + 4 > 0 && left - 4 < Canvas.width() &&
               top - 4 < Canvas.height();
    };
    // Ids of the cells seen in any view so far. A filled cell stays filled after it scrolls away,
    // so the set grows from one position to the next.
    std::set<int> filled;
    const int last = lazy.Cells.back()->Top;
    // The positions below need a long canvas, since each stop has to bring in cells not seen
    // before for the expected fill call to happen.
    ASSERT_GT(last, 2000);
    for (const int position : {0, 1000, last / 2, last - 50}) {
        SCOPED_TRACE(position);
        eager.SetVertPosition(position);
        lazy.SetVertPosition(position);
        QImage eagerPicture(eager.size(), QImage::Format_RGB32), lazyPicture(lazy.size(), QImage::Format_RGB32);
        RenderTo(eager, eagerPicture, true, false);
        const int before = fills;
        RenderTo(lazy, lazyPicture, true, false);
        EXPECT_EQ(fills, before + 1);  // one call for the whole picture
        // Equal pictures show that the notes arrive within the same paint, before the cells are
        // drawn.
        EXPECT_EQ(lazyPicture, eagerPicture);
        size_t shown = 0;
        for (size_t i = 0; i < lazy.Cells.size(); ++i) {
            const TmmObjectBase& cell = *lazy.Cells[i];
            if (inView(lazy, cell)) {
                ++shown;
                filled.insert(cell.RecordId);
            }
            // Checked in both directions: a cell that was seen must be filled, and one never in
            // view must still be unfilled.
            EXPECT_EQ(cell.Unfilled, !filled.count(cell.RecordId)) << i;
            if (!cell.Unfilled) {
                EXPECT_EQ(cell.DescriptionText, eager.Cells[i]->DescriptionText) << i;
            }
        }
        EXPECT_GT(shown, 5u);
        // Some cells must stay unfilled, as the last part of the test works on them.
        EXPECT_LT(filled.size(), lazy.Cells.size());
        // Painting the same view again reads nothing.
        RenderTo(lazy, lazyPicture, true, false);
        EXPECT_EQ(fills, before + 1);
    }

    // The rest at once, through both reads (ids close together, ids far
    // apart), with a row deleted meanwhile: its cell shows no notes.
    std::vector<TmmObjectBase*> unfilled, near, far, rest;
    for (const auto& cell : lazy.Cells)
        if (cell->Unfilled)
            unfilled.push_back(cell.get());
    // Sorted by id, the first 8 form the group of close ids. Of the others, positions 15, 30, 45
    // and so on form the group of distant ids, and what is left goes to rest.
    std::sort(unfilled.begin(), unfilled.end(), [](auto* a, auto* b) { return a->RecordId < b->RecordId; });
    for (size_t i = 0; i < unfilled.size(); ++i)
        (i < 8 ? near : i % 15 == 0 ? far : rest).push_back(unfilled[i]);
    ASSERT_GT(far.size(), 5u);
    // Makes sure that the far group is spread widely for its size: with 10 cells the ids must span
    // more than 4 * 10 + 64 = 104.
    ASSERT_GT(far.back()->RecordId - far.front()->RecordId, 4 * int(far.size()) + 64);
    // The id is taken before the row is deleted, and the cell stays in far, so the fill is asked
    // for a row that no longer exists.
    const int gone = far.back()->RecordId;
    ASSERT_TRUE(folders_->LocateAndDelete("id", TVariant::FromInteger(gone)));
    for (const auto* cells : {&near, &far, &rest})
        FillOverviewNotes(*db_, *cells);
    for (size_t i = 0; i < lazy.Cells.size(); ++i) {
        SCOPED_TRACE(i);
        const TmmObjectBase& cell = *lazy.Cells[i];
        EXPECT_EQ(cell.DescriptionText, cell.RecordId == gone ? QString() : eager.Cells[i]->DescriptionText);
        // Filling changes the notes and leaves the title alone, also for the deleted row.
        EXPECT_EQ(cell.TitleText, eager.Cells[i]->TitleText);
    }
}

// What a cell shows and is known by.
struct TCellLook {
    // Place is left out here; the test compares Left and Top on their own.
    int RecordId;
    QString Title, FontName;
    int FontSize, FontStyle, ImageIndex;
    bool Unfilled;
    TColor32 FontColor, Body;
    // The defaulted comparison covers every field, so a field added later is compared without
    // further work.
    friend bool operator==(const TCellLook&, const TCellLook&) = default;
};

// Keeps the order of the cells, so comparing two results compares the order as well. The values
// below are listed in the order of TCellLook's fields and must follow it if that changes.
std::vector<TCellLook> looksOf(const TMindscape& Canvas)
{
    std::vector<TCellLook> looks;
    for (const auto& cell : Canvas.Cells)
        looks.push_back({cell->RecordId, cell->TitleText, cell->TitleFont.Name, cell->TitleFont.Size,
                         cell->TitleFont.Style, cell->ImageIndex, cell->Unfilled, cell->TitleFont.Color,
                         cell->BodyBackground});
    return looks;
}

// The cells made straight from a tree's level are those made from the
// level's entries: the same rows in the level's order, filtered alike,
// with their fonts, pictures and places; none keeps a map id.
TEST_F(Overview, CellsOfALevelEqualTheCellsOfItsEntries)
{
    TNavigatorTree tree(4);
    std::mt19937 random(2462);
    // Holds types the overview leaves out (5900 and 200) as well as notes and journal types, so
    // the filter has something to drop.
    const int types[] = {201, 202, 202, 101, 102, 5900, 200};
    TNavNode* level = tree.Model()->AddChild(nullptr, TNavNodeData{});
    for (int i = 0; i < 400; ++i) {
        TNavNodeData data;
        data.Id = 1000 + i;
        data.FolderType = types[random() % 7];
        data.Name = QStringLiteral("Child %1").arg(random() % 90);
        // Days 46000 to 46019, each with a time of day. The journal range below, 46005 to 46012,
        // keeps 8 of these 20 days.
        data.CreationDate = 46000 + double(random() % 20) + 0.25;
        data.ImageIndex = random() % 3 == 0 ? 70 : 2;
        // Size, colour and style are set on rows without a custom font too, and some rows with one
        // have no font name. Both ways must treat these mixtures alike.
        data.UseCustomFont = random() % 4 == 0;
        data.FontName = data.UseCustomFont && random() % 2 ? QStringLiteral("Serif") : QString();
        data.FontSize = int(random() % 600);
        data.FontColor = int(random() % 3 == 0 ? 0x0000FF : 0);
        data.Bold = random() % 2;
        data.Italic = random() % 3 == 0;
        tree.Model()->AddChild(level, data);
    }
    if (level->Count() > 0)
        tree.Model()->AddChild(level->ChildAt(0), TNavNodeData{});  // a grandchild shows nowhere
    // Makes some pictures depend on the id, so a wrong id handed to the function would show up as
    // a wrong picture.
    const auto image = [](const TOverviewEntry& Entry) { return Entry.ImageIndex > 60 ? Entry.Id % 7 : 1; };
    TOverviewFilter plain, journals, someVisible;
    journals.JournalMode = true;
    journals.From = 46005;
    journals.To = 46012;
    // Hides the ids divisible by 3, for example 1002, while 1000 and 1001 stay.
    someVisible.Visible = [](int Id) { return Id % 3 != 0; };
    for (const TOverviewFilter* filter : {&plain, &journals, &someVisible}) {
        TMindscape copied, straight;
        for (TMindscape* canvas : {&copied, &straight}) {
            canvas->resize(500, 300);
            SetUpOverviewCanvas(*canvas);
        }
        const std::vector<TOverviewEntry> entries = OverviewEntriesOfLevel(*level, *filter);
        // Two empty canvases would be equal and prove nothing.
        ASSERT_FALSE(entries.empty());
        ShowOverviewCells(copied, entries, image);
        EXPECT_EQ(ShowOverviewCellsOfLevel(straight, *level, *filter, image), int(entries.size()));
        ASSERT_EQ(straight.Cells.size(), entries.size());
        EXPECT_TRUE(looksOf(straight) == looksOf(copied));
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(straight.Cells[i]->RecordId, entries[i].Id);
            EXPECT_EQ(straight.Cells[i]->Left, copied.Cells[i]->Left);
            EXPECT_EQ(straight.Cells[i]->Top, copied.Cells[i]->Top);
            EXPECT_TRUE(straight.Cells[i]->CellID.isEmpty());
        }
    }
}

}  // namespace
