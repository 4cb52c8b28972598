// Tests of the compressed BLOB stream. The stored runs are checked from the
// outside by a Python script that walks the block chain with struct, inflates
// every block with zlib or bz2 and recomputes its CRC; the C++ side checks
// block layout, append, cut, extend, damage and repair. A bounded fuzz loop
// damages stored runs at random and watches the largest allocation made.
#include "engine/storage/compressed_blob_stream.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/streams.h"
#include "engine/base/test_support.h"
#include "engine/storage/compression.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

// Largest single heap request made while tracking is on. Replacing the global
// operator new is the one way to see the decoders' output buffers from here;
// outside a tracked section it only forwards to malloc.
namespace {
// Atomic because operator new can be called from any thread of the process, not only from the one
// running the test.
std::atomic<bool> gTrackAllocations{false};
std::atomic<size_t> gLargestAllocation{0};
}  // namespace

namespace {

// Keeps a running maximum, not a sum, so the tests can tell one oversized request from many small
// ones.
void* TrackedMalloc(size_t size)
{
    if (gTrackAllocations.load(std::memory_order_relaxed)) {
        size_t seen = gLargestAllocation.load(std::memory_order_relaxed);
        // A failed exchange reloads seen with the current maximum. The loop ends either when this
        // size is stored or when another thread has already stored one at least as large.
        while (size > seen && !gLargestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    // malloc may return null for a size of 0, which the callers would take for lack of memory, so
    // at least one byte is requested.
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

// The standard library's default operator new[] and std::allocator both end up here, so vectors
// and plain arrays are counted too.
void* operator new(size_t size)
{
    if (void* p = TrackedMalloc(size))
        return p;
    throw std::bad_alloc();
}

// The standard library also allocates through the nothrow form (temporary
// buffers of stable_sort); it must come from the same malloc as the deletes.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // Returns null when memory runs out, as the nothrow form must, where the form above throws.
    return TrackedMalloc(size);
}

// The matching release; new above takes its memory from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}

// The compiler may pick this form when it knows the size. free does not need it, so both forms do
// the same.
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace ruv {
namespace {

using namespace testsupport;

constexpr int32_t kMB = 1048576;

// The same seed gives the same bytes on each run, since the standard fixes the output of mt19937.
// About one byte in seven is noise and the rest repeat an 11-character text, so the value
// compresses, but not down to almost nothing.
std::vector<uint8_t> ValueBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(random() % 7 == 0 ? random() : "BLOB value "[i % 11]);
    return data;
}

// Puts the stream's position back afterwards, so it can be called on a base stream while a BLOB
// stream is open on it.
std::vector<uint8_t> AllBytes(TRUVStream& stream)
{
    const int64_t position = stream.GetPosition();
    std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
    stream.SetPosition(0);
    if (!bytes.empty()) {
        EXPECT_EQ(stream.Read(bytes.data(), static_cast<int32_t>(bytes.size())), static_cast<int32_t>(bytes.size()));
    }
    stream.SetPosition(position);
    return bytes;
}

// Empties the stream first so that no tail of longer old content survives, and leaves the position
// at 0.
void Replace(TRUVStream& stream, const std::vector<uint8_t>& bytes)
{
    stream.SetSize(0);
    stream.SetPosition(0);
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
}

// A block size of 0 leaves the choice to the constructor, which derives it from the mode. Counts,
// sizes and start position stay 0, as a new BLOB needs.
TRUVBLOBDescriptor NewDescriptor(uint8_t algorithm, uint8_t mode, int32_t blockSize = 0)
{
    TRUVBLOBDescriptor descriptor;
    descriptor.BlockSize = blockSize;
    descriptor.CompressionAlgorithm = algorithm;
    descriptor.CompressionMode = mode;
    return descriptor;
}

// Writes the value into a new BLOB over base; returns the descriptor to store.
TRUVBLOBDescriptor StoreValue(TRUVStream& base, const TRUVBLOBDescriptor& start, const std::vector<uint8_t>& value)
{
    TRUVCompressedBLOBStream blob(base, start, true, false);
    EXPECT_EQ(blob.Write(value.data(), static_cast<int32_t>(value.size())), static_cast<int32_t>(value.size()));
    // Returned as a copy, since the reference from Descriptor() would not outlive blob.
    return blob.Descriptor();
}

// Pieces that do not divide the block size, so reads cross block edges.
std::vector<uint8_t> ReadValue(TRUVCompressedBLOBStream& blob, int32_t piece = 300001)
{
    std::vector<uint8_t> value(static_cast<size_t>(blob.GetSize()));
    blob.SetPosition(0);
    size_t done = 0;
    while (done < value.size()) {
        // The full piece is requested even when less room is left in the buffer. The buffer is
        // exactly GetSize() long and Read stops at that length, so nothing is written behind it.
        const int32_t n = blob.Read(value.data() + done, piece);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // Cuts off what was not delivered, so a short read shows up as a wrong length in the caller's
    // comparison and not as trailing zeros.
    value.resize(done);
    return value;
}

struct StoredBlock {
    int64_t position;
    int32_t stored;
    int32_t uncompressed;
    uint32_t crc;
    // Relative to this block's header, not a position in the run.
    int64_t next;
};

// Puts the bytes together by hand instead of calling the engine's loaders, so a mistake in those
// could not hide itself here. Each byte is widened before the shift because a byte above 127 moved
// up by 24 bits would overflow an int.
uint32_t LoadU32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Follows the next offsets without any bounds checks, so it must be given an intact run. The
// damage tests walk the undamaged run and apply the positions to a changed copy.
std::vector<StoredBlock> WalkChain(const std::vector<uint8_t>& run, int64_t start, int64_t count)
{
    std::vector<StoredBlock> blocks;
    int64_t position = start;
    for (int64_t i = 0; i < count; ++i) {
        StoredBlock block;
        block.position = position;
        block.stored = static_cast<int32_t>(LoadU32(run, position));
        block.uncompressed = static_cast<int32_t>(LoadU32(run, position + 4));
        block.crc = LoadU32(run, position + 8);
        block.next = int64_t(LoadU32(run, position + 12)) | int64_t(LoadU32(run, position + 16)) << 32;
        blocks.push_back(block);
        position += block.next;
    }
    return blocks;
}

// Python walks the chain with struct, inflates each block and checks its CRC
// and next offset; it prints the blocks' uncompressed sizes and whether the
// value is the expected one.
std::string PythonCheck(const std::vector<uint8_t>& run, const TRUVBLOBDescriptor& descriptor,
                        const std::vector<uint8_t>& value)
{
    ScratchFolder folder;
    WriteFileBytes(folder.File("run"), run);
    WriteFileBytes(folder.File("value"), value);
    // The format '<iiIq' has no padding, which gives the 20 header bytes. Python's crc32 inverts
    // the register at the start and at the end; the start value 0xFFFFFFFF and the final XOR
    // cancel both, leaving a CRC that starts from 0 and is not inverted. Any algorithm other than
    // 1 is decoded as bz2.
    const char* script =
        "import struct,sys,zlib,bz2\n"
        "run=open(sys.argv[1],'rb').read(); value=open(sys.argv[2],'rb').read()\n"
        "start=int(sys.argv[3]); count=int(sys.argv[4]); coder=zlib if sys.argv[5]=='1' else bz2\n"
        "out=b''; sizes=[]; pos=start; ok=True\n"
        "for i in range(count):\n"
        "    s,u,crc,nxt=struct.unpack_from('<iiIq',run,pos)\n"
        "    data=coder.decompress(run[pos+20:pos+20+s])\n"
        "    raw=(zlib.crc32(data,0xFFFFFFFF)^0xFFFFFFFF)&0xFFFFFFFF\n"
        "    ok=ok and len(data)==u and raw==crc and nxt==s+20\n"
        "    sizes.append(str(u)); out+=data; pos+=nxt\n"
        "print(','.join(sizes), 'same' if ok and out==value else 'differ')\n";
    // The order must match sys.argv in the script: run, value, start position, block count,
    // algorithm.
    return PythonRun(script, {folder.File("run"), folder.File("value"), std::to_string(descriptor.StartPosition),
                              std::to_string(descriptor.BlockCount),
                              std::to_string(int(descriptor.CompressionAlgorithm))});
}

TEST(CompressedBLOBStreamTest, DefaultBlockSizeFollowsTheMode)
{
    const struct {
        // The modes sit on the edges of the ranges, so a limit that is off by one would show.
        uint8_t mode;
        int32_t blockSize;
    } cases[] = {{0, 102400}, {1, 524288}, {3, 524288}, {4, kMB}, {6, kMB}, {7, 1572864}, {9, 1572864}};
    for (const auto& c : cases) {
        TRUVMemoryStream base;
        TRUVCompressedBLOBStream blob(base, NewDescriptor(kCompressionZlib, c.mode), true, false);
        EXPECT_EQ(blob.Descriptor().BlockSize, c.blockSize) << int(c.mode);
        EXPECT_EQ(blob.BlockSize, c.blockSize);
    }
    TRUVMemoryStream base;
    // A block size that is given wins over the mode, which alone would choose 1 MB here.
    TRUVCompressedBLOBStream own(base, NewDescriptor(kCompressionZlib, 6, 4000), true, false);
    EXPECT_EQ(own.Descriptor().BlockSize, 4000);
}

TEST(CompressedBLOBStreamTest, StoredBlocksInflateWithPythonToTheValue)
{
    // 2621440 bytes at 1048576 per block make two full blocks and a last one of 524288.
    const std::vector<uint8_t> value = ValueBytes(2 * kMB + kMB / 2, 1);
    for (uint8_t algorithm : {kCompressionZlib, kCompressionBzip}) {
        TRUVTemporaryStream base;   // as the table layer uses it; spills to a file past 1 MB
        const TRUVBLOBDescriptor descriptor = StoreValue(base, NewDescriptor(algorithm, 6), value);
        EXPECT_EQ(descriptor.BlockCount, 3);
        EXPECT_EQ(descriptor.DataSize, int64_t(value.size()));
        const std::vector<uint8_t> run = AllBytes(base);
        const std::vector<StoredBlock> blocks = WalkChain(run, 0, 3);
        const int32_t expected[] = {kMB, kMB, kMB / 2};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(blocks[i].uncompressed, expected[i]);
            EXPECT_EQ(blocks[i].next, blocks[i].stored + 20);
        }
        // The run ends right after the last block, with nothing left behind it.
        EXPECT_EQ(int64_t(run.size()), blocks[2].position + blocks[2].next);
        EXPECT_EQ(PythonCheck(run, descriptor, value), "1048576,1048576,524288 same\n");

        // Opened from the returned descriptor and the base stream alone, the way a stored value
        // comes back. Pieces of 100000 do not divide the block size, so some reads span two
        // blocks.
        TRUVCompressedBLOBStream reopened(base, descriptor, false, false);
        EXPECT_EQ(ReadValue(reopened, 100000), value);
        EXPECT_GT(reopened.CompressionRate(), 0.0);
    }
}

TEST(CompressedBLOBStreamTest, AppendRewritesOnlyTheLastBlock)
{
    const std::vector<uint8_t> value = ValueBytes(2 * kMB + kMB / 2, 2);
    TRUVMemoryStream base;
    TRUVBLOBDescriptor descriptor = StoreValue(base, NewDescriptor(kCompressionZlib, 6), value);
    const std::vector<uint8_t> before = AllBytes(base);
    // Everything in front of this position belongs to the two full blocks, which the append must
    // not change.
    const int64_t lastHeader = WalkChain(before, 0, 3)[2].position;

    TRUVCompressedBLOBStream blob(base, descriptor, false, false);
    // Opening leaves the position at 0, and a compressed value refuses writes there, so the seek
    // to the end is needed first.
    blob.Seek(0, soFromEnd);
    const std::vector<uint8_t> tail = ValueBytes(10, 3);
    EXPECT_EQ(blob.Write(tail.data(), 10), 10);
    EXPECT_EQ(blob.Descriptor().BlockCount, 3);
    EXPECT_EQ(blob.Descriptor().DataSize, int64_t(value.size()) + 10);

    const std::vector<uint8_t> after = AllBytes(base);
    // Stops the test here if the run has shrunk, because the comparison below would otherwise read
    // past the end of after.
    ASSERT_GE(after.size(), size_t(lastHeader));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + lastHeader, after.begin()));
    const std::vector<StoredBlock> blocks = WalkChain(after, 0, 3);
    EXPECT_EQ(blocks[2].position, lastHeader);
    // 524288 bytes from the first write plus the 10 appended ones, all in one block that was
    // stored again at the same place.
    EXPECT_EQ(blocks[2].uncompressed, 524298);

    std::vector<uint8_t> expected = value;
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(ReadValue(blob), expected);
    // Appending across a block edge fills the last block and starts a new one.
    const std::vector<uint8_t> more = ValueBytes(kMB / 2, 4);
    // The last block has room for 1048576 - 524298 = 524278 bytes, so 10 of the 524288 go into a
    // fourth block.
    EXPECT_EQ(blob.Write(more.data(), int32_t(more.size())), int32_t(more.size()));
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(blob.Descriptor().BlockCount, 4);
    EXPECT_EQ(ReadValue(blob), expected);
    EXPECT_EQ(PythonCheck(AllBytes(base), blob.Descriptor(), expected), "1048576,1048576,1048576,10 same\n");
}

TEST(CompressedBLOBStreamTest, WritesInsideTheValueChangeNothingAndGapsAreZeros)
{
    const std::vector<uint8_t> value = ValueBytes(5000, 5);
    TRUVMemoryStream base;
    // With blocks of 2048 the 5000 bytes fill two blocks and put 904 bytes into a third, so the
    // later append has a partial block to complete.
    TRUVCompressedBLOBStream blob(base, NewDescriptor(kCompressionZlib, 1, 2048), true, false);
    ASSERT_EQ(blob.Write(value.data(), 5000), 5000);
    const std::vector<uint8_t> stored = AllBytes(base);

    blob.SetPosition(100);
    // A refused write is reported by the count 0 and not by an exception; the next checks show
    // that neither the stored bytes nor the size moved.
    EXPECT_EQ(blob.Write("xxxxx", 5), 0);
    EXPECT_EQ(AllBytes(base), stored);
    EXPECT_EQ(blob.GetSize(), 5000);

    // Three bytes past the end: the stream first grows to 5003 with zeros, then takes the 5 bytes,
    // which gives 5008.
    blob.SetPosition(5003);
    EXPECT_EQ(blob.Write("abcde", 5), 5);
    EXPECT_EQ(blob.GetSize(), 5008);
    EXPECT_EQ(blob.GetPosition(), 5008);
    std::vector<uint8_t> expected = value;
    // The length 8 is passed explicitly because the text begins with zero bytes; without it the
    // string would end at the first of them and be empty.
    for (char c : std::string("\0\0\0abcde", 8))
        expected.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(ReadValue(blob, 777), expected);
}

TEST(CompressedBLOBStreamTest, CutAtAndPastABlockEdge)
{
    const std::vector<uint8_t> value = ValueBytes(2 * kMB + kMB / 2, 6);
    TRUVMemoryStream original;
    const TRUVBLOBDescriptor descriptor = StoreValue(original, NewDescriptor(kCompressionZlib, 6), value);
    const std::vector<uint8_t> run = AllBytes(original);

    {   // At the edge: one block remains, the base stream keeps its length.
        TRUVMemoryStream base;
        Replace(base, run);
        TRUVCompressedBLOBStream blob(base, descriptor, false, false);
        // Moves the position to 2621440, so that the cut has to pull it back to the new end.
        blob.Seek(0, soFromEnd);
        blob.SetSize(kMB);
        EXPECT_EQ(blob.Descriptor().BlockCount, 1);
        EXPECT_EQ(blob.Descriptor().DataSize, kMB);
        EXPECT_EQ(blob.GetPosition(), kMB);
        // A cut on a block edge only drops entries from the header table. The bytes of the dropped
        // blocks stay in the base stream.
        EXPECT_EQ(blob.GetBaseStreamSize(), int64_t(run.size()));
        EXPECT_EQ(ReadValue(blob), std::vector<uint8_t>(value.begin(), value.begin() + kMB));
        // The descriptor counts one block, so loading stops after it and the leftover bytes behind
        // it are not looked at.
        TRUVCompressedBLOBStream reopened(base, blob.Descriptor(), false, false);
        EXPECT_EQ(reopened.GetSize(), kMB);
    }
    {   // One byte past it: two blocks, the second holding that byte.
        TRUVMemoryStream base;
        Replace(base, run);
        TRUVCompressedBLOBStream blob(base, descriptor, false, false);
        // 1048577 leaves a rest of 1 in the second block. That block is decoded, packed again with
        // its single byte and written at its old place.
        blob.SetSize(kMB + 1);
        EXPECT_EQ(blob.Descriptor().BlockCount, 2);
        const std::vector<uint8_t> after = AllBytes(base);
        const std::vector<StoredBlock> blocks = WalkChain(after, 0, 2);
        EXPECT_EQ(blocks[1].uncompressed, 1);
        EXPECT_EQ(blocks[1].next, blocks[1].stored + 20);
        // Unlike a cut on an edge, this one shortens the base stream to the end of the rewritten
        // block.
        EXPECT_EQ(int64_t(after.size()), blocks[1].position + blocks[1].next);
        const std::vector<uint8_t> expected(value.begin(), value.begin() + kMB + 1);
        EXPECT_EQ(ReadValue(blob), expected);
        EXPECT_EQ(PythonCheck(after, blob.Descriptor(), expected), "1048576,1 same\n");
        // The cut value grows again from its new end.
        blob.Seek(0, soFromEnd);
        // The second block grows from 1 byte to 100, which shows that the table and the cache were
        // brought in line with the cut.
        EXPECT_EQ(blob.Write(value.data() + kMB + 1, 99), 99);
        EXPECT_EQ(ReadValue(blob), std::vector<uint8_t>(value.begin(), value.begin() + kMB + 100));
    }
    {   // To nothing, then a new value in the same run.
        TRUVMemoryStream base;
        Replace(base, run);
        TRUVCompressedBLOBStream blob(base, descriptor, false, false);
        // Size 0 lies on a block edge, so no block is rewritten and the table becomes empty. The
        // next write then starts at the start position again.
        blob.SetSize(0);
        EXPECT_EQ(blob.Descriptor().BlockCount, 0);
        EXPECT_EQ(blob.GetSize(), 0);
        EXPECT_EQ(blob.Write("new", 3), 3);
        EXPECT_EQ(ReadValue(blob), (std::vector<uint8_t>{'n', 'e', 'w'}));
    }
}

TEST(CompressedBLOBStreamTest, ExtendingAddsZeroBytes)
{
    // Algorithm none takes a different path: SetSize writes the zeros straight to the base stream,
    // while the other two append compressed blocks.
    for (uint8_t algorithm : {kCompressionNone, kCompressionZlib, kCompressionBzip}) {
        TRUVMemoryStream base;
        TRUVCompressedBLOBStream blob(base, NewDescriptor(algorithm, 2, 1000), true, false);
        ASSERT_EQ(blob.Write("abc", 3), 3);
        // The zeros go in as pieces of 997, 1000 and 503 bytes. The first one completes the block
        // that holds abc, so three blocks result.
        blob.SetSize(2503);
        EXPECT_EQ(blob.GetSize(), 2503);
        std::vector<uint8_t> expected(2503, 0);
        std::memcpy(expected.data(), "abc", 3);
        EXPECT_EQ(ReadValue(blob, 600), expected) << int(algorithm);
        if (algorithm != kCompressionNone) {
            EXPECT_EQ(blob.Descriptor().BlockCount, 3);
            EXPECT_EQ(PythonCheck(AllBytes(base), blob.Descriptor(), expected), "1000,1000,503 same\n");
        }
    }
}

TEST(CompressedBLOBStreamTest, ValueAfterAStartPositionLeavesThePrefixAlone)
{
    const std::vector<uint8_t> prefix = {'P', 'R', 'E', 'F', 'I', 'X', '!'};
    const std::vector<uint8_t> value = ValueBytes(30000, 8);
    for (uint8_t algorithm : {kCompressionNone, kCompressionZlib}) {
        TRUVMemoryStream base;
        Replace(base, prefix);
        TRUVBLOBDescriptor start = NewDescriptor(algorithm, 5, 8192);
        // The value begins right behind the 7 prefix bytes. Header positions count from the
        // beginning of the base stream, so the chain walk starts at 7 as well.
        start.StartPosition = 7;
        const TRUVBLOBDescriptor descriptor = StoreValue(base, start, value);
        const std::vector<uint8_t> run = AllBytes(base);
        EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), run.begin()));
        TRUVCompressedBLOBStream blob(base, descriptor, false, false);
        EXPECT_EQ(blob.GetSize(), 30000);
        EXPECT_EQ(ReadValue(blob, 5000), value);
        // Stands at 29990, so the request for 20 bytes can deliver only the 10 that are left.
        blob.Seek(-10, soFromEnd);
        uint8_t last[20];
        EXPECT_EQ(blob.Read(last, 20), 10);
        EXPECT_EQ(0, std::memcmp(last, value.data() + 29990, 10));
        // A target in front of the value stops at its beginning and does not reach into the
        // prefix.
        EXPECT_EQ(blob.Seek(-5, soFromBeginning), 0);
        if (algorithm == kCompressionZlib) {
            // 30000 bytes are three blocks of 8192, together 24576, and a last one of 5424.
            EXPECT_EQ(PythonCheck(run, descriptor, value), "8192,8192,8192,5424 same\n");
        } else {
            EXPECT_EQ(blob.CompressionRate(), 0.0);
            // Without compression the base stream holds the plain value behind the prefix, with no
            // headers.
            EXPECT_EQ(std::vector<uint8_t>(run.begin() + 7, run.end()), value);
        }
    }
}

TEST(CompressedBLOBStreamTest, CompressionRateIsThePercentSaved)
{
    // Find a 1000-byte value that zlib level 9 stores in exactly 250 bytes.
    std::mt19937 random(42);
    std::vector<uint8_t> noise(1000);
    for (auto& b : noise)
        b = static_cast<uint8_t>(random());
    std::vector<uint8_t> value;
    // Each turn makes one more leading byte noise and leaves the rest as the letter a, so the
    // packed size climbs in small steps. The search ends at the first candidate that packs to
    // exactly 250 bytes.
    for (int noisy = 0; noisy <= 1000 && value.empty(); ++noisy) {
        std::vector<uint8_t> candidate(1000, 'a');
        std::copy(noise.begin(), noise.begin() + noisy, candidate.begin());
        std::vector<uint8_t> packed;
        ASSERT_TRUE(CompressBuffer(kCompressionZlib, 9, candidate.data(), 1000, packed));
        if (packed.size() == 250)
            value = candidate;
    }
    // Fails here if no candidate hit 250, because the figures below would mean nothing without
    // one.
    ASSERT_FALSE(value.empty());
    TRUVMemoryStream base;
    const TRUVBLOBDescriptor descriptor = StoreValue(base, NewDescriptor(kCompressionZlib, 9, 4096), value);
    TRUVCompressedBLOBStream blob(base, descriptor, false, false);
    // 250 and not 270: the block's 20-byte header does not count as stored size. The rate is (1 -
    // 250 / 1000) x 100 = 75.
    EXPECT_EQ(blob.StoredSize(), 250);
    EXPECT_DOUBLE_EQ(blob.CompressionRate(), 75.0);
}

class CompressedBLOBDamageTest : public ::testing::Test {
protected:
    // Builds an intact run of three blocks (1 MB, 1 MB, 512 KB) for each test. The tests change
    // copies of it and use blocks to find the fields.
    void SetUp() override
    {
        value = ValueBytes(2 * kMB + kMB / 2, 9);
        TRUVMemoryStream base;
        descriptor = StoreValue(base, NewDescriptor(kCompressionZlib, 6), value);
        run = AllBytes(base);
        blocks = WalkChain(run, 0, 3);
    }
    std::vector<uint8_t> value;
    TRUVBLOBDescriptor descriptor;
    std::vector<uint8_t> run;
    std::vector<StoredBlock> blocks;
};

TEST_F(CompressedBLOBDamageTest, DamagedCrcFailsOnlyTheDamagedBlock)
{
    std::vector<uint8_t> damaged = run;
    // Offset 8 in the header is the CRC. Opening checks only sizes and offsets, so the stream
    // still opens and the damage shows when the block is decoded.
    damaged[blocks[2].position + 8] ^= 0x01;
    TRUVMemoryStream base;
    Replace(base, damaged);
    TRUVCompressedBLOBStream blob(base, descriptor, false, false);
    std::vector<uint8_t> firstTwo(2 * kMB);
    EXPECT_EQ(blob.Read(firstTwo.data(), 2 * kMB), 2 * kMB);
    EXPECT_TRUE(std::equal(firstTwo.begin(), firstTwo.end(), value.begin()));
    uint8_t byte;
    // The position now stands at 2 MB, the first byte of the third block, so one byte is enough to
    // have the whole block decoded and refused.
    EXPECT_EQ(NativeErrorOf([&] { blob.Read(&byte, 1); }), 10089);
    // Going back to an intact block must work after the failure: the failed decode left nothing
    // marked as cached, so the second block is decoded afresh.
    blob.SetPosition(kMB + 5);
    EXPECT_EQ(blob.Read(&byte, 1), 1);
    EXPECT_EQ(byte, value[kMB + 5]);
}

TEST_F(CompressedBLOBDamageTest, RepairModeOpensTheWholeBlocksOfAShortRun)
{
    // Cut inside the third header, and inside the third block's data.
    for (int64_t cut : {blocks[2].position + 12, blocks[2].position + 20 + blocks[2].stored / 2}) {
        const std::vector<uint8_t> shortRun(run.begin(), run.begin() + cut);
        TRUVMemoryStream base;
        Replace(base, shortRun);
        TRUVCompressedBLOBStream repaired(base, descriptor, false, true);
        EXPECT_EQ(repaired.Descriptor().BlockCount, 2);
        EXPECT_EQ(repaired.GetSize(), 2 * kMB);
        EXPECT_EQ(ReadValue(repaired, 65536), std::vector<uint8_t>(value.begin(), value.begin() + 2 * kMB));
    }
    {   // Without repair mode the short header is refused on opening...
        TRUVMemoryStream base;
        Replace(base, std::vector<uint8_t>(run.begin(), run.begin() + blocks[2].position + 12));
        EXPECT_EQ(NativeErrorOf([&] { TRUVCompressedBLOBStream blob(base, descriptor, false, false); }), 10082);
    }
    {   // ...and short data when the block is read.
        TRUVMemoryStream base;
        // Leaves the 20 header bytes and 10 bytes of data. The header is whole and consistent, so
        // opening succeeds; the missing data is noticed when ReadBlock compares the stored size
        // with the base stream.
        Replace(base, std::vector<uint8_t>(run.begin(), run.begin() + blocks[2].position + 30));
        TRUVCompressedBLOBStream blob(base, descriptor, false, false);
        blob.SetPosition(2 * kMB);
        uint8_t byte;
        EXPECT_EQ(NativeErrorOf([&] { blob.Read(&byte, 1); }), 10086);
    }
}

TEST_F(CompressedBLOBDamageTest, DamagedHeaderFieldsAreRefused)
{
    // A case overwrites width bytes at offset inside the header of block with value. In onOpen and
    // onRead, 0 stands for no error; a case refused on opening never gets to the read.
    struct Case {
        const char* what;
        size_t block, offset;
        int64_t value;
        int width;
        int32_t onOpen, onRead;
    };
    // A changed stored size no longer agrees with the next offset, which must be that size + 20,
    // so opening refuses it. A last block claiming 1000 bytes is within the allowed range and
    // opens; its data then decodes to more than 1000, which gives 10087.
    const Case cases[] = {
        {"stored size past the run", 2, 0, 0x7FFFFFF0, 4, 10084, 0},
        {"negative stored size", 1, 0, -5, 4, 10084, 0},
        {"uncompressed size above the block", 2, 4, 0x7FFFFFF0, 4, 10084, 0},
        {"short middle block", 0, 4, 1000, 4, 10084, 0},
        {"last block shorter than stored", 2, 4, 1000, 4, 0, 10087},
        {"next offset wrong", 0, 12, -100, 8, 10084, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = run;
        const size_t at = blocks[c.block].position + c.offset;
        // Writes the value little-endian, lowest byte first. The unsigned conversion makes -5 and
        // -100 come out in two's complement at either width.
        for (int i = 0; i < c.width; ++i)
            damaged[at + i] = static_cast<uint8_t>(uint64_t(c.value) >> (8 * i));
        TRUVMemoryStream base;
        Replace(base, damaged);
        // Stays null when the constructor throws, which is how the read check below is skipped for
        // cases refused on opening.
        std::unique_ptr<TRUVCompressedBLOBStream> blob;
        EXPECT_EQ(NativeErrorOf([&] { blob = std::make_unique<TRUVCompressedBLOBStream>(base, descriptor, false, false); }),
                  c.onOpen)
            << c.what;
        if (blob) {
            EXPECT_EQ(NativeErrorOf([&] { ReadValue(*blob); }), c.onRead) << c.what;
        }
    }
}

TEST(CompressedBLOBStreamTest, RandomDamageGivesEngineErrorsWithinTheCap)
{
    // A small block size keeps each round quick; the whole loop takes about a
    // second.
    const int32_t blockSize = 16384;
    const int kRounds = 300;
    const std::vector<uint8_t> value = ValueBytes(100000, 10);
    // One generator with a fixed seed drives both algorithms, so a failing round comes back on the
    // next run. Adding or removing a draw changes all the rounds that follow.
    std::mt19937 random(1234);
    for (uint8_t algorithm : {kCompressionZlib, kCompressionBzip}) {
        TRUVMemoryStream original;
        const TRUVBLOBDescriptor descriptor = StoreValue(original, NewDescriptor(algorithm, 1, blockSize), value);
        const std::vector<uint8_t> run = AllBytes(original);
        int failures = 0;
        // Any engine block or heap buffer larger than the run or one block
        // would be an allocation the stored sizes asked for without checking.
        const size_t cap = std::max(run.size(), size_t(blockSize)) + 4096;
        // Allocated before tracking starts, so it does not count. The value takes 7 blocks; if
        // damage makes the last one claim a full block, up to 114688 bytes are read, which still
        // fits in the 116384 reserved here.
        std::vector<uint8_t> back(value.size() + blockSize);
        for (int round = 0; round < kRounds; ++round) {
            std::vector<uint8_t> damaged = run;
            switch (random() % 3) {
            case 0:   // flip a few bytes anywhere
                // The mask is between 1 and 255 and never 0, so each step really changes the byte
                // it hits.
                for (int i = 0, n = 1 + int(random() % 4); i < n; ++i)
                    damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
                break;
            case 1:   // cut the run short
                // The new length is between 0 and one less than the old one, so at least one byte
                // is lost and the run may become empty.
                damaged.resize(random() % damaged.size());
                break;
            default:  // overwrite a header field with a random word
                {
                    // Walked on the intact run, because the offsets in a damaged one could lead
                    // outside the buffer.
                    const std::vector<StoredBlock> blocks = WalkChain(run, 0, descriptor.BlockCount);
                    const StoredBlock& block = blocks[random() % blocks.size()];
                    const uint32_t word = random();
                    // The offset inside the header is at most 4 x 4 + 3 = 19, so only header bytes
                    // are overwritten and never the block's data.
                    for (int i = 0; i < 4; ++i)
                        damaged[block.position + 4 * (random() % 5) + i] = static_cast<uint8_t>(word >> (8 * i));
                }
            }
            TRUVMemoryStream base;
            Replace(base, damaged);
            gLargestAllocation = 0;
            // Switched on after the base stream is filled, so only what opening and reading the
            // BLOB request is measured.
            gTrackAllocations = true;
            // The base stream's block is live too: room for it and one more.
            MemoryManager.SetMemoryLimit(static_cast<int32_t>(MemoryManager.Allocated() + cap * 2));
            try {
                TRUVCompressedBLOBStream blob(base, descriptor, false, random() % 2 == 0);
                // Holds for any run that opens, because the header check allows no block more than
                // one block size of data.
                EXPECT_LE(blob.GetSize(), descriptor.BlockCount * blockSize);
                const int32_t piece = 1 + int32_t(random() % 30000);
                // A read may end with fewer bytes than the value had, as repair mode can open a
                // shorter one. A count of 0 ends the loop, and the content is not compared here.
                for (size_t done = 0; done < value.size();) {
                    const int32_t n = blob.Read(back.data() + done, piece);
                    if (n <= 0)
                        break;
                    done += size_t(n);
                }
            } catch (const ERUVException& e) {
                ++failures;
                EXPECT_NE(e.NativeError(), 30004) << e.what();
                EXPECT_TRUE(e.NativeError() >= 10079 && e.NativeError() <= 10103) << e.what();
            }
            // The limit and the tracking are process-wide, so they are reset before the next round
            // and before other tests run. This also happens after a caught error.
            MemoryManager.SetMemoryLimit(0);
            gTrackAllocations = false;
            EXPECT_LE(gLargestAllocation.load(), cap);
        }
        // More than 100 of the 300 rounds must raise an error; otherwise the damage would hardly
        // be reaching the checks.
        EXPECT_GT(failures, kRounds / 3);
    }
}

// A block header may claim any uncompressed size; the decoder's output grows
// only with what the stored bytes really decode to.
TEST(CompressedBLOBStreamTest, AHugeClaimedBlockSizeCostsOnlyWhatDecodes)
{
    for (const uint8_t algorithm : {kCompressionZlib, kCompressionBzip}) {
        std::vector<uint8_t> packed;
        const std::vector<uint8_t> zeros(4096, 0);
        ASSERT_TRUE(CompressBuffer(algorithm, 9, zeros.data(), int32_t(zeros.size()), packed));
        packed.resize(10);  // ten stored bytes of a real stream
        // Close to the int32 limit of 2147483647 but still positive, so the sign checks let it
        // through.
        constexpr int32_t kClaim = 2000000000;
        // The CRC field stays 0: decoding fails before any checksum is compared. Sizes and next
        // offset are filled in consistently so that the header passes the check on opening.
        std::vector<uint8_t> run(TRUVCompressedStreamBlockHeaderSize, 0);
        StoreInt32LE(run.data(), int32_t(packed.size()));
        StoreInt32LE(run.data() + 4, kClaim);
        StoreInt64LE(run.data() + 12, int64_t(packed.size()) + TRUVCompressedStreamBlockHeaderSize);
        run.insert(run.end(), packed.begin(), packed.end());
        TRUVMemoryStream base;
        Replace(base, run);
        // The block size equals the claimed size. With a smaller one the header would be refused
        // on opening and the decoder never reached.
        TRUVBLOBDescriptor descriptor = NewDescriptor(algorithm, 9, kClaim);
        descriptor.BlockCount = 1;
        descriptor.DataSize = kClaim;
        gLargestAllocation = 0;
        gTrackAllocations = true;
        std::vector<uint8_t> piece(4096);
        const int32_t error = NativeErrorOf([&] {
            TRUVCompressedBLOBStream blob(base, descriptor, false, false);
            blob.Read(piece.data(), int32_t(piece.size()));
        });
        gTrackAllocations = false;
        // The ten bytes are the beginning of a longer stream, so the decoder runs out of input and
        // the read reports a failed decompression.
        EXPECT_EQ(error, 10087) << int(algorithm);
        // At most 1 MB in a single request, against the 2000000000 bytes the header claims. This
        // also covers the 4096-byte piece allocated after tracking began.
        EXPECT_LE(gLargestAllocation.load(), size_t(1) << 20) << int(algorithm);
    }
}

// Reading in small pieces decodes each block once (every decode reads the
// block's stored bytes into one engine memory block).
TEST(CompressedBLOBStreamTest, SmallReadsDecodeEachBlockOnce)
{
    TRUVMemoryStream base;
    const std::vector<uint8_t> value = ValueBytes(200000, 7);
    const TRUVBLOBDescriptor descriptor = StoreValue(base, NewDescriptor(kCompressionZlib, 6, 65536), value);
    TRUVCompressedBLOBStream blob(base, descriptor, false, false);
    std::vector<uint8_t> back(value.size());
    // Taken after blob is open, so the calls made by storing and loading do not enter the
    // difference.
    const int32_t before = MemoryManager.GetMemCalls();
    for (size_t done = 0; done < back.size();) {
        // 200 reads of 1000 bytes over blocks of 65536. Some reads span two blocks, but the
        // position only moves forward, so a block that was left is not needed again.
        const int32_t n = blob.Read(back.data() + done, 1000);
        ASSERT_GT(n, 0);
        done += size_t(n);
    }
    EXPECT_EQ(back, value);
    // 200000 bytes are three blocks of 65536 and one of 3392, hence 4. Without the cached block
    // there would be at least one decode for each read.
    EXPECT_LE(MemoryManager.GetMemCalls() - before, 4) << "one decode per block";
}

// The Python script can decode only zlib and bz2, so this algorithm is checked by reading the
// value back through the stream itself.
TEST(CompressedBLOBStreamTest, PpmdBlobsRoundTrip)
{
    TRUVMemoryStream base;
    // 5000 bytes more than the 1 MB block that mode 5 chooses, so the value takes two blocks.
    const std::vector<uint8_t> value = ValueBytes(kMB + 5000, 4);
    const TRUVBLOBDescriptor descriptor = StoreValue(base, NewDescriptor(kCompressionPPM, 5), value);
    EXPECT_EQ(descriptor.BlockCount, 2);
    TRUVCompressedBLOBStream reopened(base, descriptor, false, false);
    EXPECT_EQ(ReadValue(reopened, 70000), value);
}

TEST(CompressedBLOBStreamTest, OpeningChecksTheBaseStream)
{
    TRUVMemoryStream base;
    Replace(base, ValueBytes(100, 1));
    TRUVBLOBDescriptor raw = NewDescriptor(kCompressionNone, 0, 4096);
    // One byte more than the base stream holds, the smallest mismatch that must be refused.
    raw.DataSize = 101;
    EXPECT_EQ(NativeErrorOf([&] { TRUVCompressedBLOBStream blob(base, raw, false, false); }), 10081);
    // Repair mode opens it and reads what is there.
    TRUVCompressedBLOBStream repaired(base, raw, false, true);
    // GetSize still reports the 101 bytes of the descriptor; the read loop gets 100 and then 0,
    // and the result is cut to what arrived.
    EXPECT_EQ(ReadValue(repaired).size(), 100u);

    // An existing BLOB without a block size. The default applies only to new ones, so this is
    // refused before any header is read.
    TRUVBLOBDescriptor packed = NewDescriptor(kCompressionZlib, 6, 0);
    packed.BlockCount = 1;
    EXPECT_EQ(NativeErrorOf([&] { TRUVCompressedBLOBStream blob(base, packed, false, false); }), 10079);
}

}  // namespace
}  // namespace ruv
