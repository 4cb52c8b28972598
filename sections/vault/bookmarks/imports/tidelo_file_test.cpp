// The Tidelo bookmark file reader on files built here field by field: the
// size and header checks, the stored password, strings kept inside their
// fields, the comments up to 29,999 bytes and longer ones passed over, the
// thumbnail's bytes, the two skipped blocks, and files cut inside a block.
#include "sections/vault/bookmarks/imports/tidelo_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tidelo;
using Bytes = std::vector<std::uint8_t>;

// Value is turned into an unsigned number before the shifts, so a negative length keeps its bit
// pattern. The low byte comes first: 404, which is 0x194, becomes 94 01 00 00. The four bytes must
// already be there, since nothing is resized.
void put32(Bytes& Out, std::size_t At, std::int32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Out[At + std::size_t(i)] = std::uint8_t(std::uint32_t(Value) >> (8 * i));
}

void append32(Bytes& Out, std::int32_t Value)
{
    Out.resize(Out.size() + 4);
    put32(Out, Out.size() - 4, Value);
}

// A short string with its length byte as given (it may exceed the field).
void putShort(Bytes& Out, std::size_t At, const std::string& Text, int LengthByte = -1)
{
    // The length byte and the copied text are independent. With LengthByte at -1 the byte is the
    // text's size; otherwise it is stored as given, so a test can announce 255 characters and
    // supply 64.
    Out[At] = std::uint8_t(LengthByte < 0 ? Text.size() : std::size_t(LengthByte));
    std::memcpy(Out.data() + At + 1, Text.data(), Text.size());
}

Bytes header(const std::string& Password = {})
{
    // 156 is the header text (23), the password field (129) and the four unused bytes. The zero
    // fill leaves the password's length byte at 0, which means no password unless one is put in.
    Bytes out(156, 0);
    std::memcpy(out.data(), kTideloHeader, kHeaderSize);
    if (!Password.empty())
        putShort(out, 23, Password);
    return out;
}

struct TEntryShape {
    std::string URL = "http://a.org/", Title = "A";
    int CommentsLength = 0;
    int Thumbnail = 0;
    bool Rest = true;  // the lengths after the record
};

// With the defaults the result is 1147 bytes: the 1128-byte record, two lengths of 0, a skipped
// block of 4 + 3 bytes and another of length 0. With Rest at false it ends right after the record.
Bytes entry(const TEntryShape& Content)
{
    Bytes out(kBookmarkRecordSize, 0);
    putShort(out, 8, Content.URL);
    putShort(out, 264, Content.Title);
    put32(out, 548, 77);
    put32(out, 1084, 404);
    if (!Content.Rest)
        return out;
    append32(out, Content.CommentsLength);
    if (Content.CommentsLength > 0)
        out.insert(out.end(), std::size_t(Content.CommentsLength), std::uint8_t('c'));
    append32(out, Content.Thumbnail);
    for (int i = 0; i < Content.Thumbnail; ++i)
        out.push_back(std::uint8_t(i));
    append32(out, 3);
    out.insert(out.end(), {1, 2, 3});
    append32(out, 0);
    return out;
}

// Announced replaces the block length without changing the bytes that follow, so a folder can
// promise more than the file holds. With -1 the length is the true sum of the entries.
void folder(Bytes& Out, const std::string& Name, int Level, const std::vector<Bytes>& Entries, int Announced = -1)
{
    Bytes record(kFolderRecordSize, 0);
    putShort(record, 12, Name);
    put32(record, 96, Level);
    Out.insert(Out.end(), record.begin(), record.end());
    Bytes all;
    for (const Bytes& e : Entries)
        all.insert(all.end(), e.begin(), e.end());
    append32(Out, Announced < 0 ? int(all.size()) : Announced);
    Out.insert(Out.end(), all.begin(), all.end());
}

TEST(TideloFile, TooShortOrForeignFilesAreRefused)
{
    Bytes file = header();
    EXPECT_FALSE(TTideloFileReader(file.data(), file.size()).Open());  // 156 bytes
    // The three added bytes reach the minimum of 159, so Open() accepts the file although no whole
    // folder record fits behind the header.
    file.resize(kMinimumFileSize);
    EXPECT_TRUE(TTideloFileReader(file.data(), file.size()).Open());
    file[5] = 'x';
    EXPECT_FALSE(TTideloFileReader(file.data(), file.size()).Open());
    EXPECT_FALSE(TTideloFileReader(nullptr, 0).Open());
}

TEST(TideloFile, TheStoredPasswordRunsToTheFirstZeroByte)
{
    Bytes file = header("\x91\x22\x33");
    folder(file, "F", 0, {});
    TTideloFileReader reader(file.data(), file.size());
    ASSERT_TRUE(reader.Open());
    EXPECT_TRUE(reader.HasPassword());
    // wrong is a prefix of the stored characters and longer has one zero byte more, so both agree
    // with them as far as they go and differ in length.
    const std::uint8_t right[] = {0x91, 0x22, 0x33}, wrong[] = {0x91, 0x22}, longer[] = {0x91, 0x22, 0x33, 0};
    EXPECT_TRUE(reader.PasswordMatches(right, 3));
    EXPECT_FALSE(reader.PasswordMatches(wrong, 2));
    EXPECT_FALSE(reader.PasswordMatches(longer, 4));
    Bytes open = header();
    folder(open, "F", 0, {});
    open[24] = 'x';  // characters behind a zero length byte are no password
    TTideloFileReader plain(open.data(), open.size());
    ASSERT_TRUE(plain.Open());
    EXPECT_FALSE(plain.HasPassword());
}

TEST(TideloFile, FoldersEntriesCommentsAndPicturesAreReadInsideTheirFields)
{
    Bytes file = header();
    Bytes long1 = entry({"http://x.org/", std::string(250, 'T'), kLongestComments, 5, true});
    Bytes skipped = entry({"http://y.org/", "Y", kLongestComments + 1, 0, true});
    Bytes bare = entry({"http://z.org/", "Z", 0, 0, false});
    // A length byte of 255 in a 65-byte field: the field's 64 characters.
    putShort(long1, 888, std::string(64, 'p'), 255);
    putShort(long1, 1018, std::string(64, 'o'), 200);
    folder(file, std::string(83, 'n'), 0, {long1, skipped});
    // The 83 characters fill the bytes from 13 to 95 of the folder record, right up to the level
    // at 96. Reading 250 characters would run into the level and beyond.
    file[156 + 12] = 250;  // the folder name's length byte past its field
    folder(file, "Second", 1, {bare});
    TTideloFileReader reader(file.data(), file.size());
    ASSERT_TRUE(reader.Open());
    TTideloFolder f;
    TTideloEntry e;
    ASSERT_EQ(reader.NextFolder(f), TTideloStep::Read);
    EXPECT_EQ(f.Name, std::string(83, 'n'));
    EXPECT_EQ(f.Level, 0);
    ASSERT_EQ(reader.NextEntry(e), TTideloStep::Read);
    EXPECT_EQ(e.URL, "http://x.org/");
    EXPECT_EQ(e.Title, std::string(250, 'T'));
    EXPECT_EQ(e.Flag2, 77);
    EXPECT_EQ(e.Status, 404);
    EXPECT_EQ(e.Password.view(), std::string(64, 'p'));
    EXPECT_EQ(e.Otherref2, std::string(64, 'o'));
    EXPECT_EQ(e.CommentsLength, kLongestComments);
    EXPECT_EQ(e.Comments, std::string(std::size_t(kLongestComments), 'c'));
    EXPECT_EQ(e.Thumbnail, (Bytes{0, 1, 2, 3, 4}));
    ASSERT_EQ(reader.NextEntry(e), TTideloStep::Read);
    EXPECT_EQ(e.URL, "http://y.org/");
    EXPECT_EQ(e.CommentsLength, kLongestComments + 1);
    EXPECT_EQ(e.Comments, "");
    // End here shows that the 30,000 comment bytes were passed over exactly: a count off by one
    // would have left the reader short of the block's end or past it.
    EXPECT_EQ(reader.NextEntry(e), TTideloStep::End);
    ASSERT_EQ(reader.NextFolder(f), TTideloStep::Read);
    EXPECT_EQ(f.Name, "Second");
    EXPECT_EQ(f.Level, 1);
    ASSERT_EQ(reader.NextEntry(e), TTideloStep::Read);
    EXPECT_EQ(e.Title, "Z");
    EXPECT_EQ(reader.NextEntry(e), TTideloStep::End);
    EXPECT_EQ(reader.NextFolder(f), TTideloStep::End);
}

TEST(TideloFile, AFileCutInsideABlockKeepsTheEntriesBefore)
{
    Bytes whole = header();
    folder(whole, "A", 0, {entry({}), entry({"http://b.org/", "B", 10, 20, true})});
    // The entries take 1147 and 1177 bytes, 2616 with the header and the folder record. The cuts
    // fall in the last length of the second entry, in its picture, two bytes into the first
    // entry's comments length, in its bookmark record, and in the folder record, where -1 means
    // that NextFolder itself fails.
    const struct {
        std::size_t Cut;
        int Entries;
    } cases[] = {{whole.size() - 1, 1}, {whole.size() - 30, 1}, {156 + 136 + kBookmarkRecordSize + 2, 0},
                 {156 + 136 + 10, 0}, {156 + 100, -1}};
    for (const auto& c : cases) {
        Bytes file(whole.begin(), whole.begin() + std::ptrdiff_t(c.Cut));
        TTideloFileReader reader(file.data(), file.size());
        ASSERT_TRUE(reader.Open()) << c.Cut;
        TTideloFolder f;
        TTideloEntry e;
        if (c.Entries < 0) {
            EXPECT_EQ(reader.NextFolder(f), TTideloStep::Truncated) << c.Cut;
            continue;
        }
        ASSERT_EQ(reader.NextFolder(f), TTideloStep::Read) << c.Cut;
        int read = 0;
        TTideloStep step;
        while ((step = reader.NextEntry(e)) == TTideloStep::Read)
            ++read;
        EXPECT_EQ(step, TTideloStep::Truncated) << c.Cut;
        EXPECT_EQ(read, c.Entries) << c.Cut;
        EXPECT_EQ(reader.NextFolder(f), TTideloStep::Truncated) << c.Cut;
    }
}

TEST(TideloFile, LengthsThatPointPastTheirBlockEndTheWalk)
{
    // The larger value could overflow a signed sum with the position; 5000 is an ordinary number
    // but still more than the block's 2294 bytes.
    for (const int bad : {0x7FFFFFFF, 5000}) {
        Bytes file = header();
        Bytes e = entry({"http://a.org/", "A", 0, 0, true});
        put32(e, kBookmarkRecordSize + 4, bad);  // the thumbnail's length
        folder(file, "A", 0, {e, entry({})});
        TTideloFileReader reader(file.data(), file.size());
        ASSERT_TRUE(reader.Open());
        TTideloFolder f;
        TTideloEntry read;
        ASSERT_EQ(reader.NextFolder(f), TTideloStep::Read);
        EXPECT_EQ(reader.NextEntry(read), TTideloStep::Truncated) << bad;
        EXPECT_TRUE(read.Thumbnail.empty());
    }
    // A block length of its own past the end of the file.
    Bytes file = header();
    // The announced length is far past the file's end, yet the folder and its whole entry are
    // still read; the cut is reported when the next entry is asked for.
    folder(file, "A", 0, {entry({})}, 0x7FFFFFF0);
    TTideloFileReader reader(file.data(), file.size());
    ASSERT_TRUE(reader.Open());
    TTideloFolder f;
    TTideloEntry e;
    ASSERT_EQ(reader.NextFolder(f), TTideloStep::Read);
    EXPECT_EQ(reader.NextEntry(e), TTideloStep::Read);
    EXPECT_EQ(reader.NextEntry(e), TTideloStep::Truncated);
}

}  // namespace
