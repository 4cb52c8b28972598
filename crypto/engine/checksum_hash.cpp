// The checksum classes (XOR16, XOR32, CRC-32, CRC-16 CCITT and CRC-16/ARC) and
// the Square-based 128-bit hash.
#include "crypto/engine/hash.h"

#include "crypto/cores/bytes.h"
#include "crypto/cores/square.h"
#include "crypto/engine/block_hash.h"
#include "crypto/engine/byte_routines.h"

#include <array>
#include <cstring>

namespace ruv {

namespace {

// Most-significant-bit-first table of the CCITT polynomial 0x1021.
const std::array<uint16_t, 256>& CcittTable()
{
    // The polynomial is folded in when a 1 bit leaves at the top. Entry 1 is 0x1021 itself: 0x0100
    // reaches 0x8000 after seven shifts, and the eighth pushes that bit out and folds.
    static const auto table = [] {
        std::array<uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t value = static_cast<uint16_t>(i << 8);
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 0x8000) ? static_cast<uint16_t>((value << 1) ^ 0x1021) : static_cast<uint16_t>(value << 1);
            t[i] = value;
        }
        return t;
    }();
    return table;
}

}  // namespace

// ---- TXOR16Hash ----

const uint8_t TXOR16Hash::kSelfTestVector[] = {0x22, 0x88};

// Rotates the register left by 5 bits and XORs in one byte at a time, so splitting the input over
// several calls does not change the result. The cast drops what the left shift pushes above bit
// 15: 0x0800 becomes 0x0001 before the XOR.
void TXOR16Hash::HashBuffer(const void* buffer, int64_t size)
{
    if (buffer == nullptr || size <= 0)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    for (int64_t i = 0; i < size; ++i)
        register_ = static_cast<uint16_t>(((register_ << 5) | (register_ >> 11)) ^ in[i]);
}

// Rebuilds the two bytes from the register, low byte first, on each call. The pointer leads into
// this object, and the next call rewrites the bytes there.
uint8_t* TXOR16Hash::GetDigest()
{
    bytes_[0] = static_cast<uint8_t>(register_);
    bytes_[1] = static_cast<uint8_t>(register_ >> 8);
    return bytes_;
}

// ---- TXOR32Hash ----

const uint8_t TXOR32Hash::kSelfTestVector[] = {0x42, 0x6F, 0x00, 0x00};

// Works in byte pairs, low byte first. With an odd size the first byte is XORed in without a
// rotation, so the result depends on how the input is divided into calls: from a zero register,
// the bytes 1, 2, 3 give 0x0322 in one call, but 0x0202 as two bytes and then one.
void TXOR32Hash::HashBuffer(const void* buffer, int64_t size)
{
    if (buffer == nullptr || size <= 0)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    int64_t i = 0;
    if (size % 2 != 0)
        register_ ^= in[i++];
    for (; i < size; i += 2)
        register_ = std::rotl(register_, 5) ^ (uint32_t(in[i]) | uint32_t(in[i + 1]) << 8);
}

uint8_t* TXOR32Hash::GetDigest()
{
    cores::storeLittleEndian32(bytes_, register_);
    return bytes_;
}

// ---- TCRC32Hash ----

const uint8_t TCRC32Hash::kSelfTestVector[] = {0xC2, 0x41, 0x24, 0x35};

// Needs no check of its own, since Crc32Update returns the register as it was for a null buffer or
// a size of 0 or less.
void TCRC32Hash::HashBuffer(const void* buffer, int64_t size)
{
    register_ = Crc32Update(register_, buffer, size);
}

// ---- TCRC16_CCITTHash ----

const uint8_t TCRC16_CCITTHash::kSelfTestVector[] = {0x78, 0xD2};

// The new byte enters at the low end, and the byte pushed out at the top selects the table entry.
// Register 0x0100 with input 0x02 gives 0x0002 ^ 0x1021 = 0x1023. An input byte thus reaches the
// table index only after two more bytes have followed it.
void TCRC16_CCITTHash::HashBuffer(const void* buffer, int64_t size)
{
    if (buffer == nullptr || size <= 0)
        return;
    const auto& table = CcittTable();
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    for (int64_t i = 0; i < size; ++i) {
        const uint8_t top = static_cast<uint8_t>(register_ >> 8);
        register_ = static_cast<uint16_t>(((register_ << 8) | in[i]) ^ table[top]);
    }
}

// ---- TCRC16_StandardHash ----

const uint8_t TCRC16_StandardHash::kSelfTestVector[] = {0x38, 0x97};

void TCRC16_StandardHash::HashBuffer(const void* buffer, int64_t size)
{
    register_ = Crc16Update(register_, buffer, size);
}

// ---- TSquareHash ----

TSquareHash::~TSquareHash()
{
    // The block buffer is wiped here too, because an object released in the middle of a message
    // still holds input bytes that CompleteDigest would have cleared.
    SecureZero(digest_, sizeof digest_);
    SecureZero(buffer_, sizeof buffer_);
}

const uint8_t TSquareHash::kSelfTestVector[] = {0x06, 0x9b, 0x63, 0xaa, 0x67, 0x87, 0x31, 0x1b,
                                                 0x7f, 0xcd, 0x59, 0x83, 0xbe, 0x9c, 0xc9, 0xdf};

// Has to run before the first HashBuffer of a message: count_ decides where input lands in
// buffer_, and digest_ is the key for the first block.
void TSquareHash::InitState()
{
    static constexpr uint32_t kInitial[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    count_ = 0;
    std::memset(buffer_, 0, sizeof buffer_);
    for (int i = 0; i < 4; ++i)
        cores::storeLittleEndian32(digest_ + 4 * i, kInitial[i]);
}

void TSquareHash::Compress(const uint8_t* block)
{
    // New digest = Square_{digest}(block) XOR block.
    cores::Square square;
    // The key schedule is rebuilt for each block, as the key is the digest left by the block
    // before.
    square.setKey(digest_, sizeof digest_);
    uint8_t out[16];
    square.encryptBlock(block, out);
    cores::xorBytes(out, block, digest_, sizeof digest_);
    SecureZero(out, sizeof out);
}

void TSquareHash::HashBuffer(const void* buffer, int64_t size)
{
    // The lambda takes a single pointer, so FeedBlocks calls it block by block and not with a run
    // of blocks.
    FeedBlocks(buffer_, count_, buffer, size, [this](const uint8_t* block) { Compress(block); });
}

// The false asks for the bit length with its low byte first. Afterwards digest_ holds the result
// and buffer_ is wiped, but count_ keeps its value, so another message needs InitState first.
void TSquareHash::CompleteDigest()
{
    FinishBlocks(buffer_, count_, false, [this](const uint8_t* block) { Compress(block); });
}

}  // namespace ruv
