// The container kind of the plain file systems beside the folder and memory
// kinds, and the registry of file systems.
#include "legacy/container/plain_file_systems.h"

#include "testing/support/temp_dir.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/legacy_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <sys/stat.h>

namespace ruv::legacy {
namespace {

using testing::LegacyMessageOf;

// The same steps run against a container, a folder and a memory file system, each fed from one
// memory file, and the places where the kinds differ are branched on the system's pointer.
// Afterwards the container alone is released, write-protected and opened again to prove what it
// kept.
TEST(PlainFileSystemsTest, OneSetOfFilesBehavesAlikeInEveryKind)
{
    TestTempDir folder;
    const std::string containerPath = folder.file("db.vsf");
    // File mode 0 gives 544-byte pages, so the 100000 bytes written below need at least 184 of
    // them and every transfer crosses many page borders.
    ASSERT_TRUE(TPFSManager::Instance().CreateVSFS(containerPath, "", false, 0));
    bool readOnly = false;
    TAbstractPlainFileSystem* container = TPFSManager::Instance().GetPFSHandle(containerPath, "", 2, readOnly, false, 1);
    ASSERT_NE(container, nullptr);
    EXPECT_FALSE(readOnly);
    ::mkdir(folder.file("dir").c_str(), 0700);
    TDiskPlainFileSystem disk(folder.file("dir"));
    TMemoryPlainFileSystem memory("mem");

    std::vector<uint8_t> bytes(100000);
    // The byte values wrap after 255: byte i holds (i + 7) mod 256, so byte 249 is 0.
    std::iota(bytes.begin(), bytes.end(), uint8_t{7});
    TAbstractFile* source = memory.OpenFile("source.bin", true, false, false);
    source->WriteBuffer(bytes.data(), 100000);

    for (TAbstractPlainFileSystem* system : {container, static_cast<TAbstractPlainFileSystem*>(&disk),
                                            static_cast<TAbstractPlainFileSystem*>(&memory)}) {
        SCOPED_TRACE(system->StoreMode());
        TAbstractFile* file = system->OpenFile("t.dat", true, false, false);
        // The name differs from the open file only in case. The container and the folder refuse it
        // as the same file; the memory kind raises nothing, so its message is empty.
        const std::string twice = LegacyMessageOf([&] { system->OpenFile("T.DAT", false, false, false); });
        if (system == container)
            EXPECT_EQ(twice, "TVSFSPlainFileSystem.OpenFile - File \"T.DAT\" is already open.");
        else if (system == &disk)
            EXPECT_NE(twice.find("is already open."), std::string::npos);
        else
            EXPECT_EQ(twice, "");
        EXPECT_EQ(file->CopyFrom(*source, 0), 100000);
        EXPECT_EQ(file->GetSize(), 100000);
        std::vector<uint8_t> back(100000);
        file->SetPosition(0);
        file->ReadBuffer(back.data(), 100000);
        EXPECT_EQ(back, bytes);
        file->SetPosition(100000);
        // An empty write at the very end must report 0 bytes, not the -1 of a refused write, and
        // must not grow the file.
        EXPECT_EQ(file->Write("", 0), 0);
        EXPECT_EQ(file->GetSize(), 100000);
        system->OpenFile("u.dat", true, false, false);
        system->OpenFile("u.idx", true, false, false);
        // The memory kind lists names with their extension, the other two without. The file u.idx
        // must not appear in either form.
        const std::vector<std::string> listed = system == &memory ? std::vector<std::string>{"t.dat", "u.dat"}
                                                                  : std::vector<std::string>{"t", "u"};
        EXPECT_EQ(testing::SortedNames(system->GetFileNames(".dat")), listed);
        // The folder is exempt because whether U.idx finds u.idx there depends on the case rules
        // of the host's file system.
        EXPECT_TRUE(system->FileExists("U.idx") || system == &disk);
        // The file has to be closed first, since a container does not delete a file that is still
        // open.
        system->CloseFile(system->FindOpenFile("u.idx"));
        EXPECT_TRUE(system->DeleteFile("u.idx"));
        EXPECT_FALSE(system->FileExists("u.idx"));
        EXPECT_FALSE(system->DeleteFile("none.dat"));
    }
    // Releasing destroys the registered file system, so the next GetPFSHandle has to load the
    // container from disk instead of returning this one.
    TPFSManager::Instance().ReleaseVSFS(containerPath);
    EXPECT_EQ(TPFSManager::Instance().FindPFSHandle(containerPath, 2), nullptr);

    // The container kept what was written; without write permission it
    // opens for reading only and so do its files.
    ASSERT_EQ(::chmod(containerPath.c_str(), 0444), 0);
    // Cleared so that a true value below can only have come from GetPFSHandle.
    readOnly = false;
    container = TPFSManager::Instance().GetPFSHandle(containerPath, "", 2, readOnly, false, 1);
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(readOnly);
    TAbstractFile* file = container->OpenFile("t.dat", false, false, false);
    EXPECT_TRUE(file->ReadOnly());
    EXPECT_EQ(file->GetSize(), 100000);
    EXPECT_EQ(file->Write("x", 1), -1);
    TPFSManager::Instance().ReleaseVSFS(containerPath);
}

// Walks the registry through its failures first, then its lookup key of name and mode, then
// containers with a password and in memory. The manager is shared by the whole process, so the
// containers opened here are released again.
TEST(PlainFileSystemsTest, Registry)
{
    TPFSManager& manager = TPFSManager::Instance();
    TestTempDir folder;
    bool readOnly = false;
    // Opening does not create: a missing container gives null, and the failed attempt must leave
    // no entry behind.
    EXPECT_EQ(manager.GetPFSHandle(folder.file("missing.vsf"), "", 2, readOnly, false, 1), nullptr);
    EXPECT_EQ(manager.FindPFSHandle(folder.file("missing.vsf"), 2), nullptr);
    // Mode 5 is outside the four store modes, so there is no file system to make even though the
    // folder exists.
    EXPECT_EQ(manager.GetPFSHandle(folder.path(), "", 5, readOnly, false, 1), nullptr);
    TAbstractPlainFileSystem* disk = manager.GetPFSHandle(folder.path(), "", 1, readOnly, false, 1);
    // The mode is part of the key: one folder asked for as mode 1 and as mode 4 gives two separate
    // file systems.
    TAbstractPlainFileSystem* temporary = manager.GetPFSHandle(folder.path(), "", 4, readOnly, false, 1);
    ASSERT_NE(disk, nullptr);
    ASSERT_NE(temporary, nullptr);
    EXPECT_NE(disk, temporary);
    std::string upper = folder.path();
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    // A name in other case must return the very same object; a second file system on one folder
    // would not know which files the first has open.
    EXPECT_EQ(manager.GetPFSHandle(upper, "", 1, readOnly, false, 1), disk);
    EXPECT_EQ(GeometryOfFileMode(0).pageSize, 544);
    EXPECT_EQ(GeometryOfFileMode(2).extentPageCount, 16);

    // A wrong password gives nothing; an in-memory container stays.
    ASSERT_TRUE(manager.CreateVSFS(folder.file("secret.vsf"), "right", false, 1));
    // Creating a container on disk does not register it, so the calls below really open the file
    // and test the password.
    EXPECT_EQ(manager.FindPFSHandle(folder.file("secret.vsf"), 2), nullptr);
    EXPECT_EQ(manager.GetPFSHandle(folder.file("secret.vsf"), "wrong", 2, readOnly, false, 1), nullptr);
    readOnly = false;
    EXPECT_NE(manager.GetPFSHandle(folder.file("secret.vsf"), "right", 2, readOnly, false, 1), nullptr);
    manager.ReleaseVSFS(folder.file("secret.vsf"));
    ASSERT_TRUE(manager.CreateVSFS(folder.file("inmemory.vsf"), "", true, 1));
    EXPECT_NE(manager.FindPFSHandle(folder.file("inmemory.vsf"), 2), nullptr);
    manager.ReleaseVSFS(folder.file("inmemory.vsf"));
}

}  // namespace
}  // namespace ruv::legacy

namespace ruv::legacy {
namespace {

// Puts the same two files in a folder and in a container, then expects the dump program to list
// both stores alike.
TEST(PlainFileSystemsTest, LegacyDumpListsAFolderAndAContainer)
{
    TestTempDir folder;
    ::mkdir(folder.file("db").c_str(), 0700);
    TDiskPlainFileSystem disk(folder.file("db"));
    disk.OpenFile("b.dat", true, false, false)->WriteBuffer("abc", 3);
    disk.OpenFile("a.idx", true, false, false);
    const std::string containerPath = folder.file("db.vsf");
    ASSERT_TRUE(TPFSManager::Instance().CreateVSFS(containerPath, "", false, 1));
    bool readOnly = false;
    TAbstractPlainFileSystem* container = TPFSManager::Instance().GetPFSHandle(containerPath, "", 2, readOnly, false, 1);
    ASSERT_NE(container, nullptr);
    container->OpenFile("b.dat", true, false, false)->WriteBuffer("abc", 3);
    container->OpenFile("a.idx", true, false, false);
    // The container has to be closed before another program reads it, because its destructor
    // flushes the pages.
    TPFSManager::Instance().ReleaseVSFS(containerPath);
    for (const std::string& store : {folder.file("db"), containerPath}) {
        const ProgramResult listed = testing::RunLegacyDump({"files", store});
        EXPECT_EQ(listed.exitCode, 0) << store;
        std::vector<std::string> lines;
        std::string line;
        // A line is stored only when its newline arrives, so text after the last newline would not
        // be counted.
        for (char c : listed.output) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        // Each line is a name and a size in bytes, so the three bytes "abc" give "b.dat 3".
        // Sorting keeps the listing order out of the test.
        EXPECT_EQ(testing::SortedNames(lines), (std::vector<std::string>{"a.idx 0", "b.dat 3"})) << store;
    }
}

}  // namespace
}  // namespace ruv::legacy
