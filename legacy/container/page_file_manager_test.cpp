/*
 * Runs the page layer and TVSingleFileSystem against real container files in temporary folders.
 * Several tests create a container, close it, change its raw bytes with ReadAll and WriteAll, and
 * open it again to see which check refuses it. Raw positions are counted from the start of the
 * file and so include the part header, which InFile adds, whereas File().SetPosition takes logical
 * offsets without it. A changed header field needs a renewed checksum, or the test would meet the
 * checksum check instead of the field check. The TVSingleFileSystem tests reach the same page
 * manager through Pages().
 */
#include "legacy/container/page_file_manager.h"

#include "legacy/container/container_errors.h"
#include "legacy/container/container_test_support.h"
#include "legacy/container/single_file_system.h"
#include "legacy/storage/checksums.h"

#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

constexpr char kLoadHeaderMessage[] = "TVSingleFileSystem.LoadHeader - Invalid VSFS file, header is corrupted.";

std::unique_ptr<TPageFileManager> Create(const std::string& name, std::string_view password = {},
                                         int32_t pageSize = 4096, int64_t maxPartSize = -1)
{
    return std::make_unique<TPageFileManager>(name, kModeCreate, password, "", "", false, pageSize, 8, maxPartSize);
}

// 4096 and 8 only pass the constructor's argument checks; the page size in use is the one in the
// stored header.
std::unique_ptr<TPageFileManager> Open(const std::string& name, uint16_t mode = kModeReadWrite,
                                       std::string_view password = {})
{
    return std::make_unique<TPageFileManager>(name, mode, password, "", "", false, 4096, 8, -1);
}

std::vector<uint8_t> PagePattern(int32_t size, int seed)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // Each byte is taken modulo 256. Seed 1 starts 31, 38, 45 and seed 2 starts 62, 69, 76, so
    // pages of the seeds used here differ at each position.
    for (int32_t i = 0; i < size; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(seed * 31 + i * 7);
    return bytes;
}

// Writes a user-data page with the payload; the cipher follows the
// container's encryption.
bool WriteDataPage(TPageFileManager& pages, int64_t pageNo, const std::vector<uint8_t>& payload,
                   int32_t length = -1)
{
    TPageHeader header;
    pages.NewPageBuffer(header);
    // The payload goes into a buffer of its own, because WritePage enciphers in place and the
    // tests compare with the pattern later. It must not be longer than PageDataSize.
    std::copy(payload.begin(), payload.end(), header.Data.begin());
    header.PageKind = pkUserData;
    header.CipherKind = pages.Header().Encrypted() ? ckRijndael : ckNone;
    return pages.WritePage(header, pageNo, length);
}

// An action that does not throw gives an empty string, so comparing with a message also fails when
// nothing was refused.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The byte offset of logical byte `logical` in a single-part container.
size_t InFile(int64_t logical) { return static_cast<size_t>(kPartHeaderSize + logical); }

TEST(TPageFileManager, ArgumentsAndMissingFilesAreRefusedWithTheirMessages)
{
    TestTempDir dir;
    EXPECT_EQ(ErrorOf([&] { Create(dir.file("a"), "", 543); }),
              "TPageFileManager.Create - page size should be >= 544bytes .");
    EXPECT_EQ(ErrorOf([&] {
                  TPageFileManager(dir.file("a"), kModeCreate, "", "", "", false, 4096, 0, -1);
              }),
              "TPageFileManager.Create - extent page count should be >= 1 Page.");
    EXPECT_EQ(ErrorOf([&] { Open(dir.file("none")); }), "File '" + dir.file("none") + "' not found");
    // An empty file exists, so it gets past the not-found check and is reported as damaged, by its
    // base name only.
    WriteAll(dir.file("empty"), "");
    EXPECT_EQ(ErrorOf([&] { Open(dir.file("empty")); }), "File empty has corrupted header.");
}

TEST(TPageFileManager, ANewContainerHoldsItsPartHeaderAndItsHeader)
{
    TestTempDir dir;
    const std::string name = dir.file("new.zt2");
    Create(name).reset();
    const std::string bytes = ReadAll(name);
    // 280 bytes of part header and 256 of container header. Page 0 is not filled out to 4096 bytes
    // until AddPages.
    ASSERT_EQ(bytes.size(), 280u + 256u);
    const auto* header = reinterpret_cast<const uint8_t*>(bytes.data()) + 280;
    EXPECT_EQ(std::string(bytes.data() + 280, 8), "QZBFSSGN");
    EXPECT_EQ(LoadUInt32LE(header + 12), 0x40070A3Du);  // 2.11
    EXPECT_EQ(LoadInt32LE(header + 16), 4096);
    EXPECT_EQ(LoadInt32LE(header + 20), 8);
    EXPECT_EQ(LoadInt32LE(header + 24), 1);
    EXPECT_EQ(LoadInt32LE(header + 48), 1);
    EXPECT_EQ(header[224], 0);
    EXPECT_EQ(LoadUInt32LE(header + 8), static_cast<uint32_t>(CalcChecksum(header + 12, 244, kChecksumXor32)));
}

TEST(TPageFileManager, AChangedHeaderByteIsRefusedUnlessTheChecksumIsRenewed)
{
    TestTempDir dir;
    const std::string name = dir.file("h.zt2");
    {
        auto pages = Create(name);
        ASSERT_TRUE(pages->AddPages(2));
    }
    const std::string original = ReadAll(name);
    for (size_t offset : {size_t{0}, size_t{8}, size_t{12}, size_t{16}, size_t{48}, size_t{100}, size_t{224},
                          size_t{255}}) {
        std::string changed = original;
        // A single flipped bit changes an XOR sum, and at offset 0 it breaks the signature, which
        // the sum does not cover.
        changed[InFile(static_cast<int64_t>(offset))] ^= 0x04;
        WriteAll(name, changed);
        EXPECT_EQ(ErrorOf([&] { Open(name); }), kLoadHeaderMessage) << offset;
    }
    // A new version with a renewed checksum opens.
    std::string changed = original;
    auto* header = reinterpret_cast<uint8_t*>(changed.data()) + kPartHeaderSize;
    // 0x40000000 is 2.0 as a float. It opens because the field checks do not look at the version.
    StoreUInt32LE(header + 12, 0x40000000u);
    StoreUInt32LE(header + 8, static_cast<uint32_t>(CalcChecksum(header + 12, 244, kChecksumXor32)));
    WriteAll(name, changed);
    EXPECT_FLOAT_EQ(Open(name)->Header().Version(), 2.0f);
}

TEST(TPageFileManager, CraftedHeadersAreRefusedBeforeAnythingIsAllocatedOrRead)
{
    TestTempDir dir;
    const std::string name = dir.file("c.zt2");
    {
        auto pages = Create(name);
        ASSERT_TRUE(pages->AddPages(3));  // four pages of 4,096 bytes
    }
    const std::string original = ReadAll(name);
    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // The logical file is 4 * 4096 = 16384 bytes. A page count of 5 exceeds 16384 / 4096 = 4, and
    // a page size of 0x40000000 gives 16384 / 2^30 = 0, below the count of 4. Directory items are
    // refused because zero directory pages allow zero items.
    const Case cases[] = {
        {"page size below 544", 16, 543},         {"page size 0", 16, 0},
        {"negative page size", 16, -4096},        {"extent page count 0", 20, 0},
        {"page count 0", 48, 0},                  {"page count near 2^31", 48, 0x7FFFFFFF},
        {"one page more than the file", 48, 5},   {"page size beyond the file", 16, 0x40000000},
        {"first data page 0", 24, 0},             {"GAM pages beyond the count", 28, 5},
        {"PFS pages near 2^31", 32, 0x7FFFFFFE},  {"directory pages negative", 36, -1},
        {"directory items near 2^31", 44, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        std::string changed = original;
        auto* header = reinterpret_cast<uint8_t*>(changed.data()) + kPartHeaderSize;
        StoreInt32LE(header + c.offset, c.value);
        // With the sum renewed, only the field check can refuse the header.
        StoreUInt32LE(header + 8, static_cast<uint32_t>(CalcChecksum(header + 12, 244, kChecksumXor32)));
        WriteAll(name, changed);
        EXPECT_EQ(ErrorOf([&] { Open(name, kModeReadOnly); }), kLoadHeaderMessage) << c.what;
    }
    // Directory pages without a first directory page inside the file.
    std::string changed = original;
    auto* header = reinterpret_cast<uint8_t*>(changed.data()) + kPartHeaderSize;
    StoreInt32LE(header + 36, 1);
    // Page 4 is the first number outside a file of pages 0 to 3.
    StoreInt32LE(header + 40, 4);
    StoreUInt32LE(header + 8, static_cast<uint32_t>(CalcChecksum(header + 12, 244, kChecksumXor32)));
    WriteAll(name, changed);
    EXPECT_EQ(ErrorOf([&] { Open(name, kModeReadOnly); }), kLoadHeaderMessage);
    // A header cut short.
    WriteAll(name, original.substr(0, 280 + 100));
    EXPECT_THROW(Open(name, kModeReadOnly), EContainerDamaged);
}

TEST(TPageFileManager, PagesRoundTripPlainAndEnciphered)
{
    for (const char* password : {"", "page secret"}) {
        TestTempDir dir;
        const std::string name = dir.file("p.zt2");
        auto pages = Create(name, password);
        ASSERT_TRUE(pages->AddPages(3));
        EXPECT_EQ(pages->Header().PageCount(), 4);
        const auto first = PagePattern(pages->PageDataSize(), 1);
        const auto second = PagePattern(pages->PageDataSize(), 2);
        ASSERT_TRUE(WriteDataPage(*pages, 1, first));
        // Page 2 is left out so that it stays as the growth made it.
        ASSERT_TRUE(WriteDataPage(*pages, 3, second));
        pages.reset();

        pages = Open(name, kModeReadOnly, password);
        EXPECT_TRUE(pages->PasswordOpened());
        TPageHeader header;
        pages->NewPageBuffer(header);
        ASSERT_TRUE(pages->ReadPage(header, 3));
        EXPECT_EQ(header.Data, second);
        EXPECT_EQ(header.PageKind, pkUserData);
        EXPECT_EQ(header.CipherKind, *password ? ckRijndael : ckNone);
        // The read succeeds in both rounds, because the checksum covers the bytes as stored and
        // needs no key.
        ASSERT_TRUE(pages->ReadPage(header, 1, -1, {}, true));
        EXPECT_EQ(header.Data == first, *password == '\0') << "stored bytes are enciphered only with a password";
        // The zero-filled page made by the growth.
        ASSERT_TRUE(pages->ReadPage(header, 2, 0));
        // In the encrypted round header still held ckRijndael from page 1, so ckNone shows that it
        // was read from the page.
        EXPECT_EQ(header.CipherKind, ckNone);
    }
}

TEST(TPageFileManager, AFlippedPayloadBitFailsTheChecksumBeforeDecryption)
{
    TestTempDir dir;
    const std::string name = dir.file("f.zt2");
    {
        auto pages = Create(name, "pw");
        ASSERT_TRUE(pages->AddPages(1));
        ASSERT_TRUE(WriteDataPage(*pages, 1, PagePattern(pages->PageDataSize(), 5)));
    }
    std::string bytes = ReadAll(name);
    // Page 1 starts at 4096; behind its 32-byte header this is payload byte 10.
    bytes[InFile(4096 + 32 + 10)] ^= 0x01;
    WriteAll(name, bytes);
    auto pages = Open(name, kModeReadOnly, "pw");
    TPageHeader header;
    pages->NewPageBuffer(header);
    EXPECT_FALSE(pages->ReadPage(header, 1));
    // This status, and not kPageDecryptFailed, shows that the damaged bytes did not reach the
    // cipher.
    EXPECT_EQ(pages->LastError(), kPageChecksumWrong);
}

TEST(TPageFileManager, EqualPlainPayloadsStoreEqualBytesUnderOneKey)
{
    TestTempDir dir;
    const std::string name = dir.file("e.zt2");
    {
        auto pages = Create(name, "same");
        ASSERT_TRUE(pages->AddPages(2));
        const auto payload = PagePattern(pages->PageDataSize(), 9);
        ASSERT_TRUE(WriteDataPage(*pages, 1, payload));
        ASSERT_TRUE(WriteDataPage(*pages, 2, payload));
    }
    const std::string bytes = ReadAll(name);
    // Compares whole pages, headers included. They match because the page number enters neither
    // the cipher nor the page header, and both pages have the same kinds and next page.
    EXPECT_EQ(bytes.substr(InFile(4096), 4096), bytes.substr(InFile(8192), 4096));
}

TEST(TPageFileManager, APageIsReadWithTheLengthItWasWrittenWith)
{
    TestTempDir dir;
    auto pages = Create(dir.file("l.zt2"));
    ASSERT_TRUE(pages->AddPages(1));
    ASSERT_TRUE(WriteDataPage(*pages, 1, PagePattern(pages->PageDataSize(), 1)));
    // Replaces the first 100 payload bytes and the checksum; behind them the bytes of the first
    // write remain, so a read of the whole payload mixes both patterns.
    ASSERT_TRUE(WriteDataPage(*pages, 1, PagePattern(pages->PageDataSize(), 2), 100));
    TPageHeader header;
    pages->NewPageBuffer(header);
    EXPECT_TRUE(pages->ReadPage(header, 1, 100));
    EXPECT_FALSE(pages->ReadPage(header, 1));
    EXPECT_EQ(pages->LastError(), kPageChecksumWrong);

    // Kind 0 leaves the last 1 to 3 bytes of an odd length outside the sum.
    ASSERT_TRUE(WriteDataPage(*pages, 1, PagePattern(pages->PageDataSize(), 3), 102));
    // 102 bytes are 25 dwords and 2 bytes over, so payload byte 101 lies outside the sum.
    pages->File().SetPosition(4096 + 32 + 101);
    pages->File().WriteBuffer("\xEE", 1);
    EXPECT_TRUE(pages->ReadPage(header, 1, 102));
}

TEST(TPageFileManager, UnknownCiphersMissingBuffersAndPagesPastTheEnd)
{
    TestTempDir dir;
    auto pages = Create(dir.file("u.zt2"));
    ASSERT_TRUE(pages->AddPages(1));
    TPageHeader header;
    pages->NewPageBuffer(header);
    header.CipherKind = 7;
    EXPECT_EQ(ErrorOf([&] { pages->WritePage(header, 1); }), "TPageFileManager.EncodeBuffer - Unknown encryption type");

    ASSERT_TRUE(WriteDataPage(*pages, 1, PagePattern(pages->PageDataSize(), 1)));
    // Byte 9 of the page header is the cipher kind. The page checksum covers the payload only, so
    // it still passes and DecodeBuffer refuses the 7.
    pages->File().SetPosition(4096 + 9);
    pages->File().WriteBuffer("\x07", 1);
    pages->NewPageBuffer(header);
    EXPECT_FALSE(pages->ReadPage(header, 1));
    EXPECT_EQ(pages->LastError(), kPageDecryptFailed);

    TPageHeader bare;
    EXPECT_EQ(ErrorOf([&] { pages->ReadPage(bare, 1); }), "TPageFileManager.ReadPage - pData is nil.");
    // Page 2 starts at 8192, just at the end of the two-page file. The numbers -1 and 2^60 are
    // stopped by the range check before an offset is computed.
    for (int64_t pageNo : {int64_t{2}, int64_t{5}, int64_t{-1}, int64_t{1} << 60}) {
        EXPECT_FALSE(pages->ReadPage(header, pageNo)) << pageNo;
        EXPECT_EQ(pages->LastError(), kPageHeaderReadShort) << pageNo;
    }
}

TEST(TVSingleFileSystem, TheRightPasswordOpensAndAWrongOneIsRefusedAfterTheDelay)
{
    TestTempDir dir;
    const std::string name = dir.file("s.zt2");
    TVSingleFileSystem::Options options;
    options.password = "right one";
    { TVSingleFileSystem created(name, kModeCreate, options); }
    EXPECT_TRUE(IsVSFSEncrypted(name));
    EXPECT_TRUE(CheckVSFSPassword(name, "right one"));

    TVSingleFileSystem opened(name, kModeReadOnly, options);
    EXPECT_TRUE(opened.IsEncrypted());
    EXPECT_EQ(opened.Password(), "right one");
    EXPECT_EQ(opened.Pages().PageKey().size(), kKeyTextLength);

    options.password = "wrong one";
    const auto start = std::chrono::steady_clock::now();
    // TPageFileManager only records a wrong password; TVSingleFileSystem turns it into an
    // exception.
    EXPECT_EQ(ErrorOf([&] { TVSingleFileSystem(name, kModeReadOnly, options); }),
              "TVSingleFileSystem.Create - invalid password specified, file name = \"" + name + "\"");
    // A refusal that comes back sooner than the full check time fails the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, kPasswordCheckTime);
    EXPECT_THROW(TVSingleFileSystem(name, kModeReadOnly, options), EContainerPassword);
}

TEST(TVSingleFileSystem, AnUnencryptedContainerIgnoresAnyPassword)
{
    TestTempDir dir;
    const std::string name = dir.file("plain.zt2");
    { TVSingleFileSystem created(name, kModeCreate, {}); }
    EXPECT_FALSE(IsVSFSEncrypted(name));
    for (const char* password : {"", "anything"}) {
        TVSingleFileSystem::Options options;
        options.password = password;
        TVSingleFileSystem opened(name, kModeReadWrite, options);
        EXPECT_FALSE(opened.IsEncrypted());
        // The password given is not kept when the container is plain.
        EXPECT_EQ(opened.Password(), "");
        EXPECT_TRUE(CheckVSFSPassword(name, password));
    }
}

TEST(TVSingleFileSystem, OpeningReadOnlyLeavesEveryPartFileByteIdentical)
{
    TestTempDir dir;
    const std::string name = dir.file("ro.zt2");
    TVSingleFileSystem::Options options;
    options.password = "ro";
    // Leaves 512 payload bytes a page. Five pages make 2720 logical bytes, too many for two parts
    // of at most 1000, so the container spreads over three files or more.
    options.pageSize = 544;
    options.maxPartSize = 1000;
    {
        TVSingleFileSystem created(name, kModeCreate, options);
        ASSERT_TRUE(created.Pages().AddPages(4));
        ASSERT_TRUE(WriteDataPage(created.Pages(), 2, PagePattern(512, 2)));
    }
    const auto before = FolderContents(dir.path());
    ASSERT_GT(before.size(), 2u);
    // Both have the two low bits clear, which is what makes a mode read-only.
    for (uint16_t mode : {uint16_t{0}, kModeReadOnly}) {
        TVSingleFileSystem opened(name, mode, options);
        EXPECT_TRUE(opened.ReadOnly());
        TPageHeader header;
        opened.Pages().NewPageBuffer(header);
        EXPECT_TRUE(opened.Pages().ReadPage(header, 2));
        EXPECT_FALSE(WriteDataPage(opened.Pages(), 2, PagePattern(512, 7)));
        // Page 9 is past the five pages, so a write that would lengthen the container is refused
        // as well.
        EXPECT_FALSE(WriteDataPage(opened.Pages(), 9, PagePattern(512, 7)));
        EXPECT_FALSE(opened.Pages().AddPages(3));
        opened.Pages().SaveHeader();
    }
    // Made after each opened container is destroyed, so that writes on closing would show too.
    EXPECT_EQ(FolderContents(dir.path()), before);
}

TEST(TVSingleFileSystem, InMemoryOverAnExistingFileLoadsItAndLeavesItUnchanged)
{
    TestTempDir dir;
    const std::string name = dir.file("m.zt2");
    {
        TVSingleFileSystem created(name, kModeCreate, {});
        ASSERT_TRUE(created.Pages().AddPages(2));
        ASSERT_TRUE(WriteDataPage(created.Pages(), 1, PagePattern(4064, 1)));
    }
    const auto before = FolderContents(dir.path());
    TVSingleFileSystem::Options options;
    options.inMemory = true;
    {
        TVSingleFileSystem memory(name, kModeCreate, options);
        // In memory over an existing file, the create mode turns into 2, so the file is loaded and
        // not started afresh.
        EXPECT_EQ(memory.Mode(), 2);
        EXPECT_EQ(memory.Pages().Header().PageCount(), 3);
        ASSERT_TRUE(memory.Pages().AddPages(5));
        // Three loaded pages and five new ones make pages 0 to 7, so page 6 is one of those that
        // exist only in memory.
        ASSERT_TRUE(WriteDataPage(memory.Pages(), 6, PagePattern(4064, 6)));
        TPageHeader header;
        memory.Pages().NewPageBuffer(header);
        ASSERT_TRUE(memory.Pages().ReadPage(header, 1));
        EXPECT_EQ(header.Data, PagePattern(4064, 1));
    }
    EXPECT_EQ(FolderContents(dir.path()), before);
}

TEST(TVSingleFileSystem, AUserFilePasswordIsAskedThroughTheCallback)
{
    TestTempDir dir;
    TVSingleFileSystem container(dir.file("cb.zt2"), kModeCreate, {});
    std::string password = "old";
    bool cancel = false;
    // No callback is set yet, and the request then counts as cancelled.
    container.AskPassword("T.dat", password, cancel);
    EXPECT_TRUE(cancel);
    container.OnPassword = [](const std::string& file, std::string& text, bool& cancelled) {
        text = file + " key";
        cancelled = false;
    };
    // Set to true first, so that the false below can only come from the callback.
    cancel = true;
    container.AskPassword("T.dat", password, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(password, "T.dat key");
    int full = 0;
    container.OnDiskFull = [&] { ++full; };
    container.DoDiskFull();
    EXPECT_EQ(full, 1);
}

}  // namespace
}  // namespace ruv::legacy
