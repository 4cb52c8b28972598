// Byte routines: CRC tables are built once on first use.
#include "crypto/engine/byte_routines.h"

#include "crypto/cores/bytes.h"

#include <array>
#include <chrono>
#include <ctime>

namespace ruv {

namespace {

// Entry i is what remains of the byte i after eight shifts to the right, with the polynomial
// folded in each time a 1 bit leaves at the low end. Entry 0 is therefore 0, and entry 128 is the
// polynomial itself: seven shifts bring 0x80 down to 1, and the eighth drops that bit and folds.
template <typename Word>
std::array<Word, 256> ReflectedTable(Word polynomial)
{
    std::array<Word, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        Word value = static_cast<Word>(i);
        // The casts bring the result back to Word, because a 16-bit operand is promoted to int by
        // the shift and the XOR.
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? static_cast<Word>((value >> 1) ^ polynomial) : static_cast<Word>(value >> 1);
        table[i] = value;
    }
    return table;
}

const std::array<uint32_t, 256>& Crc32Table()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // the returned reference stays valid afterwards.
    static const auto table = ReflectedTable<uint32_t>(0xEDB88320u);
    return table;
}

// Eight tables for eight bytes a step: table k gives the CRC of a byte
// followed by k zero bytes.
const std::array<std::array<uint32_t, 256>, 8>& Crc32Slices()
{
    static const auto slices = [] {
        std::array<std::array<uint32_t, 256>, 8> tables{};
        tables[0] = Crc32Table();
        // Table k is derived from table k - 1 by pushing one more zero byte through, so k has to
        // ascend and tables[0] has to be complete before the loop starts.
        for (unsigned i = 0; i < 256; ++i)
            for (size_t k = 1; k < tables.size(); ++k)
                tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
        return tables;
    }();
    return slices;
}

const std::array<uint16_t, 256>& Crc16Table()
{
    static const auto table = ReflectedTable<uint16_t>(0xA001u);
    return table;
}

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* buffer, int64_t size)
{
    if (buffer == nullptr || size <= 0)
        return crc;
    const auto& t = Crc32Slices();
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    int64_t i = 0;
    // Takes eight bytes a step while that many remain; 20 bytes make two steps here and leave 4
    // for the byte loop below.
    for (; i + 8 <= size; i += 8) {
        // The four bytes are assembled by shifts, so neither the byte order of the machine nor the
        // alignment of the buffer matters. The old register enters only here, as eight bytes shift
        // all of its 32 bits out.
        const uint32_t low = crc ^ (uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
                                    uint32_t(bytes[i + 3]) << 24);
        // The first byte of the step is followed by seven others and so uses t[7]; the last is
        // followed by none and uses t[0].
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
              t[3][bytes[i + 4]] ^ t[2][bytes[i + 5]] ^ t[1][bytes[i + 6]] ^ t[0][bytes[i + 7]];
    }
    for (; i < size; ++i)
        crc = (crc >> 8) ^ t[0][(crc ^ bytes[i]) & 0xFF];
    return crc;
}

uint16_t Crc16Update(uint16_t crc, const void* buffer, int64_t size)
{
    if (buffer == nullptr || size <= 0)
        return crc;
    const auto& table = Crc16Table();
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    for (int64_t i = 0; i < size; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

// The returned state can be passed as the seed of a further call, so a buffer mixed in two
// consecutive pieces comes out the same as in one. A size of 0 or less touches nothing and returns
// the seed.
int32_t MixSeedIntoBuffer(int32_t seed, void* buffer, int64_t size)
{
    uint32_t state = static_cast<uint32_t>(seed);
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    for (int64_t i = 0; i < size; ++i) {
        bytes[i] ^= static_cast<uint8_t>(state);
        state = state * 134775813u + 1u;
        bytes[i] = static_cast<uint8_t>(state >> 24);
    }
    return static_cast<int32_t>(state);
}

int32_t ClockSeed()
{
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const uint32_t msOfDay = static_cast<uint32_t>(sinceEpoch % (24LL * 60 * 60 * 1000));
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The low half of this count wraps about every 4.3 seconds, and the high half goes up by one
    // at that moment.
    const uint64_t counter = static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
    return static_cast<int32_t>(msOfDay ^ static_cast<uint32_t>(counter) ^ static_cast<uint32_t>(counter >> 32));
}

void XorInto(const void* a, const void* b, size_t size, void* dest)
{
    cores::xorBytes(static_cast<const uint8_t*>(a), static_cast<const uint8_t*>(b), static_cast<uint8_t*>(dest), size);
}

std::string WrapLines(std::string_view text, int width)
{
    // The sign of width is tested first, so the cast never sees a negative number.
    if (width <= 0 || text.size() <= static_cast<size_t>(width))
        return std::string(text);
    std::string result;
    // Room for two more characters per full piece: 7 characters at width 3 reserve 7 + 2 * 2 = 11,
    // the exact length of the result.
    result.reserve(text.size() + 2 * (text.size() / static_cast<size_t>(width)));
    for (size_t pos = 0; pos < text.size(); pos += static_cast<size_t>(width)) {
        const std::string_view piece = text.substr(pos, static_cast<size_t>(width));
        result.append(piece);
        if (piece.size() == static_cast<size_t>(width))
            result.append("\r\n");
    }
    return result;
}

std::string StripLineBreaks(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n')
            result.push_back(c);
    return result;
}

// The call inside the loop picks the one-word overload by its argument.
void SwapBytes32(uint32_t* words, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        words[i] = SwapBytes32(words[i]);
}

}  // namespace ruv
