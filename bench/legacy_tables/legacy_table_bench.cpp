// Reading the records of an older-engine table: 100,000 records of a plain
// and of an encrypted table through the records cache (each encrypted
// record deciphered on its own with a cipher keyed afresh from the
// password, and its check value verified), beside OpenSSL keying AES-256
// and deciphering the same data bytes once per record. The tables live in
// memory, so the figures are the reading code's own.
#include "bench/quick.h"
#include "engine/base/byte_order.h"
#include "legacy/storage/cipher_units.h"
#include "legacy/storage/plain_files.h"
#include "legacy/table/data_manager.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ruv::legacy;

// The table header, the index and the reading loops all use this count; they must agree for the
// generated table to be consistent.
const int32_t kRecords = ruv::bench::Sized(100000, 2000);
// Integer, String[30], Float, Date: D = 4 + 31 + 8 + 8.
constexpr int32_t kDataSize = 51;
// 83 bytes. In the 32 after the data, DatBytes puts the record's id at offset 0, the length of the
// check text at 5 and the text itself from 6; the rest stays zero.
constexpr int32_t kRecordSize = kDataSize + 32;
const std::string kPassword = "bench password";

// The width includes the length byte: "id1" with width 256 gives the byte 3, three characters and
// 252 zeros. The text must not exceed width - 1 characters, or the resize would cut it off.
void PutShortString(std::vector<uint8_t>& out, const std::string& text, size_t width)
{
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    out.resize(out.size() + width - 1 - text.size(), 0);
}

void PutInt32(std::vector<uint8_t>& out, int32_t value)
{
    uint8_t bytes[4];
    ruv::StoreInt32LE(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// Builds the whole table file: a header of 284 bytes, four field descriptions of 267 bytes each,
// then the records. OpenSslKeyAndDecipherPerRecord relies on these sizes to find the first record.
std::vector<uint8_t> DatBytes(bool encrypted)
{
    std::vector<uint8_t> out;
    PutInt32(out, kRecords);
    PutShortString(out, "id1", 256);
    PutInt32(out, 4);
    PutInt32(out, kRecords);
    uint8_t version[8];
    ruv::StoreDoubleLE(version, 4.5);
    out.insert(out.end(), version, version + 8);
    out.push_back(0xFC);
    out.push_back(0);
    out.push_back(encrypted ? 1 : 0);
    out.push_back(1);
    PutInt32(out, 1);
    // The order sets the offsets in a record: N at 0, S at 4, F at 35, D at 43. The sizes add up
    // to the 51 bytes of kDataSize.
    const struct {
        const char* name;
        uint8_t type;
        int32_t size;
    } fields[] = {{"N", kFtInteger, 4}, {"S", kFtString, 31}, {"F", kFtFloat, 8}, {"D", kFtDate, 8}};
    for (const auto& field : fields) {
        PutShortString(out, field.name, 256);
        out.push_back(field.type);
        out.resize(out.size() + 2, 0);
        PutInt32(out, field.size);
        out.resize(out.size() + 4, 0);
    }
    std::vector<uint8_t> record(kRecordSize);
    for (int32_t n = 0; n < kRecords; ++n) {
        // The buffer is reused, so the previous record's bytes, enciphered ones included, must go
        // first. The shorter text and the four bytes of D left unwritten count on these zeros.
        std::fill(record.begin(), record.end(), 0);
        ruv::StoreInt32LE(record.data(), n * 7);
        const std::string text = "record " + std::to_string(n);
        // The longest text, "record 99999", takes 12 of the field's 31 bytes.
        std::memcpy(record.data() + 4, text.data(), text.size());
        ruv::StoreDoubleLE(record.data() + 35, n / 3.0);
        ruv::StoreInt32LE(record.data() + 43, 730000 + n % 5000);
        ruv::StoreInt32LE(record.data() + kDataSize, n + 1);
        if (encrypted) {
            // The check value is taken over the plain data, so it must be computed before the
            // enciphering. It lies beyond the first kDataSize bytes and therefore stays readable,
            // as does the id.
            const std::string check = Crc32Text(record.data(), kDataSize);
            record[kDataSize + 5] = static_cast<uint8_t>(check.size());
            std::memcpy(record.data() + kDataSize + 6, check.data(), check.size());
            EncodeWithKeyText(kPassword, record.data(), kDataSize);
        }
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

// A current index file with the ID index in record order.
std::vector<uint8_t> IdxBytes()
{
    std::vector<uint8_t> out;
    PutInt32(out, 1);
    PutInt32(out, 1);
    uint8_t version[8];
    ruv::StoreDoubleLE(version, 4.5);
    out.insert(out.end(), version, version + 8);
    PutShortString(out, "@id1", 256);
    PutInt32(out, 1);
    PutInt32(out, -1);
    out.insert(out.end(), {0xFF, 0, 0, 0, kIxUnique});
    // Entries are record positions counted from 0, not ids, which start at 1.
    for (int32_t n = 0; n < kRecords; ++n)
        PutInt32(out, n);
    return out;
}

// The table is built on a reference to the store, so it is declared second and destroyed first.
// Moving the struct moves only the pointers, and that reference stays valid.
struct BenchTable {
    std::unique_ptr<TMemoryPlainFileSystem> store;
    std::unique_ptr<TvelmDataManager> table;
};

// Puts both files into the memory store, then opens the table on them. If opening fails, the table
// pointer is null, which the caller has to test.
BenchTable OpenBenchTable(bool encrypted)
{
    BenchTable bench;
    bench.store = std::make_unique<TMemoryPlainFileSystem>("bench");
    const std::vector<uint8_t> dat = DatBytes(encrypted);
    const std::vector<uint8_t> idx = IdxBytes();
    bench.store->OpenFile("T.dat", true, false, false)->WriteBuffer(dat.data(), static_cast<int32_t>(dat.size()));
    bench.store->OpenFile("T.idx", true, false, false)->WriteBuffer(idx.data(), static_cast<int32_t>(idx.size()));
    bench.table = std::make_unique<TvelmDataManager>(*bench.store, "T");
    // These settings must be in place before OpenTable. The password is set for the plain table as
    // well.
    bench.table->ReadOnly = true;
    bench.table->Password = kPassword;
    if (bench.table->OpenTable() != 0)
        bench.table.reset();
    return bench;
}

// The table is opened once, outside the timed loop. Adding up the ids gives each record read a
// use, and DoNotOptimize keeps the compiler from dropping the work.
void ReadAllRecords(benchmark::State& state, bool encrypted)
{
    BenchTable bench = OpenBenchTable(encrypted);
    if (!bench.table) {
        state.SkipWithError("the table does not open");
        return;
    }
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t n = 0; n < kRecords; ++n)
            sum += bench.table->RecordId(bench.table->GetRecord(n));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void PlainTable(benchmark::State& state) { ReadAllRecords(state, false); }
void EncryptedTable(benchmark::State& state) { ReadAllRecords(state, true); }

// OpenSSL: per record, an AES-256 key setup and the deciphering of the
// record's data bytes (rounded up to whole blocks).
void OpenSslKeyAndDecipherPerRecord(benchmark::State& state)
{
    const std::vector<uint8_t> dat = DatBytes(true);
    // 284 header bytes and four descriptions of 267 put the first record at 1352; record 2 starts
    // at 1352 + 2 * 83 = 1518. A change to the layout in DatBytes has to be repeated here.
    const size_t first = 284 + 4 * 267;
    // Any key will do, since the deciphered bytes are not compared with anything and the work does
    // not depend on the key's value.
    uint8_t key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<uint8_t>(i * 11 + 3);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // EVP_DecryptUpdate may need room for its input and one more block, 64 + 16 = 80 bytes; this
    // buffer has 83.
    uint8_t plain[kDataSize + 32];
    // AES works on blocks of 16 bytes, so 51 data bytes round up to 64.
    uint8_t cipherText[(kDataSize + 15) / 16 * 16];
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t n = 0; n < kRecords; ++n) {
            std::memcpy(cipherText, dat.data() + first + static_cast<size_t>(n) * kRecordSize, kDataSize);
            // Passing the key again for each record repeats the key setup, which is the cost to be
            // compared.
            EVP_DecryptInit_ex(context, EVP_aes_256_ecb(), nullptr, key, nullptr);
            // With padding on, OpenSSL would hold back the last block for a final call, which is
            // not made here.
            EVP_CIPHER_CTX_set_padding(context, 0);
            int written = 0;
            EVP_DecryptUpdate(context, plain, &written, cipherText, static_cast<int>(sizeof cipherText));
            sum += plain[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    EVP_CIPHER_CTX_free(context);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(PlainTable)->Unit(benchmark::kMillisecond);
BENCHMARK(EncryptedTable)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSslKeyAndDecipherPerRecord)->Unit(benchmark::kMillisecond);

}  // namespace
