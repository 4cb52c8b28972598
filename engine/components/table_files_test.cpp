// Tests of the table files: a memory table saved to a file and loaded back
// gives equal rows under the stored name; short, damaged and foreign files
// are refused with 10923 and leave no table; both directions refuse an open
// table and leave it open and unchanged.
#include "engine/components/component_test_support.h"
#include "engine/base/streams.h"
#include "engine/components/param_editors.h"

#include <fstream>
#include <iterator>

namespace ruv {
namespace {

// Each test gets a running engine and a folder of its own. The memory tables belong to the engine
// rather than to the TRUVTable that made them, so a test can create "words" in a helper and reach
// it later through another component by name alone. The same trait means that tables must be
// deleted by name in the teardown.
class TableFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartDatabaseEngine();
        char pattern[] = "/tmp/zt-tablefiles-XXXXXX";
        // mkdtemp writes the final name into pattern itself, and folder_ takes a copy before that
        // local array goes away.
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override
    {
        // Whatever a test left behind is dropped while the engine still runs. Exists() is asked
        // first because a test may end without some of these tables.
        for (const char* name : {"words", "other", "loaded"}) {
            TRUVTable table;
            table.SetInMemory(true);
            table.SetTableName(name);
            if (table.Exists())
                table.DeleteTable();
        }
        std::filesystem::remove_all(folder_);
        StopDatabaseEngine();
    }

    // A memory table "words" like the reader's word list, with rows.
    static void MakeWords(int rows)
    {
        // Row n, counted from 0, holds the word "wörd" plus n and a TotalCount of 3n, so a test
        // can work out what a row must contain. The id is left to the engine, which numbers the
        // first row 1.
        TRUVTable table;
        table.SetInMemory(true);
        table.SetTableName("words");
        table.FieldDefs().Add("id", ftAutoInc, 0, false);
        table.FieldDefs().Add("WordText", ftWideString, 60, false);
        table.FieldDefs().Add("TotalCount", ftInteger, 0, false);
        table.IndexDefs().Add("PrimaryKey", "id", ixPrimary);
        table.IndexDefs().Add("ByWordText", "WordText", ixCaseInsensitive);
        table.CreateTable();
        table.Open();
        for (int row = 0; row < rows; ++row) {
            table.Append();
            const std::string number = std::to_string(row);
            // The number consists of ASCII digits, so widening it char by char gives correct
            // UTF-16.
            table.FieldByName("WordText")->SetAsWideString(u"w\u00f6rd" + std::u16string(number.begin(), number.end()));
            table.FieldByName("TotalCount")->SetAsInteger(row * 3);
            table.Post();
        }
        // The table has to be closed here, because saving and loading both refuse an active one.
        table.Close();
    }

    // Every row of a memory table as text, in table order.
    static std::vector<std::string> Rows(const std::string& name)
    {
        TRUVTable table;
        table.SetInMemory(true);
        table.SetTableName(name);
        table.Open();
        std::vector<std::string> rows;
        for (table.First(); !table.Eof(); table.Next()) {
            std::string row;
            // The bar after each value keeps neighbouring fields apart: without it, "1" and "23"
            // would read the same as "12" and "3".
            for (int field = 0; field < table.Fields().Count(); ++field)
                row += table.Fields()[field]->AsString() + "|";
            rows.push_back(row);
        }
        table.Close();
        return rows;
    }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    static std::vector<char> ReadFile(const std::string& name)
    {
        // Binary mode and the unformatted stream iterators keep every byte, so two results can be
        // compared exactly.
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteFile(const std::string& name, const std::vector<char>& bytes)
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    std::string folder_;
};

TEST_F(TableFiles, SavedFileLoadsBackEqualRowsUnderTheStoredName)
{
    // The rows are captured once, before the loop. Each pass deletes the table and loads it back,
    // so the next pass saves what the previous one loaded, and a loss under one algorithm cannot
    // be hidden by the next.
    MakeWords(250);
    const std::vector<std::string> before = Rows("words");
    for (TCompressionAlgorithm algorithm :
         {TCompressionAlgorithm::caNone, TCompressionAlgorithm::caZLIB, TCompressionAlgorithm::caBZIP}) {
        SCOPED_TRACE(int(algorithm));
        TRUVTable saver;
        saver.SetInMemory(true);
        saver.SetTableName("words");
        saver.SaveToFile(path("words.pl_wrd"), algorithm, 100, 6);
        EXPECT_FALSE(saver.Active());
        // With the original gone, the rows checked below can come only from the file.
        saver.DeleteTable();

        // Loaded through a component named otherwise: it takes the stored name.
        TRUVTable loader;
        loader.SetInMemory(true);
        loader.SetTableName("loaded");
        loader.LoadFromFile(path("words.pl_wrd"));
        EXPECT_EQ(loader.TableName(), "words");
        EXPECT_FALSE(loader.Active());
        EXPECT_EQ(Rows("words"), before);
        // The indexes came back: the case-insensitive one finds a word.
        loader.Open();
        // The stored word is "wörd17", so the upper-case search succeeds only if case is folded
        // for the ö as well. Row 17 holds 17 * 3 = 51.
        EXPECT_TRUE(loader.Locate("WordText", TVariant::FromWideString(u"W\u00d6RD17"), loCaseInsensitive));
        EXPECT_EQ(loader.FieldByName("TotalCount")->AsInteger(), 51);
        // The 250 rows took the ids 1 to 250, and the counter must come back with them, or new
        // rows would reuse old ids.
        EXPECT_EQ(loader.GetLastAutoincValue("id"), 250);
        loader.Close();
    }
    // No private file of the save is left beside the file.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        files += entry.is_regular_file() ? 1 : 0;
    // Three saves went to one name, each replacing the last, so one file remains. The directory
    // iterator also reports names starting with a dot, so a leftover temporary sibling would be
    // counted.
    EXPECT_EQ(files, 1);
}

TEST_F(TableFiles, ShortDamagedAndForeignFilesAreRefusedAndLoadNothing)
{
    MakeWords(400);
    TRUVTable saver;
    saver.SetInMemory(true);
    saver.SetTableName("words");
    saver.SaveToFile(path("good"), TCompressionAlgorithm::caBZIP, 100, 6);
    const std::vector<char> good = ReadFile(path("good"));
    // The cases below cut 20 bytes from the front, drop 40 from the end and index size - 10, so a
    // short file must stop the test here.
    ASSERT_GT(good.size(), 200u);

    struct Case {
        const char* name;
        std::vector<char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"header only", std::vector<char>(good.begin(), good.begin() + 20)});
    cases.push_back({"truncated", std::vector<char>(good.begin(), good.end() - 40)});
    // The flips hit the first byte, another near the start, the middle and the tail. XOR with a
    // nonzero value changes the byte whatever it held, so no case equals the good file.
    for (size_t at : {size_t(0), size_t(5), good.size() / 2, good.size() - 10}) {
        std::vector<char> flipped = good;
        flipped[at] = char(flipped[at] ^ 0x5A);
        cases.push_back({"flipped", flipped});
    }
    const std::string foreign = "[Main]\nMaximized=0\nThis is a settings file, not a table.\n";
    cases.push_back({"foreign", std::vector<char>(foreign.begin(), foreign.end())});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path("bad"), c.bytes);
        TRUVTable loader;
        loader.SetInMemory(true);
        // "other" does not exist, so Exists() being false afterwards shows that the refused load
        // created nothing. The name also stays as set, because the component takes the stored name
        // only after the cursor has loaded successfully.
        loader.SetTableName("other");
        try {
            loader.LoadFromFile(path("bad"));
            // Reached only when the load did not throw. ADD_FAILURE records that without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const ERUVException& e) {
            EXPECT_EQ(e.NativeError(), 10923);
            EXPECT_TRUE(Contains(e.what(), "Error - cannot load table 'other'")) << e.what();
        }
        EXPECT_EQ(loader.TableName(), "other");
        EXPECT_FALSE(loader.Exists());
        EXPECT_FALSE(loader.Active());
    }
    // The saved table itself is untouched by the refused loads.
    EXPECT_EQ(Rows("words").size(), 400u);
}

TEST_F(TableFiles, OpenTablesAreRefusedAndMissingOnesRaise)
{
    MakeWords(3);
    TRUVTable table;
    table.SetInMemory(true);
    table.SetTableName("words");
    table.Open();
    TRUVMemoryStream stream;
    // The stream can stay empty for both calls, since the check for an open table comes before
    // anything is read or written.
    EXPECT_FALSE(DatabaseErrorOf([&] {
                     table.SaveToStream(stream, TCompressionAlgorithm::caNone, 0, 0);
                 }).empty());
    EXPECT_FALSE(DatabaseErrorOf([&] { table.LoadFromStream(stream); }).empty());
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 3);
    table.Close();

    TRUVTable missing;
    missing.SetInMemory(true);
    missing.SetTableName("other");
    // The table does not exist, so the failure arises inside the cursor work and is raised again
    // under the save number.
    EXPECT_EQ(EngineErrorOf([&] { missing.SaveToStream(stream, TCompressionAlgorithm::caNone, 0, 0); }), 10924);
    // A file that cannot be opened raises the file stream's own error.
    EXPECT_EQ(EngineErrorOf([&] { missing.LoadFromFile(path("absent")); }), 10105);
    // The temporary sibling is created before the table is touched, so the absent folder is
    // reported as 10104 and the absent table never gets to raise 10924.
    EXPECT_EQ(EngineErrorOf([&] {
                  missing.SaveToFile(folder_ + "/no/such/folder/file", TCompressionAlgorithm::caNone, 0, 0);
              }),
              10104);
}

TEST_F(TableFiles, AFailedSaveLeavesTheExistingFileAsItWas)
{
    MakeWords(5);
    TRUVTable saver;
    saver.SetInMemory(true);
    saver.SetTableName("words");
    saver.SaveToFile(path("file"), TCompressionAlgorithm::caNone, 0, 0);
    const std::vector<char> before = ReadFile(path("file"));
    saver.SetTableName("other");  // no such table: the save fails
    // The save fails while writing the temporary sibling, before the rename that would replace the
    // file. The existing bytes are therefore never opened for writing.
    EXPECT_EQ(EngineErrorOf([&] { saver.SaveToFile(path("file"), TCompressionAlgorithm::caNone, 0, 0); }), 10924);
    EXPECT_EQ(ReadFile(path("file")), before);
}

}  // namespace
}  // namespace ruv
