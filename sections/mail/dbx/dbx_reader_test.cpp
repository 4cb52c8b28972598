// ".dbx" files written by testdata/makedbx.py from the published layout:
// the index walked once per node, each message's chain of blocks, the
// message count, and damaged chains that end their message inside the file.
#include "sections/mail/dbx/dbx_reader.h"

#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace {

using namespace mail::dbx;

// Takes the digits two at a time, so "0d0a" gives CR and LF. This lets the writer report a text
// with line breaks on a single output line. A last digit without a partner is dropped.
std::string fromHex(const std::string& Hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < Hex.size(); i += 2)
        bytes += char(std::stoi(Hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Every call of make() rewrites the same folder.dbx and sets path_, so bytes() and any source for
// a layout come after its make().
class DbxReader : public ::testing::Test {
protected:
    // Writes a file from Layout (JSON); the bytes each message's chain
    // holds, as the writer reports them.
    std::vector<std::string> make(const std::string& Layout)
    {
        const std::string json = dir_.file("layout.json");
        // The stream is a temporary, closed at the end of the statement, so the layout is on disk
        // before the script starts.
        std::ofstream(json) << Layout;
        path_ = dir_.file("folder.dbx");
        const ProgramResult result =
            RunProgram({"/usr/bin/python3", ZT_TEST_DATA_DIR "/makedbx.py", path_, json});
        // EXPECT, because gtest's ASSERT macros need a function that returns void.
        EXPECT_EQ(result.exitCode, 0);
        std::vector<std::string> held;
        std::istringstream lines(result.output);
        // A message that holds no text still gives an empty line and so an empty entry, which
        // keeps held[i] in step with message i.
        for (std::string line; std::getline(lines, line);)
            held.push_back(fromHex(line));
        return held;
    }
    std::string bytes() const
    {
        std::ifstream file(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    TestTempDir dir_;
    std::string path_;
};

// Adds lines of 72 bytes to a 17-byte head until Size is reached, so the result may be up to 71
// bytes longer: 1500 gives 17 + 21 * 72 = 1529, and 1200 gives 1241. Both need three blocks of
// 512.
std::string longText(char Letter, int Size)
{
    std::string text = "Subject: long\r\n\r\n";
    while (int(text.size()) < Size)
        text += std::string(70, Letter) + "\r\n";
    return text;
}

TEST_F(DbxReader, ThreeMessagesComeInIndexOrderWithTheirWholeText)
{
    const std::string big = longText('x', 1500);  // three blocks
    const auto held = make(R"({"messages": [{"text": "Subject: one\r\n\r\nHi.\r\n.dot line\r\n"},
                                             {"text": "Subject: two\r\n\r\n"},
                                             {"text": "Subject: three\r\n\r\nBye.\r\n", "subject": "Drei"}]})");
    FileDbxSource file(path_);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(DbxMessageCount(file), 3);
    const std::vector<Toe5_MessageInfo> infos = ReadDbxIndex(file);
    ASSERT_EQ(infos.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(infos[i].Index, i + 1);
        EXPECT_EQ(infos[i].Flags, 0x81u);
        EXPECT_NE(infos[i].OwnOffset, 0u);
        EXPECT_EQ(ReadDbxMessageText(file, infos[i].DataOffset), held[i]);
    }
    EXPECT_EQ(infos[2].Subject, "Drei");
    EXPECT_EQ(infos[0].SentTime, 0x01D0000000000000u);
    // The line that begins with a dot must come out as stored, with no dot added or taken away.
    EXPECT_NE(ReadDbxMessageText(file, infos[0].DataOffset).find("\r\n.dot line\r\n"), std::string::npos);

    // A text of several blocks, from a file of its own.
    const std::string textFile = dir_.file("big.eml");
    std::ofstream(textFile, std::ios::binary) << big;
    const auto bigHeld = make(R"({"messages": [{"text_file": ")" + textFile + R"("}]})");
    FileDbxSource bigFile(path_);
    const auto bigInfos = ReadDbxIndex(bigFile);
    ASSERT_EQ(bigInfos.size(), 1u);
    // Compared with the source text itself, so bytes lost or added where two blocks meet would
    // show.
    EXPECT_EQ(ReadDbxMessageText(bigFile, bigInfos[0].DataOffset), big);
}

// The file does hold a message, so the empty result comes from the count alone.
TEST_F(DbxReader, ACountOfZeroReadsNothing)
{
    make(R"({"count": 0, "messages": [{"text": "Subject: a\r\n\r\nA\r\n"}]})");
    FileDbxSource file(path_);
    EXPECT_EQ(DbxMessageCount(file), 0);
    EXPECT_TRUE(ReadDbxIndex(file).empty());
}

TEST_F(DbxReader, LinksBackToVisitedNodesAreWalkedOncePerNode)
{
    make(R"({"index": "loops", "messages": [{"text": "Subject: a\r\n\r\nA\r\n"}, {"text": "Subject: b\r\n\r\nB\r\n"},
                                             {"text": "Subject: c\r\n\r\nC\r\n"}, {"text": "Subject: d\r\n\r\nD\r\n"}]})");
    MemoryDbxSource file(bytes());
    DbxWalk walk;
    uint8_t root[4];
    ASSERT_TRUE(file.Read(kRootOffsetAt, 4, root));
    // The root offset is little-endian: bytes 7C 02 00 00 give 0x27C. The walk is started by hand
    // because ReadDbxIndex returns only the messages, not the visited nodes.
    WalkDbxIndex(file, uint32_t(root[0]) | root[1] << 8 | root[2] << 16 | uint32_t(root[3]) << 24, walk);
    EXPECT_EQ(walk.VisitedNodes.size(), 2u);
    // A multiset keeps duplicates, so a message read twice through a loop would fail the
    // comparison; a set would hide it.
    std::multiset<uint32_t> indexes;
    for (const Toe5_MessageInfo& info : walk.Messages)
        indexes.insert(info.Index);
    EXPECT_EQ(indexes, (std::multiset<uint32_t>{1, 2, 3, 4}));
}

TEST_F(DbxReader, DamagedChainsEndTheirMessageInsideTheFile)
{
    const std::string text = longText('y', 1200);
    const std::string textFile = dir_.file("chain.eml");
    std::ofstream(textFile, std::ios::binary) << text;
    struct Case {
        const char* Chain;
        size_t Expected;  // bytes of text that a careful reader keeps
    };
    // A loop still gives all 1241 bytes, since each block counts once. The two cases of 512 keep
    // the first full block and end at the damage after it.
    const Case cases[] = {{"loop", text.size()}, {"count5000", 512}, {"past_end", 512}, {"none", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Chain);
        const auto held = make(R"({"messages": [{"text_file": ")" + textFile + R"(", "chain": ")" + c.Chain + R"("}]})");
        MemoryDbxSource file(bytes());
        const auto infos = ReadDbxIndex(file);
        ASSERT_EQ(infos.size(), 1u);
        const std::string read = ReadDbxMessageText(file, infos[0].DataOffset);
        EXPECT_EQ(read, held[0]);
        // Checked against a fixed number too, so a mistake shared by the writer and the reader
        // would not pass.
        EXPECT_EQ(read.size(), c.Expected);
    }
}

TEST_F(DbxReader, EveryCutOfAFileReadsWithoutFault)
{
    make(R"({"index": "loops", "messages": [{"text": "Subject: a\r\n\r\nA\r\n"}, {"text": "Subject: b\r\n\r\nB\r\n"}]})");
    const std::string whole = bytes();
    // The cuts at 0, 97 and 194 end before the message count is complete at byte 200; later ones
    // fall at varying places in the nodes, objects and blocks.
    for (size_t cut = 0; cut <= whole.size(); cut += 97) {
        MemoryDbxSource file(whole.substr(0, cut));
        for (const Toe5_MessageInfo& info : ReadDbxIndex(file))
            EXPECT_LE(ReadDbxMessageText(file, info.DataOffset).size(), cut);
    }
    // Not such a file at all.
    MemoryDbxSource text(std::string(400, 'A'));
    // The count reads as 0x41414141, which is positive, so it is the root offset of the same
    // value, far past the 400 bytes, that leaves nothing to walk.
    EXPECT_TRUE(ReadDbxIndex(text).empty());
    FileDbxSource missing(dir_.file("gone.dbx"));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_TRUE(ReadDbxIndex(missing).empty());
}

}  // namespace
