// Tests of the PPMd coder: round trips over a corpus at every parameter set
// either engine writes, the stream layout byte by byte (the parameter words,
// the end of an empty stream worked out from the coder's rules by Python),
// behaviour only a working model shows (sizes beside bzip2 and zlib),
// golden streams that pin the model, damaged streams, and calls on several
// threads at once.
#include "engine/storage/ppmd_coder.h"

#include "engine/base/test_support.h"
#include "engine/storage/compression.h"

#include <gtest/gtest.h>

#include <bzlib.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace ruv {
namespace {

using namespace testsupport;

// Copies the characters without a terminating zero, so Bytes("parameter word") gives exactly 14
// bytes.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Joins five licence texts from the system's own folder. Their sizes may differ between machines,
// so the tests compare sizes with each other and never with fixed numbers.
// RestartWhenTheModelMemoryRunsOut needs more than 31,999 bytes from here, and the damage test at
// least 30,000.
std::vector<uint8_t> EnglishText()
{
    std::vector<uint8_t> text;
    for (const char* name : {"GPL-3", "GPL-2", "LGPL-2.1", "Apache-2.0", "MPL-2.0"}) {
        const std::vector<uint8_t> part = ReadFileBytes(std::string("/usr/share/common-licenses/") + name);
        text.insert(text.end(), part.begin(), part.end());
    }
    return text;
}

// Reads the coder's own sources from the source tree. The bytes change with every edit of those
// files, so no golden stream or fixed size can rest on them.
std::vector<uint8_t> SourceCode()
{
    std::vector<uint8_t> code;
    for (const char* name : {"/engine/storage/ppmd_coder.cpp", "/engine/storage/compression.cpp"}) {
        const std::vector<uint8_t> part = ReadFileBytes(std::string(ZT_SOURCE_DIR) + name);
        code.insert(code.end(), part.begin(), part.end());
    }
    return code;
}

// Puts a zero after each byte, which for ASCII text is UTF-16 with the low byte first. At most
// 40,000 characters are taken, so the sample is at most 80,000 bytes.
std::vector<uint8_t> Utf16Text()
{
    std::vector<uint8_t> wide;
    const std::vector<uint8_t> text = ReadFileBytes("/usr/share/common-licenses/GPL-3");
    for (size_t i = 0; i < 40000 && i < text.size(); ++i) {
        wide.push_back(text[i]);
        wide.push_back(0);
    }
    return wide;
}

// A 320x240 photo-like picture (smooth shades and noise) through libjpeg.
std::vector<uint8_t> JpegPicture()
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before jpeg_create_compress, which already reports its
    // own failures through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null buffer with size 0 tells jpeg_mem_dest to allocate the output itself and to enlarge
    // it as needed. The caller then owns the memory.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 320;
    info.image_height = 240;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so in_color_space has to be set first.
    // Quality comes after, because the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The fixed seed gives the same noise, and so the same picture, on every run.
    std::mt19937 random(5);
    std::vector<uint8_t> row(320 * 3);
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines advances next_scanline, and that is what moves this loop from row
        // to row and ends it.
        const unsigned y = info.next_scanline;
        for (unsigned x = 0; x < 320; ++x) {
            row[x * 3] = static_cast<uint8_t>((x + y) / 3 + random() % 24);
            // The sum can pass 255 and wrap: at x = 319, y = 239 the shade is 254, and noise of 23
            // makes 277, stored as 21. The wrap adds a few hard edges to the smooth shades.
            row[x * 3 + 1] = static_cast<uint8_t>(x * y / 300 + random() % 24);
            row[x * 3 + 2] = static_cast<uint8_t>(255 - y + random() % 24);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // buffer and size are final once jpeg_finish_compress has flushed the last bytes, so the copy
    // has to wait until then.
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // jpeg_destroy_compress does not release the output buffer. It came from malloc inside
    // libjpeg, hence free.
    free(buffer);
    return jpeg;
}

// Keeps the low byte of each 32-bit draw. The same seed gives the same bytes everywhere, because
// the standard fixes the sequence of mt19937.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(random());
    return data;
}

// One input of the corpus; the name serves to tell the samples apart in failure messages.
struct Sample {
    const char* name;
    std::vector<uint8_t> bytes;
};

// The samples are built on the first call and then shared by reference, so the files are read and
// the picture is compressed once per process.
const std::vector<Sample>& Corpus()
{
    static const std::vector<Sample> corpus = {
        {"English text", EnglishText()},
        {"source code", SourceCode()},
        {"UTF-16 text", Utf16Text()},
        {"JPEG", JpegPicture()},
        {"random bytes", RandomBytes(150000, 9)},
        {"one byte repeated", std::vector<uint8_t>(300000, 'x')},
        {"a single byte", {0x7F}},
    };
    return corpus;
}

// The ceiling for a packed stream: the input plus 5 percent plus 50 bytes. The fixed part covers
// the parameter word, end symbol and flush bytes of tiny inputs, where 5 percent rounds to
// nothing: 1 byte may become 51, and 150,000 may become 157,550.
size_t Bound(size_t size) { return size + size / 20 + 50; }

// Puts the first four bytes together with the lowest first: 3F 66 00 00 gives 0x663F. The stream
// must hold at least four bytes. The top byte is cast before the shift because 0x80 or more would
// not fit a signed int after it.
uint32_t WordOf(const std::vector<uint8_t>& stream)
{
    return stream[0] | (stream[1] << 8) | (stream[2] << 16) | (static_cast<uint32_t>(stream[3]) << 24);
}

TEST(PPMdCoderTest, CorpusRoundTripsAtEveryModeOfTheFront)
{
    for (const Sample& sample : Corpus()) {
        // A sample without bytes would fail later inside the front, which refuses empty input.
        // Stopping here names the sample instead.
        ASSERT_FALSE(sample.bytes.empty()) << sample.name;
        const auto size = static_cast<int32_t>(sample.bytes.size());
        for (uint8_t mode = 1; mode <= 9; ++mode) {
            const TPPMdParameters parameters = PPMdParametersOfMode(mode);
            std::vector<uint8_t> packed;
            ASSERT_TRUE(CompressBuffer(kCompressionPPM, mode, sample.bytes.data(), size, packed))
                << sample.name << " mode " << int(mode);
            EXPECT_LE(packed.size(), Bound(sample.bytes.size())) << sample.name;
            // Ties the stream to the mode: the word in front has to carry the order and memory
            // that the mode's table entry gives.
            EXPECT_EQ(WordOf(packed), PPMdParameterWord(parameters.order, parameters.memoryMB));
            std::vector<uint8_t> back;
            // The expected size is exactly the input's, so the end symbol must still be read
            // correctly when the output is already full.
            ASSERT_TRUE(DecompressBuffer(kCompressionPPM, packed.data(), static_cast<int32_t>(packed.size()), size, back))
                << sample.name << " mode " << int(mode);
            EXPECT_TRUE(back == sample.bytes) << sample.name << " mode " << int(mode);
        }
    }
}

TEST(PPMdCoderTest, CorpusRoundTripsWithTheOlderEnginesParameters)
{
    for (const Sample& sample : Corpus()) {
        // These two pairs are coded through ppmd::Encode directly, as none of the front's nine
        // modes uses them. Their words are 0x6134 and 0x631F, checked in ParameterWords.
        for (const auto& [order, memory] : {std::pair{5, 20}, std::pair{16, 50}}) {
            std::vector<uint8_t> packed;
            ASSERT_TRUE(ppmd::Encode(sample.bytes.data(), sample.bytes.size(), order, memory,
                                     Bound(sample.bytes.size()), packed));
            std::vector<uint8_t> back;
            ASSERT_TRUE(ppmd::Decode(packed.data(), packed.size(), sample.bytes.size(), back)) << sample.name;
            EXPECT_TRUE(back == sample.bytes) << sample.name << " order " << order;
        }
    }
}

TEST(PPMdCoderTest, EmptyInput)
{
    // The front refuses 0 bytes; the coder itself codes just the end symbol.
    std::vector<uint8_t> out;
    // A real address, so that the two refusals below come from the size 0 and not from a null
    // pointer.
    const uint8_t none = 0;
    EXPECT_FALSE(CompressBuffer(kCompressionPPM, 5, &none, 0, out));
    EXPECT_FALSE(PPMdEncode(&none, 0, 5, 16, 100, out));
    ASSERT_TRUE(ppmd::Encode(nullptr, 0, 5, 16, 100, out));
    // Filled beforehand so that the check for an empty result shows Decode replacing old contents.
    // The limit of 0 leaves no room for a byte, yet the end symbol alone must succeed.
    std::vector<uint8_t> back{1, 2, 3};
    ASSERT_TRUE(ppmd::Decode(out.data(), out.size(), 0, back));
    EXPECT_TRUE(back.empty());
    // The front calls an empty result a failure.
    EXPECT_FALSE(DecompressBuffer(kCompressionPPM, out.data(), static_cast<int32_t>(out.size()), 10, back));
}

// A 2 MiB model over 50 MB of mixed data runs out of memory again and again;
// every restart happens at the same symbol on both sides.
TEST(PPMdCoderTest, RestartWhenTheModelMemoryRunsOut)
{
    const std::vector<uint8_t> english = EnglishText();
    std::mt19937 random(17);
    std::vector<uint8_t> data;
    data.reserve(50u << 20);
    while (data.size() < (50u << 20)) {
        // Two of the eight kinds are special: noise, which fills the model with new contexts, and
        // one repeated byte. The other six are slices of English text.
        const uint32_t kind = random() % 8;
        const size_t length = 2000 + random() % 30000;
        if (kind == 0) {
            for (size_t i = 0; i < length; ++i)
                data.push_back(static_cast<uint8_t>(random()));
        } else if (kind == 1) {
            data.insert(data.end(), length, static_cast<uint8_t>(random()));
        } else {
            // The slice is at most 31,999 bytes long, and the text must be longer than that.
            // Otherwise the unsigned difference would be zero or wrap round.
            const size_t from = random() % (english.size() - length);
            data.insert(data.end(), english.begin() + from, english.begin() + from + length);
            // A digit taken from the current size marks the seam between chunks: after 12,345
            // bytes it is '5'.
            data.push_back(static_cast<uint8_t>('0' + data.size() % 10));
        }
    }
    // The last chunk usually overshoots, so the data is cut to exactly 52,428,800 bytes.
    data.resize(50u << 20);
    std::vector<uint8_t> packed;
    int64_t restarts = 0;
    ASSERT_TRUE(ppmd::Encode(data.data(), data.size(), 5, 2, Bound(data.size()), packed, &restarts));
    std::printf("50 MB over a 2 MiB model: %zu bytes, %lld restarts\n", packed.size(),
                static_cast<long long>(restarts));
    // Proves that the restart path really ran. Without this the round trip below could pass on a
    // model that never filled up.
    EXPECT_GT(restarts, 20);
    std::vector<uint8_t> back;
    ASSERT_TRUE(ppmd::Decode(packed.data(), packed.size(), data.size(), back));
    EXPECT_TRUE(back == data);
}

// The parameter word of every mode, written out from the table of modes.
TEST(PPMdCoderTest, ParameterWords)
{
    // Read 0x61D6 from the right: 6 is order 7, 0x1D is 29 and so 30 MiB, and the leading 6 is the
    // variant. The last entry, 0x663F, gives order 16 and 0x63 + 1 = 100 MiB, the upper limits of
    // both.
    const uint32_t expected[] = {0x6011, 0x6022, 0x6063, 0x60F4, 0x61D6, 0x61D7, 0x62C9, 0x663C, 0x663F};
    const std::vector<uint8_t> data = Bytes("parameter word");
    for (uint8_t mode = 1; mode <= 9; ++mode) {
        const TPPMdParameters parameters = PPMdParametersOfMode(mode);
        EXPECT_EQ(PPMdParameterWord(parameters.order, parameters.memoryMB), expected[mode - 1]) << int(mode);
        std::vector<uint8_t> packed;
        ASSERT_TRUE(CompressBuffer(kCompressionPPM, mode, data.data(), 14, packed));
        // Checks the bytes in the stream as well as the computed word, low byte first. The words
        // fit in 16 bits, so the third and fourth bytes are zero.
        EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.begin() + 4),
                  (std::vector<uint8_t>{uint8_t(expected[mode - 1]), uint8_t(expected[mode - 1] >> 8), 0, 0}));
    }
    // Order 5 gives 4, and 20 MiB gives 19 << 4 = 0x130; with the variant in bits 12-15 the word
    // is 0x6134.
    EXPECT_EQ(ppmd::ParameterWord(5, 20), 0x6134u);
    EXPECT_EQ(ppmd::ParameterWord(16, 50), 0x631Fu);
    std::vector<uint8_t> out;
    // Mode 0 lies just below the valid range, 10 just above it, and 255 is the largest value the
    // type holds.
    for (uint8_t mode : {0, 10, 255})
        EXPECT_FALSE(CompressBuffer(kCompressionPPM, mode, data.data(), 14, out)) << int(mode);
}

// An empty stream is the end symbol alone: an escape out of the initial
// order-0 context (256 symbols of frequency 1, total 257) and the four flush
// bytes. Python follows the carry-less coder's rules by hand.
TEST(PPMdCoderTest, EmptyStreamByteByByte)
{
    std::vector<uint8_t> ours;
    ASSERT_TRUE(ppmd::Encode(nullptr, 0, 5, 20, 100, ours));
    std::string hex;
    for (uint8_t b : ours) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    // Python's integers do not wrap, so the mask M stands in for 32-bit arithmetic. A byte goes
    // out when the top bytes of low and low + rng agree. If they differ but the range has fallen
    // below BOT, the range is cut at the next multiple of BOT so that coding can go on without a
    // carry.
    const std::string python = PythonRun(
        "import struct\n"
        "TOP, BOT, M = 1 << 24, 1 << 15, (1 << 32) - 1\n"
        "out = bytearray(struct.pack('<I', 4 | (19 << 4) | (6 << 12)))\n"
        "low, rng = 0, M\n"
        "def encode(start, size, total):\n"
        "    global low, rng\n"
        "    rng //= total\n"
        "    low = (low + start * rng) & M\n"
        "    rng = (rng * size) & M\n"
        "    while True:\n"
        "        if (low ^ ((low + rng) & M)) >= TOP:\n"
        "            if rng >= BOT: break\n"
        "            rng = (-low) & (BOT - 1)\n"
        "        out.append(low >> 24)\n"
        "        low = (low << 8) & M\n"
        "        rng = (rng << 8) & M\n"
        "encode(256, 1, 257)\n"
        "for _ in range(4):\n"
        "    out.append(low >> 24)\n"
        "    low = (low << 8) & M\n"
        "print(out.hex())\n");
    EXPECT_EQ(hex + "\n", python);
    // The range is 0xFFFFFFFF / 257 = 0x00FF00FF and low becomes 256 times that, 0xFF00FF00. The
    // top bytes agree, so ff goes out and low becomes 0x00FF0000. The range is then wide enough,
    // and the flush writes 00 ff 00 00. The literal also guards against the same mistake in both
    // programs.
    EXPECT_EQ(hex, "34610000ff00ff0000");
}

TEST(PPMdCoderTest, StreamsThatNoWriterMakesAreRefused)
{
    const std::vector<uint8_t> data = Bytes("a stream with another variant number");
    std::vector<uint8_t> packed;
    ASSERT_TRUE(ppmd::Encode(data.data(), data.size(), 5, 16, 1000, packed));
    std::vector<uint8_t> out;
    // Shows that the unchanged stream decodes, so each refusal below is due to the altered word
    // alone. It also leaves data in out, which the first refusal has to clear.
    ASSERT_TRUE(ppmd::Decode(packed.data(), packed.size(), data.size(), out));
    struct Word {
        uint32_t word;
        const char* why;
    };
    // The packed stream's own word is 0x60F4, order 5 with 16 MiB. Each entry changes one field of
    // it; 0x6644 holds 0x64 = 100 and so asks for 101 MiB, one above kMaxMemoryMB.
    for (const Word& w : {Word{0x50F4, "variant F"}, Word{0x70F4, "variant H"}, Word{0x60F0, "order 1"},
                          Word{0x6FF4, "256 MiB"}, Word{0x6644, "101 MiB"}}) {
        std::vector<uint8_t> changed = packed;
        // Two bytes are enough, because the upper half of the word is zero in each case.
        changed[0] = uint8_t(w.word);
        changed[1] = uint8_t(w.word >> 8);
        EXPECT_FALSE(ppmd::Decode(changed.data(), changed.size(), 1000, out)) << w.why;
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(DecompressBuffer(kCompressionPPM, changed.data(), int32_t(changed.size()), 1000, out)) << w.why;
    }
    // 100 MiB is the most any writer asks for: decoded.
    ASSERT_TRUE(ppmd::Encode(data.data(), data.size(), 16, 100, 1000, packed));
    EXPECT_EQ(WordOf(packed), 0x663Fu);
    ASSERT_TRUE(ppmd::Decode(packed.data(), packed.size(), data.size(), out));
    EXPECT_TRUE(out == data);
    // Order and memory outside what writers use are refused when encoding.
    EXPECT_FALSE(ppmd::Encode(data.data(), data.size(), 1, 16, 1000, packed));
    // Order 17 and, below, 101 MiB each lie one step past the upper limit, while the other
    // argument stays valid.
    EXPECT_FALSE(ppmd::Encode(data.data(), data.size(), 17, 16, 1000, packed));
    EXPECT_FALSE(ppmd::Encode(data.data(), data.size(), 5, 101, 1000, packed));
    EXPECT_FALSE(ppmd::Decode(packed.data(), 3, 1000, out));
}

TEST(PPMdCoderTest, OutputBoundsAreKept)
{
    const std::vector<uint8_t> data = RandomBytes(20000, 3);
    std::vector<uint8_t> packed;
    // Random bytes do not shrink: a limit below the stream fails the call.
    ASSERT_TRUE(ppmd::Encode(data.data(), data.size(), 5, 16, Bound(data.size()), packed));
    // Saved now because the failing call below clears packed. The limit is then tried from both
    // sides: one byte less fails, the exact size succeeds.
    const size_t needed = packed.size();
    EXPECT_FALSE(ppmd::Encode(data.data(), data.size(), 5, 16, needed - 1, packed));
    EXPECT_TRUE(packed.empty());
    ASSERT_TRUE(ppmd::Encode(data.data(), data.size(), 5, 16, needed, packed));
    // Decoding stops one byte short of the output: refused.
    std::vector<uint8_t> out;
    EXPECT_FALSE(ppmd::Decode(packed.data(), packed.size(), data.size() - 1, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(DecompressBuffer(kCompressionPPM, packed.data(), int32_t(packed.size()), 19999, out));
    // With 100 bytes to spare the output still ends at 20,000: the end symbol decides where it
    // stops, and the limit is just a ceiling.
    ASSERT_TRUE(ppmd::Decode(packed.data(), packed.size(), data.size() + 100, out));
    EXPECT_EQ(out.size(), data.size());
}

size_t BzipSize(const std::vector<uint8_t>& data)
{
    // One percent and 600 bytes above the input is the room libbzip2 asks for so that the call
    // cannot run out of space. length carries the capacity in and the compressed size out.
    std::vector<char> out(data.size() + data.size() / 100 + 600);
    auto length = static_cast<unsigned int>(out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &length, reinterpret_cast<char*>(const_cast<uint8_t*>(data.data())),
                                       static_cast<unsigned int>(data.size()), 9, 0, 0),
              BZ_OK);
    return length;
}

size_t ZlibSize(const std::vector<uint8_t>& data)
{
    // compressBound gives zlib's worst case, so compress2 has enough room. As above, length is the
    // capacity first and the result afterwards.
    uLongf length = compressBound(data.size());
    std::vector<uint8_t> out(length);
    EXPECT_EQ(compress2(out.data(), &length, data.data(), data.size(), 9), Z_OK);
    return length;
}

TEST(PPMdCoderTest, EnglishTextBeatsBzip2AndZlib)
{
    const std::vector<uint8_t> text = EnglishText();
    std::vector<uint8_t> order5;
    std::vector<uint8_t> order2;
    ASSERT_TRUE(ppmd::Encode(text.data(), text.size(), 5, 16, Bound(text.size()), order5));
    ASSERT_TRUE(ppmd::Encode(text.data(), text.size(), 2, 16, Bound(text.size()), order2));
    const size_t bzip = BzipSize(text);
    const size_t zlib = ZlibSize(text);
    std::printf("English text %zu bytes: order 5 %zu, order 2 %zu, bzip2 -9 %zu, zlib 9 %zu\n", text.size(),
                order5.size(), order2.size(), bzip, zlib);
    EXPECT_LT(order5.size(), bzip);
    // Asks for a stream at least a tenth smaller than zlib's, in whole-number arithmetic.
    EXPECT_LT(order5.size(), zlib * 9 / 10);
    // Order 2 predicts from shorter contexts and has to do worse here. A coder that ignored its
    // order would give equal sizes and fail.
    EXPECT_GT(order2.size(), order5.size());
}

TEST(PPMdCoderTest, AFlippedByteNeverGoesPastTheExpectedSize)
{
    const std::vector<uint8_t> text = EnglishText();
    const std::vector<uint8_t> data(text.begin(), text.begin() + 30000);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(ppmd::Encode(data.data(), data.size(), 5, 16, Bound(data.size()), packed));
    std::mt19937 random(23);
    for (int round = 0; round < 40; ++round) {
        std::vector<uint8_t> damaged = packed;
        // Not the flush bytes: the last of them may carry nothing the
        // decoder needs.
        const size_t at = 4 + random() % (damaged.size() - 8);
        // The XOR value is 1 to 255 and never 0, so the byte really changes.
        damaged[at] ^= static_cast<uint8_t>(1 + random() % 255);
        std::vector<uint8_t> out;
        const bool ok = ppmd::Decode(damaged.data(), damaged.size(), data.size(), out);
        EXPECT_LE(out.size(), data.size());
        if (ok) {
            // Damage may go unnoticed by the decoder, which has no checksum to compare. The data
            // must then differ from the original.
            EXPECT_FALSE(out == data) << "byte " << at;
        } else {
            EXPECT_TRUE(out.empty());
        }
    }
    // Cut short: the missing bytes read as all ones, the output stays bounded.
    for (size_t keep : {size_t(4), size_t(5), packed.size() / 2, packed.size() - 1}) {
        std::vector<uint8_t> out;
        // The result is ignored on purpose: a cut stream may fail or still end properly, and the
        // size bound holds in either case.
        ppmd::Decode(packed.data(), keep, data.size(), out);
        EXPECT_LE(out.size(), data.size());
    }
}

// Streams made once by this coder and reviewed: they must decode, and the
// input must re-encode to the same bytes, so that any change to the model
// shows here.
struct Golden {
    // order and memoryMB are used for encoding; decoding takes both from the stream's word, so
    // they must agree with its first two bytes.
    int order;
    int memoryMB;
    std::vector<uint8_t> input;
    const char* stream;
};

// Turns each pair of digits into a byte. A single digit left at the end is dropped, and a pair
// that does not start with a hex digit makes std::stoi throw.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Gives 512 bytes, with 255 twice in the middle. In the first half each byte is new, so the model
// has to escape again and again; the second half brings the same values back in reverse order. The
// counters are int because a uint8_t could never reach 256 or fall below 0.
std::vector<uint8_t> UpAndDown()
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<uint8_t>(i));
    for (int i = 255; i >= 0; --i)
        bytes.push_back(static_cast<uint8_t>(i));
    return bytes;
}

TEST(PPMdCoderTest, GoldenStreams)
{
    // The inputs differ in kind: short repeats, a repeated sentence, every byte value, and one
    // long run, whose 1,000 bytes shrink to 11, word and flush bytes included.
    const Golden goldens[] = {
        {2, 2, Bytes("abracadabra abracadabra"), "1160000061037C1239D5BA6314C4F3BD4C7900"},
        {5, 16, Bytes("The quick brown fox jumps over the lazy dog. The quick brown fox jumps over the lazy dog."),
         "F460000054163B8B62321989257DCA100021728EE398A913974CB118CC223DF028F200FD863D8E64C5AA63DF704F0EBFE30E2AC6"
         "00"},
        {5, 20, UpAndDown(),
         "346100000004EC15BE15E24FCB3C50B19554BC513077A8CCC5B2FC0AEC6A7EE90E638CA6110D4266A34D191AE47C0489C6A78016"
         "CFBEF9A4E161630E187E4811C17DD90AB5CABD32AB6B8FD63C66926F0A374B2BB15EB1D146E87218DD8D2E5ECBCE4034D06A408A"
         "AB7D3AA5821FC06686539839C1B6B3F48C6789D88ED30F3120A45C5C1003EAA66B9043820DDEDA3F3DCC8F6C79F3F157D7F3CF77"
         "F72C35DF14B5D4FA9088389687ECE657A7848D3F2E2DB0D0800D9F8C3BED2E5CE30E0EFD654818B57DEAB0C39D6529C8D5DD18C8"
         "8E80F2896356FAEF43CF5DEB9B64B189595CAAF11750F6684CA90F1C5C0DF456BC03159ECD2614018411542598F9B69E0D6A5708"
         "83A2981F7B300297FCE15B9CA35B07D8B99EF1E5BD357FD9F9D85B4DF0A88C7DAC65C032A59F046A8DDB322603100C6E80E8BFBC"
         "2122A4614CEFB8D111416D1208180A6CEFC89FEAA2B5B24CDD0A95F98149082567E7C34D0D4D96214D356837954EF61F9555E9D6"
         "252A7D8F7FA39D36C535430FDB1A7D22576DED60778E907B426CC36E12DE6D538DEECDFDB0D6BA4CB01A0944589DE32CECEDD80D"
         "3187CFA19C10B096E0BA563D41DB72A02D74C71DE60C962F223403969BAD290F478CC30EA6E978B35BF93121D0D8472B9B22D199"
         "130AC4572CF64108E08EFD0278CEC278FB67D500D1732E7E503565DF30E9AE1A66B6D5CD596B20A8071795D35DCF5AD2B2F3F42A"
         "008238AB7F5ED1F7DA3606148D8B03934D09BC56C506D2940864DE10A37C08206334E37709D85E073A39CCBA84B249F026524AB9"
         "47A5B0AE976941677C222195E3ABAEB6CA9700"},
        {16, 50, std::vector<uint8_t>(1000, 'a'), "1F63000060FD55B1EB1680"},
    };
    for (const Golden& golden : goldens) {
        const std::vector<uint8_t> stream = FromHex(golden.stream);
        std::vector<uint8_t> out;
        // Decoding is checked before encoding, so a model change that breaks existing streams
        // shows up apart from one that merely alters new output.
        ASSERT_TRUE(ppmd::Decode(stream.data(), stream.size(), golden.input.size(), out)) << golden.stream;
        EXPECT_TRUE(out == golden.input) << golden.stream;
        std::vector<uint8_t> again;
        ASSERT_TRUE(ppmd::Encode(golden.input.data(), golden.input.size(), golden.order, golden.memoryMB, 10000, again));
        EXPECT_TRUE(again == stream) << golden.stream;
    }
}

TEST(PPMdCoderTest, CallsOnSeveralThreadsEachOwnTheirModel)
{
    const std::vector<uint8_t> text = EnglishText();
    std::vector<uint8_t> expected;
    // Order 8 with 30 MiB is what mode 6 stands for (word 0x61D7), so the streams the threads make
    // through the front must equal this one.
    ASSERT_TRUE(ppmd::Encode(text.data(), text.size(), 8, 30, Bound(text.size()), expected));
    // Sized before the threads start, so each thread writes its own element, no vector of results
    // is reallocated and no lock is needed.
    std::vector<std::vector<uint8_t>> packed(4);
    std::vector<std::vector<uint8_t>> back(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < 4; ++i) {
        // i is captured by value because the loop goes on changing it. The rest is captured by
        // reference, which holds because the threads are joined before those vectors go away.
        threads.emplace_back([&, i] {
            std::vector<uint8_t> own;
            // A failed call leaves packed[i] empty, so the comparison after the join reports it
            // from the main thread.
            if (CompressBuffer(kCompressionPPM, 6, text.data(), static_cast<int32_t>(text.size()), own))
                packed[i] = own;
            DecompressBuffer(kCompressionPPM, expected.data(), static_cast<int32_t>(expected.size()),
                             static_cast<int32_t>(text.size()), back[i]);
        });
    }
    // Joining makes the threads' results visible here, and a std::thread destroyed while still
    // joinable would end the program.
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(packed[i] == expected) << i;
        EXPECT_TRUE(back[i] == text) << i;
    }
}

// The driver writes the same stream as the library and reads it back.
TEST(PPMdCoderTest, DriverEncodesAndDecodes)
{
    ScratchFolder folder;
    const std::vector<uint8_t> data = SourceCode();
    WriteFileBytes(folder.File("in"), data);
    // The script gets the tool and the path of the input file, and takes the folder from that
    // path. It runs four commands and prints each exit code on its own line.
    const std::string python = PythonRun(
        "import os, subprocess, sys\n"
        "tool, folder = sys.argv[1], os.path.dirname(sys.argv[2])\n"
        "r = subprocess.run([tool, 'encode', '5', '20', folder + '/in', folder + '/packed'])\n"
        "print(r.returncode)\n"
        "size = len(open(folder + '/in', 'rb').read())\n"
        "r = subprocess.run([tool, 'decode', folder + '/packed', folder + '/back', str(size)])\n"
        "print(r.returncode)\n"
        "r = subprocess.run([tool, 'decode', folder + '/packed', folder + '/short', str(size - 1)], stderr=subprocess.DEVNULL)\n"
        "print(r.returncode)\n"
        "r = subprocess.run([tool, 'encode', '5', '101', folder + '/in', folder + '/big'], stderr=subprocess.DEVNULL)\n"
        "print(r.returncode)\n",
        {PPMDTOOL, folder.File("in")});
    // The encode and the decode succeed with 0. A decode limit one byte short and a request for
    // 101 MiB both end with 2.
    EXPECT_EQ(python, "0\n0\n2\n2\n");
    std::vector<uint8_t> expected;
    ASSERT_TRUE(ppmd::Encode(data.data(), data.size(), 5, 20, Bound(data.size()), expected));
    // The driver was given order 5 and 20 MiB, as in the Encode call above, so its file has to
    // match byte for byte.
    EXPECT_TRUE(ReadFileBytes(folder.File("packed")) == expected);
    EXPECT_TRUE(ReadFileBytes(folder.File("back")) == data);
}

}  // namespace
}  // namespace ruv
