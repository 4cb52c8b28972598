// TRandom and TLFSRRandom: seeding, output, state texts and streams.
#include "crypto/engine/random.h"

#include "crypto/cores/bytes.h"
#include "crypto/engine/byte_routines.h"
#include "crypto/engine/os_random.h"
#include "crypto/engine/secure_buffer.h"
#include "crypto/engine/secure_stream.h"
#include "crypto/engine/text_coding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>

namespace ruv {

namespace {

// One fixed constant from which every generator falls back and seeds.
constexpr int32_t kBasicSeed = 0x3F1A5C27;

// One register length and the tap byte that BuildTable turns into the feedback table. Each listed
// length is a multiple of 8, since the register is stepped in bytes, and the list must stay in
// ascending order because SetSize searches it from the end.
struct LfsrSize {
    int bits;
    uint8_t tap;
};

constexpr LfsrSize kLfsrSizes[] = {
    {32, 0xF5},  {40, 0x9C},  {48, 0xED},  {56, 0xA9},  {64, 0xD8},  {72, 0xFA},  {80, 0xF5},
    {96, 0xBB},  {120, 0xE7}, {128, 0xE1}, {144, 0xA9}, {152, 0xB2}, {160, 0xB4}, {176, 0xBD},
    {200, 0xB4}, {216, 0xD1}, {304, 0xFC}, {320, 0xD8}, {336, 0xC9}, {352, 0xBD}, {400, 0xB4},
    {408, 0xFA}, {440, 0xD8}, {480, 0xBB}, {488, 0xD8}, {504, 0xFA}, {536, 0x95}, {672, 0xF6},
    {712, 0x9C}, {728, 0xB8}, {824, 0xFC}, {1128, 0xD1}, {1232, 0xF3}, {2032, 0xA3},
};

const LfsrSize* FindLfsrSize(int bits)
{
    for (const LfsrSize& s : kLfsrSizes)
        if (s.bits == bits)
            return &s;
    return nullptr;
}

void PutInt32(std::string& out, int32_t value)
{
    uint8_t bytes[4];
    cores::storeLittleEndian32(bytes, static_cast<uint32_t>(value));
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

int32_t GetInt32(std::string_view in, size_t offset)
{
    return static_cast<int32_t>(cores::loadLittleEndian32(reinterpret_cast<const uint8_t*>(in.data()) + offset));
}

// Takes the complement of the running CRC over the first size bytes. GetState and SetState both
// use it, so a change here makes saved states unreadable.
uint16_t StateCrc(const std::string& bytes, size_t size)
{
    return static_cast<uint16_t>(~Crc16Update(0xFFFF, bytes.data(), static_cast<int64_t>(size)));
}

// Codes bytes in place through a protection's stream operation; the bytes
// in between stay in a self-wiping buffer.
void CodeThrough(TProtection& protection, std::string& bytes, TCodeAction action)
{
    TSecureBuffer work(bytes.data(), bytes.size());
    // The caller's copy is wiped before coding starts, so if the protection throws, the string is
    // left holding zeros and not the plain state.
    SecureZero(bytes.data(), bytes.size());
    TSecureStream stream(work);
    protection.CodeStream(&stream, nullptr, -1, action);
    std::memcpy(bytes.data(), work.data(), work.size());
}

[[noreturn]] void ThrowInvalid()
{
    throw ERandom("Invalid Random Data detected.");
}

}  // namespace

// ================= TRandom =================

TRandom::TRandom(TProtectionRef protection) : TProtection(std::move(protection)) {}

TRandom::~TRandom()
{
    SecureZero(&register_, sizeof register_);
}

// Seeding waits until the object is built, because SetSize and Seed called from the TRandom
// constructor would run TRandom's own versions even for a TLFSRRandom.
std::shared_ptr<TRandom> TRandom::Create(std::string_view seedText, int size, bool randomize,
                                         TProtectionRef protection)
{
    std::shared_ptr<TRandom> generator(new TRandom(std::move(protection)));
    generator->Initialize(seedText, size, randomize);
    return generator;
}

void TRandom::Initialize(std::string_view seedText, int size, bool randomize)
{
    basicSeed_ = kBasicSeed;
    // No real size equals -1, so the test for an unchanged size in TLFSRRandom::SetSize cannot
    // skip the first setup.
    size_ = -1;
    seedText_.Assign(seedText);
    SetSize(size);
    // With a size of 0 or less neither the text nor randomize takes effect here. The text is kept,
    // and StartCoding seeds from it for every action but caWipe.
    if (size > 0) {
        if (randomize)
            Seed(nullptr, -1);
        else
            Seed(seedText_.data(), static_cast<int>(seedText_.size()));
    }
}

void TRandom::SetSize(int)
{
    size_ = 32;
}

// This is a complete run on the chained object, with its own StartCoding and FinishCoding. A
// chained TRandom or TLFSRRandom is thus reseeded before and after each call.
void TRandom::ScrambleOutput(void* buffer, int size)
{
    if (Protection())
        Protection()->CodeBufferComplete(buffer, size, caScramble);
}

// A positive size folds the buffer into the register, a negative one seeds from the clock, and 0
// or a null buffer falls back to basicSeed_. Folding adds byte k to byte k mod 4: "ABCDE" gives
// 0x41 + 0x45 = 0x86, then 0x42, 0x43 and 0x44, so the register becomes 0x44434286 before
// scrambling.
void TRandom::Seed(const void* buffer, int size)
{
    if (size > 0 && buffer != nullptr) {
        uint8_t bytes[4] = {};
        const uint8_t* in = static_cast<const uint8_t*>(buffer);
        for (int k = 0; k < size; ++k)
            bytes[k % 4] = static_cast<uint8_t>(bytes[k % 4] + in[k]);
        register_ = cores::loadLittleEndian32(bytes);
    } else if (size < 0) {
        register_ = static_cast<uint32_t>(ClockSeed()) + count_ + 1;
    } else {
        register_ = static_cast<uint32_t>(basicSeed_);
    }
    uint8_t bytes[4];
    cores::storeLittleEndian32(bytes, register_);
    ScrambleOutput(bytes, 4);
    register_ = cores::loadLittleEndian32(bytes);
}

void TRandom::FillBuffer(void* buffer, int count)
{
    if (buffer == nullptr || count <= 0)
        return;
    // Clearing first makes the output depend on the register alone and not on what the caller left
    // in the buffer. The value returned by the mixing becomes the register for the next call, and
    // scrambling touches only the output.
    std::memset(buffer, 0, static_cast<size_t>(count));
    register_ = static_cast<uint32_t>(MixSeedIntoBuffer(static_cast<int32_t>(register_), buffer, count));
    count_ += static_cast<uint32_t>(count);
    ScrambleOutput(buffer, count);
}

// A range of 0 returns the raw 32-bit value. A positive range gives 0 to range inclusive, and a
// negative one keeps the sign of the raw value: for raw -25, range 9 gives 25 % 10 = 5 and range
// -9 gives -25 % 10 = -5.
int32_t TRandom::RandomInt(int32_t range)
{
    uint8_t bytes[4];
    FillBuffer(bytes, 4);
    const int32_t raw = static_cast<int32_t>(cores::loadLittleEndian32(bytes));
    if (range == 0 || raw == 0)
        return raw;
    // 64-bit arithmetic so that the most negative values stay in range.
    int64_t value = raw;
    int64_t limit = range;
    if (range > 0) {
        if (value < 0)
            value = -value;
    } else {
        limit = -limit;
    }
    count_ += 4;
    return static_cast<int32_t>(value % (limit + 1));
}

void TRandom::WriteFields(std::string& out) const
{
    PutInt32(out, size_);
    PutInt32(out, basicSeed_);
    PutInt32(out, static_cast<int32_t>(count_));
    PutInt32(out, static_cast<int32_t>(register_));
}

// The fields are size, basicSeed_, count_ and register_, four bytes each in the order WriteFields
// puts them. The checks come before any assignment, so a refused block changes nothing.
bool TRandom::ReadFields(std::string_view fields)
{
    if (fields.size() != 16 || GetInt32(fields, 0) != 32)
        return false;
    SetSize(32);
    basicSeed_ = GetInt32(fields, 4);
    count_ = static_cast<uint32_t>(GetInt32(fields, 8));
    register_ = static_cast<uint32_t>(GetInt32(fields, 12));
    return true;
}

// Builds salt (2 bytes), fields, CRC (2) and flags (2), then turns them into text. For TRandom
// that is 2 + 16 + 2 + 2 = 22 bytes. The CRC covers the salt and the fields, and WriteFields lets
// TLFSRRandom supply its longer set.
std::string TRandom::GetState()
{
    std::string block(2, '\0');
    // The salt only makes equal states give different texts.
    OsRandomBytes(block.data(), 2);
    WriteFields(block);
    const uint16_t crc = StateCrc(block, block.size());
    block.push_back(static_cast<char>(crc));
    block.push_back(static_cast<char>(crc >> 8));
    uint16_t flags = 0x0100;
    if (Protection()) {
        flags |= 1;
        CodeThrough(*Protection(), block, caEncode);
    }
    // The flags are added after the encoding, so SetState can read them before it knows whether
    // the block must be decoded.
    block.push_back(static_cast<char>(flags));
    block.push_back(static_cast<char>(flags >> 8));
    std::string text = ConvertToTextCoding(block.data(), static_cast<int64_t>(block.size()), 4196);
    SecureZero(block.data(), block.size());
    return text;
}

void TRandom::SetState(const std::string& text)
{
    std::string block;
    try {
        block = ConvertFromTextCoding(text.data(), static_cast<int64_t>(text.size()), 4196);
    } catch (const std::exception&) {
        ThrowInvalid();
    }
    // Six bytes are the salt, CRC and flags with no fields between them; fewer would make the
    // offsets below run out of range. The last byte is the high half of the flags, which GetState
    // sets to 1.
    if (block.size() < 6 || static_cast<uint8_t>(block[block.size() - 1]) != 1)
        ThrowInvalid();
    const bool protectedState = (static_cast<uint8_t>(block[block.size() - 2]) & 1) != 0;
    block.resize(block.size() - 2);
    if (protectedState) {
        if (!Protection())
            throw ERandom("Random Data are protected.");
        CodeThrough(*Protection(), block, caDecode);
    }
    const size_t crcAt = block.size() - 2;
    const uint16_t stored = static_cast<uint16_t>(uint8_t(block[crcAt]) | uint8_t(block[crcAt + 1]) << 8);
    // The CRC is checked after decoding, so a state opened with a different protection key
    // normally fails here, before ReadFields changes the generator.
    if (StateCrc(block, crcAt) != stored)
        ThrowInvalid();
    const bool applied = ReadFields(std::string_view(block).substr(2, crcAt - 2));
    SecureZero(block.data(), block.size());
    if (!applied)
        ThrowInvalid();
}

void TRandom::SaveToStream(std::ostream& stream)
{
    const std::string text = WrapLines(GetState(), 64);
    char length[8];
    std::snprintf(length, sizeof length, "%04X", static_cast<unsigned>(text.size()) & 0xFFFFu);
    // Writes the class name, four hex digits and a line break, then the wrapped text. The length
    // counts the line breaks within the text, because LoadFromStream reads that many characters
    // before stripping them.
    stream << ShortClassName() << length << "\r\n" << text;
}

void TRandom::LoadFromStream(std::istream& stream)
{
    const std::string name = ShortClassName();
    std::string read(name.size(), '\0');
    stream.read(read.data(), static_cast<std::streamsize>(read.size()));
    // A different class name stops with EAbort, the silent cancel, while damage found after the
    // name is reported as ERandom.
    if (!stream || read != name)
        throw EAbort();
    // Four hex digits and the two line break characters. "001E" runs through 0, 0, 1 and 1 * 16 +
    // 14 = 30 characters.
    char header[6];
    stream.read(header, 6);
    if (!stream)
        ThrowInvalid();
    unsigned length = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = header[i];
        int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (digit < 0)
            ThrowInvalid();
        length = length * 16 + static_cast<unsigned>(digit);
    }
    std::string text(length, '\0');
    stream.read(text.data(), length);
    if (static_cast<unsigned>(stream.gcount()) != length)
        ThrowInvalid();
    SetState(StripLineBreaks(text));
}

// Every action but caWipe returns to the start of the sequence given by the seed text, which is
// what lets a decoding run repeat the key stream of the encoding run.
void TRandom::ReseedForCoding(TCodeAction action)
{
    if (action == caWipe)
        Seed(nullptr, -1);
    else
        Seed(seedText_.data(), static_cast<int>(seedText_.size()));
}

void TRandom::StartCoding(TCodeAction action)
{
    // Seeding scrambles through the chained object and ends in its FinishCoding, so it must come
    // before the chained object is started for the actual run.
    ReseedForCoding(action);
    TProtection::StartCoding(action);
}

void TRandom::FinishCoding(TCodeAction action)
{
    // The order is the reverse of StartCoding: the chained run is closed first, because reseeding
    // starts and finishes a run of its own on that object.
    TProtection::FinishCoding(action);
    ReseedForCoding(action);
}

void TRandom::CodeBuffer(void* buffer, int64_t size, TCodeAction action)
{
    if (buffer == nullptr || size <= 0)
        return;
    CodeInChainOrder(buffer, size, action, [&] {
        TSecureBuffer stream(static_cast<size_t>(std::min<int64_t>(size, 4096)));
        uint8_t* data = static_cast<uint8_t*>(buffer);
        // The piece size is part of the result, since FillBuffer scrambles each request as a unit
        // and TLFSRRandom also stores each one back to front. It must match the chunk size in
        // CodeStream for streams and buffers to code alike.
        for (int64_t pos = 0; pos < size; pos += 4096) {
            const int chunk = static_cast<int>(std::min<int64_t>(4096, size - pos));
            FillBuffer(stream.data(), chunk);
            // With caCalc the data stays unchanged but the generator still advances. Otherwise XOR
            // serves both directions, as applying the same key stream twice restores the data.
            if (action != caCalc)
                XorInto(data + pos, stream.data(), static_cast<size_t>(chunk), data + pos);
        }
    });
}

// ================= TLFSRRandom =================

TLFSRRandom::TLFSRRandom(TProtectionRef protection) : TRandom(std::move(protection)) {}

TLFSRRandom::~TLFSRRandom()
{
    // This register_ is a byte array that hides the 32-bit one in TRandom, so each destructor
    // wipes its own.
    SecureZero(register_, sizeof register_);
}

std::shared_ptr<TRandom> TLFSRRandom::Create(std::string_view seedText, int size, bool randomize,
                                             TProtectionRef protection)
{
    std::shared_ptr<TLFSRRandom> generator(new TLFSRRandom(std::move(protection)));
    generator->Initialize(seedText, size, randomize);
    return generator;
}

// Entry i is the product of i and the bit-reversed tap, multiplied without carries. Tap 0xF5
// reverses to 0xAF; entry 2 is 0x15E and entry 3 is 0x15E ^ 0xAF = 0x1F1. A product has up to 15
// bits, hence the 16-bit entries.
void TLFSRRandom::BuildTable(uint8_t tap)
{
    uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (tap & (1 << bit))
            reversed |= static_cast<uint8_t>(0x80 >> bit);
    for (int i = 0; i < 256; ++i) {
        uint16_t product = 0;
        for (int bit = 7; bit >= 0; --bit) {
            product = static_cast<uint16_t>(product << 1);
            if (i & (1 << bit))
                product ^= reversed;
        }
        table_[i] = product;
    }
}

// Picks the largest listed size not above the request: 100 gives 96 and 4000 gives 2032. Values
// below 1, and those from 1 to 31 that no entry fits, give 128. A change of size rebuilds the
// table and reseeds, so the old register contents are lost.
void TLFSRRandom::SetSize(int bits)
{
    if (bits < 1)
        bits = 128;
    if (bits == size_)
        return;
    const LfsrSize* chosen = FindLfsrSize(128);
    for (int i = static_cast<int>(std::size(kLfsrSizes)) - 1; i >= 0; --i)
        if (kLfsrSizes[i].bits <= bits) {
            chosen = &kLfsrSizes[i];
            break;
        }
    size_ = chosen->bits;
    last_ = size_ / 8 - 1;
    BuildTable(chosen->tap);
    Seed(nullptr, 0);
}

// Text is folded only into the size_ / 8 bytes that FillBuffer steps through, but mixing and
// scrambling run over the whole 256-byte array. Stepping restarts at position 0 in each case.
void TLFSRRandom::Seed(const void* buffer, int size)
{
    position_ = 0;
    if (size > 0 && buffer != nullptr) {
        std::memset(register_, 0, sizeof register_);
        const uint8_t* in = static_cast<const uint8_t*>(buffer);
        const int registerBytes = size_ / 8;
        for (int k = 0; k < size; ++k)
            register_[k % registerBytes] = static_cast<uint8_t>(register_[k % registerBytes] + in[k]);
    } else if (size < 0) {
        // Adding count_ gives a different seed value after further output even if the clock value
        // repeats.
        MixSeedIntoBuffer(ClockSeed() + static_cast<int32_t>(count_) + 1, register_, sizeof register_);
    } else {
        std::memset(register_, 0, sizeof register_);
    }
    MixSeedIntoBuffer(basicSeed_, register_, sizeof register_);
    ScrambleOutput(register_, sizeof register_);
}

// Each step emits the byte at position_, replaces it with the low half of its table entry and XORs
// the high half into the byte before it, wrapping round to last_. In a 32-bit register the step at
// position 0 therefore changes bytes 0 and 3.
void TLFSRRandom::FillBuffer(void* buffer, int count)
{
    if (buffer == nullptr || count <= 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (int k = 0; k < count; ++k) {
        const uint8_t x = register_[position_];
        const uint16_t w = table_[x];
        register_[position_] = static_cast<uint8_t>(w);
        register_[position_ == 0 ? last_ : position_ - 1] ^= static_cast<uint8_t>(w >> 8);
        position_ = position_ == last_ ? 0 : position_ + 1;
        // Bytes are stored from the end backwards, so the split into calls matters: steps a, b, c,
        // d give "dcba" in one call of 4 but "badc" in two calls of 2.
        out[count - 1 - k] = x;
    }
    ScrambleOutput(buffer, count);
    count_ += static_cast<uint32_t>(count);
}

// All 256 register bytes are written whatever the size, so the block has a fixed length: size at
// 0, register at 4, basicSeed_ at 260, count_ at 264, position at 268 and last at 272.
void TLFSRRandom::WriteFields(std::string& out) const
{
    PutInt32(out, size_);
    out.append(reinterpret_cast<const char*>(register_), sizeof register_);
    PutInt32(out, basicSeed_);
    PutInt32(out, static_cast<int32_t>(count_));
    PutInt32(out, position_);
    PutInt32(out, last_);
}

bool TLFSRRandom::ReadFields(std::string_view fields)
{
    if (fields.size() != 4 + 256 + 16)
        return false;
    const int bits = GetInt32(fields, 0);
    const int position = GetInt32(fields, 260 + 8);
    const int last = GetInt32(fields, 260 + 12);
    // A state must describe a register of a listed size with its position inside it.
    if (FindLfsrSize(bits) == nullptr || last != bits / 8 - 1 || position < 0 || position > last)
        return false;
    // SetSize may reseed, which overwrites register_ and position_, so it has to run before the
    // saved values are copied in.
    SetSize(bits);
    std::memcpy(register_, fields.data() + 4, sizeof register_);
    basicSeed_ = GetInt32(fields, 260);
    count_ = static_cast<uint32_t>(GetInt32(fields, 264));
    position_ = position;
    last_ = last;
    return true;
}

}  // namespace ruv
