/*
 * Drives the chain of part files through real files in temporary folders and compares both the
 * logical bytes and the bytes on disk. Part sizes of 380 and 400 leave 100 or 120 data bytes after
 * the 280-byte part header, so a few hundred bytes cross several part boundaries. Where a chain is
 * reopened from disk, the writing object first goes out of scope so that its parts are closed.
 * Damaged and interrupted chains are assembled with PartHeaderBytes instead of being written by
 * the class.
 */
#include "legacy/container/huge_file.h"

#include "legacy/container/container_errors.h"
#include "legacy/container/container_test_support.h"

#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    // The step 13 is odd, so the bytes repeat only after 256. Neighbouring parts of 100 or 120
    // bytes therefore start with different values, and data read from the wrong part shows up as a
    // mismatch.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 13 + 5);
    return bytes;
}

int64_t SizeOf(const std::string& path) { return static_cast<int64_t>(std::filesystem::file_size(path)); }

TEST(TVSFSHugeFile, PartsGrowAndShrinkAtTheirBoundaries)
{
    TestTempDir dir;
    const std::string name = dir.file("x.zt2");
    TVSFSHugeFile file(name, false, true, false, 380);
    ASSERT_TRUE(file.Open(true, false));
    EXPECT_EQ(SizeOf(name), 280);

    // Exactly one part's data: one part of exactly 380 bytes.
    const std::string bytes = Pattern(1000);
    file.WriteBuffer(bytes.data(), 100);
    EXPECT_EQ(file.PartCount(), 1);
    EXPECT_EQ(SizeOf(name), 380);
    EXPECT_EQ(ReadAll(name).substr(16, 1), std::string(1, '\0'));
    // One byte more: a second part of 281 bytes, named in the first header.
    file.WriteBuffer(bytes.data() + 100, 1);
    EXPECT_EQ(file.PartCount(), 2);
    EXPECT_EQ(SizeOf(name + "1"), 281);
    EXPECT_EQ(ReadAll(name).substr(16, 6), "x.zt21");

    // 1,000 bytes: ten parts of 100 bytes each.
    file.WriteBuffer(bytes.data() + 101, 899);
    EXPECT_EQ(file.PartCount(), 10);
    EXPECT_EQ(file.GetSize(), 1000);
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(SizeOf(name + std::to_string(i)), 380) << i;

    std::string back(1000, '\0');
    file.SetPosition(0);
    file.ReadBuffer(back.data(), 1000);
    EXPECT_EQ(back, bytes);
    // Bytes 150 to 449 take 50 from the second part, 100 each from the third and fourth and 50
    // from the fifth, so one Read must join four parts.
    file.SetPosition(150);
    std::string middle(300, '\0');
    EXPECT_EQ(file.Read(middle.data(), 300), 300);
    EXPECT_EQ(middle, bytes.substr(150, 300));

    // Shrinking to three parts, then to nothing.
    file.SetSize(250);
    EXPECT_EQ(file.PartCount(), 3);
    EXPECT_FALSE(std::filesystem::exists(name + "3"));
    EXPECT_EQ(SizeOf(name + "2"), 330);
    file.SetSize(0);
    EXPECT_EQ(file.PartCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(name + "1"));
    EXPECT_FALSE(std::filesystem::exists(name + "2"));
    EXPECT_EQ(SizeOf(name), 280);
    // The name must be cleared along with the part it pointed to, or the chain would count as
    // interrupted at the next Open.
    EXPECT_EQ(ReadAll(name).substr(16, 1), std::string(1, '\0'));
}

TEST(TVSFSHugeFile, AChainReopensWithItsSizeAndBytes)
{
    TestTempDir dir;
    const std::string name = dir.file("x.zt2");
    const std::string bytes = Pattern(777);
    {
        // 400 - 280 leaves 120 bytes a part, and 777 = 6 * 120 + 57, hence the seven parts
        // expected below.
        TVSFSHugeFile file(name, false, true, false, 400);
        ASSERT_TRUE(file.Open(true, false));
        file.WriteBuffer(bytes.data(), 777);
    }
    // The -1 would give the volume's size; the 400 checked below can only come from the first part
    // header.
    TVSFSHugeFile file(name, true, false, false, -1);
    ASSERT_TRUE(file.Open(false, false));
    EXPECT_EQ(file.MaxPartSize(), 400);
    EXPECT_EQ(file.PartCount(), 7);
    EXPECT_EQ(file.GetSize(), 777);
    std::string back(777, '\0');
    file.ReadBuffer(back.data(), 777);
    EXPECT_EQ(back, bytes);
    // Read-only: nothing can be written.
    EXPECT_EQ(file.Write(bytes.data(), 10), 0);
    // Write reports the refusal through its count; SetSize has no result and must raise.
    EXPECT_THROW(file.SetSize(0), ELegacyError);
}

TEST(TVSFSHugeFile, ErrorsOfTheFile)
{
    TestTempDir dir;
    EXPECT_THROW(TVSFSHugeFile(dir.file("a"), false, true, false, 379), ELegacyError);
    TVSFSHugeFile file(dir.file("a"), false, true, false, 380);
    ASSERT_TRUE(file.Open(true, false));
    EXPECT_THROW(file.Open(false, false), ELegacyError);
    EXPECT_THROW(file.Seek(soFromBeginning, -1), ELegacyError);
    // Seeking past the end is allowed; it is the read there that raises, instead of returning 0.
    file.Seek(soFromBeginning, 5);
    char byte;
    EXPECT_THROW(file.Read(&byte, 1), ELegacyError);
    EXPECT_THROW(file.ReadBuffer(&byte, 1), ELegacyError);
    TVSFSMemoryFile memory("m", false, false);
    EXPECT_THROW(memory.Open(false), ELegacyError);
    TVSFSHugeFile missing(dir.file("none"), true, false, false, -1);
    EXPECT_FALSE(missing.Open(false, true));
}

TEST(TVSFSHugeFile, WritingPastTheEndGrowsTheFileFirst)
{
    TestTempDir dir;
    TVSFSHugeFile file(dir.file("a"), false, true, false, 380);
    ASSERT_TRUE(file.Open(true, false));
    file.Seek(soFromBeginning, 250);
    file.WriteBuffer("z", 1);
    EXPECT_EQ(file.GetSize(), 251);
    EXPECT_EQ(file.PartCount(), 3);
    // Filled with 'x' so that the zeros of the gap must come from the file and not from the
    // buffer.
    std::string back(251, 'x');
    file.SetPosition(0);
    file.ReadBuffer(back.data(), 251);
    EXPECT_EQ(back, std::string(250, '\0') + "z");
}

// The container's part header and signature after other data.
std::string ContainerAfter(size_t prefix)
{
    // 8 signature bytes and 248 zeros make the 256 logical bytes the test expects; the prefix does
    // not count towards the size.
    std::string bytes = Pattern(prefix);
    bytes += PartHeaderBytes(kLargestPartElsewhere, "");
    bytes += kContainerSignature;
    bytes += std::string(248, '\0');
    return bytes;
}

// With kStartScanChunk at 65,535, prefix 65,534 leaves one byte of the part header in the first
// chunk, and 70,000 puts all of it later.
TEST(TVSFSHugeFile, FindsTheStartBehindOtherDataAlsoAcrossScanChunks)
{
    TestTempDir dir;
    // 65,533: the signature's first four bytes straddle the first chunk's end.
    for (size_t prefix : {size_t{0}, size_t{1000}, size_t{65533}, size_t{65534}, size_t{70000}}) {
        const std::string name = dir.file("p" + std::to_string(prefix));
        WriteAll(name, ContainerAfter(prefix));
        TVSFSHugeFile file(name, true, false, false, -1);
        ASSERT_TRUE(file.Open(false, false)) << prefix;
        EXPECT_EQ(file.StartOffset(), static_cast<int64_t>(prefix));
        EXPECT_EQ(file.GetSize(), 256);
        char signature[8];
        file.ReadBuffer(signature, 8);
        EXPECT_EQ(std::string(signature, 8), kContainerSignature);
    }
}

TEST(TVSFSHugeFile, ChainsThatLoopOrLeaveTheFolderAreRefusedAsDamaged)
{
    TestTempDir dir;
    const std::string full(100, 'd');
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> parts;  // file name, next name
    };
    const Case cases[] = {
        {"names itself", {{"c", "c"}}},
        {"loops back", {{"c", "c1"}, {"c1", "c"}}},
        {"loops later", {{"c", "c1"}, {"c1", "c2"}, {"c2", "c1"}}},
        {"goes up", {{"c", "../c"}}},
        {"has a path", {{"c", "sub/c1"}}},
        {"dot dot", {{"c", ".."}}},
    };
    for (const Case& c : cases) {
        // A folder for each case keeps c1 or c2 of an earlier case from completing a later chain.
        TestTempDir chain;
        for (const auto& [file, next] : c.parts)
            WriteAll(chain.file(file), PartHeaderBytes(380, next) + full);
        TVSFSHugeFile file(chain.file("c"), true, false, false, -1);
        // Force is set on purpose: it tolerates a chain that breaks off, but these must raise even
        // so.
        EXPECT_THROW(file.Open(false, true), EContainerDamaged) << c.what;
    }
    // A part size below 380 in the first header, and a name without its end.
    WriteAll(dir.file("small"), PartHeaderBytes(379, "") + full);
    EXPECT_THROW(TVSFSHugeFile(dir.file("small"), true, false, false, -1).Open(false, true), EContainerDamaged);
    std::string endless = PartHeaderBytes(380, "") + full;
    // Covers bytes 16 to 276, the whole name field, so no zero ends the name inside it.
    std::memset(endless.data() + 16, 'n', kPartNameField);
    WriteAll(dir.file("endless"), endless);
    EXPECT_THROW(TVSFSHugeFile(dir.file("endless"), true, false, false, -1).Open(false, true), EContainerDamaged);
}

TEST(TVSFSHugeFile, AnInterruptedChainOpensOnlyWhenForced)
{
    TestTempDir dir;
    WriteAll(dir.file("c"), PartHeaderBytes(380, "c1") + std::string(100, 'a'));
    TVSFSHugeFile strict(dir.file("c"), true, false, false, -1);
    EXPECT_FALSE(strict.Open(false, false));
    TVSFSHugeFile forced(dir.file("c"), true, false, false, -1);
    ASSERT_TRUE(forced.Open(false, true));
    EXPECT_EQ(forced.GetSize(), 100);
}

TEST(TVSFSHugeFile, CreatingDeletesTheOldChainButNothingOutsideIt)
{
    TestTempDir dir;
    std::filesystem::create_directory(dir.file("inner"));
    WriteAll(dir.file("victim"), "keep me");
    WriteAll(dir.file("inner/c"), PartHeaderBytes(380, "c1") + std::string(100, 'a'));
    // Creating follows the old chain to delete it. c1 names a file outside the folder, so c1 goes
    // but the walk must stop before the victim.
    WriteAll(dir.file("inner/c1"), PartHeaderBytes(380, "../victim") + std::string(100, 'b'));
    TVSFSHugeFile file(dir.file("inner/c"), false, true, false, 380);
    ASSERT_TRUE(file.Open(true, false));
    EXPECT_FALSE(std::filesystem::exists(dir.file("inner/c1")));
    EXPECT_EQ(ReadAll(dir.file("victim")), "keep me");
}

TEST(TVSFSHugeFile, InMemoryLoadsTheDiskPartsAndNeverWritesThem)
{
    TestTempDir dir;
    const std::string name = dir.file("x.zt2");
    {
        TVSFSHugeFile file(name, false, true, false, 380);
        ASSERT_TRUE(file.Open(true, false));
        file.WriteBuffer(Pattern(250).data(), 250);
    }
    const auto before = FolderContents(dir.path());
    {
        TVSFSHugeFile file(name, false, true, true, -1);
        ASSERT_TRUE(file.Open(false, false));
        EXPECT_EQ(file.GetSize(), 250);
        file.SetPosition(0);
        // 600 bytes outgrow the 250 loaded ones and SetSize(10) then drops parts, so adding and
        // deleting parts are both tried without touching the disk.
        file.WriteBuffer(std::string(600, 'w').data(), 600);
        file.SetSize(10);
        file.Close();
        // Memory parts survive Close; a second load from disk would give 250 again instead of 10.
        ASSERT_TRUE(file.Open(false, false));
        EXPECT_EQ(file.GetSize(), 10);
    }
    EXPECT_EQ(FolderContents(dir.path()), before);
}

TEST(GetVolumeMaxFileSize, IsTheLargestSizeOutsideFat)
{
    TestTempDir dir;
    // The file does not exist; its folder decides. The test expects the temporary folder to lie on
    // a file system other than FAT.
    EXPECT_EQ(GetVolumeMaxFileSize(dir.file("new.zt2")), kLargestPartElsewhere);
}

}  // namespace
}  // namespace ruv::legacy
