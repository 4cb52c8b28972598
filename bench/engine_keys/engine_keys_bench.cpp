// Cost of one index key comparison per column type, and for text columns
// the share of it that the collation takes: the same keys compared through
// the engine's key comparison (collated) and as raw bytes (no collator).
#include "engine/base/byte_order.h"
#include "engine/base/extended_float.h"
#include "engine/base/metadata_defs.h"
#include "engine/storage/index_keys.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ruv;

// Random values are turned into index keys once per column type, and pairs of them are then
// compared in a timed loop. Each BM_ function fetches a set from its accessor, which builds it on
// first use through MakeKeys and keeps it in a static, and passes it to Collated or RawBytes. Both
// loops visit the same pairs in the same order, so two figures for one set differ by the
// comparison alone.
constexpr int kKeys = 1024;

// The keys belong to the keyRef that filled them: each is KeySize bytes long and is compared
// through that same keyRef.
struct KeySet {
    TRUVBTreeKeyRef keyRef;
    std::vector<std::vector<uint8_t>> keys;
};

// kKeys random one-column keys of the type; `store` writes a random value.
template <typename Store>
KeySet MakeKeys(TRUVAdvancedFieldType type, int32_t size, bool caseInsensitive, Store store)
{
    TRUVFieldDefs fields;
    TRUVFieldDef* field = fields.AddFieldDef();
    field->Name = "F";
    field->SetDataType(type, size);
    // The layout must be calculated after the type is set and before BufferOffset and
    // BufferDataSize are read below.
    fields.CalcRecordLayout();
    TRUVIndexDef index;
    index.SetColumnCount(1);
    index.GetColumn(0).FieldName = "F";
    index.GetColumn(0).CaseInsensitive = caseInsensitive;
    KeySet set;
    set.keyRef.Build(index, &fields);
    // The fixed seed gives every set the same number sequence, so sets with the same store
    // function hold the same values.
    std::mt19937 random(5);
    // The record ends where its only field ends, so a second column would need a longer buffer.
    std::vector<uint8_t> record(static_cast<size_t>(field->BufferOffset + field->BufferDataSize), 0);
    for (int i = 0; i < kKeys; ++i) {
        // Clearing the field removes the tail of a longer previous value, and gives the wide text
        // its end mark, which its store function does not write.
        std::memset(record.data() + field->BufferOffset, 0, static_cast<size_t>(field->BufferDataSize));
        store(record.data() + field->BufferOffset, random);
        std::vector<uint8_t> key(static_cast<size_t>(set.keyRef.KeySize));
        // FillKey takes the start of the record, not of the field.
        set.keyRef.FillKey(record.data(), key.data());
        set.keys.push_back(std::move(key));
    }
    return set;
}

std::string RandomWord(std::mt19937& random)
{
    // The array has 53 bytes with its closing zero; % 52 keeps that zero out of the words.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string word = "Customer ";  // a shared prefix, as real columns have
    // Adds 4 to 11 letters to the 9 of the prefix, so a word has 13 to 20 characters and fits the
    // 24 of the text columns.
    for (int n = 4 + static_cast<int>(random() % 8); n > 0; --n)
        word += letters[random() % 52];
    return word;
}

void Collated(benchmark::State& state, const KeySet& set)
{
    size_t i = 0;
    for (auto _ : state) {
        const auto& a = set.keys[i % kKeys];
        // Pass 0 pairs key 0 with key 3, pass 1 key 1 with key 10. The distance 6i + 3 is odd and
        // kKeys is even, so an entry never meets itself.
        const auto& b = set.keys[(i * 7 + 3) % kKeys];
        benchmark::DoNotOptimize(set.keyRef.CompareKeys(a.data(), b.data()));
        ++i;
    }
}

void RawBytes(benchmark::State& state, const KeySet& set)
{
    size_t i = 0;
    // Read once, outside the timed loop.
    const size_t size = static_cast<size_t>(set.keyRef.KeySize);
    for (auto _ : state) {
        const auto& a = set.keys[i % kKeys];
        const auto& b = set.keys[(i * 7 + 3) % kKeys];
        benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), size));
        ++i;
    }
}

const KeySet& IntegerKeys()
{
    // Built on the first call, before the timed loop starts; later calls of the benchmark reuse
    // it.
    static const KeySet set = MakeKeys(AdvancedType::Integer, 0, false, [](uint8_t* p, std::mt19937& r) {
        // The cast spreads the 32 random bits over negative and positive values.
        StoreInt32LE(p, static_cast<int32_t>(r()));
    });
    return set;
}
const KeySet& LargeIntKeys()
{
    static const KeySet set = MakeKeys(AdvancedType::LargeInt, 0, false, [](uint8_t* p, std::mt19937& r) {
        StoreInt64LE(p, (static_cast<int64_t>(r()) << 32) | r());
    });
    return set;
}
const KeySet& DoubleKeys()
{
    static const KeySet set = MakeKeys(AdvancedType::Double, 0, false, [](uint8_t* p, std::mt19937& r) {
        // Dividing by 7 gives mostly fractional values, from 0 to about 613.6 million.
        StoreDoubleLE(p, static_cast<double>(r()) / 7.0);
    });
    return set;
}
const KeySet& ExtendedKeys()
{
    static const KeySet set = MakeKeys(AdvancedType::Extended, 0, false, [](uint8_t* p, std::mt19937& r) {
        // The same seed and formula as in DoubleKeys, so both types compare the same numbers.
        DoubleToExtended(static_cast<double>(r()) / 7.0, p);
    });
    return set;
}
const KeySet& DateTimeKeys()
{
    static const KeySet set = MakeKeys(AdvancedType::DateTime, 0, false, [](uint8_t* p, std::mt19937& r) {
        // The first half has just 30 values, 730000 to 730029, so about one pair in thirty ties
        // there and is decided by the second half.
        StoreInt32LE(p, 730000 + static_cast<int32_t>(r() % 30));
        StoreInt32LE(p + 4, static_cast<int32_t>(r() % 86400000));
    });
    return set;
}
const KeySet& AnsiKeys(bool caseInsensitive)
{
    const auto store = [](uint8_t* p, std::mt19937& r) {
        const std::string word = RandomWord(r);
        // The + 1 copies the closing zero as well, 21 bytes at most.
        std::memcpy(p, word.c_str(), word.size() + 1);
    };
    // The first call builds both sets, whichever one it asks for.
    static const KeySet sensitive = MakeKeys(AdvancedType::Varchar, 24, false, store);
    static const KeySet insensitive = MakeKeys(AdvancedType::Varchar, 24, true, store);
    return caseInsensitive ? insensitive : sensitive;
}
const KeySet& WideKeys()
{
    static const KeySet set = MakeKeys(AdvancedType::WideVarchar, 24, false, [](uint8_t* p, std::mt19937& r) {
        // Each letter takes two bytes, so the longest word fills 40.
        const std::string word = RandomWord(r);
        for (size_t i = 0; i < word.size(); ++i)
            StoreUInt16LE(p + 2 * i, static_cast<uint16_t>(word[i]));
    });
    return set;
}

void BM_Integer(benchmark::State& s) { Collated(s, IntegerKeys()); }
void BM_LargeInt(benchmark::State& s) { Collated(s, LargeIntKeys()); }
void BM_Double(benchmark::State& s) { Collated(s, DoubleKeys()); }
void BM_Extended(benchmark::State& s) { Collated(s, ExtendedKeys()); }
void BM_DateTime(benchmark::State& s) { Collated(s, DateTimeKeys()); }
void BM_Varchar_Collated(benchmark::State& s) { Collated(s, AnsiKeys(false)); }
void BM_Varchar_CollatedNoCase(benchmark::State& s) { Collated(s, AnsiKeys(true)); }
// Uses the very set of BM_Varchar_Collated, so the gap between the two is the collation's share.
void BM_Varchar_RawBytes(benchmark::State& s) { RawBytes(s, AnsiKeys(false)); }
void BM_WideVarchar_Collated(benchmark::State& s) { Collated(s, WideKeys()); }
void BM_WideVarchar_RawBytes(benchmark::State& s) { RawBytes(s, WideKeys()); }
void BM_Integer_RawBytes(benchmark::State& s) { RawBytes(s, IntegerKeys()); }

BENCHMARK(BM_Integer);
BENCHMARK(BM_Integer_RawBytes);
BENCHMARK(BM_LargeInt);
BENCHMARK(BM_Double);
BENCHMARK(BM_Extended);
BENCHMARK(BM_DateTime);
BENCHMARK(BM_Varchar_Collated);
BENCHMARK(BM_Varchar_CollatedNoCase);
BENCHMARK(BM_Varchar_RawBytes);
BENCHMARK(BM_WideVarchar_Collated);
BENCHMARK(BM_WideVarchar_RawBytes);

}  // namespace
