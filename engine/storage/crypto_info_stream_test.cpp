// The stream form of encryption settings: field order and widths checked with
// Python's struct, the key-less form, the refusal to put the key form into
// file-backed streams, and the caller's error number on a short write.
#include "engine/storage/crypto_info_stream.h"

#include "crypto/engine/crypto_front.h"
#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/base/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruv {
namespace {

using namespace testsupport;

// Gives each field a recognisable pattern, so that a shifted or swapped field shows up in the
// decoded values.
TRUVCryptoInfo SampleInfo()
{
    TRUVCryptoInfo info;
    // The key bytes run from 0xA0 (160) to 0xA0 + 55 = 0xD7 (215), the two ends that the decoding
    // test prints.
    for (size_t i = 0; i < kCryptoKeyBytes; ++i)
        info.Key[i] = static_cast<uint8_t>(0xA0 + i);
    info.KeySize = 32;
    for (size_t i = 0; i < kCryptoInitVectorBytes; ++i)
        info.InitVector[i] = static_cast<uint8_t>(i + 1);
    info.Password.Assign("s3cret pass");
    info.CryptoAlgorithm = craTwofish_256;
    info.CryptoMode = acmCFB;
    info.UseInitVector = 1;
    return info;
}

std::vector<uint8_t> Contents(TRUVMemoryStream& stream)
{
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.GetSize());
}

TEST(CryptoInfoStreamTest, FullFormDecodesWithPythonStruct)
{
    TRUVMemoryStream stream;
    SaveCryptoInfoToStream(SampleInfo(), stream, 11315, false);
    // The password has 11 bytes, so the total is 108.
    EXPECT_EQ(stream.GetSize(), 4 + 11 + 56 + 2 + 32 + 3);
    ScratchFolder folder;
    WriteFileBytes(folder.File("info"), Contents(stream));
    // With n = 11, p is 15: the key starts at 15, its size at 71, the init vector at 73 and the
    // three single bytes at 105. The last number printed is 108 - (15 + 93) = 0, which shows that
    // nothing trails the flag.
    const std::string decoded = PythonRun(
        "import struct,sys\n"
        "b=open(sys.argv[1],'rb').read()\n"
        "n,=struct.unpack_from('<i',b,0); pw=b[4:4+n]; p=4+n\n"
        "key=b[p:p+56]; ks,=struct.unpack_from('<H',b,p+56); iv=b[p+58:p+90]\n"
        "alg,mode,use=struct.unpack_from('<BBB',b,p+90)\n"
        "print(pw.decode(), key[0], key[55], ks, iv[0], iv[31], alg, mode, use, len(b)-(p+93))\n",
        {folder.File("info")});
    EXPECT_EQ(decoded, "s3cret pass 160 215 32 1 32 5 2 255 0\n");
}

TEST(CryptoInfoStreamTest, SkippingTheKeyLeavesNoSecretBytes)
{
    TRUVMemoryStream stream;
    TRUVCryptoInfo info = SampleInfo();
    // Covers the clear side of the flag, which the full-form test leaves out.
    info.UseInitVector = 0;
    SaveCryptoInfoToStream(info, stream, 11314, true);
    const std::vector<uint8_t> bytes = Contents(stream);
    // Fatal on mismatch, because the indexing below would run past a shorter vector. 35 is 32 init
    // vector bytes plus three single bytes.
    ASSERT_EQ(bytes.size(), 35u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[31], 32);
    EXPECT_EQ(bytes[32], craTwofish_256);
    EXPECT_EQ(bytes[33], acmCFB);
    EXPECT_EQ(bytes[34], 0);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_EQ(text.find(std::string("\xA0\xA1\xA2", 3)), std::string::npos);
}

TEST(CryptoInfoStreamTest, KeyFormIsRefusedForFileBackedStreams)
{
    ScratchFolder folder;
    {
        TRUVFileStream file(folder.File("settings"), fmCreate);
        try {
            SaveCryptoInfoToStream(SampleInfo(), file, 11315, false);
            FAIL() << "written to a file";
        } catch (const ERUVException& e) {
            EXPECT_EQ(e.NativeError(), 11315);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(std::string(e.what()).rfind("Error saving crypto params: ", 0), 0u) << e.what();
        }
        // Holds because the refusal comes before even the password length is written.
        EXPECT_EQ(file.GetSize(), 0);
        // The key-less form may go anywhere.
        SaveCryptoInfoToStream(SampleInfo(), file, 11315, true);
        EXPECT_EQ(file.GetSize(), 35);
    }
    TRUVTemporaryStream temporary;
    EXPECT_THROW(SaveCryptoInfoToStream(SampleInfo(), temporary, 11315, false), ERUVException);
    EXPECT_EQ(temporary.GetSize(), 0);
}

// Accepts only the first limit bytes, as a full device would.
class ShortStream : public TRUVMemoryStream {
public:
    explicit ShortStream(int64_t limit) : limit_(limit) {}
    int32_t Write(const void* buffer, int32_t count) override
    {
        // Room is clamped at zero once the limit is reached. With limit 10, the 4 length bytes
        // fit, then the 11-byte password finds room for 6 and the write comes back short.
        const int64_t room = std::max<int64_t>(0, limit_ - GetPosition());
        return TRUVMemoryStream::Write(buffer, static_cast<int32_t>(std::min<int64_t>(count, room)));
    }

private:
    int64_t limit_;
};

TEST(CryptoInfoStreamTest, ShortWritesRaiseTheCallersNumber)
{
    // The limits fall in different fields of the 108 bytes: 0 and 3 in the length, 10 in the
    // password, 70 in the key block, 100 in the init vector, and 107 leaves out just the final
    // flag byte.
    for (int64_t limit : {0, 3, 10, 70, 100, 107}) {
        ShortStream stream(limit);
        try {
            SaveCryptoInfoToStream(SampleInfo(), stream, 11315, false);
            FAIL() << "no error at limit " << limit;
        } catch (const ERUVException& e) {
            EXPECT_EQ(e.NativeError(), 11315) << limit;
            // The stream helper's own message must still be readable inside the wrapped one.
            EXPECT_NE(std::string(e.what()).find("Cannot write to stream"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace ruv
