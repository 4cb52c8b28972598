// Tests of the compression front against Python's zlib and bz2 modules (run as
// a separate process on files in a private temporary folder), plus the CRC-32
// of BLOB blocks and the cap on decompressed output.
#include "engine/storage/compression.h"

#include "base/errors/errors.h"
#include "engine/base/test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

using namespace testsupport;

std::vector<uint8_t> SampleData(size_t size, uint32_t seed)
{
    // Text-like bytes: compressible, but not trivially so.
    std::mt19937 random(seed);
    const std::string words[] = {"note ", "journal ", "contact ", "Zentavo ", "\r\n", "1234 ", "tab\t"};
    std::vector<uint8_t> data;
    data.reserve(size);
    while (data.size() < size) {
        const std::string& word = words[random() % 7];
        for (char c : word) {
            if (data.size() == size)
                break;
            data.push_back(static_cast<uint8_t>(c));
        }
        if (random() % 5 == 0 && data.size() < size)
            data.push_back(static_cast<uint8_t>(random()));
    }
    return data;
}

struct Coder {
    uint8_t algorithm;
    const char* pythonModule;
    uint8_t firstMode;
};

const Coder kCoders[] = {{kCompressionZlib, "zlib", 0}, {kCompressionBzip, "bz2", 1}};

TEST(CompressionTest, EveryModeInflatesWithPythonToTheOriginal)
{
    ScratchFolder folder;
    const std::vector<uint8_t> data = SampleData(300000, 7);
    WriteFileBytes(folder.File("original"), data);
    // One file per coder and mode, named "<module>.<mode>", checked by one script.
    std::vector<std::string> packedFiles;
    std::string expected;
    for (const Coder& coder : kCoders) {
        for (uint8_t mode = coder.firstMode; mode <= 9; ++mode) {
            std::vector<uint8_t> packed;
            ASSERT_TRUE(CompressBuffer(coder.algorithm, mode, data.data(), static_cast<int32_t>(data.size()), packed))
                << coder.pythonModule << " mode " << int(mode);
            const std::string name = std::string(coder.pythonModule) + "." + std::to_string(mode);
            WriteFileBytes(folder.File(name), packed);
            packedFiles.push_back(folder.File(name));
            expected += name + " same\n";
        }
    }
    std::vector<std::string> arguments{folder.File("original")};
    arguments.insert(arguments.end(), packedFiles.begin(), packedFiles.end());
    EXPECT_EQ(PythonRun("import zlib,bz2,sys,os\n"
                        "original=open(sys.argv[1],'rb').read()\n"
                        "for path in sys.argv[2:]:\n"
                        "    name=os.path.basename(path)\n"
                        "    coder=zlib if name.startswith('zlib') else bz2\n"
                        "    d=coder.decompress(open(path,'rb').read())\n"
                        "    print(name, 'same' if d==original else 'differ')\n",
                        arguments),
              expected);
}

// Each level's coder is kept and reset between values: values of many
// sizes (around 256-byte steps up to zlib's 32 KB window and past it), at
// every level, packed in turn so each coder is reused after the others,
// come out byte for byte as Python's zlib.compress writes them at that
// level, and inflate to the value. (Level 0's stored blocks end where the
// writer's output buffer did; Python's is not compress2's, so level 0 is
// checked by inflating it in Python.)
TEST(CompressionTest, EveryValueAtEveryLevelIsTheBytesZlibCompressWrites)
{
    ScratchFolder folder;
    std::vector<int32_t> sizes{1, 2, 40, 100000};
    for (int bits = 9; bits <= 15; ++bits)
        for (int32_t delta : {-1, 0, 1})
            sizes.push_back((1 << bits) - 262 + delta);
    const std::vector<uint8_t> data = SampleData(100000, 5);
    WriteFileBytes(folder.File("original"), data);
    std::vector<std::string> arguments{folder.File("original")};
    std::string expected;
    for (int round = 0; round < 2; ++round) {
        for (int32_t size : sizes) {
            for (uint8_t level = 0; level <= 9; ++level) {
                std::vector<uint8_t> packed;
                ASSERT_TRUE(CompressBuffer(kCompressionZlib, level, data.data(), size, packed)) << size;
                std::vector<uint8_t> back;
                ASSERT_TRUE(DecompressBuffer(kCompressionZlib, packed.data(), int32_t(packed.size()), size, back));
                ASSERT_EQ(back, std::vector<uint8_t>(data.begin(), data.begin() + size)) << size << " " << int(level);
                if (round == 1)
                    continue;
                const std::string name = std::to_string(size) + "." + std::to_string(level);
                WriteFileBytes(folder.File(name), packed);
                arguments.push_back(folder.File(name));
                expected += name + " same\n";
            }
        }
    }
    EXPECT_EQ(PythonRun("import zlib,sys,os\n"
                        "original=open(sys.argv[1],'rb').read()\n"
                        "for path in sys.argv[2:]:\n"
                        "    name=os.path.basename(path)\n"
                        "    size,level=map(int,name.split('.'))\n"
                        "    packed=open(path,'rb').read()\n"
                        "    value=original[:size]\n"
                        "    same=packed==zlib.compress(value,level) if level else zlib.decompress(packed)==value\n"
                        "    print(name, 'same' if same else 'differ')\n",
                        arguments),
              expected);
}

// Packed values kept as files "<level>.<n>.value" and ".packed" for
// Python's verdict on each: "<name> same" when the packed bytes are what
// zlib.compress writes for the value at that level (level 0: when they
// inflate to it), else "<name> differ"; a line each.
class TPackedValues {
public:
    explicit TPackedValues(ScratchFolder& folder) : folder_(folder) {}
    void Add(uint8_t level, size_t n, const std::vector<uint8_t>& value, const std::vector<uint8_t>& packed)
    {
        const std::string name = std::to_string(level) + "." + std::to_string(n);
        WriteFileBytes(folder_.File(name + ".value"), value);
        WriteFileBytes(folder_.File(name + ".packed"), packed);
        arguments_.push_back(folder_.File(name));
        expected_ += name + " same\n";
    }
    // Every value's verdict, and what they must be.
    std::string Verdicts() const
    {
        return PythonRun("import zlib,sys,os\n"
                         "for path in sys.argv[1:]:\n"
                         "    name=os.path.basename(path)\n"
                         "    level=int(name.split('.')[0])\n"
                         "    value=open(path+'.value','rb').read()\n"
                         "    packed=open(path+'.packed','rb').read()\n"
                         "    same=packed==zlib.compress(value,level) if level else zlib.decompress(packed)==value\n"
                         "    print(name, 'same' if same else 'differ')\n",
                         arguments_);
    }
    const std::string& Expected() const { return expected_; }

private:
    ScratchFolder& folder_;
    std::vector<std::string> arguments_;
    std::string expected_;
};

// Short values met again in a row or after others (rows carrying the same
// small value): each packing, at every level, is still the bytes Python's
// zlib.compress writes for that value, whether it equals the one packed
// before at that level, differs from it in one byte or in its length, or
// comes back after one or two others; a value past the remembered length
// too.
TEST(CompressionTest, RepeatedShortValuesAreTheBytesZlibCompressWrites)
{
    ScratchFolder folder;
    const std::vector<uint8_t> a = SampleData(40, 3);
    std::vector<uint8_t> oneByteOff = a;
    oneByteOff[20] ^= 0x5A;
    const std::vector<uint8_t> shorter(a.begin(), a.end() - 1);
    const std::vector<uint8_t> longer = SampleData(513, 4);
    const std::vector<uint8_t> other = SampleData(64, 5);
    // Then two values taking turns, and a third among them.
    const std::vector<const std::vector<uint8_t>*> order{
        &a, &a,     &oneByteOff, &a,      &shorter,    &shorter, &a,     &longer, &longer, &a,     &other,
        &a, &other, &a,          &shorter, &oneByteOff, &a,      &other, &a,      &shorter, &other, &other};
    TPackedValues files(folder);
    for (uint8_t level = 0; level <= 9; ++level) {
        for (size_t i = 0; i < order.size(); ++i) {
            const std::vector<uint8_t>& value = *order[i];
            std::vector<uint8_t> packed;
            ASSERT_TRUE(CompressBuffer(kCompressionZlib, level, value.data(), int32_t(value.size()), packed));
            std::vector<uint8_t> back;
            ASSERT_TRUE(DecompressBuffer(kCompressionZlib, packed.data(), int32_t(packed.size()),
                                         int32_t(value.size()), back));
            ASSERT_EQ(back, value) << int(level) << " " << i;
            files.Add(level, i, value, packed);
        }
    }
    EXPECT_EQ(files.Verdicts(), files.Expected());
}

// Whether zlib at level 1 with a hash table of 4,096 entries (memory level
// 5) writes other bytes for the value than with its default one.
bool SmallTablePacksOtherwise(const std::vector<uint8_t>& value)
{
    const auto pack = [&](int memoryLevel) {
        z_stream stream{};
        EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 15, memoryLevel, Z_DEFAULT_STRATEGY), Z_OK);
        std::vector<uint8_t> out(deflateBound(&stream, uLong(value.size())) + 64);
        stream.next_in = const_cast<Bytef*>(value.data());
        stream.avail_in = uInt(value.size());
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
        out.resize(out.size() - stream.avail_out);
        deflateEnd(&stream);
        return out;
    };
    return pack(5) != pack(8);
}

// Short values (up to 1,000 bytes: a list column's lines, a setting) pack
// with a coder of a smaller hash table when its hashes tell the value's
// positions apart as the default's do: values of every kind (texts in
// UTF-16 and in bytes, where the hashes mostly agree; bytes of every
// value, where some of them meet in the small table; values the small
// table would pack otherwise), at every level and at sizes up to the limit
// and past it, are the bytes Python's zlib.compress writes.
TEST(CompressionTest, ShortValuesOfEveryKindAreTheBytesZlibCompressWrites)
{
    ScratchFolder folder;
    std::mt19937 random(2026);
    const auto utf16 = [](const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> wide;
        for (const uint8_t byte : bytes) {
            wide.push_back(byte);
            wide.push_back(0);
        }
        return wide;
    };
    const auto anyBytes = [&](size_t size) {
        std::vector<uint8_t> bytes(size);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random() % 64 == 0 ? random() : random() % 24 + 'a');
        return bytes;
    };
    // Few byte values with a random one now and then: repeated strings
    // whose hashes meet in a small table, where a coder of one packs them
    // otherwise.
    const auto fewBytes = [&](size_t size) {
        std::vector<uint8_t> bytes(size);
        for (uint8_t& byte : bytes)
            byte = uint8_t((random() % 3) * 5 + (random() % 3 == 0 ? random() % 256 : 0));
        return bytes;
    };
    std::vector<std::vector<uint8_t>> values;
    int packedOtherwise = 0;
    for (int i = 0; i < 40; ++i) {
        values.push_back(fewBytes(700 + random() % 300));
        if (SmallTablePacksOtherwise(values.back()))
            ++packedOtherwise;
    }
    ASSERT_GT(packedOtherwise, 0) << "no value the small table would pack otherwise";
    for (const size_t size : {3, 17, 34, 52, 120, 499, 500, 999, 1000, 1001, 1400}) {
        values.push_back(SampleData(size, uint32_t(size)));
        values.push_back(utf16(SampleData(size / 2, uint32_t(size) + 1)));
        values.push_back(anyBytes(size));
        std::vector<uint8_t> noisy(size);
        for (uint8_t& byte : noisy)
            byte = uint8_t(random());
        values.push_back(noisy);
    }
    TPackedValues files(folder);
    for (uint8_t level = 1; level <= 9; ++level) {
        for (size_t i = 0; i < values.size(); ++i) {
            std::vector<uint8_t> packed;
            ASSERT_TRUE(CompressBuffer(kCompressionZlib, level, values[i].data(), int32_t(values[i].size()), packed));
            files.Add(level, i, values[i], packed);
        }
    }
    EXPECT_EQ(files.Verdicts(), files.Expected());
}

TEST(CompressionTest, PythonStreamsDecompressToTheOriginal)
{
    ScratchFolder folder;
    const std::vector<uint8_t> data = SampleData(150000, 11);
    WriteFileBytes(folder.File("original"), data);
    for (const Coder& coder : kCoders) {
        const std::string script = std::string("import ") + coder.pythonModule + ",sys\n"
            "open(sys.argv[2],'wb').write(" + coder.pythonModule + ".compress(open(sys.argv[1],'rb').read()))\n";
        PythonRun(script, {folder.File("original"), folder.File("packed")});
        const std::vector<uint8_t> packed = ReadFileBytes(folder.File("packed"));
        std::vector<uint8_t> out;
        ASSERT_TRUE(DecompressBuffer(coder.algorithm, packed.data(), static_cast<int32_t>(packed.size()),
                                     static_cast<int32_t>(data.size()), out))
            << coder.pythonModule;
        EXPECT_EQ(out, data) << coder.pythonModule;
    }
}

TEST(CompressionTest, RefusedInputsGiveFalse)
{
    const std::vector<uint8_t> data = SampleData(1000, 3);
    const int32_t size = static_cast<int32_t>(data.size());
    std::vector<uint8_t> out{1, 2, 3};
    for (uint8_t algorithm : {0, 1, 2, 3, 4, 200}) {
        EXPECT_FALSE(CompressBuffer(algorithm, 6, data.data(), 0, out)) << int(algorithm);
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(DecompressBuffer(algorithm, data.data(), 0, 1000, out)) << int(algorithm);
    }
    EXPECT_FALSE(CompressBuffer(kCompressionNone, 5, data.data(), size, out));
    EXPECT_FALSE(CompressBuffer(17, 5, data.data(), size, out));
    EXPECT_FALSE(CompressBuffer(kCompressionZlib, 10, data.data(), size, out));
    EXPECT_FALSE(CompressBuffer(kCompressionBzip, 0, data.data(), size, out));
    EXPECT_FALSE(CompressBuffer(kCompressionBzip, 10, data.data(), size, out));
    // Level 0 is zlib's stored form, still a valid stream.
    ASSERT_TRUE(CompressBuffer(kCompressionZlib, 0, data.data(), size, out));
    std::vector<uint8_t> back;
    ASSERT_TRUE(DecompressBuffer(kCompressionZlib, out.data(), static_cast<int32_t>(out.size()), size, back));
    EXPECT_EQ(back, data);
}

// Edge cases of algorithm 3 in the front (the coder itself: ppmd_coder_test).
TEST(CompressionTest, PpmdModesAndVariant)
{
    const std::vector<uint8_t> data = SampleData(1000, 3);
    std::vector<uint8_t> out;
    EXPECT_FALSE(CompressBuffer(kCompressionPPM, 0, data.data(), 1000, out));
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(CompressBuffer(kCompressionPPM, 1, data.data(), 1000, out));
    std::vector<uint8_t> back;
    ASSERT_TRUE(DecompressBuffer(kCompressionPPM, out.data(), static_cast<int32_t>(out.size()), 1000, back));
    EXPECT_EQ(back, data);
    out[1] = static_cast<uint8_t>((out[1] & 0x0F) | 0x50);  // variant F
    EXPECT_FALSE(DecompressBuffer(kCompressionPPM, out.data(), static_cast<int32_t>(out.size()), 1000, back));
    EXPECT_TRUE(back.empty());
}

TEST(CompressionTest, OutputNeverGrowsPastTheExpectedSize)
{
    // 4 MB of zeros packs into a few KB: a damaged header that announces less
    // must not make the decoder inflate it all.
    const std::vector<uint8_t> zeros(4 * 1024 * 1024, 0);
    for (const Coder& coder : kCoders) {
        std::vector<uint8_t> packed;
        ASSERT_TRUE(CompressBuffer(coder.algorithm, 9, zeros.data(), static_cast<int32_t>(zeros.size()), packed));
        std::vector<uint8_t> out;
        for (int32_t expected : {1, 1000, 4 * 1024 * 1024 - 1}) {
            EXPECT_FALSE(DecompressBuffer(coder.algorithm, packed.data(), static_cast<int32_t>(packed.size()),
                                          expected, out))
                << coder.pythonModule << " " << expected;
            EXPECT_TRUE(out.empty());
        }
        ASSERT_TRUE(DecompressBuffer(coder.algorithm, packed.data(), static_cast<int32_t>(packed.size()),
                                     static_cast<int32_t>(zeros.size()), out));
        EXPECT_EQ(out, zeros);
        // A larger expectation is allowed: the true size comes back.
        ASSERT_TRUE(DecompressBuffer(coder.algorithm, packed.data(), static_cast<int32_t>(packed.size()),
                                     static_cast<int32_t>(zeros.size()) + 10, out));
        EXPECT_EQ(out.size(), zeros.size());
    }
}

TEST(CompressionTest, DamagedAndTruncatedStreamsFail)
{
    const std::vector<uint8_t> data = SampleData(20000, 5);
    const int32_t size = static_cast<int32_t>(data.size());
    std::mt19937 random(99);
    for (const Coder& coder : kCoders) {
        std::vector<uint8_t> packed;
        ASSERT_TRUE(CompressBuffer(coder.algorithm, 6, data.data(), size, packed));
        std::vector<uint8_t> out;
        for (size_t cut : {size_t{1}, size_t{2}, packed.size() / 2, packed.size() - 1}) {
            EXPECT_FALSE(DecompressBuffer(coder.algorithm, packed.data(), static_cast<int32_t>(cut), size, out))
                << coder.pythonModule << " cut at " << cut;
        }
        // Random damage may by chance still decode (rarely); it must never
        // return more than asked for or crash.
        for (int round = 0; round < 200; ++round) {
            std::vector<uint8_t> damaged = packed;
            damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
            if (DecompressBuffer(coder.algorithm, damaged.data(), static_cast<int32_t>(damaged.size()), size, out)) {
                EXPECT_LE(out.size(), data.size());
            }
        }
    }
}

TEST(CompressionTest, AlgorithmNames)
{
    EXPECT_EQ(CompressionAlgorithmFromName("zlib"), kCompressionZlib);
    EXPECT_EQ(CompressionAlgorithmFromName("BZip"), kCompressionBzip);
    EXPECT_EQ(CompressionAlgorithmFromName("ppm"), kCompressionPPM);
    EXPECT_EQ(CompressionAlgorithmFromName("NONE"), kCompressionNone);
    EXPECT_EQ(CompressionAlgorithmFromName("gzip"), kCompressionNone);
    EXPECT_EQ(CompressionAlgorithmFromName(""), kCompressionNone);
    EXPECT_EQ(CompressionAlgorithmToName(0), "NONE");
    EXPECT_EQ(CompressionAlgorithmToName(1), "ZLIB");
    EXPECT_EQ(CompressionAlgorithmToName(2), "BZIP");
    EXPECT_EQ(CompressionAlgorithmToName(3), "PPM");
    EXPECT_EQ(CompressionAlgorithmToName(4), "");
}

TEST(CompressionTest, BlockCrcHasNoInversion)
{
    EXPECT_EQ(CalcCRC32(0, "abc", 3), 0xCA6598D0u);
    // With the usual start value and a final inversion it is the standard CRC-32.
    EXPECT_EQ(~CalcCRC32(0xFFFFFFFFu, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(CalcCRC32(1234, nullptr, 10), 1234u);
    EXPECT_EQ(CalcCRC32(1234, "abc", 0), 1234u);
    EXPECT_EQ(CalcCRC32(1234, "abc", -5), 1234u);
    // Running in pieces gives the same value as one call.
    EXPECT_EQ(CalcCRC32(CalcCRC32(0, "ab", 2), "c", 1), 0xCA6598D0u);
}

TEST(CompressionTest, BlockCrcAgreesWithPythonZlib)
{
    // zlib.crc32 inverts on entry and exit; undo both to compare.
    ScratchFolder folder;
    const std::vector<uint8_t> data = SampleData(70000, 21);
    WriteFileBytes(folder.File("data"), data);
    const std::string expected = PythonRun(
        "import zlib,sys\n"
        "print((zlib.crc32(open(sys.argv[1],'rb').read(), 0xFFFFFFFF) ^ 0xFFFFFFFF) & 0xFFFFFFFF)\n",
        {folder.File("data")});
    EXPECT_EQ(std::to_string(CalcCRC32(0, data.data(), static_cast<int64_t>(data.size()))) + "\n", expected);
}

}  // namespace
}  // namespace ruv
