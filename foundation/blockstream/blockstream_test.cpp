// Block-compressed streams: checked against Python's zlib both ways, the
// format's edge cases, progress, and damaged input.
#include "foundation/blockstream/blockstream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

namespace zt::blockstream {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds compressible text from the ten words. std::mt19937 gives a fixed sequence for a seed, so
// calling again with the same arguments yields the same bytes, and the tests use that to restate
// their expected output instead of keeping a copy. The last word is cut by resize when it runs
// past size.
Bytes TextBytes(std::size_t size, unsigned seed = 1) {
  static const char* const words[] = {"note ", "body ", "paragraph ", "the ", "of ", "{\\b bold} ",
                                      "and ", "calendar ", "\\par\r\n", "zentavo "};
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < size) {
    const char* word = words[random() % 10];
    out.insert(out.end(), word, word + std::strlen(word));
  }
  out.resize(size);
  return out;
}

// Takes the low 8 bits of each draw. Deflate cannot shrink such data, so a block of it has to come
// out stored, with a negative length.
Bytes RandomBytes(std::size_t size, unsigned seed = 7) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& byte : out) byte = static_cast<std::uint8_t>(random());
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Encodes a length field by hand, low byte first, so that the damage cases can hold lengths
// Compress would not write. The cast to unsigned keeps the two's complement pattern and makes the
// shifts well defined: -5 becomes FB FF FF FF, and 65537 becomes 01 00 01 00.
Bytes Field(std::int32_t length) {
  const auto value = static_cast<std::uint32_t>(length);
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Calls zlib directly instead of Compress, so a block can hold more than 65536 bytes of data.
// compressBound sizes the buffer for the worst case; compress2 then overwrites size with the real
// length, which both the resize and the length field depend on.
Bytes ZlibBlock(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes packed(size);
  compress2(packed.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
  packed.resize(size);
  return Concat({Field(static_cast<std::int32_t>(size)), packed});
}

// Compresses between two separate streams with a fresh algorithm object. The tests take this as
// the expected result for the tool and for compression in place.
Bytes Compressed(const Bytes& input, std::uint8_t mode = 1) {
  MemoryStream source(input);
  MemoryStream dest;
  TCompAlgo_Zip algo(0);
  algo.SetCompressionMode(mode);
  algo.Compress(source, dest, source.size());
  return dest.bytes();
}

// The lengths of the blocks of a stream, in order.
std::vector<std::int32_t> BlockLengths(const Bytes& stream) {
  std::vector<std::int32_t> lengths;
  std::size_t pos = 0;
  // Stops when fewer than 4 bytes remain, so a trailing fragment of a length field is not counted.
  while (pos + 4 <= stream.size()) {
    std::int32_t length;
    // memcpy avoids an unaligned read. It takes the bytes in host order, so the walk presumes a
    // little-endian machine.
    std::memcpy(&length, stream.data() + pos, 4);
    lengths.push_back(length);
    // Steps over the field and the block's bytes: a length of -65536 moves pos on by 4 + 65536 =
    // 65540. Widening to 64 bits before negating keeps INT32_MIN from overflowing.
    pos += 4 + static_cast<std::size_t>(length < 0 ? -static_cast<std::int64_t>(length) : length);
  }
  return lengths;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement. The Python
// script or the tool started next therefore finds the whole file.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::string kScript = std::string(ZT_TEST_DATA_DIR) + "/zlib_blocks.py";

TEST(BlockStreamReference, PythonInflatesEveryModeAndBuildsStreamsWeRead) {
  TestTempDir dir;
  // Text blocks, one random block in the middle, and a short tail.
  const Bytes input = Concat({TextBytes(2 * 65536, 3), RandomBytes(65536), TextBytes(1000, 4)});
  // The input makes four blocks: two of text, the random one, and a text tail of 1000 bytes. The
  // expected "ok 3 1" agrees with three deflated blocks and one stored block.
  WriteFile(dir.file("input"), input);
  for (std::uint8_t mode : {0, 1, 2, 3, 9}) {
    SCOPED_TRACE(int(mode));
    const Bytes stream = Compressed(input, mode);
    WriteFile(dir.file("stream"), stream);
    EXPECT_EQ(RunPythonFile(kScript, {"verify", dir.file("stream"), dir.file("input")}).output, "ok 3 1\n");
  }

  // A stream written by Python at levels 9, 6, 5, 1 reads back through both
  // entry points.
  const Bytes longer = Concat({TextBytes(4 * 65536 + 17, 5), RandomBytes(300)});
  // 4 * 65536 + 17 + 300 bytes is four full blocks and a tail of 317 bytes, in which text and
  // random bytes share a block.
  WriteFile(dir.file("longer"), longer);
  ASSERT_EQ(RunPythonFile(kScript, {"build", dir.file("longer"), dir.file("built")}).output, "built\n");
  MemoryStream built(ReadFile(dir.file("built")));
  MemoryStream out;
  TCompAlgo_Zip algo(0);
  algo.Decompress(built, out, built.size());
  EXPECT_EQ(out.bytes(), longer);
  MemoryStream again;
  // built is passed on without resetting its position, since both entry points take the blocks
  // from the stream's start.
  EXPECT_TRUE(DecompressIfNeeded(built, again));
  EXPECT_EQ(again.bytes(), longer);
}

TEST(BlockStreamReference, DriverExitStatuses) {
  TestTempDir dir;
  const Bytes input = TextBytes(70000);
  WriteFile(dir.file("in"), input);
  // 70000 bytes need two blocks, so the tool has to go past a block boundary. This is an ASSERT
  // because the steps below read the file it writes.
  ASSERT_EQ(RunProgram({BLOCKSTREAM_TOOL, "compress", "3", dir.file("in"), dir.file("z")}).exitCode, 0);
  EXPECT_EQ(ReadFile(dir.file("z")), Compressed(input, 3));
  EXPECT_EQ(RunProgram({BLOCKSTREAM_TOOL, "decompress", dir.file("z"), dir.file("back")}).exitCode, 0);
  EXPECT_EQ(ReadFile(dir.file("back")), input);
  WriteFile(dir.file("rich"), Concat({Bytes{'-', '8'}, input}));
  // The leading "-8" marks native rich text, so the tool copies the file unchanged and reports
  // that with status 10 instead of 0.
  EXPECT_EQ(RunProgram({BLOCKSTREAM_TOOL, "decompress", dir.file("rich"), dir.file("same")}).exitCode, 10);
  EXPECT_EQ(ReadFile(dir.file("same")), ReadFile(dir.file("rich")));
  EXPECT_EQ(RunProgram({BLOCKSTREAM_TOOL, "compress", "x", dir.file("in"), dir.file("z")}).exitCode, 2);
}

TEST(BlockStreamFormat, EdgeCases) {
  // Block sizes of the output.
  {
    // Exactly BlockSize bytes must give one block, with no empty block after it; one byte more
    // must start a second.
    const auto one = BlockLengths(Compressed(TextBytes(65536)));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_GT(one[0], 0);
    const Bytes two = Compressed(TextBytes(65537));
    ASSERT_EQ(BlockLengths(two).size(), 2u);
    MemoryStream source(two);
    MemoryStream dest;
    TCompAlgo_Zip(0).Decompress(source, dest, source.size());
    EXPECT_EQ(dest.bytes(), TextBytes(65537));
  }
  // Random bytes: only stored blocks, the input plus 4 bytes a block.
  {
    // 196613 bytes make three full blocks and one of 5 bytes. Four length fields add the 16 bytes
    // checked below.
    const Bytes input = RandomBytes(3 * 65536 + 5);
    const Bytes stream = Compressed(input);
    const std::vector<std::int32_t> expected = {-65536, -65536, -65536, -5};
    EXPECT_EQ(BlockLengths(stream), expected);
    EXPECT_EQ(stream.size(), input.size() + 16);
  }
  // Empty input: nothing written, 0 % twice.
  {
    MemoryStream source;
    // dest starts with old bytes to show that Compress empties it even when there is nothing to
    // write.
    MemoryStream dest(Bytes{1, 2, 3});
    TCompAlgo_Zip algo(5);
    std::vector<std::pair<int, int>> events;
    algo.OnCompressProgress = [&](std::int32_t tag, std::int32_t percent) { events.emplace_back(tag, percent); };
    algo.Compress(source, dest, 0);
    EXPECT_EQ(dest.size(), 0);
    // With no blocks, the two events are the one after the last block, where a total of 0 counts
    // as 0 %, and the closing 0.
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{5, 0}, {5, 0}}));
  }

  // DecompressIfNeeded on inputs that are not block streams.
  struct PassThrough {
    const char* name;
    Bytes input;
  };
  const std::string rtf = "{\\rtf1\\ansi hello}";
  // Each input reaches the plain copy by its own route. The first is recognised by its marker. The
  // bare marker is too short for that test and then fails as a cut length field, as does the
  // single byte. The RTF text begins 7B 5C 72 74, which reads as the length 0x74725C7B, far above
  // 65536.
  const PassThrough cases[] = {
      {"native rich text", Concat({Bytes{'-', '8'}, TextBytes(100)})},
      {"just the marker", Bytes{'-', '8'}},
      {"RTF", Bytes(rtf.begin(), rtf.end())},
      {"one byte", Bytes{'x'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream source(c.input);
    MemoryStream dest;
    EXPECT_FALSE(DecompressIfNeeded(source, dest));
    EXPECT_EQ(dest.bytes(), c.input);
  }

  // IsCompressedStream and its positions.
  {
    MemoryStream marker(Bytes{'-', '8', 'x'});
    // Starting at the end shows that the test reads from the beginning whatever the position was.
    marker.setPosition(3);
    EXPECT_FALSE(IsCompressedStream(&marker));
    EXPECT_EQ(marker.position(), 0);
    MemoryStream other(Bytes{'-', '9', 'x'});
    EXPECT_TRUE(IsCompressedStream(&other));
    EXPECT_EQ(other.position(), 2);
    MemoryStream shortOne(Bytes{'-', '8'});
    shortOne.setPosition(1);
    EXPECT_TRUE(IsCompressedStream(&shortOne));
    // A stream of 2 bytes or fewer is not examined, so its position stays where the caller put it.
    EXPECT_EQ(shortOne.position(), 1);
    EXPECT_TRUE(IsCompressedStream(nullptr));
  }

  // Every mode, including an unknown one, round-trips through both entry
  // points, also in place.
  const Bytes input = Concat({TextBytes(150000, 9), RandomBytes(70000)});
  // The input is 220000 bytes. Its third block changes from text to random bytes after 18928
  // bytes, and the last block, of 23392 bytes, is wholly random, so one stream covers pure and
  // mixed blocks.
  for (std::uint8_t mode : {0, 1, 2, 3, 200}) {
    SCOPED_TRACE(int(mode));
    TCompAlgo_Zip algo(0);
    algo.SetCompressionMode(mode);
    EXPECT_EQ(algo.GetCompressionMode(), mode);
    MemoryStream stream(input);
    // Source and destination are the same object here. The result must equal that of two separate
    // streams, which fails if output overwrites input not yet read.
    algo.Compress(stream, stream, stream.size());
    EXPECT_EQ(stream.bytes(), Compressed(input, mode));
    MemoryStream inflated;
    EXPECT_TRUE(DecompressIfNeeded(stream, inflated));
    EXPECT_EQ(inflated.bytes(), input);
    algo.Decompress(stream, stream, stream.size());
    EXPECT_EQ(stream.bytes(), input);
  }
}

TEST(BlockStreamFormat, ModesLevelsAndProgress) {
  TCompAlgo_Zip algo(0);
  EXPECT_EQ(algo.GetCompressionMode(), 1);
  EXPECT_EQ(algo.BlockSize, 65536);
  // -1 is zlib's Z_DEFAULT_COMPRESSION; modes 4 and 255 show that unknown values fall back to it.
  const std::pair<int, int> levels[] = {{0, 9}, {1, -1}, {2, 5}, {3, 1}, {4, -1}, {255, -1}};
  for (auto [mode, level] : levels) {
    algo.SetCompressionMode(static_cast<std::uint8_t>(mode));
    EXPECT_EQ(algo.ZlibLevel(), level) << mode;
  }
  TCompressAlgo* base = &algo;
  // Goes through the base pointer because TCompressAlgo's own setter ignores the value and its
  // getter returns 1; reading back 2 proves that the overrides are reached.
  base->SetCompressionMode(2);
  EXPECT_EQ(base->GetCompressionMode(), 2);

  // Halves go to the even neighbour.
  const int percents[][3] = {{0, 0, 0}, {3, 1, 33}, {3, 2, 67}, {200, 1, 0}, {200, 3, 2},
                             {8, 1, 12}, {8, 3, 38}, {8, 5, 62}, {40, 1, 2}, {1, 1, 100}};
  // Each row is total, done, expected. 1 of 200 is 0.5 and gives 0, 3 of 200 is 1.5 and gives 2,
  // and 5 of 8 is 62.5 and gives 62.
  for (const auto& p : percents) EXPECT_EQ(ProgressPercent(p[0], p[1]), p[2]) << p[0] << " " << p[1];

  // A three-block input: 0, 33, 67, 100, 0, both ways.
  std::vector<int> compressEvents;
  std::vector<int> decompressEvents;
  TCompAlgo_Zip tagged(42);
  tagged.OnCompressProgress = [&](std::int32_t tag, std::int32_t percent) {
    EXPECT_EQ(tag, 42);
    compressEvents.push_back(percent);
  };
  tagged.OnDecompressProgress = [&](std::int32_t, std::int32_t percent) { decompressEvents.push_back(percent); };
  MemoryStream stream(TextBytes(3 * 65536));
  tagged.Compress(stream, stream, stream.size());
  EXPECT_EQ(compressEvents, (std::vector<int>{0, 33, 67, 100, 0}));
  EXPECT_TRUE(decompressEvents.empty());
  tagged.Decompress(stream, stream, stream.size());
  // Decompress counts stored bytes, so the steps between blocks depend on how far each block
  // shrank. Only the count and the fixed points are checked: 0 first, 100 after the third block, 0
  // last.
  ASSERT_EQ(decompressEvents.size(), 5u);
  EXPECT_EQ(decompressEvents.front(), 0);
  EXPECT_EQ(decompressEvents[3], 100);
  EXPECT_EQ(decompressEvents.back(), 0);
}

TEST(BlockStreamDamage, ErrorsAndPassThrough) {
  const Bytes good = ZlibBlock(TextBytes(1000));
  // Its deflated length is far below 65536, so it passes the length check and can fail only while
  // inflating.
  const Bytes tooBig = ZlibBlock(TextBytes(65537));
  enum Error { kCannotUncompress, kReadError };
  struct Damaged {
    const char* name;
    Bytes stream;
    Error error;
  };
  // The two cases just above 65536 carry all the bytes they announce, so only the BlockSize limit
  // can reject them. INT32_MIN has no positive counterpart in 32 bits, so it tests how the
  // absolute value is taken. Length 0 counts as a zlib stream, and no bytes at all are not a valid
  // one. Cases that begin with good fail only after one block has been inflated.
  const Damaged cases[] = {
      {"compressed length above 65536", Concat({Field(65537), Bytes(65537, 0)}), kCannotUncompress},
      {"stored length above 65536", Concat({Field(-65537), Bytes(65537, 0)}), kCannotUncompress},
      {"smallest length", Concat({Field(INT32_MIN), Bytes(10, 0)}), kCannotUncompress},
      {"largest length", Concat({Field(INT32_MAX), Bytes(10, 0)}), kCannotUncompress},
      {"length past the end", Concat({Field(500), Bytes(100, 0)}), kCannotUncompress},
      {"stored past the end", Concat({good, Field(-500), Bytes(499, 0)}), kCannotUncompress},
      {"cut inside a block", Bytes(good.begin(), good.end() - 1), kCannotUncompress},
      {"inflates past 65536", tooBig, kCannotUncompress},
      {"not deflate data", Concat({Field(6), Bytes{1, 2, 3, 4, 5, 6}}), kCannotUncompress},
      {"empty compressed block", Field(0), kCannotUncompress},
      {"cut inside the first length", Bytes{1, 0, 0}, kReadError},
      {"cut inside a later length", Concat({good, Bytes{1, 0}}), kReadError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Straight into a separate destination: the error itself.
    {
      MemoryStream source(c.stream);
      MemoryStream dest;
      TCompAlgo_Zip algo(0);
      std::vector<int> events;
      algo.OnDecompressProgress = [&](std::int32_t, std::int32_t percent) { events.push_back(percent); };
      if (c.error == kCannotUncompress) {
        try {
          algo.Decompress(source, dest, source.size());
          ADD_FAILURE() << "no error";
        } catch (const CannotUncompress& error) {
          EXPECT_STREQ(error.what(), "Cannot Uncompress.");
        }
      } else {
        EXPECT_THROW(algo.Decompress(source, dest, source.size()), StreamReadError);
      }
      ASSERT_FALSE(events.empty());
      // The closing 0 must arrive even when Decompress throws, so that a progress display is reset
      // after an error.
      EXPECT_EQ(events.back(), 0);
    }
    // In place: the stream is left as it was.
    {
      MemoryStream stream(c.stream);
      // The result replaces the stream only after the last block. The cases with a good first
      // block would show a partial overwrite here.
      EXPECT_ANY_THROW(TCompAlgo_Zip(0).Decompress(stream, stream, stream.size()));
      EXPECT_EQ(stream.bytes(), c.stream);
    }
    // Through DecompressIfNeeded: no error, the source's bytes.
    {
      MemoryStream source(c.stream);
      MemoryStream dest;
      // source is at position 0, so the fallback copy, which starts from the position at the call,
      // is the whole stream.
      EXPECT_FALSE(DecompressIfNeeded(source, dest));
      EXPECT_EQ(dest.bytes(), c.stream);
    }
  }

  // A size that stops inside the stream is honoured: the rest is not read.
  const Bytes two = Concat({good, good});
  MemoryStream source(two);
  MemoryStream dest;
  // The size covers the first of two equal blocks, so 1000 bytes come out and not 2000.
  TCompAlgo_Zip(0).Decompress(source, dest, static_cast<std::int32_t>(good.size()));
  EXPECT_EQ(dest.bytes(), TextBytes(1000));
  // Compress of more bytes than the source has: the stream's read error.
  MemoryStream shortSource(Bytes(10, 'a'));
  EXPECT_THROW(TCompAlgo_Zip(0).Compress(shortSource, dest, 11), StreamReadError);
}

TEST(BlockStreamMemory, ReadWriteCopy) {
  MemoryStream stream;
  stream.write("abcdef", 6);
  EXPECT_EQ(stream.position(), 6);
  stream.setPosition(2);
  char buffer[8] = {};
  // Four bytes are left of the eight asked for, so the count is short and nothing is thrown. The
  // zeroed buffer ends the string for the next check.
  EXPECT_EQ(stream.read(buffer, 8), 4);
  EXPECT_STREQ(buffer, "cdef");
  stream.setPosition(5);
  // One byte is left and two are wanted; the position must stay at 5, so a caller can try a
  // smaller read.
  EXPECT_THROW(stream.readBuffer(buffer, 2), StreamReadError);
  EXPECT_EQ(stream.position(), 5);
  stream.setPosition(8);
  // Position 8 lies two past the end of the 6 bytes, so bytes 6 and 7 are filled with 0 before the
  // z.
  stream.write("z", 1);
  EXPECT_EQ(stream.bytes(), (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 0, 0, 'z'}));
  stream.setSize(3);
  EXPECT_EQ(stream.position(), 3);

  MemoryStream other(Bytes{'x', 'y'});
  other.setPosition(1);
  // A count of 0 rewinds other from position 1, so both its bytes are copied, to position 3 of
  // stream.
  EXPECT_EQ(stream.copyFrom(other, 0), 2);
  EXPECT_EQ(stream.bytes(), (Bytes{'a', 'b', 'c', 'x', 'y'}));
  other.setPosition(1);
  EXPECT_THROW(stream.copyFrom(other, 2), StreamReadError);
  // Into itself: read from the start, written where the reading stopped.
  stream.copyFrom(stream, 0);
  // Ten bytes also show that the copy that threw above wrote nothing into stream.
  EXPECT_EQ(stream.bytes(), (Bytes{'a', 'b', 'c', 'x', 'y', 'a', 'b', 'c', 'x', 'y'}));
}

}  // namespace
}  // namespace zt::blockstream
