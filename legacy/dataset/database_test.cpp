// Databases over sample databases of legacy/testdata/oldformats.py: an
// encrypted container and a folder opened read-only the way the converter
// opens them, every table opened and closed through them, and the source's
// bytes and times unchanged afterwards; the shared managers, the codes of
// the database component, and two threads opening tables at once.
#include "legacy/dataset/database.h"

#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/lock_order.h"
#include "legacy/table/table_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// Each test writes a sample database into a temporary folder, records the state of its files, uses
// it through databases and table connections or through the dump program, and compares the files
// again at the end. The recording must come after the last sample file is written and before the
// first open, or the comparison proves nothing. Table connections find their database by name, so
// the name given to the one must lead to the other. Manager counts are compared with a value taken
// before the databases open, not with zero.
constexpr const char* kPassword = "p\xe4ss";
constexpr const char* kInvalidPassword = "TvelmDatabase.Open - Invalid password or corrupted database file.";

// Bytes, modification time and change time of every file below a folder
// (or of the one file).
using TFileStates = std::map<std::string, std::string>;

// Maps each path to its bytes and both times joined into one string, so comparing two maps also
// shows files that were added or removed. The change time catches a write whose modification time
// was set back afterwards. Access times are left out, because plain reading may move them.
TFileStates FileStates(const std::string& path)
{
    TFileStates states;
    const auto add = [&states](const std::filesystem::path& file) {
        struct stat info {};
        ::stat(file.c_str(), &info);
        states[file.string()] = ReadAll(file.string()) + "|" + std::to_string(info.st_mtim.tv_sec) + "." +
                                std::to_string(info.st_mtim.tv_nsec) + "|" + std::to_string(info.st_ctim.tv_sec) +
                                "." + std::to_string(info.st_ctim.tv_nsec);
    };
    if (std::filesystem::is_directory(path)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            if (entry.is_regular_file())
                add(entry.path());
    } else {
        add(path);
    }
    return states;
}

// WriteSampleDatabase wants a list for password arguments; these tests have no use for it, so it
// is dropped on return.
std::string WriteSample(const TestTempDir& dir, const std::string& layout, const std::string& password)
{
    std::vector<std::string> passwordArguments;
    return WriteSampleDatabase(dir, layout, password, passwordArguments);
}

// Opens every table of the database through a table connection the way the
// converter does, and checks what a reader relies on.
void OpenEveryTable(TvelmDatabase& database, const std::vector<std::string>& names, const std::string& password)
{
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TvelmTableConnection table;
        table.DatabaseName = database.DatabaseName();
        table.TableName = name;
        table.TablePassword = password;
        // A failed ASSERT leaves only this helper: the remaining names are skipped, but the
        // calling test goes on with its own checks.
        ASSERT_EQ(table.Open(), 0);
        // The read-only database made the table read-only.
        EXPECT_TRUE(table.TableReadOnly);
        // Holds only if the caller has no other table of this database open; each turn opens one
        // and closes it again.
        EXPECT_EQ(database.DataSetCount(), 1);
        TvelmDataManager& data = *table.Table();
        EXPECT_TRUE(data.OpenedCompletely());
        // The records' contents are not checked here. The pass has to get through every record
        // number, from 0 on, without raising, and the caller's file comparison then shows that it
        // wrote nothing.
        for (int32_t i = 0; i < data.RecordCount(); ++i)
            data.GetRecord(i);
        if (name == "Old12") {
            // Below 2.099 a text field gets its "@@" index, in memory.
            EXPECT_NEAR(data.Header().Version, 1.2, 1e-9);
            EXPECT_GE(data.FindIndex("@@B"), 0);
        }
        // 2.1 lies just above the 2.099 limit, so this table is the near case on the other side
        // and no "@@" index is asked for.
        if (name == "Old21") {
            EXPECT_NEAR(data.Header().Version, 2.1, 1e-9);
        }
        // Closing the only open table must bring the count back to 0 and still leave the database
        // connected for the next name.
        table.Close();
        EXPECT_EQ(database.DataSetCount(), 0);
        EXPECT_TRUE(database.Connected());
    }
}

TEST(LegacyDatabase, AnEncryptedContainerIsReadAndStaysAsItWas)
{
    TestTempDir dir;
    // The password holds the byte 0xE4, which is outside ASCII, so it has to pass through as a raw
    // byte. The escape ends there because "s" is no hex digit.
    const std::string store = WriteSample(dir, "container", kPassword);
    const std::vector<std::string> names = ExpectedTableNames(store);
    // Stops the test on a short list, with which the loop over the tables would pass while
    // checking little or nothing.
    ASSERT_GE(names.size(), 10u);
    const TFileStates before = FileStates(store);
    const int32_t managers = DatabaseManagerCount();
    const int32_t dataManagers = DataManagerCount();
    {
        TvelmDatabase database;
        database.SetDatabaseName("eDB");
        database.SetReadOnly(true);
        // Nothing is open yet: Close has to be harmless on a database that was never opened.
        database.Close();
        database.SetDatabaseFileName(store);
        // Asked while the database is closed and before any password is set, so the answer may
        // depend on neither.
        EXPECT_TRUE(database.Encrypted());
        database.SetPassword("wrong");
        EXPECT_EQ(LegacyMessageOf([&] { database.Open(); }), kInvalidPassword);
        EXPECT_FALSE(database.Connected());
        // The failed Open must give back its manager; the same object is then opened again with
        // the right password.
        EXPECT_EQ(DatabaseManagerCount(), managers);
        database.SetPassword(kPassword);
        database.SetConnected(true);
        ASSERT_TRUE(database.Connected());
        EXPECT_TRUE(database.Encrypted());
        EXPECT_EQ(database.Password(), kPassword);
        // Only the listing is sorted here, so ExpectedTableNames must already return its names in
        // the order SortedNames gives.
        EXPECT_EQ(SortedNames(database.GetTableNames()), names);
        OpenEveryTable(database, names, kPassword);
        // Changing the file name of an open database closes it, whereas changing its database name
        // is refused. The Close that follows therefore meets a closed database.
        database.SetDatabaseFileName("");
        EXPECT_FALSE(database.Connected());
        database.Close();
    }
    // The database object is gone at the end of the block above, so both counts must be back at
    // their starting values.
    EXPECT_EQ(DatabaseManagerCount(), managers);
    EXPECT_EQ(DataManagerCount(), dataManagers);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both maps on a failure, with the
    // bytes of the files in them.
    EXPECT_TRUE(before == FileStates(store)) << "reading changed the container's bytes or times";
}

TEST(LegacyDatabase, AFolderIsReadAndStaysAsItWas)
{
    TestTempDir dir;
    const std::string store = WriteSample(dir, "folder", "");
    std::vector<std::string> names = ExpectedTableNames(store);
    // A table without its .dat file, a later version and an encrypted table.
    WriteTables(store, R"(
t = {"name": "Later", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 1, "change_counter": 1,
     "fields": [of.make_field("I", 3)], "records": [(1, {"I": 1})]}
good = of.dat_bytes(t)
put("Later.dat", good[:268] + struct.pack("<d", 4.6) + good[276:])
put("Gone.idx", of.idx_bytes(t, [of.id_index(t)], 1))
s = dict(t, name="Locked", password=b"right")
put("Locked.dat", of.dat_bytes(s))
put("Locked.idx", of.idx_bytes(s, [of.id_index(s)], 1))
)");
    // Taken after the extra tables are written, since those belong to the state that must not
    // change.
    const TFileStates before = FileStates(store);
    {
        TvelmDatabase database;
        // A name with "/" is a folder.
        database.SetDatabaseName(store);
        database.SetReadOnly(true);
        EXPECT_FALSE(database.Encrypted());
        // No Open is called before this: asking for the names connects the database, which the
        // next line asserts.
        std::vector<std::string> listed = SortedNames(database.GetTableNames());
        ASSERT_TRUE(database.Connected());
        EXPECT_EQ(database.DatabasePath(), store);
        // Later and Locked are listed because their .dat files exist, although neither opens
        // without more ado. Gone has only an .idx file and must not appear.
        names.push_back("Later");
        names.push_back("Locked");
        EXPECT_EQ(listed, SortedNames(names));
        // Takes the two added names off again, since OpenEveryTable expects each table it is given
        // to open with 0.
        names.pop_back();
        names.pop_back();
        OpenEveryTable(database, names, "");

        // Returns the code of one open and checks that a table object exists exactly when that
        // code is 0. Close is called after a failed open too.
        const auto openResult = [&](const std::string& name, const std::string& password) {
            TvelmTableConnection table;
            table.DatabaseName = store;
            table.TableName = name;
            table.TablePassword = password;
            const int32_t result = table.Open();
            EXPECT_EQ(table.Table() == nullptr, result != 0);
            table.Close();
            return result;
        };
        // Each cause has its own code: -1 for the missing .dat file, -4 for Later, whose eight
        // bytes from offset 268 hold 4.6 instead of 4.5, and -3 for a wrong password.
        EXPECT_EQ(openResult("Gone", ""), -1);
        EXPECT_EQ(openResult("Later", ""), -4);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(openResult("Locked", "wrong"), -3);
        // A wrong password must take at least 256 ms to be refused. Only a lower bound is checked,
        // so a slow machine cannot fail it.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(256));
        EXPECT_EQ(openResult("Locked", "right"), 0);
        EXPECT_EQ(database.DataSetCount(), 0);
    }
    EXPECT_TRUE(before == FileStates(store)) << "reading changed a file's bytes or times";

    TvelmDatabase missing;
    missing.SetDatabaseName(dir.file("nowhere/db"));
    EXPECT_EQ(LegacyMessageOf([&] { missing.Open(); }),
              "TvelmDatabase.Open - Directory \"" + dir.file("nowhere/db") + "\" doesn't exist.");
    EXPECT_FALSE(missing.Connected());
}

TEST(LegacyDatabase, DatabasesOfOneFileShareTheirManager)
{
    TestTempDir dir;
    const std::string store = WriteSample(dir, "container", "");
    const TFileStates before = FileStates(store);
    const int32_t managers = DatabaseManagerCount();
    TvelmDatabase first;
    first.SetDatabaseName("First");
    first.SetReadOnly(true);
    first.SetDatabaseFileName(store);
    TvelmDatabase second;
    second.SetDatabaseName("Second");
    second.SetReadOnly(true);
    second.SetDatabaseFileName(store);
    EXPECT_FALSE(first.Encrypted());
    first.Open();
    second.Open();
    ASSERT_NE(first.Handle(), nullptr);
    EXPECT_EQ(first.Handle(), second.Handle());
    // Two open databases over one container add one manager, not two, and that manager counts both
    // of them.
    EXPECT_EQ(DatabaseManagerCount(), managers + 1);
    EXPECT_EQ(first.Handle()->DatabaseCount(), 2);

    // Changing the name, the memory mode or the session of an open database
    // is refused.
    const std::string refused = "Cannot perform this operation on an open database - Native error: 01080";
    EXPECT_EQ(CodedMessageOf([&] { first.SetDatabaseName("Other"); }), refused);
    // From here on the messages start with "Db1: ". The component's name is separate from its
    // database name, which stays "First".
    first.SetName("Db1");
    EXPECT_EQ(CodedMessageOf([&] { first.SetInMemory(true); }), "Db1: " + refused);
    EXPECT_EQ(CodedMessageOf([&] { first.SetSessionName("Default"); }), "Db1: " + refused);
    EXPECT_EQ(first.DatabaseName(), "First");

    // The shared manager must outlive the first Close: its count drops from 2 to 1 and the second
    // database stays usable.
    first.Close();
    EXPECT_FALSE(first.Connected());
    ASSERT_TRUE(second.Connected());
    EXPECT_EQ(second.Handle()->DatabaseCount(), 1);
    TvelmTableConnection table;
    table.DatabaseName = "Second";
    table.TableName = "Contacts";
    EXPECT_EQ(table.Open(), 0);
    // Closing the database closes its tables.
    second.Close();
    // The connection was not closed itself, so the database must also have cleared its table
    // pointer; otherwise it would point to a closed table.
    EXPECT_EQ(table.Table(), nullptr);
    EXPECT_EQ(DatabaseManagerCount(), managers);
    EXPECT_TRUE(before == FileStates(store));

    // The encrypted flag of a closed database without a container is false.
    TvelmDatabase none;
    EXPECT_FALSE(none.Encrypted());
    none.SetDatabaseFileName(dir.file("missing.vfs"));
    EXPECT_FALSE(none.Encrypted());
    // A read-only database makes no new container.
    none.SetDatabaseName("None");
    none.SetReadOnly(true);
    // A missing container gives the same message as a wrong password, so the check for the file
    // below is what shows that none was made.
    EXPECT_EQ(LegacyMessageOf([&] { none.Open(); }), kInvalidPassword);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.vfs")));
    // A database without a name.
    TvelmDatabase nameless;
    EXPECT_EQ(CodedMessageOf([&] { nameless.Open(); }), "Database name missing - Native error: 01081");
}

TEST(LegacyDatabase, TheDumpDriverListsAndOpensTables)
{
    TestTempDir dir;
    const std::string store = WriteSample(dir, "container", kPassword);
    const TFileStates before = FileStates(store);
    const std::string right = PasswordFile(dir, kPassword);
    const std::string wrong = dir.file("wrong.txt");
    WriteAll(wrong, "wrong\n");

    const ProgramResult listed = RunLegacyDump({"tables", store, "--password-file", right});
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    std::vector<std::string> names;
    std::istringstream lines(listed.output);
    // A line break at the very end adds no extra entry: "A\nB\n" gives the two names A and B.
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    EXPECT_EQ(SortedNames(names), ExpectedTableNames(store));
    // A wrong password and a missing one both end the program with exit code 3.
    EXPECT_EQ(RunLegacyDump({"tables", store, "--password-file", wrong}).exitCode, 3);
    EXPECT_EQ(RunLegacyDump({"tables", store}).exitCode, 3);

    // The program exits with 0 even when the table does not open; the open's own code is what it
    // prints, as the -1 for "Nothing" shows.
    const auto opened = [&](const std::string& name, const std::string& passwordFile) {
        const ProgramResult result = RunLegacyDump({"open", store, name, "--password-file", passwordFile});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    };
    EXPECT_EQ(opened("Old21", right), "0\n");
    EXPECT_EQ(opened("Secret", right), "0\n");
    EXPECT_EQ(opened("Nothing", right), "-1\n");
    EXPECT_TRUE(before == FileStates(store));

    // A folder without a password.
    TestTempDir other;
    const std::string folder = WriteSample(other, "folder", "");
    const ProgramResult folderNames = RunLegacyDump({"tables", folder});
    EXPECT_EQ(folderNames.exitCode, 0);
    // The line break in the searched text keeps a longer name that merely starts with Old12 from
    // matching.
    EXPECT_NE(folderNames.output.find("Old12\n"), std::string::npos);
    EXPECT_EQ(RunLegacyDump({"open", folder, "Memo12"}).output, "0\n");
}

TEST(LegacyDatabase, TwoThreadsOpenAndCloseTablesAtOnce)
{
    TestTempDir dir;
    const std::string store = WriteSample(dir, "folder", "");
    const TFileStates before = FileStates(store);
    const int64_t violations = LockOrderViolations();
    const int32_t dataManagers = DataManagerCount();
    TvelmDatabase database;
    database.SetDatabaseName("Threads");
    database.SetDatabasePath(store);
    database.SetReadOnly(true);
    // Opened before the threads start and closed after both are joined, so the threads share one
    // connected database throughout.
    database.Open();
    // Each thread fills a vector of its own, so the results need no lock; they are read only after
    // the joins.
    const auto work = [](const std::vector<std::string>& names, std::vector<int32_t>& results) {
        for (int round = 0; round < 15; ++round)
            for (const std::string& name : names) {
                TvelmTableConnection table;
                // Written in lower case although the database is called "Threads": the name is
                // found without regard to case.
                table.DatabaseName = "threads";
                table.TableName = name;
                results.push_back(table.Open());
                if (table.Table() != nullptr)
                    table.Table()->GetRecord(0);
                table.Close();
            }
    };
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    std::thread one([&] { work({"Contacts", "Notes", "Old12"}, first); });
    // Contacts is in both lists, so the threads can meet on the same table as well as on different
    // ones.
    std::thread two([&] { work({"Contacts", "Old22", "Packed"}, second); });
    one.join();
    two.join();
    // 15 rounds of 3 names make 45 opens for each thread, and all of them must return 0.
    EXPECT_EQ(first, std::vector<int32_t>(45, 0));
    EXPECT_EQ(second, std::vector<int32_t>(45, 0));
    EXPECT_EQ(LockOrderViolations(), violations);
    // Checked while the database is still open: closing the tables alone must release their
    // managers.
    EXPECT_EQ(DataManagerCount(), dataManagers);
    database.Close();
    EXPECT_TRUE(before == FileStates(store));
}

}  // namespace
}  // namespace ruv::legacy
