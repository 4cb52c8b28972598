// The container against the independent writer and reader of
// legacy/testdata/oldformats.py, and the legacydump driver over both.
#include "legacy/container/container_errors.h"
#include "legacy/container/container_test_support.h"
#include "legacy/container/single_file_system.h"
#include "legacy/storage/legacy_test_support.h"

#include "crypto/engine/byte_routines.h"
#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// The payload of user-data page n that oldformats.py writes.
std::vector<uint8_t> OldFormatsPayload(int64_t pageNo, int32_t size)
{
    // Must stay equal to the script's formula. Values wrap at 256: page 1 begins 31, 38, 45 and
    // page 2 with 62, so a page read from the wrong place differs from its first byte on.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(pageNo * 31 + i * 7);
    return bytes;
}

// The integer after "key": in a JSON text; -1 when missing.
int64_t JsonNumber(const std::string& json, const std::string& key)
{
    // Takes the first match. The quote before the key keeps page_count from matching inside
    // extent_page_count, and exactly one space must follow the colon in the output of both
    // programs.
    std::smatch match;
    if (!std::regex_search(json, match, std::regex("\"" + key + "\": (-?[0-9]+)")))
        return -1;
    return std::stoll(match[1]);
}

bool JsonFlag(const std::string& json, const std::string& key)
{
    return json.find("\"" + key + "\": true") != std::string::npos;
}

std::string PasswordFile(const TestTempDir& dir, const std::string& password)
{
    // The path is fixed, so a second call in the same folder replaces the first password. Callers
    // rely on it: some name password.txt directly after an earlier call.
    const std::string path = dir.file("password.txt");
    WriteAll(path, password + "\n");
    return path;
}

struct Layout {
    int32_t pageSize;
    const char* password;
    int64_t partSize;  // 0: one part
    int prefix;
};

// A part size of 380 holds 100 logical bytes, so even a 544-byte page is spread over at least six
// parts. The password in the last row contains a single byte above 127, which tests that passwords
// travel as raw bytes.
const Layout kLayouts[] = {
    {544, "", 0, 0},         {4096, "secret", 0, 0},     {8192, "", 0, 1000},
    {544, "secret", 380, 0}, {4096, "", 380, 0},         {8192, "p\xe4ss", 0, 1000},
};

std::string Describe(const Layout& layout)
{
    return std::to_string(layout.pageSize) + (*layout.password ? " encrypted" : " plain") + " part " +
           std::to_string(layout.partSize) + " prefix " + std::to_string(layout.prefix);
}

TEST(OldFormats, TheScriptsRipemdAndCipherPassTheirSelfTest)
{
    // The script serves as the yardstick below; if its hash or cipher were wrong, agreement with
    // it would prove nothing.
    EXPECT_EQ(RunOldFormats({"selftest"}).output, "ok\n");
}

TEST(OldFormats, ContainersOfTheIndependentWriterOpenAndTheirPagesReadBack)
{
    for (const Layout& layout : kLayouts) {
        TestTempDir dir;
        const std::string name = dir.file("old.zt2");
        std::vector<std::string> command = {"container", name, "--page-size", std::to_string(layout.pageSize),
                                            "--extent", "4", "--data-pages", "3", "--prefix",
                                            std::to_string(layout.prefix)};
        if (layout.partSize > 0)
            command.insert(command.end(), {"--part-size", std::to_string(layout.partSize)});
        if (*layout.password)
            command.insert(command.end(), {"--password-file", PasswordFile(dir, layout.password)});
        ASSERT_EQ(RunOldFormats(command).exitCode, 0) << Describe(layout);
        // Taken after the container and the password file are written, so that a difference at the
        // end can only come from opening, reading or dumping.
        const auto before = FolderContents(dir.path());

        TVSingleFileSystem::Options options;
        options.password = layout.password;
        TVSingleFileSystem container(name, kModeReadOnly, options);
        TPageFileManager& pages = container.Pages();
        EXPECT_EQ(pages.File().StartOffset(), layout.prefix) << Describe(layout);
        EXPECT_EQ(pages.Header().PageSize(), layout.pageSize);
        EXPECT_EQ(pages.Header().ExtentPageCount(), 4);
        EXPECT_EQ(pages.Header().PageCount(), 4);
        EXPECT_EQ(pages.Header().Encrypted(), *layout.password != '\0');
        EXPECT_FLOAT_EQ(pages.Header().Version(), 2.11f);
        for (int64_t pageNo = 1; pageNo <= 3; ++pageNo) {
            TPageHeader header;
            pages.NewPageBuffer(header);
            ASSERT_TRUE(pages.ReadPage(header, pageNo)) << Describe(layout) << " page " << pageNo;
            EXPECT_EQ(header.Data, OldFormatsPayload(pageNo, pages.PageDataSize())) << Describe(layout);
            EXPECT_EQ(header.CipherKind, *layout.password ? ckRijndael : ckNone);
        }

        const std::vector<std::string> dumpArguments =
            *layout.password ? std::vector<std::string>{"header", name, "--password-file", dir.file("password.txt")}
                             : std::vector<std::string>{"header", name};
        const ProgramResult dumped = RunLegacyDump(dumpArguments);
        EXPECT_EQ(dumped.exitCode, 0);
        EXPECT_EQ(JsonNumber(dumped.output, "page_size"), layout.pageSize);
        EXPECT_EQ(JsonNumber(dumped.output, "page_count"), 4);
        EXPECT_EQ(JsonFlag(dumped.output, "encrypted"), *layout.password != '\0');
        EXPECT_EQ(FolderContents(dir.path()), before) << "reading changed a file";
    }
}

TEST(OldFormats, ContainersOfOurCodeAreReadByTheIndependentReader)
{
    // Part size 2000 leaves 1720 logical bytes a part, so an 8192-byte page spans at least five.
    // The prefix is not used here.
    const Layout layouts[] = {{544, "", 0, 0}, {4096, "ours", 0, 0}, {8192, "", 2000, 0}, {544, "ours", 380, 0}};
    for (const Layout& layout : layouts) {
        TestTempDir dir;
        const std::string name = dir.file("ours.zt2");
        TVSingleFileSystem::Options options;
        options.password = layout.password;
        options.pageSize = layout.pageSize;
        options.extentPageCount = 2;
        options.maxPartSize = layout.partSize > 0 ? layout.partSize : -1;
        std::vector<uint32_t> crcs;
        {
            TVSingleFileSystem container(name, kModeCreate, options);
            TPageFileManager& pages = container.Pages();
            ASSERT_TRUE(pages.AddPages(3));
            for (int64_t pageNo = 1; pageNo <= 3; ++pageNo) {
                TPageHeader header;
                pages.NewPageBuffer(header);
                // Page numbers times 5 give payloads other than those the script writes: page 1
                // begins with 155, page 2 with 310 - 256 = 54.
                header.Data = OldFormatsPayload(pageNo * 5, pages.PageDataSize());
                // Starting from all ones and inverting the result gives the usual CRC-32. It is
                // taken from the plain payload before WritePage, so with a password the reader
                // matches only after deciphering the page.
                crcs.push_back(~Crc32Update(0xFFFFFFFFu, header.Data.data(), pages.PageDataSize()));
                header.PageKind = pkUserData;
                header.CipherKind = *layout.password ? ckRijndael : ckNone;
                ASSERT_TRUE(pages.WritePage(header, pageNo));
            }
        }
        std::vector<std::string> command = {"dump", name};
        if (*layout.password)
            command.insert(command.end(), {"--password-file", PasswordFile(dir, layout.password)});
        const ProgramResult dumped = RunOldFormats(command);
        ASSERT_EQ(dumped.exitCode, 0) << Describe(layout);
        EXPECT_EQ(JsonNumber(dumped.output, "page_size"), layout.pageSize);
        EXPECT_EQ(JsonNumber(dumped.output, "extent_page_count"), 2);
        EXPECT_EQ(JsonNumber(dumped.output, "page_count"), 4);
        // Counts logical bytes only: 4 * 544 = 2176 for the last layout, though on disk each of
        // its parts adds a 280-byte header.
        EXPECT_EQ(JsonNumber(dumped.output, "length"), 4 * layout.pageSize);
        EXPECT_EQ(JsonFlag(dumped.output, "encrypted"), *layout.password != '\0');
        for (uint32_t crc : crcs)
            EXPECT_NE(dumped.output.find("\"crc32\": " + std::to_string(crc)), std::string::npos)
                << Describe(layout) << "\n" << dumped.output;
        EXPECT_EQ(dumped.output.find("\"checksum_ok\": false"), std::string::npos);
    }
}

TEST(LegacyDump, HeaderExitsWithThreeForAWrongPasswordAndTwoForADamagedContainer)
{
    TestTempDir dir;
    const std::string name = dir.file("d.zt2");
    TVSingleFileSystem::Options options;
    options.password = "dump";
    { TVSingleFileSystem created(name, kModeCreate, options); }
    EXPECT_EQ(RunLegacyDump({"header", name, "--password-file", PasswordFile(dir, "dump")}).exitCode, 0);
    // PasswordFile overwrites password.txt before each run, so the same command line meets another
    // password. Exit code 3 also covers giving none at all, as the next call shows.
    EXPECT_EQ(RunLegacyDump({"header", name, "--password-file", PasswordFile(dir, "dumb")}).exitCode, 3);
    EXPECT_EQ(RunLegacyDump({"header", name}).exitCode, 3);
    std::string bytes = ReadAll(name);
    // Flips one bit in byte 20 after the part header. The right password is given below, so the
    // run must report the damage with 2 and not a password error with 3.
    bytes[280 + 20] ^= 1;
    WriteAll(name, bytes);
    EXPECT_EQ(RunLegacyDump({"header", name, "--password-file", PasswordFile(dir, "dump")}).exitCode, 2);
    EXPECT_EQ(RunLegacyDump({"header", dir.file("none")}).exitCode, 1);
    EXPECT_EQ(RunLegacyDump({"header"}).exitCode, 1);
}

}  // namespace
}  // namespace ruv::legacy

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

struct TreeFile {
    std::string path;   // below the root, "/" between parts
    size_t size;
    const char* password;  // the file's own, or empty
};

// Sources for the files of a tree, written into dir.
std::string TreeSource(const TestTempDir& dir, const TreeFile& file, int seed)
{
    std::string bytes(file.size, '\0');
    uint32_t state = 2166136261u ^ static_cast<uint32_t>(seed);
    for (char& c : bytes) {
        state = state * 16777619u + 12345u;
        // The top byte is used because the low bits of such a generator repeat quickly: the lowest
        // one merely alternates between 0 and 1.
        c = static_cast<char>(state >> 24);
    }
    // The seed is the file's index in the tree, so tests can later find the fourth entry's bytes
    // in source3.
    const std::string source = dir.file("source" + std::to_string(seed));
    WriteAll(source, bytes);
    return source;
}

// A JSON text of the tree for oldformats.py: directories, files, a deleted item.
std::string TreeSpec(const TestTempDir& dir, const std::vector<TreeFile>& files)
{
    // Paths and passwords go into the JSON unescaped, so they must hold no quotes or backslashes;
    // this includes the temporary folder's path. Parent folders stand before their children.
    // Building the text also writes the source files, which later comparisons read.
    std::string tree = "[{\"path\": \"Data\", \"dir\": true}, {\"path\": \"Data/Deep\", \"dir\": true}, "
                       "{\"path\": \"gone.dat\", \"deleted\": true}";
    for (size_t i = 0; i < files.size(); ++i) {
        tree += ", {\"path\": \"" + files[i].path + "\", \"file\": \"" + TreeSource(dir, files[i], static_cast<int>(i)) +
                "\"";
        if (*files[i].password)
            tree += ", \"password\": \"" + std::string(files[i].password) + "\"";
        tree += "}";
    }
    return tree + "]";
}

// With 4096-byte pages, 32 bytes of page header leave 4064, so T.dat fills one page exactly and
// odd.bin needs three (2 * 4064 = 8128, 873 left). big.bin takes 1231 data pages, more than the
// 1016 entries of one map page, so its map is a chain. own.dat alone has its own password.
const std::vector<TreeFile> kTreeFiles = {
    {"empty.dat", 0, ""},           {"one.dat", 1, ""},
    {"Data/T.dat", 4064, ""},       {"Data/Deep/odd.bin", 9001, ""},
    {"big.bin", 5000000, ""},       {"own.dat", 20000, "mine"},
};

TEST(OldFormats, TreesOfTheIndependentWriterAreListedAndRead)
{
    const struct {
        int32_t pageSize;
        int32_t extent;
        const char* password;
    } layouts[] = {{544, 2, ""}, {4096, 8, "tree"}, {8192, 16, ""}, {4096, 8, ""}};
    for (const auto& layout : layouts) {
        TestTempDir dir;
        const std::string name = dir.file("tree.zt2");
        WriteAll(dir.file("tree.json"), TreeSpec(dir, kTreeFiles));
        std::vector<std::string> command = {"container", name, "--page-size", std::to_string(layout.pageSize),
                                            "--extent", std::to_string(layout.extent), "--tree",
                                            dir.file("tree.json")};
        if (*layout.password)
            command.insert(command.end(), {"--password-file", PasswordFile(dir, layout.password)});
        ASSERT_EQ(RunOldFormats(command).exitCode, 0);

        std::vector<std::string> files = {"files", name};
        if (*layout.password)
            files.insert(files.end(), {"--password-file", dir.file("password.txt")});
        const ProgramResult listed = RunLegacyDump(files);
        ASSERT_EQ(listed.exitCode, 0) << layout.pageSize;
        // The listing must keep the tree's order and leave out both folders and the deleted item.
        // own.dat is listed too: its own password guards its content, not its name.
        std::string expected;
        for (const TreeFile& file : kTreeFiles)
            expected += file.path + " " + std::to_string(file.size) + "\n";
        EXPECT_EQ(listed.output, expected) << layout.pageSize;

        TVSingleFileSystem::Options options;
        options.password = layout.password;
        TVSingleFileSystem container(name, kModeReadOnly, options);
        // FileOpen below passes no password, so own.dat can get its own only through this
        // callback.
        container.OnPassword = [](const std::string&, std::string& password, bool& cancel) {
            password = "mine";
            cancel = false;
        };
        for (size_t i = 0; i < kTreeFiles.size(); ++i) {
            const int32_t handle = container.FileOpen(kTreeFiles[i].path, kModeReadOnly);
            ASSERT_GE(handle, 0) << kTreeFiles[i].path;
            std::string bytes(kTreeFiles[i].size, '\0');
            EXPECT_EQ(container.FileRead(handle, bytes.data(), static_cast<int64_t>(bytes.size())),
                      static_cast<int64_t>(bytes.size()));
            // Compared inside EXPECT_TRUE so that a mismatch does not print five million bytes.
            EXPECT_TRUE(bytes == ReadAll(dir.file("source" + std::to_string(i)))) << kTreeFiles[i].path;
            container.FileClose(handle);
        }
        EXPECT_FALSE(container.FileExists("gone.dat"));
        if (layout.pageSize == 4096 && *layout.password) {
            std::vector<std::string> cat = {"cat", name, "Data/Deep/odd.bin", "--password-file",
                                            dir.file("password.txt")};
            EXPECT_TRUE(RunLegacyDump(cat).output == ReadAll(dir.file("source3")));
        }
    }
}

TEST(OldFormats, TreesOfOurCodeAreReadByTheIndependentReader)
{
    for (const char* password : {"", "ours"}) {
        TestTempDir dir;
        const std::string name = dir.file("ours.zt2");
        {
            TVSingleFileSystem::Options options;
            options.password = password;
            TVSingleFileSystem fs(name, kModeCreate, options);
            ASSERT_TRUE(fs.Directory().ForceDirectories("Data\\Deep"));
            for (size_t i = 0; i < kTreeFiles.size(); ++i) {
                if (kTreeFiles[i].size > 100000)
                    continue;  // the big file is read above; here the layout matters
                const std::string bytes = ReadAll(TreeSource(dir, kTreeFiles[i], static_cast<int>(i)));
                const int32_t handle = fs.FileOpen(kTreeFiles[i].path, kModeCreate, kTreeFiles[i].password);
                ASSERT_GE(handle, 0);
                ASSERT_EQ(fs.FileWrite(handle, bytes.data(), static_cast<int64_t>(bytes.size())),
                          static_cast<int64_t>(bytes.size()));
                fs.FileClose(handle);
            }
            ASSERT_GE(fs.FileCreate("gone.dat"), 0);
            ASSERT_TRUE(fs.DeleteFile("gone.dat"));
        }
        WriteAll(dir.file("own.txt"), "mine");
        std::vector<std::string> command = {"files", name, "--file-password", "own.dat=" + dir.file("own.txt")};
        if (*password)
            command.insert(command.end(), {"--password-file", PasswordFile(dir, password)});
        const ProgramResult listed = RunOldFormats(command);
        ASSERT_EQ(listed.exitCode, 0) << password << listed.output;
        for (size_t i = 0; i < kTreeFiles.size(); ++i) {
            if (kTreeFiles[i].size > 100000)
                continue;
            const std::string bytes = ReadAll(dir.file("source" + std::to_string(i)));
            // For empty.dat no byte changes the start value, and ~0xFFFFFFFF gives the expected
            // crc32 of 0.
            const uint32_t crc = ~Crc32Update(0xFFFFFFFFu, bytes.data(), static_cast<int64_t>(bytes.size()));
            // Path, sum and size are sought as one string, so another file's sum cannot satisfy
            // the check. This also fixes the spacing and key order the script must print.
            EXPECT_NE(listed.output.find("\"" + kTreeFiles[i].path + "\": {\"crc32\": " + std::to_string(crc) +
                                         ", \"size\": " + std::to_string(bytes.size()) + "}"),
                      std::string::npos)
                << kTreeFiles[i].path << "\n" << listed.output;
        }
        EXPECT_EQ(listed.output.find("gone.dat"), std::string::npos);
    }
}

TEST(OldFormats, AWrongPasswordThatPassesTheRecordsTestIsRefusedByTheDirectory)
{
    // A 16-bit test passes about one wrong password in 65,536, so passing it proves little. The
    // script's forge option makes such a password to order, and opening must still refuse it.
    TestTempDir dir;
    const std::string name = dir.file("forged.zt2");
    WriteAll(dir.file("forge.txt"), "intruder\n");
    WriteAll(dir.file("tree.json"), TreeSpec(dir, {{"a.dat", 100, ""}}));
    ASSERT_EQ(RunOldFormats({"container", name, "--tree", dir.file("tree.json"), "--password-file",
                             PasswordFile(dir, "owner"), "--forge-password-file", dir.file("forge.txt")})
                  .exitCode,
              0);
    // The forged record lets the wrong password through the 16-bit test...
    EXPECT_TRUE(CheckVSFSPassword(name, "intruder"));
    // ...but the directory it deciphers is noise.
    TVSingleFileSystem::Options options;
    options.password = "intruder";
    // The constructor itself must raise, before a file can be asked for, and with the password
    // error rather than the damage one; the dump's code 3 below says the same.
    EXPECT_THROW(TVSingleFileSystem(name, kModeReadOnly, options), EContainerPassword);
    EXPECT_EQ(RunLegacyDump({"files", name, "--password-file", dir.file("forge.txt")}).exitCode, 3);
}

TEST(OldFormats, MapChainsThatLoopOrLeaveTheFileAreRefused)
{
    TestTempDir dir;
    const std::string name = dir.file("chain.zt2");
    // 4096-byte pages: one map page holds 1016 entries, so 5 MB need five.
    WriteAll(dir.file("tree.json"), TreeSpec(dir, {{"big.bin", 5000000, ""}}));
    ASSERT_EQ(RunOldFormats({"container", name, "--tree", dir.file("tree.json")}).exitCode, 0);
    const std::string original = ReadAll(name);
    int32_t firstMap = -1;
    {
        TVSingleFileSystem fs(name, kModeReadOnly, {});
        firstMap = fs.Directory().Item(fs.Directory().FindItem("big.bin")).FirstMapPageNo;
    }
    ASSERT_GT(firstMap, 0);
    // Holds for a container with one part, no prefix and 4096-byte pages: page 5 would begin at
    // 280 + 5 * 4096 = 20760.
    const size_t mapAt = kPartHeaderSize + static_cast<size_t>(firstMap) * 4096;
    struct Case {
        const char* what;
        size_t offset;  // from the first map page
        int32_t value;
        bool payload;   // the change lies in the checksummed payload
    };
    // Offset 0 holds the number of the next map page, with -1 ending the chain; the entries start
    // at 32, four bytes each. 0x7FFFFF00 is positive as an int32, so a test for negative numbers
    // alone would let it pass.
    const Case cases[] = {
        {"a chain that loops back", 0, firstMap, false},
        {"a next page past the end", 0, 0x7FFFFF00, false},
        {"a chain that ends early", 0, -1, false},
        {"a data page past the end", 32, 0x7FFFFF00, true},
        {"a data page 0", 36, 0, true},
    };
    for (const Case& c : cases) {
        std::string changed = original;
        auto* page = reinterpret_cast<uint8_t*>(changed.data()) + mapAt;
        StoreInt32LE(page + c.offset, c.value);
        // The checksum at offset 4 is an XOR of 32-bit words, so XORing out the old word and
        // XORing in the new one corrects it without a full pass: an old word 7 changed to 0 turns
        // C into C ^ 7. The old word comes from original because the page is already overwritten.
        // The link at offset 0 lies outside the checksum.
        if (c.payload)  // keep the checksum right so the map itself is judged
            StoreUInt32LE(page + 4, LoadUInt32LE(page + 4) ^ LoadUInt32LE(reinterpret_cast<const uint8_t*>(original.data()) + mapAt + c.offset) ^
                                        static_cast<uint32_t>(c.value));
        WriteAll(name, changed);
        EXPECT_EQ(RunLegacyDump({"cat", name, "big.bin"}).exitCode, 2) << c.what;
        TVSingleFileSystem fs(name, kModeReadOnly, {});
        const int32_t handle = fs.FileOpen("big.bin", kModeReadOnly);
        char byte;
        // One byte from the start needs just the first entry, yet a bad second entry or an early
        // end must raise too, so the first read has to judge the whole map. FileOpen stands
        // outside the check and must not raise itself.
        EXPECT_THROW(fs.FileRead(handle, &byte, 1), EContainerDamaged) << c.what;
    }
}

}  // namespace
}  // namespace ruv::legacy
