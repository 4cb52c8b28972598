// Tests of the system directory, session slots, table list, page-map and
// metadata files, and the Windows-1252 upper-casing of names.
#include "engine/base/ansi_case.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/base/test_support.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/system_files.h"
#include "engine/storage/system_files_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace ruv {
namespace {

using namespace testsupport;

// Python supplies the expected value for each of the 256 bytes, so AnsiUpperChar is measured
// against another implementation and not against the engine's own table.
TEST(AnsiCaseTest, MatchesPythonsCp1252UpperCasing)
{
    // Python maps every byte through cp1252 and upper(); a letter whose
    // capital has no single cp1252 byte (sharp s, micro) stays as it is.
    std::istringstream answer(PythonRun("out = []\n"
                                         "for b in range(256):\n"
                                         "    try:\n"
                                         "        u = bytes([b]).decode('cp1252').upper()\n"
                                         "        e = u.encode('cp1252')\n"
                                         "        out.append(e[0] if len(e) == 1 else b)\n"
                                         "    except Exception:\n"
                                         "        out.append(b)\n"
                                         "print(' '.join(map(str, out)))\n"));
    std::vector<int> expected;
    int value;
    while (answer >> value)
        expected.push_back(value);
    // This has to be an ASSERT: the loop below indexes expected by byte value, so a Python run
    // that printed too little must stop the test before a read past the end.
    ASSERT_EQ(expected.size(), 256u);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(AnsiUpperChar(static_cast<unsigned char>(b)), expected[size_t(b)]) << b;
    // 0xE4 and 0xC4 are the small and capital a-umlaut of Windows-1252, so the comparison has to
    // fold more than the ASCII letters.
    EXPECT_TRUE(AnsiSameText("Kontakte\xe4", "KONTAKTE\xc4"));
    EXPECT_FALSE(AnsiSameText("abc", "abd"));
}

// A database with its directory, sessions file and table list.
class SystemFilesTest : public ::testing::Test {
protected:
    // The database is created with one page manager, closed and opened again with manager_, so the
    // tests work on system files that went to disk. It has two session slots, the default of
    // CreateSystemFiles, and SessionSlotsUpToTheLimit counts on that number.
    void SetUp() override
    {
        name_ = folder_.File("system.zt3");
        TRUVDiskPageManager creator({3, 1});
        creator.CreateDatabaseFile(name_, 4096, 8);
        CreateSystemFiles(creator);
        creator.CloseDatabase();
        Open(manager_);
    }

    // The manager is a parameter so that a test can open the same database a second time, in
    // another store or in a child process.
    void Open(TRUVDiskPageManager& manager)
    {
        bool readOnly = false;
        manager.OpenDatabaseFile(name_, readOnly, false, false);
    }

    // Members are destroyed in reverse order, so manager_ goes before the folder that holds its
    // database file. Keep the folder declared first.
    ScratchFolder folder_;
    std::string name_;
    TRUVDiskPageManager manager_{{3, 1}};
};

TEST_F(SystemFilesTest, DirectoryNamesTheDatabaseWideFiles)
{
    TRUVSystemDirectory directory(&manager_);
    directory.LoadDirectory();
    ASSERT_EQ(directory.Entries.size(), 2u);
    EXPECT_GT(directory.FindEntry(DirectoryKindTableList), 3);
    EXPECT_GT(directory.FindEntry(DirectoryKindActiveSessions), 3);
    EXPECT_EQ(directory.FindEntry(9), -1);

    ScratchFolder other;
    TRUVDiskPageManager fresh({3, 1});
    fresh.CreateDatabaseFile(other.File("x.zt3"), 4096, 8);
    fresh.AllocatePageNo();  // page 3 taken by something else
    TRUVSystemDirectory misplaced(&fresh);
    // LoadDirectory takes no page number, so a directory anywhere but on page 3 could not be found
    // again. CreateDirectory therefore has to refuse the later page it gets here.
    EXPECT_EQ(NativeErrorOf([&] { misplaced.CreateDirectory(); }), 30392);
    fresh.CancelChanges(SystemSessionID);
}

TEST_F(SystemFilesTest, TableListNamesIdsAndCase)
{
    TRUVSystemDirectory directory(&manager_);
    directory.LoadDirectory();
    TRUVTableListFile tables(&manager_);
    tables.OpenFile(directory.FindEntry(DirectoryKindTableList));
    std::vector<int32_t> ids;
    for (const char* name : {"Contacts", "Folders", "Notes\xe4"}) {
        TRUVTableListEntry entry;
        entry.TableName = name;
        // The next ID is the largest in the list plus one: 1 for the empty list, then 2 and 3.
        entry.TableID = tables.GetNextTableID();
        entry.MetadataFile = 100;
        ids.push_back(tables.AddTable(entry));
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
    manager_.ApplyChanges(SystemSessionID);

    TRUVTableListEntry found;
    EXPECT_TRUE(tables.FindTable("NOTES\xc4", found));
    EXPECT_EQ(found.TableID, 3);
    EXPECT_EQ(found.MetadataFile, 100);
    TRUVTableListEntry duplicate;
    duplicate.TableName = "CONTACTS";
    EXPECT_EQ(NativeErrorOf([&] { tables.AddTable(duplicate); }), 30394);

    // A delete followed by a create never hands out a living table's ID.
    tables.DeleteTable("contacts");
    TRUVTableListEntry added;
    added.TableName = "Mail";
    added.TableID = tables.GetNextTableID();
    // IDs 2 and 3 are left, so the largest plus one is 4. Counting the entries instead would give
    // 2 + 1 = 3, the ID of the living Notes table.
    EXPECT_EQ(added.TableID, 4);
    EXPECT_EQ(tables.AddTable(added), 4);
    TRUVTableListEntry clash;
    clash.TableName = "Tasks";
    clash.TableID = 2;  // Folders lives under 2
    // A requested ID that is in use is replaced, not refused: the largest is 4 by now, so the
    // table gets 5.
    EXPECT_EQ(tables.AddTable(clash), 5);

    tables.RenameTable("FOLDERS", "Folders2");
    EXPECT_FALSE(tables.TableExists("Folders"));
    EXPECT_TRUE(tables.TableExists("folders2"));
    EXPECT_EQ(NativeErrorOf([&] { tables.DeleteTable("Nothing"); }), 40003);
    EXPECT_EQ(NativeErrorOf([&] { tables.RenameTable("Nothing", "x"); }), 40003);
    manager_.ApplyChanges(SystemSessionID);

    // Another store reads the committed list.
    TRUVDiskPageManager other({3, 1});
    Open(other);
    TRUVTableListFile seen(&other);
    seen.OpenFile(directory.FindEntry(DirectoryKindTableList));
    std::vector<std::string> names;
    seen.GetTableNames(names);
    // The entries keep the order in which they were added. The rename left Folders2 in its place,
    // ahead of the later tables.
    EXPECT_EQ(names, (std::vector<std::string>{"Folders2", "Notes\xe4", "Mail", "Tasks"}));
    for (const std::string& name : names)
        seen.DeleteTable(name);
    other.ApplyChanges(SystemSessionID);
    seen.GetTableNames(names);
    EXPECT_EQ(seen.GetNextTableID(), 1);
}

TEST_F(SystemFilesTest, SessionSlotsUpToTheLimit)
{
    TRUVSystemDirectory directory(&manager_);
    directory.LoadDirectory();
    const int32_t sessionsPage = directory.FindEntry(DirectoryKindActiveSessions);
    Signal connected1, connected2, done;
    // The child process opens the database on its own, takes a slot, reports through connected and
    // keeps the slot until done arrives. Its result is the slot number, which WaitChild hands back
    // below.
    auto holdSlot = [&](Signal& connected) {
        return StartChild([&, sessionsPage] {
            TRUVDiskPageManager manager({3, 1});
            Open(manager);
            TRUVActiveSessionsFile sessions(&manager, manager.LockParams);
            sessions.OpenFile(sessionsPage);
            const int32_t slot = sessions.ConnectSession();
            connected.Send();
            done.Wait();
            return slot;
        });
    };
    // The first child must be connected before the second starts. Otherwise the two could swap
    // slots, and the checks for 0 and 1 below would depend on timing.
    const pid_t first = holdSlot(connected1);
    connected1.Wait();
    const pid_t second = holdSlot(connected2);
    connected2.Wait();
    TRUVActiveSessionsFile sessions(&manager_, manager_.LockParams);
    sessions.OpenFile(sessionsPage);
    std::string message;
    // The children hold both slots, so this third connection has to fail. The whole text is
    // compared because it also names the limit, the two slots made in SetUp.
    try {
        sessions.ConnectSession();
    } catch (const ERUVException& e) {
        message = e.what();
    }
    EXPECT_EQ(message,
              "Cannot connect session, maximum number of connections exceeded. MaxSessionCount = 2 - Native error: "
              "10842");
    // Both children wait on the same signal, so it is sent once for each.
    done.Send();
    done.Send();
    EXPECT_EQ(WaitChild(first), 0);
    EXPECT_EQ(WaitChild(second), 1);
    // The slots of the ended processes are free again.
    EXPECT_EQ(sessions.ConnectSession(), 0);
    EXPECT_EQ(sessions.ConnectSession(), 1);
    // Slot 1 stays held meanwhile, so getting 0 again shows that a freed slot is reused.
    sessions.DisconnectSession(0);
    EXPECT_EQ(sessions.ConnectSession(), 0);
    sessions.DisconnectSession(1);
    EXPECT_EQ(NativeErrorOf([&] { sessions.DisconnectSession(1); }), 20095);
}

TEST_F(SystemFilesTest, PageMapAndMetadataFiles)
{
    TRUVTablePFSMapFile map(&manager_, nullptr);
    const int32_t mapPage = map.CreateFile(7);
    map.OpenFile(mapPage, false);
    map.PageLimit = 99;
    map.Save(SystemSessionID);
    map.Load(SystemSessionID);
    EXPECT_EQ(map.PageLimit, 0);  // saved without rows: the limit is not kept
    map.PageLimit = 500;
    map.AddMapPage(40);
    map.AddMapPage(20);  // lower than the rows before: still the last row
    // Page 40 is in the first row, not the last, so the duplicate check has to look through all
    // rows.
    EXPECT_EQ(NativeErrorOf([&] { map.AddMapPage(40); }), 10480);
    map.Rows[0].Total = 7;
    map.Rows[1].Total = 5;
    // The state is a separate copy, so the Clear below does not touch it and SetState can put the
    // rows back.
    auto state = map.GetState();
    map.Save(SystemSessionID);
    map.Clear(SystemSessionID);
    EXPECT_EQ(map.RowCount, 0);
    map.Load(SystemSessionID);
    // Clear emptied the stored content as well as the fields, so loading brings back no rows.
    EXPECT_EQ(map.RowCount, 0);
    map.SetState(state.get());
    map.Save(SystemSessionID);
    map.Load(SystemSessionID);
    // The content is now 4 bytes for the limit and 8 for each of the two rows, 20 in all. The
    // totals 7 and 5 add up to 12.
    ASSERT_EQ(map.RowCount, 2);
    EXPECT_EQ(map.PageLimit, 500);
    EXPECT_EQ(map.Rows[1].PageNo, 20);
    EXPECT_EQ(map.GetTotalSum(), 12);
    EXPECT_EQ(NativeErrorOf([&] { map.SetState(nullptr); }), 10840);

    TRUVTableMetadataFile metadata(&manager_);
    const int32_t metadataPage = metadata.CreateFile(SystemSessionID, 7);
    TRUVMemoryStream stream;
    // The empty stream is refused, so the new file stays without content and the load that follows
    // fails too, with its own code.
    EXPECT_EQ(NativeErrorOf([&] { metadata.SaveFromStream(SystemSessionID, metadataPage, stream); }), 10668);
    EXPECT_EQ(NativeErrorOf([&] { metadata.LoadToStream(SystemSessionID, metadataPage, stream); }), 10667);
    std::string definition(9000, 'd');
    stream.Write(definition.data(), int32_t(definition.size()));
    // Write has left the stream at its end, yet all 9000 bytes are saved: the content is taken
    // from the start, whatever the position was.
    EXPECT_EQ(metadata.SaveFromStream(SystemSessionID, metadataPage, stream), 9000);
    EXPECT_EQ(stream.GetPosition(), 0);
    manager_.ApplyChanges(SystemSessionID);
    TRUVMemoryStream loaded;
    // The load runs under another session ID, so it depends on the changes having been applied
    // above.
    metadata.LoadToStream(5, metadataPage, loaded);
    EXPECT_EQ(loaded.GetSize(), 9000);
    EXPECT_EQ(loaded.GetPosition(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded.Memory()), 9000), definition);
}

}  // namespace
}  // namespace ruv
