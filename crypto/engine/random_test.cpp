// The LCG and LFSR generators: register sizes, sequences checked against a
// separate Python model of the generator rules, seeding, ranged integers,
// state texts (restored, tampered, protected) and the stream form.
#include "crypto/engine/random.h"

#include "crypto/engine/byte_routines.h"

#include "crypto/engine/test_helpers.h"
#include "crypto/engine/text_coding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace ruv {
namespace {

using ruv::testing::Hex;
using ruv::testing::RunPython;

// Returns the generator's next count bytes and moves it on by that many, so two calls on one
// generator give consecutive parts of its sequence. Comparisons between two generators therefore
// advance both sides equally.
std::string Draw(TRandom& generator, int count)
{
    std::string out(static_cast<size_t>(count), '\0');
    generator.FillBuffer(out.data(), count);
    return out;
}

TEST(Random, LfsrSizesFollowTheTable)
{
    // Pairs of requested and resulting size in bits. A request drops to the nearest supported size
    // not above it: 1231 gives 1128, while 2000 gives 1232. Requests below the smallest size, such
    // as 20, 0 and -5, give 128 rather than 32.
    const std::pair<int, int> cases[] = {{2032, 2032}, {2000, 1232}, {33, 32}, {20, 128}, {0, 128}, {-5, 128},
                                         {128, 128},   {129, 128},   {1231, 1128}, {5000, 2032}};
    for (const auto& [requested, expected] : cases) {
        auto generator = TLFSRRandom::Create("x", requested, false);
        EXPECT_EQ(generator->Size(), expected) << requested;
        // Create returns the base class pointer, so the cast is needed to reach LastIndex. The
        // index counts bytes from zero: 128 bits are 16 bytes, so the last index is 15.
        EXPECT_EQ(static_cast<TLFSRRandom&>(*generator).LastIndex(), expected / 8 - 1);
    }
    // The linear congruential generator has a fixed 32-bit register, so a request for 700 bits has
    // no effect on its size.
    EXPECT_EQ(TRandom::Create("x", 700, false)->Size(), 32);
}

TEST(Random, SequencesMatchAnIndependentModel)
{
    // Python model written from the generator rules: LCG via the seed mixer,
    // and the LFSR step with its tap table.
    const std::string script = R"(
BASIC = 0x3F1A5C27
def mix(seed, buf):
    seed &= 0xFFFFFFFF
    for i in range(len(buf)):
        buf[i] ^= seed & 0xFF
        seed = (seed * 134775813 + 1) & 0xFFFFFFFF
        buf[i] = seed >> 24
    return seed
def lcg(text, n):
    reg = [0, 0, 0, 0]
    for k, b in enumerate(text): reg[k % 4] = (reg[k % 4] + b) & 0xFF
    x = reg[0] | reg[1] << 8 | reg[2] << 16 | reg[3] << 24
    out = bytearray(n)
    mix(x, out)
    return out
def lfsr(text, bits, tap, n):
    r = int('{:08b}'.format(tap)[::-1], 2)
    T = []
    for i in range(256):
        t = 0
        for bit in range(7, -1, -1):
            t = (t << 1) & 0xFFFF
            if i >> bit & 1: t ^= r
        T.append(t)
    R = bytearray(256)
    for k, b in enumerate(text): R[k % (bits // 8)] = (R[k % (bits // 8)] + b) & 0xFF
    mix(BASIC, R)
    L = bits // 8 - 1; p = 0
    outs = []
    for _ in range(n):
        x = R[p]; outs.append(x); w = T[x]
        R[p] = w & 0xFF
        R[L if p == 0 else p - 1] ^= w >> 8
        p = 0 if p == L else p + 1
    return bytes(reversed(outs))
print(lcg(b'seed text', 40).hex())
print(lfsr(b'seed text', 128, 0xE1, 300).hex())
print(lfsr(b'another seed', 2032, 0xA3, 300).hex())
print(lfsr(b'abcdefgh', 32, 0xF5, 20).hex())
)";
    // The script prints one hex string per line in the order of the reads below. Hex holds no
    // blanks, so the extraction operator takes one whole result at a time; adding a print means
    // adding a read at the same place.
    std::istringstream lines(RunPython(script));
    std::string lcg, lfsr128, lfsr2032, lfsr32;
    lines >> lcg >> lfsr128 >> lfsr2032 >> lfsr32;
    auto random = TRandom::Create("seed text", 32, false);
    EXPECT_EQ(Hex(Draw(*random, 40)), lcg);
    // The lengths make the position wrap: 300 bytes run past both the 16-byte and the 254-byte
    // register, and 20 bytes go five times round the 4-byte one. The model reverses its LFSR
    // output because FillBuffer stores the first generated byte last.
    EXPECT_EQ(Hex(Draw(*TLFSRRandom::Create("seed text", 128, false), 300)), lfsr128);
    EXPECT_EQ(Hex(Draw(*TLFSRRandom::Create("another seed", 2032, false), 300)), lfsr2032);
    EXPECT_EQ(Hex(Draw(*TLFSRRandom::Create("abcdefgh", 32, false), 20)), lfsr32);
}

TEST(Random, SameSeedSameBytesAndBufferFillsFromItsEnd)
{
    for (TRandomClass create : {&TRandom::Create, &TLFSRRandom::Create}) {
        auto a = create("text", 2032, false, nullptr);
        auto b = create("text", 2032, false, nullptr);
        const std::string ten = Draw(*a, 10);
        EXPECT_EQ(Draw(*b, 10), ten);
        // Only the LFSR fills from the end. Ten single draws, each put in front of the earlier
        // ones, must equal one draw of ten. The other generator writes forwards, so this order
        // would not fit it.
        if (create == &TLFSRRandom::Create) {
            auto c = create("text", 2032, false, nullptr);
            std::string singles;
            for (int i = 0; i < 10; ++i)
                singles = Draw(*c, 1) + singles;
            EXPECT_EQ(singles, ten);
        }
        // Count advances by bytes delivered, not by calls: one call for ten bytes adds 10.
        EXPECT_EQ(a->Count(), 10u);
    }
}

TEST(Random, ExcessSeedBytesAddOntoTheFirstRegisterBytes)
{
    // A 32-bit register takes 4 bytes: the fifth adds onto the first.
    const std::string folded = std::string(1, static_cast<char>('a' + 'e')) + "bcd";
    // Here 'a' (97) plus 'e' (101) makes 198, which still fits in one byte. Both seed texts thus
    // load the same four register bytes, and the sequences must agree from the start.
    EXPECT_EQ(Draw(*TLFSRRandom::Create("abcde", 32, false), 50), Draw(*TLFSRRandom::Create(folded, 32, false), 50));
    EXPECT_EQ(Draw(*TRandom::Create("abcde", 32, false), 50), Draw(*TRandom::Create(folded, 32, false), 50));
}

TEST(Random, RandomIntStaysInRange)
{
    auto generator = TLFSRRandom::Create("ints", 128, false);
    // Both bounds are inclusive, so a range of 10 allows 11 values and -10 allows 21. Alternating
    // the two calls on one generator also mixes their positions in the sequence.
    for (int i = 0; i < 5000; ++i) {
        const int32_t positive = generator->RandomInt(10);
        EXPECT_GE(positive, 0);
        EXPECT_LE(positive, 10);
        const int32_t symmetric = generator->RandomInt(-10);
        EXPECT_GE(symmetric, -10);
        EXPECT_LE(symmetric, 10);
    }
    auto a = TRandom::Create("raw", 32, false);
    auto b = TRandom::Create("raw", 32, false);
    // The twin yields the four bytes that RandomInt(0) should consume. Copying them with memcpy
    // keeps the machine's own byte order, so the comparison holds on either endianness if
    // RandomInt reads its bytes straight into an integer.
    std::string bytes = Draw(*b, 4);
    int32_t raw = 0;
    std::memcpy(&raw, bytes.data(), 4);
    EXPECT_EQ(a->RandomInt(0), raw);
    // A call with a nonzero range uses eight generator bytes. Changing that number would shift
    // every later value of a seeded sequence, even if the results stayed in range.
    const uint32_t before = a->Count();
    a->RandomInt(100);
    EXPECT_EQ(a->Count(), before + 8);
}

TEST(Random, StateTextRestoresTheSequence)
{
    for (TRandomClass create : {&TRandom::Create, &TLFSRRandom::Create}) {
        auto original = create("state", 1128, false, nullptr);
        // Drawing first moves the count and register away from their starting values, so a state
        // that saved only the seed would fail the comparison at the end.
        Draw(*original, 37);
        const std::string state = original->GetState();
        EXPECT_NE(FindTextCoding(4196), nullptr);
        // Seed text and requested size both differ from the original, so what matches after
        // SetState must have come from the state text.
        auto restored = create("other", 64, false, nullptr);
        restored->SetState(state);
        EXPECT_EQ(restored->Size(), original->Size());
        EXPECT_EQ(restored->Count(), original->Count());
        EXPECT_EQ(restored->BasicSeed(), original->BasicSeed());
        EXPECT_EQ(Draw(*restored, 100), Draw(*original, 100));
    }
}

TEST(Random, TamperedOrForeignStateIsRefusedAndTheStateKept)
{
    for (TRandomClass create : {&TRandom::Create, &TLFSRRandom::Create}) {
        auto source = create("state", 256, false, nullptr);
        const std::string state = source->GetState();
        // The state is decoded to its raw bytes so that one bit at a time can be changed.
        // Tampering with the Base 64 text itself could hit the coding instead of the checksum.
        std::string bytes = ConvertFromTextCoding(state.data(), static_cast<int64_t>(state.size()), 4196);
        auto target = create("target", 256, false, nullptr);
        auto twin = create("target", 256, false, nullptr);
        // Flips one bit in every third byte, starting after the first two and stopping before the
        // last two. Each round starts from a fresh copy, so exactly one byte is wrong.
        for (size_t i = 2; i + 2 < bytes.size(); i += 3) {
            std::string tampered = bytes;
            tampered[i] ^= 0x10;
            const std::string text = ConvertToTextCoding(tampered.data(), static_cast<int64_t>(tampered.size()), 4196);
            try {
                target->SetState(text);
                ADD_FAILURE() << "byte " << i;
            } catch (const ERandom& e) {
                EXPECT_STREQ(e.what(), "Invalid Random Data detected.");
            }
        }
        EXPECT_THROW(target->SetState("not a state"), ERandom);
        EXPECT_THROW(target->SetState(""), ERandom);
        // The twin was never given a state. Equal output shows that the refused calls neither
        // changed the target nor used up any of its sequence.
        EXPECT_EQ(Draw(*target, 64), Draw(*twin, 64));
    }
    // A state of the other class has another layout.
    EXPECT_THROW(TRandom::Create("a", 32, false)->SetState(TLFSRRandom::Create("a", 128, false)->GetState()), ERandom);
}

TEST(Random, FieldsWithAValidCrcButImpossibleValuesAreRefused)
{
    auto generator = TLFSRRandom::Create("x", 128, false);
    std::string bytes = ConvertFromTextCoding(generator->GetState().c_str(), -1, 4196);
    // Position beyond the register, with the CRC recomputed.
    bytes[2 + 4 + 256 + 8] = 100;
    // A 128-bit register ends at index 15, so position 100 is impossible although the array has
    // 256 bytes. The CRC starts at 0xFFFF, covers all but the last four bytes, is complemented and
    // is stored low byte first. With it correct, only the field check can refuse the state.
    const uint16_t crc = static_cast<uint16_t>(~Crc16Update(0xFFFF, bytes.data(), static_cast<int64_t>(bytes.size() - 4)));
    bytes[bytes.size() - 4] = static_cast<char>(crc);
    bytes[bytes.size() - 3] = static_cast<char>(crc >> 8);
    EXPECT_THROW(generator->SetState(ConvertToTextCoding(bytes.data(), static_cast<int64_t>(bytes.size()), 4196)), ERandom);
}

TEST(Random, ProtectedStateNeedsItsProtection)
{
    auto key = TLFSRRandom::Create("protect", 128, false);
    auto generator = TLFSRRandom::Create("gen", 256, false, key);
    Draw(*generator, 5);
    const std::string state = generator->GetState();
    try {
        // Seed text and size match, so the missing protection is the only difference. It has a
        // message of its own, distinct from the one for damaged data.
        TLFSRRandom::Create("gen", 256, false)->SetState(state);
        ADD_FAILURE();
    } catch (const ERandom& e) {
        EXPECT_STREQ(e.what(), "Random Data are protected.");
    }
    // Decoding needs a protection made from the same seed text, not the same object. A count of 5
    // then proves that the fields were decoded, as a fresh generator would report 0.
    auto key2 = TLFSRRandom::Create("protect", 128, false);
    auto restored = TLFSRRandom::Create("gen", 256, false, key2);
    restored->SetState(state);
    EXPECT_EQ(restored->Count(), 5u);
}

TEST(Random, StreamFormCarriesTheShortClassName)
{
    auto generator = TLFSRRandom::Create("stream", 2032, false);
    std::stringstream stream;
    generator->SaveToStream(stream);
    const std::string text = stream.str();
    EXPECT_EQ(text.substr(0, 4), "LFSR");
    EXPECT_EQ(text.substr(8, 2), "\r\n");
    // The header is the class name, four hex digits with the length of what follows, and a line
    // end: 4 + 4 + 2 = 10 characters for this class. The length includes the line breaks of the
    // wrapped text.
    EXPECT_EQ(std::stoul(text.substr(4, 4), nullptr, 16), text.size() - 10);
    EXPECT_NE(text.find("\r\n", 10), std::string::npos);  // wrapped at 64

    auto loaded = TLFSRRandom::Create("other", 128, false);
    // str() copied the text without moving the read position, so loading starts at the header. The
    // 128-bit target must also take over the saved size of 2032 bits.
    loaded->LoadFromStream(stream);
    EXPECT_EQ(Draw(*loaded, 20), Draw(*generator, 20));

    std::stringstream foreign;
    TRandom::Create("r", 32, false)->SaveToStream(foreign);
    EXPECT_EQ(foreign.str().substr(0, 6), "Random");
    EXPECT_THROW(TLFSRRandom::Create("x", 128, false)->LoadFromStream(foreign), EAbort);
}

TEST(Random, JunkStateTextsAndStreamsNeverCrash)
{
    auto generator = TLFSRRandom::Create("fuzz", 2032, false);
    const std::string valid = ConvertFromTextCoding(generator->GetState().c_str(), -1, 4196);
    // Odd seeds give the length of a real state and even ones 0 to 299 bytes. The flags depend on
    // the seed modulo 4, so both kinds of length occur with and without them.
    for (unsigned seed = 0; seed < 2000; ++seed) {
        // Random bytes of plausible and implausible sizes, flags kept valid half the time.
        std::string bytes = ruv::testing::PatternBytes(seed % 2 ? valid.size() : seed % 300, seed);
        if (seed % 4 < 2 && bytes.size() >= 2) {
            bytes[bytes.size() - 1] = 1;
            bytes[bytes.size() - 2] = 0;
        }
        const std::string text = ConvertToTextCoding(bytes.data(), static_cast<int64_t>(bytes.size()), 4196);
        for (TRandomClass create : {&TRandom::Create, &TLFSRRandom::Create}) {
            auto target = create("t", 128, false, nullptr);
            try {
                target->SetState(text);
            } catch (const ERandom&) {
            }
            // The right class name in front takes the junk past the name check to the length and
            // body parsing. Size tells the two classes apart, since the LFSR was made with 128
            // bits.
            std::istringstream stream(std::string(target->Size() == 32 ? "Random" : "LFSR") + bytes.substr(0, 40));
            // Loading may succeed or throw one of these two types; another exception type escapes
            // and fails the test.
            try {
                target->LoadFromStream(stream);
            } catch (const ERandom&) {
            } catch (const EAbort&) {
            }
        }
    }
}

TEST(Random, GeneratorAsKeyStream)
{
    const std::string plain = "a message coded by a generator key stream";
    std::string data = plain;
    // Encoding and decoding work in place, each with its own generator, so they share only the
    // seed text. The inequality between them rules out a pass by a coding that does nothing.
    TLFSRRandom::Create("key", 2032, false)->CodeBufferComplete(data.data(), static_cast<int64_t>(data.size()), caEncode);
    EXPECT_NE(data, plain);
    TLFSRRandom::Create("key", 2032, false)->CodeBufferComplete(data.data(), static_cast<int64_t>(data.size()), caDecode);
    EXPECT_EQ(data, plain);
}

}  // namespace
}  // namespace ruv
