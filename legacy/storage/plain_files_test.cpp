// The files and the folder, memory and temporary file systems: the same
// files behave alike wherever they lie, with the differences each kind has.
#include "legacy/storage/plain_files.h"

#include "testing/support/temp_dir.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/legacy_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ruv::legacy {
namespace {

using testing::LegacyMessageOf;

// A memory file that notes the size of every read.
class CountingFile : public TMemoryFile {
public:
    using TMemoryFile::TMemoryFile;
    int32_t Read(void* buffer, int32_t count) override
    {
        // The size noted is the one asked for, taken before the read runs, so a short read is
        // still listed at its full requested size.
        reads.push_back(count);
        return TMemoryFile::Read(buffer, count);
    }
    std::vector<int32_t> reads;
};

TEST(PlainFilesTest, FolderAndMemoryKinds)
{
    TestTempDir folder;
    TDiskPlainFileSystem disk(folder.path());
    TMemoryPlainFileSystem memory("mem");
    // The casts give both pointers the one base type the list needs; every step below then runs
    // through the same virtual calls.
    for (TAbstractPlainFileSystem* system : {static_cast<TAbstractPlainFileSystem*>(&disk),
                                            static_cast<TAbstractPlainFileSystem*>(&memory)}) {
        SCOPED_TRACE(system->StoreMode());
        const bool isDisk = system == &disk;
        TAbstractFile* file = system->OpenFile("a.dat", true, false, false);
        file->WriteBuffer("hello world", 11);
        EXPECT_EQ(file->GetSize(), 11);
        // The same name again, in other letter case.
        if (isDisk) {
            EXPECT_EQ(LegacyMessageOf([&] { system->OpenFile("A.DAT", false, false, false); }),
                      "TDiskPlainFileSystem.OpenFile - File \"" + disk.GetFullPath("A.DAT") + "\" is already open.");
        } else {
            // Memory hands back the very same object and rewinds it: the position was 11 after the
            // write and is 0 here.
            EXPECT_EQ(system->OpenFile("A.DAT", false, false, false), file);
            EXPECT_EQ(file->GetPosition(), 0);
        }
        // Write of 0 bytes cuts a folder file at the position only.
        file->SetPosition(5);
        EXPECT_EQ(file->Write("", 0), 0);
        EXPECT_EQ(file->GetSize(), isDisk ? 5 : 11);
        // Reading past the end is short and ReadBuffer says so.
        char buffer[20];
        file->SetPosition(3);
        // From position 3 the cut folder file has 5 - 3 = 2 bytes left, the uncut memory file 11 -
        // 3 = 8.
        EXPECT_EQ(file->Read(buffer, 20), isDisk ? 2 : 8);
        // The short read moved the position to the end, so it is set back for ReadBuffer to meet a
        // partial read rather than an empty one.
        file->SetPosition(3);
        EXPECT_EQ(LegacyMessageOf([&] { file->ReadBuffer(buffer, 20); }), "TAbstractFile.ReadBuffer - Stream read error");
        system->OpenFile("t.dat", true, false, false);
        system->OpenFile("t.idx", true, false, false);
        const std::vector<std::string> listed =
            isDisk ? std::vector<std::string>{"a", "t"} : std::vector<std::string>{"a.dat", "t.dat"};
        // Sorted so that the check does not depend on the order in which a file system lists its
        // names; t.idx must not appear.
        EXPECT_EQ(testing::SortedNames(system->GetFileNames(".dat")), listed);
        EXPECT_TRUE(system->FileExists("t.idx"));
        // t.idx is still open here, so renaming has to work on an open file in both kinds.
        EXPECT_TRUE(system->RenameFile("t.idx", "u.idx"));
        EXPECT_FALSE(system->FileExists("t.idx"));
        EXPECT_FALSE(system->DeleteFile("nothing.dat"));
        EXPECT_FALSE(system->RenameFile("nothing.dat", "x.dat"));
    }
    EXPECT_EQ(LegacyMessageOf([&] { memory.OpenFile("never.dat", false, false, false); }),
              "TMemoryFile.Open - File cannot be open, only creation is available.");
    EXPECT_EQ(LegacyMessageOf([&] { disk.OpenFile("never.dat", false, false, false); }),
              "Cannot open file \"" + disk.GetFullPath("never.dat") + "\"");
    EXPECT_EQ(LegacyMessageOf([&] { disk.OpenFile("no/such/folder.dat", true, false, false); }),
              "Cannot create file \"" + disk.GetFullPath("no/such/folder.dat") + "\"");
}

TEST(PlainFilesTest, FileWithoutWritePermissionOpensReadOnly)
{
    TestTempDir folder;
    TDiskPlainFileSystem disk(folder.path());
    // Closed at once, because the folder kind refuses a second open of a name it still holds.
    disk.CloseFile(disk.OpenFile("r.dat", true, false, false));
    ASSERT_EQ(::chmod(disk.GetFullPath("r.dat").c_str(), 0444), 0);
    // Writing is asked for, so ReadOnly below can only come from the fallback to reading.
    TAbstractFile* file = disk.OpenFile("r.dat", false, false, false);
    EXPECT_TRUE(file->ReadOnly());
    EXPECT_EQ(file->Write("x", 1), -1);
    EXPECT_EQ(LegacyMessageOf([&] { file->WriteBuffer("x", 1); }), "TAbstractFile.WriteBuffer - Stream write error");
}

TEST(PlainFilesTest, CopyFromMovesPiecesOf61440Bytes)
{
    TMemoryPlainFileSystem memory("mem");
    // Built directly, since OpenFile cannot make this test's own class; it must therefore be
    // opened by hand, and with create, the only way a memory file opens.
    CountingFile source("s.dat", false, false, &memory);
    source.Open(true);
    std::vector<uint8_t> bytes(100000);
    // The values wrap after 255, so byte 256 is 0 again.
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    source.WriteBuffer(bytes.data(), 100000);
    // A count of 0 means the whole source, so this position must be ignored: starting from it
    // would copy only 99223 bytes.
    source.SetPosition(777);
    TestTempDir folder;
    TDiskPlainFileSystem disk(folder.path());
    for (TAbstractFile* target :
         {memory.OpenFile("d.dat", true, false, false), disk.OpenFile("d.dat", true, false, false)}) {
        // Both targets share the source, so the list starts afresh; the second copy also finds the
        // source at its end and has to rewind it.
        source.reads.clear();
        EXPECT_EQ(target->CopyFrom(source, 0), 100000);
        // 100000 - 61440 = 38560 for the second piece, and no further read follows once the count
        // is reached.
        EXPECT_EQ(source.reads, (std::vector<int32_t>{61440, 38560}));
        std::vector<uint8_t> copied(100000);
        target->SetPosition(0);
        target->ReadBuffer(copied.data(), 100000);
        EXPECT_EQ(copied, bytes);
    }
}

TEST(PlainFilesTest, AnotherProcessCannotOpenAnExclusivelyHeldFile)
{
    TestTempDir folder;
    TDiskPlainFileSystem disk(folder.path());
    TAbstractFile* held = disk.OpenFile("x.dat", true, true, false);
    ASSERT_NE(held, nullptr);
    for (bool exclusive : {true, false}) {
        const pid_t child = ::fork();
        if (child == 0) {
            // A new file system has no open files of its own, so a refusal comes from the lock on
            // the file and not from the check for a name already open.
            TDiskPlainFileSystem other(folder.path());
            try {
                // The child reports by exit status, 0 for opened and 3 for refused. It leaves
                // through _exit so that the destructors of the objects copied from the parent do
                // not run in it.
                other.OpenFile("x.dat", false, exclusive, false);
                ::_exit(0);
            } catch (const ELegacyError&) {
                ::_exit(3);
            }
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 3);
    }
    // Both children have ended by now, so no inherited copy of the descriptor can keep the lock
    // alive after this close.
    disk.CloseFile(held);
    const pid_t child = ::fork();
    if (child == 0) {
        TDiskPlainFileSystem other(folder.path());
        try {
            other.OpenFile("x.dat", false, true, false);
            ::_exit(0);
        } catch (const ELegacyError&) {
            ::_exit(3);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PlainFilesTest, TemporaryFilesVanishAndStayOpenUntilDeleted)
{
    TTemporaryPlainFileSystem temporary("");
    struct stat info {};
    ASSERT_EQ(::stat(temporary.Directory().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    TAbstractFile* file = temporary.OpenFile("tmp.dat", true, false, false);
    file->WriteBuffer("abc", 3);
    EXPECT_NE(::access(temporary.GetFullPath("tmp.dat").c_str(), F_OK), 0);  // no name on disk
    temporary.CloseFile(file);
    // CloseFile left the file open, so the same object comes back, letter case aside.
    EXPECT_EQ(temporary.OpenFile("TMP.dat", false, false, false), file);
    EXPECT_TRUE(temporary.FileExists("tmp.dat"));
    EXPECT_EQ(temporary.GetFileNames(".dat"), std::vector<std::string>{"tmp"});
    // Creating over the open name keeps the file but cuts its 3 bytes to 0.
    EXPECT_EQ(temporary.OpenFile("tmp.dat", true, false, false)->GetSize(), 0);
    EXPECT_TRUE(temporary.DeleteFile("tmp.dat"));
    EXPECT_FALSE(temporary.FileExists("tmp.dat"));
    EXPECT_FALSE(temporary.DeleteFile("tmp.dat"));
}

TEST(PlainFilesTest, LongPaths)
{
    TestTempDir folder;
    std::string deep = folder.path();
    for (int i = 0; i < 4; ++i) {
        // Each level adds 101 characters, 404 in all; with the 204 of the file name that makes 608
        // before the temporary folder's own path is counted.
        deep += "/" + std::string(100, static_cast<char>('a' + i));
        ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    }
    TDiskPlainFileSystem disk(deep);
    TAbstractFile* file = disk.OpenFile(std::string(200, 'n') + ".dat", true, false, false);
    file->WriteBuffer("1234", 4);
    EXPECT_GT(disk.GetFullPath(file->FileName()).size(), 600u);
    EXPECT_EQ(disk.GetFileNames(".dat"), std::vector<std::string>{std::string(200, 'n')});
}

}  // namespace
}  // namespace ruv::legacy
