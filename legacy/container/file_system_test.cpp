// The file system inside the container: arrays, free space, page maps,
// directory items, paths, handles and the user-file operations.
#include "legacy/container/container_errors.h"
#include "legacy/container/container_test_support.h"
#include "legacy/container/single_file_system.h"
#include "legacy/storage/cipher_units.h"
#include "legacy/storage/legacy_test_support.h"
#include "legacy/storage/password_record.h"

#include "crypto/engine/byte_routines.h"

#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <random>
#include <set>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// Sets the three options these tests vary and leaves the rest at their defaults. They matter when
// a container is created: tests that reopen one with {} still read it, even with 544-byte pages,
// so the layout then comes from the file.
TVSingleFileSystem::Options Layout(int32_t pageSize, int32_t extent, const char* password = "")
{
    TVSingleFileSystem::Options options;
    options.pageSize = pageSize;
    options.extentPageCount = extent;
    options.password = password;
    return options;
}

// Fills a repeatable pattern whose 256-byte runs differ. i * 7 alone would repeat after 256 bytes,
// but i / 251 shifts it: byte 256 is seed + 1 where byte 0 is seed. Blocks put in the wrong place
// therefore tend to show up in a comparison.
std::string Bytes(size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
    return bytes;
}

// Creates path and writes bytes into it; the handle is closed.
void PutFile(TVSingleFileSystem& fs, const std::string& path, const std::string& bytes, const char* password = "")
{
    // A failed ASSERT leaves this helper but not the test that called it, so the caller runs on
    // and fails later on the missing content.
    const int32_t handle = fs.FileOpen(path, kModeCreate, password);
    ASSERT_GE(handle, 0) << path;
    ASSERT_EQ(fs.FileWrite(handle, bytes.data(), static_cast<int64_t>(bytes.size())),
              static_cast<int64_t>(bytes.size()));
    fs.FileClose(handle);
}

// Reads a whole file through its own handle. A failed open returns a marker text instead of
// stopping, so the caller's comparison fails and shows why. The read-write file mode also works in
// a container opened read-only, which the reopening tests rely on.
std::string GetFile(TVSingleFileSystem& fs, const std::string& path, const char* password = "")
{
    const int32_t handle = fs.FileOpen(path, kModeReadWrite, password);
    if (handle < 0)
        return "<not opened>";
    std::string bytes(static_cast<size_t>(fs.FileSize(handle)), '\0');
    const int64_t n = fs.FileRead(handle, bytes.data(), static_cast<int64_t>(bytes.size()));
    fs.FileClose(handle);
    // A short read shortens the result and a negative count becomes 0, so missing bytes appear as
    // a size difference and not as trailing zeros.
    bytes.resize(static_cast<size_t>(std::max<int64_t>(n, 0)));
    return bytes;
}

// Collects the names of a complete search, sorted by byte value so that the directory's own order
// does not matter; capitals therefore come first, "B.DAT" before "a.dat". The code of FindFirst
// goes to first, because the loop overwrites code until the search ends.
std::vector<std::string> Search(TVSingleFileSystem& fs, const std::string& mask, uint32_t attributes, int* first = nullptr)
{
    std::vector<std::string> names;
    TVSFSSearchRec rec;
    int code = fs.FindFirst(mask, attributes, rec);
    if (first != nullptr)
        *first = code;
    for (; code == kFindOk; code = fs.FindNext(rec))
        names.push_back(rec.Name);
    fs.FindClose(rec);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TIntegerArray, MovesInsertsAndGrows)
{
    struct Case {
        int32_t from, to;
        std::vector<int32_t> result;
    };
    // The target is the element's index in the finished array, not a gap in the old one: moving 0
    // to 3 gives 1 2 0 3 4, with the elements between closing up by one. Equal indexes change
    // nothing.
    const Case cases[] = {
        {0, 3, {1, 2, 0, 3, 4}}, {4, 1, {0, 4, 1, 2, 3}}, {1, 2, {0, 2, 1, 3, 4}},
        {2, 1, {0, 2, 1, 3, 4}}, {2, 2, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        TIntegerArray array(0, 2, 8);
        for (int32_t i = 0; i < 5; ++i)
            array.Add(i);
        array.Move(c.from, c.to);
        EXPECT_EQ(array.Items(), c.result) << c.from << " -> " << c.to;
    }
    TIntegerArray array(0, 2, 8);
    array.Add(5);
    // Insert takes the index first and the value second: 5 becomes 4 5, and deleting index 1
    // leaves 4.
    array.Insert(0, 4);
    array.Delete(1);
    EXPECT_EQ(array.Items(), std::vector<int32_t>{4});
    // Raising the count must bring the room along with it, and a count of 0 gives the storage up
    // entirely.
    array.SetCount(100);
    EXPECT_GE(array.Room(), 100);
    array.SetCount(0);
    EXPECT_EQ(array.Room(), 0);
}

TEST(TSortedPtrArray, KeepsKeysInOrderAndHandsOutNumbers)
{
    TSortedPtrArray<int> array;
    int a = 1, b = 2, c = 3;
    // Deleting from an empty array throws as well, so callers must know that the key is present.
    EXPECT_THROW(array.Delete(4), ELegacyError);
    // The keys arrive out of order on purpose; the array sorts them to 10, 20, 30 and stores
    // pointers to the locals above.
    array.Add(20, &b);
    array.Add(10, &a);
    array.Add(30, &c);
    EXPECT_EQ(array.KeyAt(0), 10);
    // FindPos gives the place where a key would be inserted, so 25 belongs at 2, between 20 and
    // 30. IndexOf wants an exact match and gives -1 for the same key.
    EXPECT_EQ(array.FindPos(25), 2);
    EXPECT_EQ(array.IndexOf(25), -1);
    EXPECT_EQ(array.Find(30), &c);
    EXPECT_EQ(array.Find(31), nullptr);
    try {
        array.Delete(25);
        ADD_FAILURE();
    } catch (const ELegacyError& e) {
        EXPECT_STREQ(e.what(), "TSortedPtrArray.Delete - element not found, key = 25, itemCount = 3!");
    }
    array.Delete(20);
    EXPECT_EQ(array.Count(), 2);
    // The number handed out is a counter of its own: it starts at 0 although the keys 10 and 30
    // were added by hand, and it moves on although 0 was never added.
    EXPECT_EQ(array.NextKey(), 0);
    EXPECT_EQ(array.NextKey(), 1);
}

TEST(TFreeSpaceManager, TheSizesOfTheThreeLayouts)
{
    struct Case {
        int32_t pageSize, extent, pfsBytes, extentsPerPFS, gamBytes, extentsPerGAM, mapEntries;
    };
    // The columns follow from the payload, which is the page less 32 bytes. For 4096 that is 4064
    // bytes or 32512 bits: one bit per page in the PFS covers 32512 / 8 = 4064 extents, one bit
    // per extent in the GAM covers 32512, and 4-byte map entries give 1016.
    const Case cases[] = {{544, 2, 512, 2048, 512, 4096, 128},
                          {4096, 8, 4064, 4064, 4064, 32512, 1016},
                          {8192, 16, 8160, 4080, 8160, 65280, 2040}};
    for (const Case& c : cases) {
        const TFreeSpaceSizes sizes = TFreeSpaceSizes::For(c.pageSize, c.extent);
        EXPECT_EQ(sizes.pfsBytes, c.pfsBytes);
        EXPECT_EQ(sizes.extentsPerPFS, c.extentsPerPFS);
        EXPECT_EQ(sizes.gamBytes, c.gamBytes);
        EXPECT_EQ(sizes.extentsPerGAM, c.extentsPerGAM);
        EXPECT_EQ(sizes.mapEntries, c.mapEntries);
    }
}

TEST(TFreeSpaceManager, TheFirstPageOfANewContainer)
{
    TestTempDir dir;
    TVSingleFileSystem fs(dir.file("n.zt2"), kModeCreate, Layout(4096, 8));
    TIntegerArray pages;
    // Pages 1, 2 and 3 go to the PFS, GAM and SGAM, so the first page left to hand out is 4.
    ASSERT_TRUE(fs.FreeSpace().GetPages(1, 1, false, pages));
    EXPECT_EQ(pages.Items(), std::vector<int32_t>{4});
    // The file grows by a whole extent: page 0, which belongs to no extent, and pages 1 to 8.
    EXPECT_EQ(fs.Pages().Header().PageCount(), 9);
    // Bit n stands for page n + 1 and is set while that page is free. Pages 1 to 4 are taken, so
    // bits 0 to 3 are clear and bits 4 to 7 are set.
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_EQ(fs.FreeSpace().PFSBit(bit), bit >= 4) << bit;
    // Extent 0 is partly used: no longer wholly free, hence the clear GAM bit, but with pages left
    // to give, hence the set SGAM bit.
    EXPECT_FALSE(fs.FreeSpace().GAMBit(0));
    EXPECT_TRUE(fs.FreeSpace().SGAMBit(0));
    EXPECT_EQ(fs.FreeSpace().PFSPageMap(), std::vector<int32_t>{1});
    EXPECT_EQ(fs.FreeSpace().GAMPageMap(), std::vector<int32_t>{2});

    // The 544-byte layout: the SGAM page is page 3, the first of extent 1.
    TVSingleFileSystem small(dir.file("s.zt2"), kModeCreate, Layout(544, 2));
    ASSERT_TRUE(small.FreeSpace().GetPages(1, 1, false, pages));
    EXPECT_EQ(pages.Items(), std::vector<int32_t>{4});
    EXPECT_EQ(small.FreeSpace().GAMPageMap(), std::vector<int32_t>{2});
    EXPECT_FALSE(small.FreeSpace().PFSBit(2));  // page 3
    // With two pages to an extent, the three bitmap pages and the new page fill two extents, pages
    // 1 to 4; page 0 makes five.
    EXPECT_EQ(small.Pages().Header().PageCount(), 5);
}

TEST(TFreeSpaceManager, StateSurvivesReopeningAndFreedPagesComeBack)
{
    TestTempDir dir;
    const std::string name = dir.file("r.zt2");
    int64_t freeExtents = 0;
    {
        // The inner block closes the container, so the second file system below has to take its
        // state from the stored bitmaps and not from memory.
        TVSingleFileSystem fs(name, kModeCreate, Layout(4096, 8));
        TIntegerArray pages;
        ASSERT_TRUE(fs.FreeSpace().GetPages(20, 1, true, pages));
        EXPECT_EQ(pages.Count(), 20);
        // A set drops duplicates, so a size of 20 shows that no page was handed out twice.
        EXPECT_EQ(std::set<int32_t>(pages.Items().begin(), pages.Items().end()).size(), 20u);
        fs.FreeSpace().FreePages(pages);
        freeExtents = fs.FreeSpace().FreeExtentCount();
        for (int32_t pageNo : pages.Items())
            EXPECT_TRUE(fs.FreeSpace().PFSBit(pageNo - 1));
    }
    TVSingleFileSystem fs(name, kModeReadOnly, {});
    EXPECT_EQ(fs.FreeSpace().FreeExtentCount(), freeExtents);
    // Page 0 is outside the extents, which is why it is subtracted before dividing by the extent
    // length.
    EXPECT_EQ(fs.FreeSpace().ExtentCount(), (fs.Pages().Header().PageCount() - 1) / 8);
}

TEST(TUserFilePageMapManager, OneMapPageHolds1016DataPagesAndTheNextAddsASecond)
{
    TestTempDir dir;
    TVSingleFileSystem fs(dir.file("m.zt2"), kModeCreate, Layout(4096, 8));
    ASSERT_GE(fs.FileCreate("big.dat"), 0);
    const int32_t handle = fs.FileOpen("big.dat", kModeReadWrite);
    // 1016 map entries of 4064 bytes each, 4129024 bytes, fill one map page exactly. One byte more
    // needs data page 1017 and with it a second map page.
    ASSERT_EQ(fs.FileSetSize(handle, 1016LL * 4064), 1016LL * 4064);
    TDIRItem item = fs.Directory().Item(fs.Directory().FindItem("big.dat"));
    std::vector<int32_t> maps, data;
    fs.PageMaps().GetMaps({item.FirstMapPageNo, item.Size}, maps, data);
    EXPECT_EQ(maps.size(), 1u);
    EXPECT_EQ(data.size(), 1016u);
    ASSERT_EQ(fs.FileSetSize(handle, 1016LL * 4064 + 1), 1016LL * 4064 + 1);
    // item is a copy, so it must be fetched again after the size changes; GetMaps would otherwise
    // work from the old size.
    item = fs.Directory().Item(fs.Directory().FindItem("big.dat"));
    fs.PageMaps().GetMaps({item.FirstMapPageNo, item.Size}, maps, data);
    ASSERT_EQ(maps.size(), 2u);
    TPageHeader header;
    fs.Pages().NewPageBuffer(header);
    // Map pages form a chain through the next-page field of their headers, and the first one has
    // to lead to the second.
    ASSERT_TRUE(fs.Pages().ReadPage(header, maps[0]));
    EXPECT_EQ(header.NextPageNo, maps[1]);
    EXPECT_EQ(header.PageKind, pkMap);

    // Shrinking to 0 frees every page and forgets the map.
    std::set<int32_t> owned(data.begin(), data.end());
    // The page numbers are gathered before the shrink, since afterwards the item no longer leads
    // to them. They cover the map pages as well as the data pages.
    owned.insert(maps.begin(), maps.end());
    ASSERT_EQ(fs.FileSetSize(handle, 0), 0);
    EXPECT_EQ(fs.Directory().Item(fs.Directory().FindItem("big.dat")).FirstMapPageNo, -1);
    for (int32_t pageNo : owned)
        EXPECT_TRUE(fs.FreeSpace().PFSBit(pageNo - 1)) << pageNo;
    fs.FileClose(handle);
}

TEST(TDIRManager, TheEighthItemStartsASecondDirectoryPage)
{
    TestTempDir dir;
    TVSingleFileSystem fs(dir.file("d.zt2"), kModeCreate, Layout(4096, 8));
    // Items take 512 bytes and a 4096-byte page has 4064 bytes of payload, so 7 fit and the rest
    // stays unused. The root has no item of its own, so the seven files fill the page.
    for (int i = 0; i < 7; ++i)
        ASSERT_GE(fs.FileCreate("f" + std::to_string(i)), 0);
    EXPECT_EQ(fs.Pages().Header().DIRPageCount(), 1);
    ASSERT_GE(fs.FileCreate("f7"), 0);
    EXPECT_EQ(fs.Pages().Header().DIRPageCount(), 2);
    const auto& list = fs.Directory().PageList();
    TPageHeader header;
    ASSERT_TRUE(fs.Pages().ReadPage(header, list[0], 0));
    // The new page is linked from the previous one on disk; loading follows this link, so a page
    // missing from the chain would lose its items.
    EXPECT_EQ(header.NextPageNo, list[1]);

    TVSingleFileSystem small(dir.file("s.zt2"), kModeCreate, Layout(544, 2));
    for (int i = 0; i < 3; ++i)
        ASSERT_GE(small.FileCreate("f" + std::to_string(i)), 0);
    // A 544-byte page has a payload of 512 bytes, exactly one item, so three files need three
    // pages.
    EXPECT_EQ(small.Pages().Header().DIRPageCount(), 3);
}

TEST(TVSingleFileSystem, WritingPastTheEndLeavesZerosAndReadsStopAtTheSize)
{
    TestTempDir dir;
    TVSingleFileSystem fs(dir.file("w.zt2"), kModeCreate, Layout(4096, 8));
    const int32_t handle = fs.FileOpen("T.dat", kModeCreate);
    ASSERT_GE(handle, 0);
    // A seek may pass the end and does not change the size; the write that follows does, to 5000 +
    // 10.
    EXPECT_EQ(fs.FileSeek(handle, 5000, 0), 5000);
    EXPECT_EQ(fs.FileWrite(handle, "0123456789", 10), 10);
    EXPECT_EQ(fs.FileSize(handle), 5010);
    fs.FileSeek(handle, 5000, 0);
    char buffer[100];
    // The read is cut at the size: 100 bytes are asked for at 5000 and 10 are delivered.
    EXPECT_EQ(fs.FileRead(handle, buffer, 100), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    fs.FileSeek(handle, 0, 0);
    // The buffer starts as 'x' so that the zeros compared below must have come from the read. 4064
    // bytes are the first data page, which was never written to.
    std::string head(4064, 'x');
    EXPECT_EQ(fs.FileRead(handle, head.data(), 4064), 4064);
    EXPECT_EQ(head, std::string(4064, '\0'));
    // Origin 2 counts from the end of the file. A read there returns 0 and is not an error.
    EXPECT_EQ(fs.FileSeek(handle, 0, 2), 5010);
    EXPECT_EQ(fs.FileRead(handle, buffer, 1), 0);
    // Bytes cut off by a smaller size come back as zeros when it grows again.
    EXPECT_EQ(fs.FileSetSize(handle, 3000), 3000);
    fs.FileSeek(handle, 0, 0);
    ASSERT_EQ(fs.FileWrite(handle, std::string(3000, 'x').data(), 3000), 3000);
    // The 2000 bytes cut off here were 'x'. They lie in a page the file keeps, so they would
    // reappear on growing if they were not cleared.
    EXPECT_EQ(fs.FileSetSize(handle, 1000), 1000);
    EXPECT_EQ(fs.FileSetSize(handle, 3000), 3000);
    std::string grown(3000, '?');
    fs.FileSeek(handle, 0, 0);
    ASSERT_EQ(fs.FileRead(handle, grown.data(), 3000), 3000);
    EXPECT_TRUE(grown == std::string(1000, 'x') + std::string(2000, '\0'));
    fs.FileClose(handle);
    // An unknown handle is reported differently by the two calls: FileSetSize gives -6, FileRead
    // gives 0 as it does at the end of a file.
    EXPECT_EQ(fs.FileSetSize(77, 1), -6);
    EXPECT_EQ(fs.FileRead(77, buffer, 1), 0);
}

TEST(TVSingleFileSystem, PathsDirectoriesAndRenames)
{
    TestTempDir dir;
    TVSingleFileSystem fs(dir.file("p.zt2"), kModeCreate, Layout(4096, 8));
    EXPECT_EQ(fs.FileCreate("Data\\T.dat"), -1);  // no directory Data
    ASSERT_GE(fs.FileCreate("T.dat"), 0);
    // Unlike FileCreate above, a rename creates the missing directory of its target.
    ASSERT_TRUE(fs.RenameFile("T.dat", "Data\\T.dat"));
    EXPECT_TRUE(fs.Directory().DirectoryExists("Data"));
    EXPECT_TRUE(fs.FileExists("data/t.DAT"));
    EXPECT_FALSE(fs.FileExists("T.dat"));

    // Paths: both separators, "..", ".." at the root staying there.
    const int32_t data = fs.Directory().FindItem("Data");
    const int32_t file = fs.Directory().FindItem("Data/T.dat");
    struct Case {
        const char* path;
        int32_t item;
    };
    // The two failures differ by name: "T.dat" exists, but in Data and not at the root, so it is
    // kPathNotInDirectory, while no item at all is called "Nothing". An empty part between two
    // separators makes a path invalid; a trailing separator does not.
    const Case cases[] = {
        {"\\Data\\T.dat", file}, {"Data/../Data/T.dat", file}, {"../Data", data}, {"..", kRootItem},
        {"/", kRootItem},        {"Data\\", data},             {"Data//T.dat", kPathInvalid},
        {"Nothing", kPathInvalid}, {"T.dat", kPathNotInDirectory}, {"", kPathInvalid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fs.Directory().FindItem(c.path), c.item) << c.path;

    // A rename in letter case only, and one onto another file.
    ASSERT_GE(fs.FileCreate("t.dat"), 0);
    ASSERT_GE(fs.FileCreate("other.dat"), 0);
    // The new name matches the item being renamed, because lookup ignores case. That match must
    // not count as a name already taken, while a match with a different item, as below, refuses
    // the rename.
    EXPECT_TRUE(fs.RenameFile("t.dat", "T.DAT"));
    EXPECT_EQ(fs.Directory().Item(fs.Directory().FindItem("t.dat")).FileName, "T.DAT");
    EXPECT_FALSE(fs.RenameFile("T.DAT", "other.dat"));

    // Open files are neither deleted, replaced nor renamed.
    const int32_t handle = fs.FileOpen("other.dat", kModeReadWrite);
    EXPECT_FALSE(fs.DeleteFile("other.dat"));
    // Creating over an open file has a code of its own, -16, apart from the -1 for a missing
    // directory.
    EXPECT_EQ(fs.FileCreate("other.dat"), -16);
    EXPECT_FALSE(fs.RenameFile("other.dat", "x.dat"));
    fs.FileClose(handle);
    EXPECT_TRUE(fs.DeleteFile("other.dat"));

    // A long name is stored cut and found by its first 259 characters.
    const std::string longName(300, 'n');
    ASSERT_GE(fs.FileCreate(longName), 0);
    // The name field has 260 bytes, one of them for the closing zero, which leaves 259. Lookup
    // cuts the path in the same way, or the 300-character name would not find its item.
    EXPECT_EQ(fs.Directory().Item(fs.Directory().FindItem(longName)).FileName, longName.substr(0, 259));
    EXPECT_TRUE(fs.FileExists(longName.substr(0, 259)));
}

TEST(TVSingleFileSystem, DeletedItemsAreReusedAndNoLongerListed)
{
    TestTempDir dir;
    TVSingleFileSystem fs(dir.file("r.zt2"), kModeCreate, Layout(4096, 8));
    PutFile(fs, "a.dat", Bytes(10000, 1));
    ASSERT_GE(fs.FileCreate("b.dat"), 0);
    const int32_t a = fs.Directory().FindItem("a.dat");
    ASSERT_TRUE(fs.DeleteFile("a.dat"));
    EXPECT_EQ(Search(fs, "*", 63), std::vector<std::string>{"b.dat"});
    ASSERT_GE(fs.FileCreate("c.dat"), 0);
    // The new file takes over the deleted item's slot and so its number. An item number kept
    // across a deletion may therefore mean another file, and the stored item count stays at 2.
    EXPECT_EQ(fs.Directory().FindItem("c.dat"), a);
    EXPECT_EQ(fs.Pages().Header().DIRItemCount(), 2);
}

TEST(TVSingleFileSystem, SearchMasks)
{
    TestTempDir dir;
    TVSingleFileSystem fs(dir.file("f.zt2"), kModeCreate, Layout(4096, 8));
    // The name inside Data is skipped here because its directory does not exist yet; the file is
    // created after CreateDir.
    for (const char* name : {"a.dat", "B.DAT", "c.idx", "Data\\inner.dat"})
        if (std::string(name).find('\\') == std::string::npos) {
            ASSERT_GE(fs.FileCreate(name), 0);
        }
    ASSERT_TRUE(fs.Directory().CreateDir("Data"));
    ASSERT_GE(fs.FileCreate("Data\\inner.dat"), 0);
    // Letter case does not matter in masks, and the search stays in its directory, so
    // Data\inner.dat is missing from the result.
    EXPECT_EQ(Search(fs, "*.dat", 63), (std::vector<std::string>{"B.DAT", "a.dat"}));
    // The attribute value 16 adds directories to the files and does not select them alone; with 0
    // the same mask leaves Data out.
    EXPECT_EQ(Search(fs, "*", 16), (std::vector<std::string>{"B.DAT", "Data", "a.dat", "c.idx"}));
    EXPECT_EQ(Search(fs, "*", 0), (std::vector<std::string>{"B.DAT", "a.dat", "c.idx"}));
    EXPECT_EQ(Search(fs, "Data\\*.*", 63), std::vector<std::string>{"inner.dat"});
    EXPECT_EQ(Search(fs, "?.IDX", 63), std::vector<std::string>{"c.idx"});
    int code = 0;
    EXPECT_TRUE(Search(fs, "*.none", 63, &code).empty());
    // An existing directory without a match and a directory that does not exist give different
    // codes, so a caller can tell them apart.
    EXPECT_EQ(code, kFindNothing);
    Search(fs, "Missing\\*", 63, &code);
    EXPECT_EQ(code, kFindNoDirectory);
    TVSFSSearchRec rec;
    ASSERT_EQ(fs.FindFirst("*", 63, rec), kFindOk);
    fs.FindClose(rec);
    // Closing frees the search slot, and a FindNext with the old record is answered with a code
    // instead of continuing.
    EXPECT_EQ(fs.FindNext(rec), kFindSlotFreed);
    // Time stamps are even seconds.
    const TDIRItem& item = fs.Directory().Item(fs.Directory().FindItem("a.dat"));
    // File times count 100-ns steps, so 2 seconds are 20000000 of them.
    EXPECT_EQ(item.CreationTime % 20000000, 0u);
    EXPECT_EQ(item.LastWriteTime % 20000000, 0u);
}

// A wrong password that record refuses, guess itself or guess with a number.
// The record's key is random on every run and its checksum has 16 bits, so
// about one wrong password in 65536 opens it; a test that needs a guess
// refused cannot leave that to chance.
std::string ARefusedGuess(const TPasswordRecord& record, const std::string& guess)
{
    // Tries guess, then guess1, guess2 and so on, and returns the first one whose decoded key does
    // not match the stored checksum. Another round is needed about once in 65536, so the loop ends
    // almost at once.
    for (int n = 0;; ++n) {
        const std::string candidate = n == 0 ? guess : guess + std::to_string(n);
        uint8_t key[kKeyBytes];
        // The key is decoded in place, so each candidate needs a fresh copy of the record's bytes;
        // decoding the previous result again would test something else.
        std::copy_n(record.data() + kRecordKeyOffset, kKeyBytes, key);
        DecodeWithKeyText(candidate, key, kKeyBytes);
        if (Crc16(key, kKeyBytes) != LoadUInt32LE(record.data() + kRecordKeyChecksumOffset))
            return candidate;
    }
}

TEST(TVSingleFileSystem, AFileWithItsOwnPasswordIsAskedForUntilItOpens)
{
    TestTempDir dir;
    const std::string name = dir.file("o.zt2");
    {
        TVSingleFileSystem fs(name, kModeCreate, Layout(4096, 8, "container"));
        PutFile(fs, "own.dat", Bytes(6000, 3), "mine");
        PutFile(fs, "plain.dat", Bytes(100, 4));
    }
    TVSingleFileSystem::Options options;
    options.password = "container";
    TVSingleFileSystem fs(name, kModeReadOnly, options);
    // A file without its own password opens with no callback set, so the container's password is
    // enough for it.
    EXPECT_EQ(GetFile(fs, "plain.dat"), Bytes(100, 4));
    const TPasswordRecord record = fs.Directory().Item(fs.Directory().FindItem("own.dat")).Password;
    const std::string firstGuess = ARefusedGuess(record, "first guess");
    std::vector<std::string> offered = {ARefusedGuess(record, "wrong"), "mine"};
    int asked = 0;
    // Called once after each refused password: firstGuess fails and the first answer is "wrong",
    // that fails and the second is "mine", which opens the file. That makes two questions, while
    // the password passed to FileOpen is not counted.
    fs.OnPassword = [&](const std::string& file, std::string& password, bool& cancel) {
        EXPECT_EQ(file, "own.dat");
        password = offered[static_cast<size_t>(asked++)];
        cancel = false;
    };
    EXPECT_EQ(GetFile(fs, "own.dat", firstGuess.c_str()), Bytes(6000, 3));
    EXPECT_EQ(asked, 2);
    // Cancelling ends the questions, and the open fails with -1.
    fs.OnPassword = [](const std::string&, std::string&, bool& cancel) { cancel = true; };
    EXPECT_EQ(fs.FileOpen("own.dat", kModeReadOnly, ARefusedGuess(record, "nope")), -1);
}

TEST(TVSingleFileSystem, AFailedGrowthGivesEveryPageBack)
{
    TestTempDir dir;
    const std::string name = dir.file("full.zt2");
    { TVSingleFileSystem fs(name, kModeCreate, Layout(4096, 8)); }
    // A child whose files cannot pass 200 KB stands in for a full volume.
    const pid_t child = fork();
    if (child == 0) {
        // Passing the limit raises SIGXFSZ, which would end the child by default. Ignored, it lets
        // the write fail with an error that the file system can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{200000, 200000};
        setrlimit(RLIMIT_FSIZE, &limit);
        int status = 0;
        try {
            TVSingleFileSystem fs(name, kModeReadWrite, {});
            // A first file that fits under the limit gives the container used extents, so the
            // counts taken next are those of a working container and not of an empty one.
            PutFile(fs, "small.dat", Bytes(50000, 1));
            const int64_t freeBefore = fs.FreeSpace().FreeExtentCount();
            const int64_t mixedBefore = fs.FreeSpace().MixedExtentCount();
            const int32_t pagesBefore = fs.Pages().Header().PageCount();
            int full = 0;
            fs.OnDiskFull = [&] { ++full; };
            const int32_t handle = fs.FileOpen("big.dat", kModeCreate);
            const std::string big = Bytes(1000000, 2);
            // A growth that fails is all or nothing: the write returns 0 and not a partial count,
            // and OnDiskFull is called exactly once.
            const bool failed = fs.FileWrite(handle, big.data(), static_cast<int64_t>(big.size())) == 0 &&
                                fs.LastError() == kNoSpace && full == 1;
            // Pages added for the map before the data failed are free again.
            bool restored = fs.FreeSpace().MixedExtentCount() == mixedBefore && fs.FileSize(handle) == 0 &&
                            fs.Directory().Item(fs.Directory().FindItem("big.dat")).FirstMapPageNo == -1 &&
                            fs.FreeSpace().FreeExtentCount() ==
                                freeBefore + (fs.Pages().Header().PageCount() - pagesBefore) / 8;
            // The container may stay longer than before, but the pages added must then be marked
            // free. The free extent count above allows for this by adding one for every 8 new
            // pages.
            for (int32_t pageNo = pagesBefore; pageNo < fs.Pages().Header().PageCount(); ++pageNo)
                restored = restored && fs.FreeSpace().PFSBit(pageNo - 1);
            // The exit code carries the result to the parent as bits: 1 for the write, 2 for the
            // pages, 4 for an exception.
            status = (failed ? 0 : 1) | (restored ? 0 : 2);
            if (status != 0)
                fprintf(stderr, "free %lld/%lld mixed %lld/%lld pages %d/%d size %lld\n",
                        (long long)fs.FreeSpace().FreeExtentCount(), (long long)freeBefore,
                        (long long)fs.FreeSpace().MixedExtentCount(), (long long)mixedBefore,
                        fs.Pages().Header().PageCount(), pagesBefore, (long long)fs.FileSize(handle));
        } catch (...) {
            status = 4;
        }
        // Leaves without running the exit handlers and static destructors inherited from the test
        // program. The file system is already closed, as it lives in the try block.
        _exit(status);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Fails when a signal ended the child, in which case there is no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write did not fail with -17, 2: pages were not given back";
}

TEST(TUserFilePageMapManager, TheCachesAreEmptiedPastAHundredFiles)
{
    TestTempDir dir;
    const std::string name = dir.file("cache.zt2");
    {
        // Creating the files in a block of their own lets the second file system start with empty
        // caches, so the counts below come from its reads alone.
        TVSingleFileSystem fs(name, kModeCreate, Layout(544, 2));
        for (int i = 0; i < 102; ++i)
            PutFile(fs, "f" + std::to_string(i), "x");
    }
    TVSingleFileSystem fs(name, kModeReadOnly, {});
    for (int i = 0; i < 101; ++i)
        ASSERT_EQ(GetFile(fs, "f" + std::to_string(i)), "x");
    // The limit is checked before a file is added: at 100 entries file 101 still goes in, and at
    // 101 the caches are emptied first, so file 102 is left as the only entry.
    EXPECT_EQ(fs.PageMaps().CachedFileCount(), 101u);
    ASSERT_EQ(GetFile(fs, "f101"), "x");
    EXPECT_EQ(fs.PageMaps().CachedFileCount(), 1u);
}

TEST(TDIRManager, ADirectoryChainThatLoopsIsRefused)
{
    TestTempDir dir;
    const std::string name = dir.file("loop.zt2");
    std::vector<int32_t> pageList;
    {
        TVSingleFileSystem fs(name, kModeCreate, Layout(4096, 8));
        for (int i = 0; i < 8; ++i)
            ASSERT_GE(fs.FileCreate("f" + std::to_string(i)), 0);
        // Copied, because the list belongs to a file system that is gone when the page numbers are
        // used.
        pageList = fs.Directory().PageList();
    }
    ASSERT_EQ(pageList.size(), 2u);
    // Read after the container is closed, so that the bytes are complete. The next-page field is
    // the first of a page, found at the part header's size plus page number times 4096; the first
    // directory page is made to name itself.
    std::string bytes = ReadAll(name);
    // The next-page field lies outside the checksummed payload.
    StoreInt32LE(reinterpret_cast<uint8_t*>(bytes.data()) + kPartHeaderSize + static_cast<size_t>(pageList[0]) * 4096,
                 pageList[0]);
    WriteAll(name, bytes);
    EXPECT_THROW(TVSingleFileSystem(name, kModeReadOnly, {}), EContainerDamaged);
}

// Every page of the data area is a free-space page, a directory page, a map
// or data page of exactly one file, or free - and the PFS bitmap says so.
void ExpectEveryPageOwnedOnce(TVSingleFileSystem& fs, const std::map<std::string, std::string>& model)
{
    // Maps a page number to the name of its owner. Pages left out are the ones expected to be
    // free, so what is used but not entered here is reported as well.
    std::map<int32_t, std::string> owner;
    const auto own = [&](int32_t pageNo, const std::string& who) {
        // emplace keeps an existing entry and returns it, so a page claimed twice can be reported
        // with both owners.
        const auto [at, fresh] = owner.emplace(pageNo, who);
        EXPECT_TRUE(fresh) << "page " << pageNo << " belongs to " << at->second << " and " << who;
    };
    for (int32_t pageNo : fs.FreeSpace().PFSPageMap())
        own(pageNo, "PFS");
    for (int32_t pageNo : fs.FreeSpace().GAMPageMap()) {
        own(pageNo, "GAM");
        // Only the GAM pages are listed; the SGAM page directly follows its GAM page.
        own(pageNo + 1, "SGAM");
    }
    for (int32_t pageNo : fs.Directory().PageList())
        own(pageNo, "directory");
    for (const auto& [name, bytes] : model) {
        const TDIRItem& item = fs.Directory().Item(fs.Directory().FindItem(name));
        EXPECT_EQ(item.Size, static_cast<int64_t>(bytes.size())) << name;
        // A file without a map page owns no pages, so there is nothing to follow.
        if (item.FirstMapPageNo == -1)
            continue;
        std::vector<int32_t> maps, data;
        fs.PageMaps().GetMaps({item.FirstMapPageNo, item.Size}, maps, data);
        EXPECT_EQ(static_cast<int64_t>(data.size()), fs.PageMaps().PageCountOfSize(item.Size)) << name;
        for (int32_t pageNo : maps)
            own(pageNo, name + " map");
        for (int32_t pageNo : data)
            own(pageNo, name + " data");
    }
    const int32_t pageCount = fs.Pages().Header().PageCount();
    // Starts at 1 because page 0 has no bit. Both kinds of mismatch fail: a page marked used that
    // nobody owns, and a page marked free that is still owned.
    for (int32_t pageNo = 1; pageNo < pageCount; ++pageNo)
        EXPECT_EQ(fs.FreeSpace().PFSBit(pageNo - 1), owner.count(pageNo) == 0) << "page " << pageNo;
}

TEST(TVSingleFileSystem, RandomOperationsKeepEveryPageOwnedOnceAndEveryByteInPlace)
{
    const struct {
        int32_t pageSize, extent;
        const char* password;
    } layouts[] = {{544, 2, ""}, {4096, 8, "random"}};
    for (const auto& [pageSize, extent, password] : layouts) {
        TestTempDir dir;
        const std::string name = dir.file("random.zt2");
        std::map<std::string, std::string> model;
        // Seeding with the page size makes a run repeatable, so a failure reported for a step
        // comes back at the same step.
        std::mt19937 random(static_cast<unsigned>(pageSize));
        {
            TVSingleFileSystem fs(name, kModeCreate, Layout(pageSize, extent, password));
            for (int step = 0; step < 600; ++step) {
                const std::string file = "f" + std::to_string(random() % 12) + ".dat";
                // Half of the steps write; for a file that exists, 5 and 6 resize, 7 and 8 delete
                // and 9 reads back. For a missing file the values from 5 up do nothing.
                const unsigned action = random() % 10;
                if (action < 5) {
                    const int32_t handle = fs.FileOpen(file, model.count(file) ? kModeReadWrite : kModeCreate);
                    ASSERT_GE(handle, 0);
                    std::string& bytes = model[file];
                    // The offset may lie up to 2999 bytes past the end, so some writes leave a gap
                    // that has to read as zeros.
                    const size_t at = random() % (bytes.size() + 3000);
                    const std::string piece = Bytes(random() % 9000, static_cast<int>(step));
                    fs.FileSeek(handle, static_cast<int64_t>(at), 0);
                    ASSERT_EQ(fs.FileWrite(handle, piece.data(), static_cast<int64_t>(piece.size())),
                              static_cast<int64_t>(piece.size()));
                    // Brings the model to the new size, with zeros in the gap. An empty write does
                    // not extend the file even past its end, so the model then keeps its size.
                    if (bytes.size() < at + piece.size())
                        bytes.resize(piece.empty() ? bytes.size() : at + piece.size(), '\0');
                    // replace throws for a position beyond the string, which happens with an empty
                    // piece past the end: with 100 bytes and offset 2000 the position becomes 100
                    // and nothing changes.
                    bytes.replace(at < bytes.size() ? at : bytes.size(), piece.size(), piece);
                    fs.FileClose(handle);
                } else if (action < 7 && model.count(file)) {
                    const int32_t handle = fs.FileOpen(file, kModeReadWrite);
                    const size_t size = random() % 20000;
                    ASSERT_EQ(fs.FileSetSize(handle, static_cast<int64_t>(size)), static_cast<int64_t>(size));
                    model[file].resize(size, '\0');
                    fs.FileClose(handle);
                } else if (action < 9 && model.count(file)) {
                    ASSERT_TRUE(fs.DeleteFile(file));
                    model.erase(file);
                } else if (model.count(file)) {
                    EXPECT_TRUE(GetFile(fs, file) == model[file]) << file << " at step " << step;
                }
            }
            ExpectEveryPageOwnedOnce(fs, model);
        }
        TVSingleFileSystem fs(name, kModeReadOnly, Layout(pageSize, extent, password));
        // The same checks run again after reopening, now on the state read from the file and not
        // the one held in memory.
        ExpectEveryPageOwnedOnce(fs, model);
        for (const auto& [file, bytes] : model)
            EXPECT_TRUE(GetFile(fs, file) == bytes) << file;

        // The independent reader agrees on every file.
        WriteAll(dir.file("password.txt"), password);
        const ProgramResult listed = RunOldFormats({"files", name, "--password-file", dir.file("password.txt")});
        ASSERT_EQ(listed.exitCode, 0);
        for (const auto& [file, bytes] : model) {
            // The update function works on the raw register, so the start value of all ones and
            // the final inversion are applied here to get the usual CRC-32.
            const uint32_t crc = ~Crc32Update(0xFFFFFFFFu, bytes.data(), static_cast<int64_t>(bytes.size()));
            // The text must match the reader's output exactly, spaces and field order included, so
            // name, checksum and size are compared in one search.
            EXPECT_NE(listed.output.find("\"" + file + "\": {\"crc32\": " + std::to_string(crc) + ", \"size\": " +
                                         std::to_string(bytes.size()) + "}"),
                      std::string::npos)
                << file;
        }
    }
}

}  // namespace
}  // namespace ruv::legacy
