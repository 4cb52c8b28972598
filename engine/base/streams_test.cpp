// Tests of the engine streams, temporary names and checked transfers.
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/streams.h"
#include "engine/base/test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

using testsupport::ScratchFolder;

// Exercises the memory, file and temporary streams, the block-wise copies between them, and the
// checked read, write and seek helpers, mostly through exact byte counts, positions and error
// numbers. Seeded bytes go into a stream and ReadAll fetches them back from offset zero, so
// contents compare equal whatever the position was. The allocator's byte count and the temporary
// folder are shared by the whole process, so tests measure against a baseline or delete what they
// made. Error tests put FAIL after the call that must throw, so a normal return also fails the
// test.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    // The standard fixes the sequence mt19937 yields for a seed, so a failing comparison can be
    // repeated with the same bytes.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Moves the stream: it reads from offset 0 and leaves the position at the end, so tests check
// GetPosition before calling it. An empty stream skips the read because data() of an empty vector
// may be null.
std::vector<uint8_t> ReadAll(TRUVStream& stream)
{
    std::vector<uint8_t> bytes(size_t(stream.GetSize()));
    stream.SetPosition(0);
    if (!bytes.empty()) {
        EXPECT_EQ(stream.Read(bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
    }
    return bytes;
}

// Counts hidden files too, leaving out only the two directory links. A folder that cannot be
// opened also counts as 0.
int CountEntries(const std::string& folder)
{
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                ++count;
        closedir(dir);
    }
    return count;
}

TEST(MemoryStreamTest, WritePastEndGrowsAndZeroFillsTheGap)
{
    // Leave stale bytes in the allocator first so a missing fill would show.
    for (int i = 0; i < 8; ++i) {
        // 30 bytes is the size the stream reaches below, a gap of 20 plus 10 written, so a reused
        // block of that size would carry the 0xEE bytes.
        void* p = MemoryManager.GetMem(30);
        std::memset(p, 0xEE, 30);
        MemoryManager.FreeAndNillMem(p);
    }
    TRUVMemoryStream stream;
    stream.SetPosition(20);
    EXPECT_EQ(stream.Write("0123456789", 10), 10);
    EXPECT_EQ(stream.GetSize(), 30);
    const auto bytes = ReadAll(stream);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(std::string(bytes.begin() + 20, bytes.end()), "0123456789");
    uint8_t buffer[4];
    // Reading from beyond the end gives 0 bytes, not an error; from 28 of 30 only the last 2 of
    // the 4 requested arrive.
    stream.SetPosition(40);
    EXPECT_EQ(stream.Read(buffer, 4), 0);
    stream.SetPosition(28);
    EXPECT_EQ(stream.Read(buffer, 4), 2);
}

TEST(MemoryStreamTest, SizeZeroFreesBlockAndTakesOverBuffers)
{
    // The allocator is shared, so the test compares differences from this starting count instead
    // of absolute numbers.
    const int64_t before = MemoryManager.Allocated();
    {
        TRUVMemoryStream stream;
        stream.Write("abc", 3);
        EXPECT_EQ(MemoryManager.Allocated(), before + 3);
        stream.SetSize(0);
        EXPECT_EQ(stream.Memory(), nullptr);
        EXPECT_EQ(stream.GetPosition(), 0);
        EXPECT_EQ(MemoryManager.Allocated(), before);
        stream.Write("xy", 2);
        EXPECT_EQ(ReadAll(stream), (std::vector<uint8_t>{'x', 'y'}));

        void* block = MemoryManager.GetMem(5);
        std::memcpy(block, "hello", 5);
        // No size is passed here, so the stream has to take 5 from the block itself; the next one
        // is told to expose 3 of its 8 bytes.
        TRUVMemoryStream owner(block);
        EXPECT_EQ(owner.GetSize(), 5);
        EXPECT_EQ(owner.GetPosition(), 0);
        TRUVMemoryStream shorter(MemoryManager.GetMem(8), 3);
        EXPECT_EQ(shorter.GetSize(), 3);
    }
    // Checked outside the inner scope, after the destructors ran: a stream that did not free the
    // block it was handed would leave the count above the baseline.
    EXPECT_EQ(MemoryManager.Allocated(), before);
}

TEST(FileStreamTest, CreateOpenShrinkAndErrors)
{
    ScratchFolder folder;
    const std::string name = folder.File("data.bin");
    {
        TRUVFileStream stream(name, fmCreate);
        EXPECT_EQ(stream.Write("abcdefghij", 10), 10);
        EXPECT_EQ(stream.GetPosition(), 10);
        // Cutting to 4 pulls the position back from 10 to the new end, while growing to 8 further
        // down leaves the position at 1.
        stream.SetSize(4);
        EXPECT_EQ(stream.GetPosition(), 4);
        EXPECT_EQ(stream.GetSize(), 4);
        stream.SetPosition(1);
        stream.SetSize(8);
        EXPECT_EQ(stream.GetPosition(), 1);
    }
    {
        TRUVFileStream stream(name, fmOpenRead | fmShareDenyNone);
        EXPECT_EQ(stream.FileName(), name);
        const auto bytes = ReadAll(stream);
        ASSERT_EQ(bytes.size(), 8u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "abcd");
        EXPECT_EQ(stream.Write("z", 1), 0);  // read-only
    }
    try {
        TRUVFileStream missing(folder.File("none"), fmOpenReadWrite);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 10105);
        EXPECT_NE(std::string(e.what()).find("Mode = 2"), std::string::npos);
    }
    try {
        TRUVFileStream bad(folder.File("no/such/dir"), fmCreate);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 10104);
    }
}

TEST(TemporaryStreamTest, SpillsToAnUnlinkedPrivateFileAtTheThreshold)
{
    const auto data = Pattern(1200000, 7);
    TRUVTemporaryStream stream;
    // Ten pieces bring the size to exactly 1,000,000 bytes, which must still be held in memory;
    // the eleventh crosses the threshold.
    for (int piece = 0; piece < 10; ++piece) {
        EXPECT_EQ(stream.Write(data.data() + piece * 100000, 100000), 100000);
        EXPECT_TRUE(stream.InMemory()) << piece;
    }
    // Seek back so the position must survive the move, then extend from the end.
    stream.SetPosition(1000000);
    EXPECT_EQ(stream.Write(data.data() + 1000000, 100000), 100000);
    EXPECT_FALSE(stream.InMemory());
    EXPECT_EQ(stream.GetPosition(), 1100000);
    EXPECT_EQ(stream.Write(data.data() + 1100000, 100000), 100000);

    const std::string name = stream.TemporaryFileName();
    // rfind with start 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(name.rfind(TemporaryPath() + "/RUV", 0), 0u) << name;
    struct stat info {};
    EXPECT_NE(stat(name.c_str(), &info), 0) << "the file must be unlinked once open";
    ASSERT_EQ(stat(TemporaryPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // POSIX keeps an unlinked file's data while a descriptor is open, so all 1,200,000 bytes,
    // written before and after the move, must still read back.
    EXPECT_EQ(ReadAll(stream), data);
}

// The memory and temporary streams answer their size directly; the answer
// and the position after it must be those of the general seek to the end and
// back, in memory and spilled to a file, after growing, cutting and seeking.
TEST(StreamSizeTest, DirectSizesMatchTheGeneralSeekToTheEnd)
{
    const auto data = Pattern(300000, 11);
    TRUVMemoryStream memory;
    TRUVTemporaryStream temporary;
    TRUVTemporaryStream spilled;
    // Low enough for the 4096-byte step to push this stream into a file, while the other temporary
    // stream keeps its default and stays in memory.
    spilled.Threshold = 1000;
    TRUVStream* const streams[] = {&memory, &temporary, &spilled};
    struct Step {
        int32_t write;      // bytes written at the position (0: none)
        int64_t setSize;    // -1: no size change
        int64_t seekTo;     // position afterwards
    };
    // Sizes after each step are 0, 1, 4097, 50, 9000, 259000, 0 and 0: the 4096 bytes start at
    // position 1 and the 250000 at 9000. The last step seeks far past the end of an empty stream.
    const Step steps[] = {{0, -1, 0}, {1, -1, 1}, {4096, -1, 100}, {0, 50, 20}, {0, 9000, 9000},
                          {250000, -1, 7}, {0, 0, 0}, {0, -1, 123456}};
    for (TRUVStream* stream : streams) {
        for (const Step& step : steps) {
            if (step.write > 0) {
                ASSERT_EQ(stream->Write(data.data(), step.write), step.write);
            }
            if (step.setSize >= 0)
                stream->SetSize(step.setSize);
            stream->SetPosition(step.seekTo);
            // The qualified name bypasses virtual dispatch and runs the base class version on the
            // same object, giving the reference answer.
            const int64_t general = stream->TRUVStream::GetSize();
            const int64_t positionAfterGeneral = stream->GetPosition();
            EXPECT_EQ(stream->GetSize(), general) << step.write << " " << step.setSize << " " << step.seekTo;
            EXPECT_EQ(stream->GetPosition(), positionAfterGeneral);
        }
    }
    EXPECT_TRUE(temporary.InMemory());
    // Still false although the stream was cut to 0 bytes, so shrinking must not bring a spilled
    // stream back into memory.
    EXPECT_FALSE(spilled.InMemory());
}

TEST(TemporaryStreamTest, NamesAreUniqueInThePrivateFolder)
{
    // The call also creates the file: the checks below find it existing, empty and closed to group
    // and others, so the test has to unlink both.
    const std::string first = GetTemporaryFileName();
    const std::string second = GetTemporaryFileName();
    EXPECT_NE(first, second);
    for (const auto& name : {first, second}) {
        EXPECT_EQ(name.rfind(TemporaryPath() + "/RUV", 0), 0u) << name;
        struct stat info {};
        ASSERT_EQ(stat(name.c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 0);
        EXPECT_EQ(info.st_mode & 0077, 0u);
        unlink(name.c_str());
    }
    EXPECT_EQ(CountEntries(TemporaryPath()), 0);
}

TEST(StreamCopyTest, SaveLoadAndCopyRangesKeepPositions)
{
    const auto data = Pattern(250000, 3);
    TRUVMemoryStream source;
    source.Write(data.data(), int32_t(data.size()));
    source.SetPosition(17);
    source.BlockSize = 4096;

    TRUVMemoryStream dest;
    dest.Write("pre", 3);
    // The whole source is saved although it stands at 17, the copy lands at dest's position 3
    // behind "pre", and both positions come back unchanged.
    source.SaveToStream(dest);
    EXPECT_EQ(source.GetPosition(), 17);
    EXPECT_EQ(dest.GetPosition(), 3);
    const auto saved = ReadAll(dest);
    EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 3, saved.end()), data);

    TRUVMemoryStream part;
    part.Write("old content", 11);
    std::vector<double> progress;
    part.OnProgress = [&](TRUVStream&, bool&, double percent) { progress.push_back(percent); };
    // Takes 1000 bytes from offset 100000 and replaces the old content. Progress counts the offset
    // as done: 101000 of 250000 is 40.4 percent, hence the check for more than 40.
    part.CopyFromStream(source, 1000, 100000);
    EXPECT_EQ(ReadAll(part), std::vector<uint8_t>(data.begin() + 100000, data.begin() + 101000));
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_GT(progress[1], 40.0);  // measured on the whole source
    EXPECT_EQ(progress.back(), 100);

    TRUVMemoryStream empty, loaded;
    loaded.Write("x", 1);
    progress.clear();
    loaded.OnProgress = [&](TRUVStream&, bool&, double percent) { progress.push_back(percent); };
    loaded.LoadFromStream(empty);
    EXPECT_EQ(loaded.GetSize(), 0);
    // An empty source still reports the start and the end, with no division by its zero size
    // showing up as a third value.
    EXPECT_EQ(progress, (std::vector<double>{0, 100}));
}

TEST(StreamCopyTest, AbortStopsHalfWayWithoutFinalReport)
{
    const auto data = Pattern(100000, 5);
    TRUVMemoryStream source;
    source.Write(data.data(), int32_t(data.size()));
    // Ten blocks of 10000 make each report 10 percent. The abort is set at 50, after the fifth
    // block was written, so dest keeps 50000 bytes and no report of 100 follows.
    source.BlockSize = 10000;
    source.SetPosition(123);
    std::vector<double> progress;
    source.OnProgress = [&](TRUVStream&, bool& abort, double percent) {
        progress.push_back(percent);
        if (percent >= 50)
            abort = true;
    };
    TRUVMemoryStream dest;
    source.SaveToStream(dest);
    EXPECT_EQ(dest.GetSize(), 50000);
    EXPECT_EQ(dest.GetPosition(), 0);
    EXPECT_EQ(source.GetPosition(), 123);
    EXPECT_EQ(progress.back(), 50);
}

TEST(StreamCopyTest, ZeroBlockSizeAndShortTransfersRaiseTheCallersNumber)
{
    TRUVMemoryStream a, b;
    a.BlockSize = 0;
    try {
        a.SaveToStream(b);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_STREQ(e.what(), "Stream block size = 0 is not allowed - Native error: 10418");
    }
    // Copying in has its own number, and the zero block size is refused even when there are 0
    // bytes to copy.
    try {
        a.CopyFromStream(b, 0, 0);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 10419);
    }

    TRUVMemoryStream small;
    small.Write("abcd", 4);
    small.SetPosition(1);
    char buffer[8];
    try {
        // From position 1 of 4 only 3 of the 8 bytes arrive; the message gives the position before
        // the read, not after it.
        ReadBufferFromStream(buffer, 8, small, 12345);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_STREQ(e.what(),
                     "Cannot read from stream. Position = 1, Stream size = 4, Block size = 8, Bytes Read = 3"
                     " - Native error: 12345");
    }
    // Copying more than the source holds is a short read with the copy's number.
    TRUVMemoryStream target;
    try {
        target.CopyFromStream(small, 10, 0);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 10148);
    }

    ScratchFolder folder;
    const std::string name = folder.File("ro.bin");
    { TRUVFileStream create(name, fmCreate); }
    TRUVFileStream readOnly(name, fmOpenRead);
    try {
        // The number in the message is padded to five characters, so 777 shows two extra spaces
        // while 10418 shows none.
        WriteBufferToStream("abc", 3, readOnly, 777);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_STREQ(e.what(),
                     "Cannot write to stream. Position = 0, Stream size = 0, Block size = 3, Bytes Write = 0"
                     " - Native error:   777");
    }
    EXPECT_NO_THROW(SetStreamPositionChecked(small, 1, 3));
    try {
        SetStreamPositionChecked(small, 999, -5);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_STREQ(e.what(), "Cannot set stream position to -5. Position = 3, Size = 4 - Native error:   999");
    }
}

}  // namespace
}  // namespace ruv
