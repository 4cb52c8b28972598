// Tests of the cached and locked internal files.
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/internal_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace ruv {
namespace {

using namespace testsupport;

// Follows a chain through the page store and lists its page numbers.
std::vector<int32_t> Chain(TRUVPageManager& manager, int32_t session, int32_t first)
{
    // Runs both kinds of internal file against real database files in a scratch folder. The cached
    // tests write patterned content, then compare the object's page list with the links followed
    // here and read the content back through a second object under another session. The locked
    // tests check ranges, error codes and position arithmetic at page edges, and use child
    // processes to see locks held by another process.
    std::vector<int32_t> pages;
    for (int32_t pageNo = first; pageNo != -1;) {
        TRUVPage* page = manager.GetPage(session, pageNo);
        pages.push_back(pageNo);
        // The link is read before the page is released, while its header may still be used.
        pageNo = GetNextPageNoOf(page->GetHeader());
        manager.ReleasePage(page);
    }
    return pages;
}

// Each test gets a new database file with 4096-byte pages.
class InternalFileTest : public ::testing::Test {
protected:
    void SetUp() override { manager_.CreateDatabaseFile(folder_.File("files.zt3"), 4096, 8); }

    // The pattern repeats only every 256 bytes, and 4056 is not a multiple of 256, so content
    // shifted by a page would show up. Different seeds tell successive writes apart.
    void Fill(TRUVInternalDBFile& file, int32_t size, uint8_t seed)
    {
        file.SetSize(size);
        for (int32_t i = 0; i < size; ++i)
            file.Data()[i] = uint8_t(seed + i * 7);
    }

    // Declared before the manager so that it is destroyed after it, once the database file is no
    // longer in use.
    ScratchFolder folder_;
    TRUVDiskPageManager manager_{{3, 1}};
    // The page size less the 40-byte page header, which makes 4056.
    const int32_t dataSize_ = 4096 - 40;
};

TEST_F(InternalFileTest, CachedFileGrowsShrinksAndKeepsItsPageListEqualToTheChain)
{
    TRUVInternalDBFile file(&manager_, nullptr, PageTypeIDTableList);
    file.CreateFile(SystemSessionID, OwnerIDTableList);
    const int32_t first = file.FirstPageNo();
    EXPECT_EQ(Chain(manager_, SystemSessionID, first).size(), 1u);

    Fill(file, dataSize_ - 12, 1);  // exactly one page
    file.WriteFile(SystemSessionID);
    EXPECT_EQ(Chain(manager_, SystemSessionID, first).size(), 1u);
    Fill(file, dataSize_ - 11, 2);  // one byte more: a second page
    file.WriteFile(SystemSessionID);
    EXPECT_EQ(Chain(manager_, SystemSessionID, first).size(), 2u);
    // 12168 content bytes plus the 12-byte header just exceed three data areas, hence four pages.
    Fill(file, 3 * dataSize_, 3);
    file.WriteFile(SystemSessionID);
    const auto chain = Chain(manager_, SystemSessionID, first);
    ASSERT_EQ(chain.size(), 4u);
    ASSERT_EQ(file.Pages().Count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(file.Pages().Items[size_t(i)], chain[size_t(i)]);
    manager_.ApplyChanges(SystemSessionID);

    // Written again from the cached page list without reading: the chain
    // shrinks and the pages no longer needed go back.
    Fill(file, 100, 4);
    const int32_t pagesBefore = manager_.GetPageCount();
    file.WriteFile(SystemSessionID);
    manager_.ApplyChanges(SystemSessionID);
    EXPECT_EQ(Chain(manager_, SystemSessionID, first).size(), 1u);
    EXPECT_EQ(file.Pages().Count, 1);
    EXPECT_LT(manager_.GetPageCount(), pagesBefore);

    TRUVInternalDBFile reader(&manager_, nullptr, PageTypeIDTableList);
    // Opened without caching, so the second ReadFile below really walks the chain again and sees
    // the emptied file.
    reader.OpenFile(first, false);
    reader.ReadFile(5);
    ASSERT_EQ(reader.Size(), 100);
    for (int32_t i = 0; i < 100; ++i)
        ASSERT_EQ(reader.Data()[i], uint8_t(4 + i * 7));

    // Size 0 sends WriteFile to EmptyFile, whose result is -1 rather than a size.
    file.SetSize(0);
    EXPECT_EQ(file.WriteFile(SystemSessionID), -1);
    manager_.ApplyChanges(SystemSessionID);
    reader.ReadFile(5);
    EXPECT_EQ(reader.Size(), 0);
    EXPECT_EQ(Chain(manager_, SystemSessionID, first).size(), 1u);
}

TEST_F(InternalFileTest, CachedFileWritesBelongToTheSession)
{
    TRUVInternalDBFile file(&manager_, nullptr, PageTypeIDTableList);
    file.CreateFile(1, OwnerIDTableList);
    // 10000 bytes take three pages and the 5000 written later take two, so the cancelled write
    // would also have changed the chain's length.
    Fill(file, 10000, 9);
    file.WriteFile(1);
    manager_.ApplyChanges(1);
    Fill(file, 5000, 1);
    file.WriteFile(1);
    TRUVInternalDBFile other(&manager_, nullptr, PageTypeIDTableList);
    other.OpenFile(file.FirstPageNo(), false);
    other.ReadFile(2);
    EXPECT_EQ(other.Size(), 10000);  // not yet committed
    manager_.CancelChanges(1);
    other.ReadFile(2);
    EXPECT_EQ(other.Size(), 10000);
    // The last byte lies on the third page, which the cancelled shorter write would have given
    // back.
    EXPECT_EQ(other.Data()[9999], uint8_t(9 + 9999 * 7));

    EXPECT_EQ(NativeErrorOf([&] { other.OpenFile(2, false); }), 10698);
    EXPECT_NO_THROW(other.OpenFile(3, false));  // the system directory's place
    TRUVInternalDBFile closed(&manager_, nullptr, PageTypeIDTableList);
    EXPECT_EQ(NativeErrorOf([&] { closed.ReadFile(1); }), 30389);

    const int32_t pages = manager_.GetPageCount();
    // other was last opened on page 3, so the chain to delete is named by its number.
    other.DeleteFile(1, file.FirstPageNo());
    manager_.ApplyChanges(1);
    EXPECT_LT(manager_.GetPageCount(), pages);
}

TEST_F(InternalFileTest, LockedFileReadsWritesAndLocksItsBytes)
{
    // Taking this number first keeps the new file's first page above 3, as the locked OpenFile
    // requires.
    manager_.AllocatePageNo();  // page 3 belongs to the system directory
    TRUVInternalLockedDBFile creator(&manager_, PageTypeIDActiveSessionList);
    // With the header this fills two data areas and 12 bytes of a third, so three pages are
    // expected.
    const int32_t size = 2 * dataSize_;
    creator.CreateFile(size, OwnerIDSessionsFile);
    const int32_t first = creator.FirstPageNo();
    TRUVInternalLockedDBFile file(&manager_, PageTypeIDActiveSessionList);
    EXPECT_EQ(NativeErrorOf([&] { file.OpenFile(3); }), 10697);
    // The failed open just before must leave the object closed.
    EXPECT_EQ(NativeErrorOf([&] { file.LockFile(); }), 10642);
    file.OpenFile(first);
    EXPECT_EQ(file.FileSize(), size);
    EXPECT_EQ(file.Pages().Count, 3);

    // A range ending exactly at the end of the first page's data area.
    std::vector<uint8_t> bytes(size_t(dataSize_ - 12));
    std::iota(bytes.begin(), bytes.end(), uint8_t(1));
    file.DirectWriteBuffer(bytes.data(), int32_t(bytes.size()), 0);
    std::vector<uint8_t> back(bytes.size());
    file.DirectReadBuffer(back.data(), int32_t(back.size()), 0);
    EXPECT_EQ(back, bytes);
    // One spanning two pages.
    file.DirectWriteBuffer(bytes.data(), 100, dataSize_ - 60);
    file.DirectReadBuffer(back.data(), 100, dataSize_ - 60);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 100, back.begin()));
    // Positions 8107 to 8116 lie on the existing third page but pass the size of 8112, so the size
    // code is raised and not a missing-page code.
    EXPECT_EQ(NativeErrorOf([&] { file.DirectReadBuffer(back.data(), 10, size - 5); }), 10649);
    EXPECT_EQ(NativeErrorOf([&] { file.DirectWriteBuffer(back.data(), 10, size - 5); }), 10653);
    EXPECT_EQ(NativeErrorOf([&] { file.LockByte(size); }), 10655);
    EXPECT_EQ(NativeErrorOf([&] { file.IsRegionLocked(0, 0); }), 10729);
    EXPECT_EQ(file.PageIndex(dataSize_ - 12), 1);
    EXPECT_EQ(file.OffsetInPage(dataSize_ - 12), 0);
}

TEST(InternalLockedFileTest, OpeningALockedFileWaitsThroughTheRetriesThenFails)
{
    ScratchFolder folder;
    const std::string name = folder.File("locked.zt3");
    // The inner scope destroys the creating manager before the file is opened again.
    int32_t first = 0;
    {
        TRUVDiskPageManager creator({3, 1});
        creator.CreateDatabaseFile(name, 4096, 8);
        creator.AllocatePageNo();  // page 3 belongs to the system directory
        TRUVInternalLockedDBFile file(&creator, PageTypeIDTableLocks);
        file.CreateFile(64, 5);
        first = file.FirstPageNo();
    }
    TRUVDiskPageManager holder({3, 1});
    bool readOnly = false;
    holder.OpenDatabaseFile(name, readOnly, false, false);
    TRUVInternalLockedDBFile held(&holder, PageTypeIDTableLocks);
    held.OpenFile(first);
    ASSERT_TRUE(held.LockFile());
    ASSERT_TRUE(held.LockByte(10));
    // The exit code names the failed step: 1 if the open succeeded, 2 if it raised another error,
    // 0 for the expected 10697.
    const pid_t child = StartChild([&] {
        TRUVDiskPageManager other({3, 1});
        bool ro = false;
        other.OpenDatabaseFile(name, ro, false, false);
        TRUVInternalLockedDBFile file(&other, PageTypeIDTableLocks);
        try {
            file.OpenFile(first);
            return 1;
        } catch (const ERUVException& e) {
            if (e.NativeError() != 10697)
                return 2;
        }
        return 0;
    });
    EXPECT_EQ(WaitChild(child), 0);
    // Only the file lock is dropped; the lock on content byte 10 stays, so the second child can
    // open the file and still find that byte locked.
    EXPECT_TRUE(held.UnlockFile());
    const pid_t second = StartChild([&] {
        TRUVDiskPageManager other({3, 1});
        bool ro = false;
        other.OpenDatabaseFile(name, ro, false, false);
        TRUVInternalLockedDBFile file(&other, PageTypeIDTableLocks);
        file.OpenFile(first);
        if (!file.IsByteLocked(10))
            return 3;
        if (file.IsByteLocked(11))
            return 4;
        // The range 0 to 19 includes byte 10, so one locked byte is enough for a positive answer.
        if (!file.IsRegionLocked(0, 20))
            return 5;
        return 0;
    });
    EXPECT_EQ(WaitChild(second), 0);
}

}  // namespace
}  // namespace ruv
