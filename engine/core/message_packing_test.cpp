// Tests of network message packing: the four layouts, round trips over
// compression and cipher choices, and damaged messages.
#include "engine/core/message_packing.h"

#include "crypto/engine/crypto_front.h"
#include "engine/base/byte_order.h"
#include "engine/base/memory.h"
#include "engine/storage/compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace ruv {
namespace {

// The key is fixed (bytes 1, 8, 15 up to 106), so two infos made with the same arguments pack and
// unpack each other's messages.
TRUVCryptoInfo MakeCipher(uint8_t algorithm, uint8_t mode)
{
    TRUVCryptoInfo info;
    info.CryptoAlgorithm = algorithm;
    info.CryptoMode = mode;
    info.KeySize = 16;
    for (size_t i = 0; i < 16; ++i)
        info.Key[i] = static_cast<uint8_t>(i * 7 + 1);
    return info;
}

// An engine block holding the bytes.
void* Block(const std::vector<uint8_t>& bytes)
{
    // Unpacking frees the packed block through MemoryManager, so a hand-made message has to be
    // allocated there too; a vector's storage would not do.
    void* block = MemoryManager.GetMem(static_cast<int32_t>(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

std::vector<uint8_t> Bytes(const void* block, int32_t size)
{
    const auto* p = static_cast<const uint8_t*>(block);
    return std::vector<uint8_t>(p, p + size);
}

// The same size and seed give the same bytes on every run, since the standard fixes the mt19937
// sequence.
std::vector<uint8_t> Message(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    // Every third byte is random and the rest follow their position: indexes 1, 2, 4 and 5 give
    // 'b', 'c', 'e' and 'a'.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i % 3 == 0 ? random() : 'a' + i % 5);  // compressible
    return bytes;
}

TEST(MessagePacking, PlainMessageIsTheCallersOwnBuffer)
{
    // The test relies on a default-constructed info having algorithm 0, which together with
    // compression 0 selects the pass-through branch.
    TRUVCryptoInfo none;
    std::vector<uint8_t> message = Message(100, 1);
    void* out = nullptr;
    int32_t outSize = 0;
    CompressAndEncryptBuffer(none, 0, 0, outSize, out, 100, message.data());
    EXPECT_EQ(out, message.data());
    EXPECT_EQ(outSize, 100);

    // A vector's storage can be passed here because, with both settings off, unpacking returns
    // before it frees anything.
    void* buffer = message.data();
    int32_t size = 100;
    EXPECT_TRUE(DecryptAndDecompressBuffer(none, 0, 0, size, buffer));
    EXPECT_EQ(buffer, message.data());
    EXPECT_EQ(size, 100);
}

TEST(MessagePacking, EmptyMessageUnpacksToNothing)
{
    TRUVCryptoInfo cipher = MakeCipher(craRijndael_128, acmCBC);
    void* buffer = nullptr;
    // The size contradicts the null buffer on purpose: the pointer alone must make the message
    // empty. Were the empty check not first, 5 would fall below the 9-byte minimum and give false.
    int32_t size = 5;
    EXPECT_TRUE(DecryptAndDecompressBuffer(cipher, 1, 6, size, buffer));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0);
}

TEST(MessagePacking, CompressedOnlyLayoutIsSizeThenZlibStream)
{
    TRUVCryptoInfo none;
    std::vector<uint8_t> message = Message(5000, 2);
    void* out = nullptr;
    int32_t outSize = 0;
    CompressAndEncryptBuffer(none, kCompressionZlib, 6, outSize, out, 5000, message.data());
    ASSERT_NE(out, nullptr);
    const auto* packed = static_cast<const uint8_t*>(out);
    EXPECT_EQ(LoadInt32LE(packed), 5000);
    // zlib itself, not the engine's front, reads the rest back.
    std::vector<uint8_t> plain(5000);
    // For uncompress this is the room in plain on entry and the number of bytes written on return.
    uLongf plainSize = 5000;
    ASSERT_EQ(uncompress(plain.data(), &plainSize, packed + 4, static_cast<uLong>(outSize - 4)), Z_OK);
    EXPECT_EQ(plain, message);
    MemoryManager.FreeAndNillMem(out);
}

TEST(MessagePacking, CompressionThatYieldsNothingLeavesTheOutputsAlone)
{
    // The cipher is on to show that failed compression does not fall through to the
    // enciphered-only branch.
    TRUVCryptoInfo cipher = MakeCipher(craRijndael_128, acmCBC);
    std::vector<uint8_t> message = Message(100, 6);
    void* out = nullptr;
    // A size the packer would not produce, so finding it afterwards proves that outSize was not
    // written.
    int32_t outSize = -7;
    CompressAndEncryptBuffer(cipher, kCompressionBzip, 0, outSize, out, 100, message.data());  // mode 0 refused
    EXPECT_EQ(out, nullptr) << "nothing packed, and never the plain message";
    EXPECT_EQ(outSize, -7);
}

TEST(MessagePacking, EncipheredOnlyLayoutIsCrcThenCipherText)
{
    TRUVCryptoInfo cipher = MakeCipher(craRijndael_128, acmCBC);
    std::vector<uint8_t> message = Message(64, 3);
    void* out = nullptr;
    int32_t outSize = 0;
    CompressAndEncryptBuffer(cipher, 0, 0, outSize, out, 64, message.data());
    // 64 message bytes plus the CRC word; enciphering leaves the length unchanged.
    ASSERT_EQ(outSize, 68);
    std::vector<uint8_t> packed = Bytes(out, outSize);
    MemoryManager.FreeAndNillMem(out);
    // Matches the CRC of the plain message, which fails if the checksum is ever taken after
    // enciphering.
    EXPECT_EQ(LoadUInt32LE(packed.data()), static_cast<uint32_t>(BufferCRC32(0, message.data(), 64)));
    std::vector<uint8_t> body(packed.begin() + 4, packed.end());
    EXPECT_NE(body, message);
    // A single call starting right after the CRC word restores the message, so the body was
    // enciphered as one run from that offset.
    DecryptBuffer(cipher, body.data(), 64);
    EXPECT_EQ(body, message);
}

TEST(MessagePacking, RoundTripsOverCompressionAndCipherChoices)
{
    struct Case {
        uint8_t compression;
        uint8_t mode;
        uint8_t algorithm;
        uint8_t cipherMode;
    };
    // No row turns both settings off: packing would then hand back the message's own storage, and
    // the inequality check below would fail. The cipher mode in the craNone rows has no effect.
    const Case cases[] = {
        {kCompressionZlib, 6, craNone, acmCTS},        {kCompressionBzip, 9, craNone, acmCTS},
        {0, 0, craRijndael_128, acmCBC},               {0, 0, craBlowfish, acmCFB},
        {kCompressionZlib, 1, craRijndael_128, acmOFB}, {kCompressionBzip, 1, craTwofish_128, acmCBC},
    };
    for (const Case& c : cases) {
        TRUVCryptoInfo info = MakeCipher(c.algorithm, c.cipherMode);
        // 1 is the shortest message that gets packed, 17 is not a multiple of 16, and 70000 needs
        // more than 16 bits in the size word.
        for (size_t length : {size_t(1), size_t(17), size_t(300), size_t(70000)}) {
            SCOPED_TRACE(testing::Message() << "compression " << int(c.compression) << " cipher "
                                            << int(c.algorithm) << " length " << length);
            std::vector<uint8_t> message = Message(length, static_cast<uint32_t>(length));
            void* packed = nullptr;
            int32_t packedSize = 0;
            CompressAndEncryptBuffer(info, c.compression, c.mode, packedSize, packed,
                                     static_cast<int32_t>(length), message.data());
            ASSERT_NE(packed, nullptr);
            ASSERT_NE(packed, static_cast<void*>(message.data()));
            int32_t size = packedSize;
            // On success packed points to a new block with the plain message, so the comparison
            // and the free below concern that block, not the one the packer made.
            ASSERT_TRUE(DecryptAndDecompressBuffer(info, c.compression, c.mode, size, packed));
            EXPECT_EQ(Bytes(packed, size), message);
            MemoryManager.FreeAndNillMem(packed);
        }
    }
}

TEST(MessagePacking, AlteredOrShortMessagesUnpackToFalse)
{
    struct Case {
        uint8_t compression;
        uint8_t algorithm;
    };
    // One case for each branch that checks a CRC: with compression and without.
    for (const Case c : {Case{kCompressionZlib, craRijndael_128}, Case{0, craRijndael_128}}) {
        TRUVCryptoInfo info = MakeCipher(c.algorithm, acmCBC);
        std::vector<uint8_t> message = Message(200, 9);
        void* packed = nullptr;
        int32_t packedSize = 0;
        CompressAndEncryptBuffer(info, c.compression, 6, packedSize, packed, 200, message.data());
        std::vector<uint8_t> bytes = Bytes(packed, packedSize);
        MemoryManager.FreeAndNillMem(packed);

        // In the uncompressed case the message has 204 bytes and this flips a bit in byte 201,
        // well past the CRC word, so the deciphered bytes no longer match the stored CRC.
        bytes[bytes.size() - 3] ^= 0x40;  // inside the enciphered part
        void* buffer = Block(bytes);
        int32_t size = packedSize;
        EXPECT_FALSE(DecryptAndDecompressBuffer(info, c.compression, 6, size, buffer));
        // The branches differ on failure: with compression the block is already freed and buffer
        // is nullptr, while enciphered-only leaves the block for the test to free.
        if (buffer != nullptr)
            MemoryManager.FreeAndNillMem(buffer);
    }
    // Too short to hold the headers of their layout.
    TRUVCryptoInfo info = MakeCipher(craRijndael_128, acmCBC);
    TRUVCryptoInfo none;
    struct Short {
        const TRUVCryptoInfo* info;
        uint8_t compression;
        int32_t size;
    };
    // Each size is one byte under the least its branch accepts: 9 with both settings, 5 with
    // either one alone.
    for (const Short s : {Short{&info, kCompressionZlib, 8}, Short{&info, 0, 4}, Short{&none, kCompressionZlib, 4}}) {
        void* buffer = Block(std::vector<uint8_t>(static_cast<size_t>(s.size), 1));
        int32_t size = s.size;
        EXPECT_FALSE(DecryptAndDecompressBuffer(*s.info, s.compression, 6, size, buffer));
        if (buffer != nullptr)
            MemoryManager.FreeAndNillMem(buffer);
    }
}

TEST(MessagePacking, DeclaredSizeThatDisagreesWithTheDataIsRefused)
{
    TRUVCryptoInfo none;
    std::vector<uint8_t> message = Message(1000, 4);
    void* packed = nullptr;
    int32_t packedSize = 0;
    CompressAndEncryptBuffer(none, kCompressionZlib, 6, packedSize, packed, 1000, message.data());
    // Without a cipher the size word is at offset 0 and no CRC covers it. 2000 lies within the
    // allowed range, so the refusal has to come from unpacking data that holds 1000 bytes.
    StoreInt32LE(static_cast<uint8_t*>(packed), 2000);
    EXPECT_FALSE(DecryptAndDecompressBuffer(none, kCompressionZlib, 6, packedSize, packed));
    // The compressed-only branch releases the block before it answers, so there is nothing left to
    // free.
    EXPECT_EQ(packed, nullptr);
}

// A compressed message may declare at most MaxMessageSize bytes: one that
// declares more is refused even when its data really inflates to that size,
// plain or enciphered, and a few compressed bytes claiming the int32 maximum
// are refused before the decoder reserves that much.
TEST(MessagePacking, DeclaredSizeAboveTheMessageMaximumIsRefused)
{
    TRUVCryptoInfo none;
    TRUVCryptoInfo cipher = MakeCipher(craRijndael_128, acmCBC);
    // One byte over the limit, 67108865, to test the exact boundary.
    const std::vector<uint8_t> oversized(static_cast<size_t>(MaxMessageSize) + 1, 'z');
    struct Case {
        const TRUVCryptoInfo* info;
        uint8_t compression;
        int32_t declared;  // 0: the true size
    };
    // The enciphered case keeps its true size: a number written at offset 0 would replace the CRC
    // word there, and the message would fail that check before its size was read.
    for (const Case& c : {Case{&none, kCompressionZlib, 0}, Case{&cipher, kCompressionZlib, 0},
                          Case{&none, kCompressionBzip, INT32_MAX}, Case{&none, kCompressionZlib, INT32_MAX}}) {
        SCOPED_TRACE(testing::Message() << "compression " << int(c.compression) << " cipher "
                                        << int(c.info->CryptoAlgorithm) << " declared " << c.declared);
        void* packed = nullptr;
        int32_t packedSize = 0;
        const std::vector<uint8_t> small = Message(300, 5);
        // Both operands are const vectors, so the reference binds to one of them and the 64 MiB
        // are not copied.
        const std::vector<uint8_t>& message = c.declared == 0 ? oversized : small;
        CompressAndEncryptBuffer(*c.info, c.compression, 9, packedSize, packed,
                                 static_cast<int32_t>(message.size()), const_cast<uint8_t*>(message.data()));
        ASSERT_NE(packed, nullptr);
        // Under 1 MiB packed, so it is the declared size and not the length of the packed message
        // that exceeds the limit.
        ASSERT_LT(packedSize, 1 << 20) << "the data compresses well";
        if (c.declared != 0)
            StoreInt32LE(static_cast<uint8_t*>(packed), c.declared);
        EXPECT_FALSE(DecryptAndDecompressBuffer(*c.info, c.compression, 9, packedSize, packed));
        EXPECT_EQ(packed, nullptr);
        // Both branches used here call Release before returning false, which clears the size along
        // with the pointer.
        EXPECT_EQ(packedSize, 0);
    }
}

}  // namespace
}  // namespace ruv
