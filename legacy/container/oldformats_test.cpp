// The container against the independent writer and reader of
// legacy/testdata/oldformats.py, and the legacydump driver over both.
#include "legacy/container/container_test_support.h"
#include "legacy/container/single_file_system.h"
#include "legacy/storage/legacy_test_support.h"

#include "crypto/engine/byte_routines.h"
#include "foundation/testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// The payload of user-data page n that oldformats.py writes.
std::vector<uint8_t> OldFormatsPayload(int64_t pageNo, int32_t size)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(pageNo * 31 + i * 7);
    return bytes;
}

// The integer after "key": in a JSON text; -1 when missing.
int64_t JsonNumber(const std::string& json, const std::string& key)
{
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
                header.Data = OldFormatsPayload(pageNo * 5, pages.PageDataSize());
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
    EXPECT_EQ(RunLegacyDump({"header", name, "--password-file", PasswordFile(dir, "dumb")}).exitCode, 3);
    EXPECT_EQ(RunLegacyDump({"header", name}).exitCode, 3);
    std::string bytes = ReadAll(name);
    bytes[280 + 20] ^= 1;
    WriteAll(name, bytes);
    EXPECT_EQ(RunLegacyDump({"header", name, "--password-file", PasswordFile(dir, "dump")}).exitCode, 2);
    EXPECT_EQ(RunLegacyDump({"header", dir.file("none")}).exitCode, 1);
    EXPECT_EQ(RunLegacyDump({"header"}).exitCode, 1);
}

}  // namespace
}  // namespace ruv::legacy
