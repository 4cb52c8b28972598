// The table data manager's BLOB values: the BLOB information file (name.bif,
// one image of the BLOB file header, every record's BLOB headers, their
// block lists and the free block runs, compressed with mode 1 from version
// 1.249 on) and the block data file (name.bdf, equal blocks without a
// header). Values are compressed with the table's mode, enciphered as one
// unit on an encrypted table and carry the check value of their bytes.
#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/storage/compression.h"
#include "legacy/storage/blob_compression.h"
#include "legacy/storage/cipher_units.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/plain_files.h"
#include "legacy/table/data_manager.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace ruv::legacy {

namespace {

// Four int32 words and an 8-byte double make 24 bytes. The image goes on with one 32-byte header
// per BLOB field of each record, then the block lists, then the free runs. With 2 BLOB fields and
// 3 records the first block list therefore starts at 24 + 32 x 6 = 216.
constexpr int32_t kBlobFileHeaderSize = 24;
// Run count, block list offset, stored size and value size as int32 words, then 16 bytes of check
// value.
constexpr int32_t kBlobHeaderSize = 32;
// First block and block count, both int32; block lists and free runs share this form.
constexpr int32_t kRunSize = 8;
// Block sizes a table can have; anything else is damage.
constexpr int32_t kLargestBlockSize = 1 << 24;

// This limit and the next split tables into three groups: below 1.249 the image is plain, from
// 1.249 up to 2.199 LoadBLOBHeaders refuses the table, and from 2.199 on the image is compressed.
// Version 1.2 thus opens while 2.198 does not.
bool CompressedImage(double version) { return version >= 1.249; }
// otReadBLOBValue asks this as well: a table below the limit that did open still has its zlib
// values refused there.
bool ImageVersionSupported(double version) { return version >= 2.199; }

// Writes exactly kBlobFileHeaderSize bytes, so p must have room for 24. The offsets have to stay
// the same as those LoadBLOBHeaders reads from.
void PutHeader(uint8_t* p, const TBLOBFileHeader& header)
{
    StoreInt32LE(p, header.BlockSize);
    StoreInt32LE(p + 4, header.FreeRunCount);
    StoreInt32LE(p + 8, header.FieldCount);
    StoreInt32LE(p + 12, header.RecordCount);
    StoreDoubleLE(p + 16, header.Version);
}

// The tail of the two decompression messages, put after "mode = ". For a value that gave 4200
// bytes where 4201 were expected it reads "1, k = 4200, tSize = 4201, hSize = " and the stored
// size. The tests compare this text exactly.
std::string SizesText(uint8_t mode, int64_t produced, int32_t valueSize, int32_t storedSize)
{
    return std::to_string(mode) + ", k = " + std::to_string(produced) + ", tSize = " + std::to_string(valueSize) +
           ", hSize = " + std::to_string(storedSize);
}

}  // namespace

// 01 00 00 01, four bytes, then "BM": the header a graphic field's editor
// puts before a bitmap.
bool IsStreamGraphic(const std::vector<uint8_t>& stream)
{
    // Ten bytes are the least that lets stream[9] be read. Bytes 4 to 7 may hold anything.
    // otWriteBLOBValue cuts 8 bytes on a match, so "BM" stays as the start of the value.
    return stream.size() >= 10 && stream[0] == 1 && stream[1] == 0 && stream[2] == 0 && stream[3] == 1 &&
           stream[8] == 0x42 && stream[9] == 0x4D;
}

// Does not return. The checks in LoadBLOBHeaders rely on the throw to stop before a bad count or
// offset is used.
void TvelmDataManager::BlobDamaged(const std::string& reason) const
{
    throw ELegacyError("Error in TvelmDataManager.LoadBLOBHeaders - the file " + tableName_ + ".bif is damaged: " +
                       reason + ".");
}

// Either flag is enough to refuse. Callers run this before they change a member, so a refused call
// leaves the entries in memory as they were; caller is the method name shown in the message.
void TvelmDataManager::RequireWritable(const char* caller) const
{
    if (ReadOnly || openedReadOnly_)
        throw ELegacyError(std::string("Error in TvelmDataManager.") + caller + " - table is in ReadOnly mode!");
}

// Reads the whole information file, unpacks its image if the version calls for it, and checks
// counts and offsets against the image and runs against the data file's size. header_ and fields_
// must be loaded before, since the version and the number of BLOB fields come from them. A table
// without BLOB fields returns at once.
void TvelmDataManager::LoadBLOBHeaders()
{
    std::lock_guard guard(lock_);
    if (!hasBlobs_)
        return;
    if (bif_ == nullptr || bdf_ == nullptr)
        throw ELegacyError("TvelmDataManager - the table " + tableName_ + " is not open.");
    const int64_t fileSize = bif_->GetSize();
    // The size is passed on as int32_t below, to ReadBuffer and to the decompressor.
    if (fileSize > 0x7FFFFFFF)
        BlobDamaged("it is larger than 2 GB");
    std::vector<uint8_t> file(static_cast<size_t>(fileSize));
    bif_->SetPosition(0);
    if (!file.empty())
        bif_->ReadBuffer(file.data(), static_cast<int32_t>(file.size()));
    std::vector<uint8_t> image;
    if (!CompressedImage(header_.Version)) {
        image = std::move(file);
    } else {
        // The compressed form is a little-endian word with the unpacked size, followed by the zlib
        // data.
        if (file.size() < 4)
            BlobDamaged("it is shorter than its size word");
        if (!ImageVersionSupported(header_.Version))
            throw ELegacyError("Unsupported table format.");
        const int32_t imageSize = LoadInt32LE(file.data());
        if (imageSize < kBlobFileHeaderSize)
            BlobDamaged("its image size " + std::to_string(imageSize) + " is too small");
        // The size word serves as the expected size and is compared again with what came out, so a
        // word that is one too large is refused even if the data itself unpacks.
        if (!otDecompressBuffer(file.data() + 4, static_cast<int32_t>(file.size() - 4), image, kOtCompressionZlib,
                                imageSize) ||
            static_cast<int64_t>(image.size()) != imageSize)
            BlobDamaged("its image does not decompress to " + std::to_string(imageSize) + " bytes");
    }
    const auto size = static_cast<int64_t>(image.size());
    if (size < kBlobFileHeaderSize)
        BlobDamaged("it is shorter than its header");
    const uint8_t* p = image.data();
    TBLOBFileHeader header;
    header.BlockSize = LoadInt32LE(p);
    header.FreeRunCount = LoadInt32LE(p + 4);
    header.FieldCount = LoadInt32LE(p + 8);
    header.RecordCount = LoadInt32LE(p + 12);
    header.Version = LoadDoubleLE(p + 16);
    // The table's own field list decides how many headers a record has. A different count in the
    // file would shift the headers of the records after the first.
    int32_t blobFields = 0;
    for (const TFieldHeader& field : fields_)
        blobFields += IsBlobFieldType(field.Type) ? 1 : 0;
    // A block size of zero must stop here, because the data file's size is divided by it below.
    if (header.BlockSize <= 0 || header.BlockSize > kLargestBlockSize)
        BlobDamaged("its block size " + std::to_string(header.BlockSize) + " is impossible");
    if (header.FieldCount != blobFields)
        BlobDamaged("it holds " + std::to_string(header.FieldCount) + " BLOB fields per record, the table " +
                    std::to_string(blobFields));
    if (header.RecordCount < 0 || header.FreeRunCount < 0)
        BlobDamaged("its counts are negative");
    // Computed in 64 bits so that a huge record count gives a large number instead of wrapping.
    // For 3 fields and 3 records it is 24 + 32 x 9 = 312.
    const int64_t headersEnd =
        kBlobFileHeaderSize + int64_t{kBlobHeaderSize} * header.FieldCount * header.RecordCount;
    // The free runs have no offset of their own; they are the last bytes of the image and are
    // found by counting back from its end. A huge count makes this negative, which the next check
    // refuses.
    const int64_t freeStart = size - int64_t{kRunSize} * header.FreeRunCount;
    if (headersEnd > size || freeStart < headersEnd)
        BlobDamaged("its headers and free runs do not fit its image");
    const int64_t bdfSize = bdf_->GetSize();
    // Rounds down, so an incomplete block at the end of the data file does not count as one a run
    // may use.
    const int64_t bdfBlocks = bdfSize / header.BlockSize;
    // The sum is formed in 64 bits, since two large int32 values could wrap to a small one and
    // pass. A run that ends exactly at the last block fits.
    const auto runFits = [&](const TBlockRun& run) {
        return run.firstBlock >= 0 && run.blockCount >= 0 && int64_t{run.firstBlock} + run.blockCount <= bdfBlocks;
    };
    const auto readRun = [&](int64_t at) {
        return TBlockRun{LoadInt32LE(p + at), LoadInt32LE(p + at + 4)};
    };

    // This product cannot overflow: the headers were just found to fit an image whose size is
    // itself within int32_t, at 32 bytes each.
    const int32_t count = header.FieldCount * header.RecordCount;
    TotBLOBHeadersArray headers(count);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* h = p + kBlobFileHeaderSize + static_cast<int64_t>(i) * kBlobHeaderSize;
        TBLOBHeader& item = headers.Header(i);
        item.runCount = LoadInt32LE(h);
        item.blockListOffset = LoadInt32LE(h + 4);
        item.storedSize = LoadInt32LE(h + 8);
        item.valueSize = LoadInt32LE(h + 12);
        std::memcpy(item.check.data(), h + 16, 16);
        // An empty value has no block list, so its offset is neither checked nor used.
        if (item.runCount <= 0)
            continue;
        // 0x10000000 runs of 8 bytes make 2147483648, one more than int32_t holds, so the end is
        // computed in 64 bits. The list must lie between the headers and the free runs.
        const int64_t listEnd = int64_t{item.blockListOffset} + int64_t{kRunSize} * item.runCount;
        if (item.blockListOffset < headersEnd || listEnd > freeStart)
            BlobDamaged("the block list of header " + std::to_string(i) + " does not fit its image");
        TotBLOBPartsArray& runs = headers.Runs(i);
        runs.SetCount(item.runCount);
        for (int32_t r = 0; r < item.runCount; ++r) {
            runs[r] = readRun(item.blockListOffset + int64_t{kRunSize} * r);
            if (!runFits(runs[r]))
                BlobDamaged("a run of header " + std::to_string(i) + " lies outside " + tableName_ + ".bdf");
        }
    }
    TotBLOBPartsArray freeRuns(header.FreeRunCount);
    for (int32_t r = 0; r < header.FreeRunCount; ++r) {
        freeRuns[r] = readRun(freeStart + int64_t{kRunSize} * r);
        if (!runFits(freeRuns[r]))
            BlobDamaged("a free run lies outside " + tableName_ + ".bdf");
    }

    // The members are replaced only here, after the last check. Damage found earlier throws while
    // the previous headers, runs and map are still whole.
    blobFileHeader_ = header;
    blobHeaders_ = std::move(headers);
    // Taken from the data file's length, not from the information file. It is the number of the
    // next block that otWriteBLOBValue adds at the end.
    blobHeaders_.BlockCount = static_cast<int32_t>(std::min<int64_t>(bdfBlocks, 0x7FFFFFFF));
    freeRuns_ = std::move(freeRuns);
    blobMap_.resize(static_cast<size_t>(header.RecordCount));
    // Maps a record to its first header. Straight after loading the headers lie in record order,
    // so with 3 BLOB fields record 2 starts at header 6; adding and deleting records later breaks
    // this regular order.
    for (int32_t n = 0; n < header.RecordCount; ++n)
        blobMap_[static_cast<size_t>(n)] = n * header.FieldCount;
}

// Builds the image anew from memory and replaces the information file. Without force, a read-only
// table or one without BLOB fields is passed over silently; with force, a read-only table throws.
void TvelmDataManager::SaveBLOBHeaders(bool force)
{
    std::lock_guard guard(lock_);
    if (!force && (ReadOnly || openedReadOnly_ || !hasBlobs_))
        return;
    RequireWritable("SaveBLOBHeaders");
    if (bif_ == nullptr || bdf_ == nullptr)
        throw ELegacyError("TvelmDataManager - the table " + tableName_ + " is not open.");
    std::vector<uint8_t> image;
    // Without records no value is left, so the data file is cut to nothing and the free runs,
    // which would point into it, are dropped. Block numbers start again at 0.
    if (blobFileHeader_.RecordCount == 0) {
        blobFileHeader_.FreeRunCount = 0;
        freeRuns_.SetCount(0);
        blobHeaders_.BlockCount = 0;
        bdf_->SetSize(0);
        bif_->SetSize(0);
        image.resize(kBlobFileHeaderSize);
        PutHeader(image.data(), blobFileHeader_);
    } else {
        const int32_t k = blobFileHeader_.FieldCount;
        const int32_t n = blobFileHeader_.RecordCount;
        // The lists are measured first so the image can be allocated once. The same headers must
        // count here as are written below: those with a stored size, since the others have their
        // run count set to 0 there.
        int64_t listSize = 0;
        for (int32_t rec = 0; rec < n; ++rec)
            for (int32_t f = 0; f < k; ++f) {
                // Going through the map writes the headers in record order and leaves out those no
                // record points to any more. That is what lets LoadBLOBHeaders rebuild the map by
                // plain multiplication.
                const int32_t i = blobMap_[static_cast<size_t>(rec)] + f;
                if (blobHeaders_.Header(i).storedSize > 0)
                    listSize += int64_t{kRunSize} * blobHeaders_.Header(i).runCount;
            }
        blobFileHeader_.FreeRunCount = freeRuns_.Count();
        const int64_t headersEnd = kBlobFileHeaderSize + int64_t{kBlobHeaderSize} * k * n;
        const int64_t total = headersEnd + listSize + int64_t{kRunSize} * freeRuns_.Count();
        // Offsets and the size word are int32 values, so a larger image could not be described.
        if (total > 0x7FFFFFFF)
            throw ELegacyError("Error in TvelmDataManager.SaveBLOBHeaders - the BLOB headers pass 2 GB.");
        image.assign(static_cast<size_t>(total), 0);
        PutHeader(image.data(), blobFileHeader_);
        int64_t listAt = headersEnd;
        int64_t headerAt = kBlobFileHeaderSize;
        for (int32_t rec = 0; rec < n; ++rec)
            for (int32_t f = 0; f < k; ++f, headerAt += kBlobHeaderSize) {
                const int32_t i = blobMap_[static_cast<size_t>(rec)] + f;
                TBLOBHeader& item = blobHeaders_.Header(i);
                // An empty value gets an offset too, the place where its list would begin; its run
                // count of 0 makes the reader ignore it.
                item.blockListOffset = static_cast<int32_t>(listAt);
                if (item.storedSize <= 0) {
                    item.runCount = item.valueSize = item.storedSize = 0;
                    blobHeaders_.Runs(i).SetCount(0);
                }
                uint8_t* h = image.data() + headerAt;
                StoreInt32LE(h, item.runCount);
                StoreInt32LE(h + 4, item.blockListOffset);
                StoreInt32LE(h + 8, item.storedSize);
                StoreInt32LE(h + 12, item.valueSize);
                std::memcpy(h + 16, item.check.data(), 16);
                const TotBLOBPartsArray& runs = blobHeaders_.Runs(i);
                for (int32_t r = 0; r < item.runCount; ++r, listAt += kRunSize) {
                    StoreInt32LE(image.data() + listAt, runs[r].firstBlock);
                    StoreInt32LE(image.data() + listAt + 4, runs[r].blockCount);
                }
            }
        // These must come last, as LoadBLOBHeaders finds them by their distance from the end of
        // the image.
        for (int32_t r = 0; r < freeRuns_.Count(); ++r, listAt += kRunSize) {
            StoreInt32LE(image.data() + listAt, freeRuns_[r].firstBlock);
            StoreInt32LE(image.data() + listAt + 4, freeRuns_[r].blockCount);
        }
    }
    std::vector<uint8_t> compressed;
    if (!otCompressBuffer(image.data(), static_cast<int32_t>(image.size()), compressed, kOtCompressionZlib))
        throw ELegacyError("Error in TvelmDataManager.SaveBLOBHeaders - compressing error.");
    // Setting the length first removes the tail of a longer earlier image; the reader hands
    // everything after the size word to the decompressor.
    bif_->SetSize(static_cast<int64_t>(compressed.size()) + 4);
    uint8_t sizeWord[4];
    StoreInt32LE(sizeWord, static_cast<int32_t>(image.size()));
    bif_->SetPosition(0);
    bif_->WriteBuffer(sizeWord, 4);
    bif_->WriteBuffer(compressed.data(), static_cast<int32_t>(compressed.size()));
}

// Turns a field and record number into an index of blobHeaders_ by adding the number of BLOB
// fields before fieldNo to the record's first header. With fields Title, Body, Pic and Data, where
// Title is no BLOB, Data of a record that starts at header 3 is 3 + 2 = 5. The messages carry the
// caller's name, and the tests compare some of them to the letter.
int32_t TvelmDataManager::BlobHeaderIndex(int32_t fieldNo, int32_t recordNo, const char* caller)
{
    if (fieldNo < 0 || fieldNo >= static_cast<int32_t>(fields_.size()))
        throw ELegacyError(std::string("Error in TvelmDataManager.") + caller +
                           " - 0 pointer to pFieldHeader, fieldNum = ." + std::to_string(fieldNo));
    if (!IsBlobFieldType(fields_[static_cast<size_t>(fieldNo)].Type))
        throw ELegacyError(std::string("Error in TvelmDataManager.") + caller + " - field " +
                           std::to_string(fieldNo) + " is not a BLOB field.");
    if (recordNo < 0 || recordNo >= static_cast<int32_t>(blobMap_.size()))
        throw ELegacyError(std::string("Error in TvelmDataManager.") + caller + " - record " +
                           std::to_string(recordNo) + " has no BLOB entry.");
    int32_t before = 0;
    for (int32_t i = 0; i < fieldNo; ++i)
        before += IsBlobFieldType(fields_[static_cast<size_t>(i)].Type) ? 1 : 0;
    const int32_t index = blobMap_[static_cast<size_t>(recordNo)] + before;
    if (index < 0 || index >= blobHeaders_.Count())
        throw ELegacyError(std::string("Error in TvelmDataManager.") + caller + " - record " +
                           std::to_string(recordNo) + " has no BLOB entry.");
    return index;
}

// The reference points into blobHeaders_, so a later write, delete or reload of the headers
// changes what the caller sees.
const TBLOBHeader& TvelmDataManager::BlobHeader(int32_t fieldNo, int32_t recordNo)
{
    std::lock_guard guard(lock_);
    return blobHeaders_.Header(BlobHeaderIndex(fieldNo, recordNo, "BlobHeader"));
}

const TotBLOBPartsArray& TvelmDataManager::BlobRuns(int32_t fieldNo, int32_t recordNo)
{
    std::lock_guard guard(lock_);
    return blobHeaders_.Runs(BlobHeaderIndex(fieldNo, recordNo, "BlobRuns"));
}

// Undoes otWriteBLOBValue in reverse order: collect the blocks, decipher, decompress, compare the
// check value. The stream receives the value only at the very end. An empty value or a failure
// after the clear leaves it empty, while a table without BLOB entries leaves it untouched.
void TvelmDataManager::otReadBLOBValue(std::vector<uint8_t>* stream, int32_t fieldNo, int32_t recordNo)
{
    // SaveBLOBHeaders and other methods called under this lock take it again on the same thread,
    // so lock_ has to be a recursive mutex.
    std::lock_guard guard(lock_);
    const std::string where = "Error in TvelmDataManager.otReadBLOBValue - ";
    if (blobFileHeader_.RecordCount == 0)
        return;
    const int32_t index = BlobHeaderIndex(fieldNo, recordNo, "ReadBLOBValue");
    if (stream == nullptr)
        throw ELegacyError(where + "stream is not opened.");
    stream->clear();
    const TBLOBHeader header = blobHeaders_.Header(index);
    if (header.runCount <= 0)
        return;
    // Blocks of recent writes may still be waiting in the log, and the value is read from the data
    // file itself. The headers follow the blocks so that both files agree.
    if (log_ != nullptr && log_->Count() > 0 && !ReadOnly && !openedReadOnly_) {
        log_->FlushBuffers();
        SaveBLOBHeaders(false);
    }
    // The value's blocks are distinct blocks of the data file, so a stored
    // size beyond the file or beyond the runs is damage.
    const int64_t blockSize = blobFileHeader_.BlockSize;
    const TotBLOBPartsArray& runs = blobHeaders_.Runs(index);
    int64_t runBytes = 0;
    for (int32_t r = 0; r < runs.Count() && runBytes < header.storedSize; ++r)
        runBytes += int64_t{runs[r].blockCount} * blockSize;
    if (header.storedSize < 0 || header.valueSize < 0 || header.storedSize > runBytes ||
        header.storedSize > bdf_->GetSize())
        throw ELegacyError(where + "the value of record " + std::to_string(recordNo) + " does not fit " + tableName_ +
                           ".bdf.");
    std::vector<uint8_t> data(static_cast<size_t>(header.storedSize));
    int64_t done = 0;
    for (int32_t r = 0; r < runs.Count() && done < header.storedSize; ++r) {
        // The last run is read only as far as the value goes: 1000 bytes in a run of two 512-byte
        // blocks take 1000 of its 1024 bytes, and the padding is left.
        const int64_t take = std::min(int64_t{runs[r].blockCount} * blockSize, header.storedSize - done);
        bdf_->SetPosition(int64_t{runs[r].firstBlock} * blockSize);
        bdf_->ReadBuffer(data.data() + done, static_cast<int32_t>(take));
        done += take;
    }
    if (Encrypted()) {
        if (password_.empty())
            throw ELegacyError(where + "no password specified.");
        try {
            // Deciphers all stored bytes as one unit and in place; this has to come before
            // decompression, as writing compresses first.
            DecodeWithKeyText(password_, data.data(), static_cast<int64_t>(data.size()));
        } catch (const std::exception&) {
            throw ELegacyError(where + "decoding error.");
        }
    }
    const uint8_t mode = header_.CompressionMode;
    if (mode != kOtCompressionNone) {
        if (!ImageVersionSupported(header_.Version) && mode == kOtCompressionZlib)
            throw ELegacyError(where + "table version too old. Try to open it by velmtable version 2.20");
        std::vector<uint8_t> value;
        bool ok = false;
        try {
            ok = otDecompressBuffer(data.data(), static_cast<int32_t>(data.size()), value, mode, header.valueSize);
        } catch (const std::exception&) {
            throw ELegacyError(where + "decompressing error, mode=" + std::to_string(mode) + ".");
        }
        const auto produced = static_cast<int64_t>(value.size());
        if (!ok)
            throw ELegacyError(where + "otDecompress decompressing error! mode = " +
                               SizesText(mode, produced, header.valueSize, header.storedSize));
        // The decompressor can report success and still give fewer bytes than the header promises,
        // for example 4200 instead of 4201, so the length is compared separately.
        if (produced != header.valueSize || value.empty())
            throw ELegacyError(where + "decompressing error! mode = " +
                               SizesText(mode, produced, header.valueSize, header.storedSize));
        data = std::move(value);
    } else if (header.valueSize > header.storedSize) {
        throw ELegacyError(where + "the value of record " + std::to_string(recordNo) + " is longer than its blocks.");
    } else {
        // Uncompressed bytes may be longer than the value, and the surplus is cut. The opposite
        // case was refused above because the missing bytes are stored nowhere.
        data.resize(static_cast<size_t>(header.valueSize));
    }
    bool matches = false;
    // An exception from the check counts as a mismatch, so the caller gets the same message in
    // both cases.
    try {
        matches = CheckBufferCrc(data.data(), static_cast<int32_t>(data.size()), header.check.data());
    } catch (const std::exception&) {
        matches = false;
    }
    if (!matches)
        throw ELegacyError(where + "crc error");
    *stream = std::move(data);
}

// Check value, compression and enciphering work on local buffers; only then are the header, the
// free runs and the log changed. A failure in the first part therefore leaves the old value as it
// was. An empty stream is treated as a delete.
void TvelmDataManager::otWriteBLOBValue(const std::vector<uint8_t>* stream, int32_t fieldNo, int32_t recordNo)
{
    std::lock_guard guard(lock_);
    const std::string where = "Error in TvelmDataManager.otWriteBLOBValue - ";
    if (blobFileHeader_.RecordCount == 0)
        return;
    const int32_t index = BlobHeaderIndex(fieldNo, recordNo, "WriteBLOBValue");
    if (stream == nullptr)
        throw ELegacyError(where + "stream is not opened.");
    RequireWritable("otWriteBLOBValue");
    if (stream->empty()) {
        DeleteBLOBValue(fieldNo, recordNo);
        return;
    }
    // One block size is kept back so that rounding a value of this length up to whole blocks still
    // fits int32_t.
    if (stream->size() > 0x7FFFFFFF - static_cast<size_t>(blobFileHeader_.BlockSize))
        throw ELegacyError(where + "the value passes 2 GB.");
    // Only a graphic field's bitmap loses the editor's 8-byte header.
    const size_t skip =
        fields_[static_cast<size_t>(fieldNo)].Type == kFtGraphic && IsStreamGraphic(*stream) ? 8 : 0;
    const uint8_t* value = stream->data() + skip;
    const auto valueSize = static_cast<int32_t>(stream->size() - skip);
    std::string check;
    try {
        // Counted over the plain bytes after the graphic header is cut, because otReadBLOBValue
        // compares it after deciphering and decompressing.
        check = CountBufferCrc(value, valueSize);
    } catch (const std::exception&) {
        throw ELegacyError(where + "crc calc error");
    }
    const uint8_t mode = header_.CompressionMode;
    std::vector<uint8_t> stored;
    if (mode != kOtCompressionNone) {
        if (!otCompressBuffer(value, valueSize, stored, mode))
            throw ELegacyError(where + "otCompress compressing error! mode = " + std::to_string(mode) +
                               ", tSize = " + std::to_string(valueSize) +
                               ", hSize = " + std::to_string(stored.size()));
    } else {
        stored.assign(value, value + valueSize);
    }
    if (Encrypted()) {
        if (password_.empty())
            throw ELegacyError(where + "no password specified.");
        try {
            // Done before the padding is added, so the reader must decipher exactly storedSize
            // bytes, not whole blocks.
            EncodeWithKeyText(password_, stored.data(), static_cast<int64_t>(stored.size()));
        } catch (const std::exception&) {
            throw ELegacyError(where + "decoding error.");
        }
    }
    const int32_t blockSize = blobFileHeader_.BlockSize;
    const auto storedSize = static_cast<int32_t>(stored.size());
    // Rounds up: 3000 bytes in 512-byte blocks are 5 full blocks and 440 bytes more, so 6 blocks.
    // The buffer is then 3072 bytes, of which the last 72 are zeros.
    const int32_t needed = storedSize / blockSize + (storedSize % blockSize != 0 ? 1 : 0);
    const size_t bufferSize = static_cast<size_t>(needed) * static_cast<size_t>(blockSize);
    auto buffer = std::make_unique<uint8_t[]>(bufferSize);
    std::memcpy(buffer.get(), stored.data(), stored.size());
    std::memset(buffer.get() + stored.size(), 0, bufferSize - stored.size());

    TBLOBHeader& header = blobHeaders_.Header(index);
    header.storedSize = storedSize;
    header.valueSize = valueSize;
    header.check.fill(0);
    // The 16 check bytes are a length byte and up to 15 characters; what the text does not fill
    // stays zero.
    header.check[0] = static_cast<uint8_t>(std::min<size_t>(check.size(), 15));
    std::memcpy(header.check.data() + 1, check.data(), header.check[0]);

    // Blocks come from the free runs, the last freed first; whatever they
    // do not cover is added at the end of the data file. The old runs of
    // the value are left as they are (never reclaimed).
    TotBLOBPartsArray& runs = blobHeaders_.Runs(index);
    runs.SetCount(0);
    int32_t missing = needed;
    for (int32_t r = freeRuns_.Count() - 1; r >= 0 && missing > 0; --r) {
        TBlockRun& run = freeRuns_[r];
        // With 6 blocks needed and free runs of 3 and 5, the 5 are used up first, then the run of
        // 3 gives its first block and remains with 2. A run of exactly the missing size takes the
        // path below, so no run of zero blocks is left behind.
        if (run.blockCount > missing) {
            const TBlockRun taken{run.firstBlock, missing};
            runs.AppendRuns(&taken, 1);
            run.firstBlock += missing;
            run.blockCount -= missing;
            missing = 0;
            break;
        }
        const TBlockRun taken = run;
        if (taken.blockCount > 0)
            runs.AppendRuns(&taken, 1);
        // The loop counts down, so deleting entry r does not move the entries still to be visited.
        freeRuns_.Delete(r);
        missing -= taken.blockCount;
    }
    if (missing > 0) {
        // The count is raised at once, so a second value written before a flush gets other block
        // numbers.
        const TBlockRun added{blobHeaders_.BlockCount, missing};
        runs.AppendRuns(&added, 1);
        blobHeaders_.BlockCount += missing;
    }
    blobFileHeader_.FreeRunCount = freeRuns_.Count();
    header.runCount = runs.Count();
    // The log takes over the padded buffer, whose length matches the blocks of the runs. AutoFlush
    // afterwards writes the log and headers if a flush is due.
    log_->AddBlob(std::move(buffer), static_cast<int32_t>(bufferSize), &runs[0], runs.Count());
    AutoFlush();
}

// Changes memory only: the runs join the free runs and the header is cleared. There is no
// read-only check here; on a read-only table the change is not written. A value without runs is
// left alone.
void TvelmDataManager::DeleteBLOBValue(int32_t fieldNo, int32_t recordNo)
{
    std::lock_guard guard(lock_);
    if (blobFileHeader_.RecordCount <= 0)
        return;
    const int32_t index = BlobHeaderIndex(fieldNo, recordNo, "DeleteBLOBValue");
    TBLOBHeader& header = blobHeaders_.Header(index);
    if (header.runCount <= 0)
        return;
    const TotBLOBPartsArray& runs = blobHeaders_.Runs(index);
    for (int32_t r = 0; r < runs.Count(); ++r) {
        const TBlockRun run = runs[r];
        // Added at the end of the list, where otWriteBLOBValue starts looking, so these blocks are
        // reused first.
        freeRuns_.AppendRuns(&run, 1);
    }
    blobFileHeader_.FreeRunCount = freeRuns_.Count();
    // Must follow the loop, because runs refers to the very item that is cleared.
    blobHeaders_.ClearItem(index);
}

// Gives a new last record its entry; its number is the record count before the call. With 3 BLOB
// fields and 9 headers the map gets 9 and the headers grow to 12.
void TvelmDataManager::otAddBLOBRecord()
{
    std::lock_guard guard(lock_);
    if (static_cast<int32_t>(blobMap_.size()) != blobFileHeader_.RecordCount)
        throw ELegacyError("TvelmDataManager.otAddBLOBRecord - blobMap.ItemCount <> blobFileHeader.RecordCount");
    RequireWritable("otAddBLOBRecord");
    // New headers go at the end even after deletions, since otDeleteBLOBRecord takes the record
    // out of the map but leaves its header slots in the array.
    const int32_t first = blobHeaders_.Count();
    blobMap_.push_back(first);
    blobHeaders_.SetCount(first + blobFileHeader_.FieldCount);
    // Cleared items have no runs, so the new record's values read as empty.
    for (int32_t i = first; i < blobHeaders_.Count(); ++i)
        blobHeaders_.ClearItem(i);
    ++blobFileHeader_.RecordCount;
}

// Frees the record's values and lets the last record take its number. With 2 BLOB fields and three
// records, deleting record 0 turns the map 0, 2, 4 into 4, 2. The record file has to move its last
// record the same way for the numbers to agree.
void TvelmDataManager::otDeleteBLOBRecord(int32_t recordNo)
{
    std::lock_guard guard(lock_);
    if (blobFileHeader_.RecordCount <= 0)
        return;
    if (recordNo < 0 || recordNo >= static_cast<int32_t>(blobMap_.size()))
        throw ELegacyError("Error in TvelmDataManager.otDeleteBLOBRecord - record " + std::to_string(recordNo) +
                           " has no BLOB entry.");
    // The values are freed while the map still leads to their headers; after the swap the number
    // means another record.
    for (int32_t f = 0; f < static_cast<int32_t>(fields_.size()); ++f)
        if (IsBlobFieldType(fields_[static_cast<size_t>(f)].Type) &&
            blobHeaders_.Header(BlobHeaderIndex(f, recordNo, "otDeleteBLOBRecord")).storedSize > 0)
            DeleteBLOBValue(f, recordNo);
    blobMap_[static_cast<size_t>(recordNo)] = blobMap_.back();
    blobMap_.pop_back();
    --blobFileHeader_.RecordCount;
}

void TvelmDataManager::FixBLOBRecordCount()
{
    std::lock_guard guard(lock_);
    // The entries past the record count go, the last first, their values'
    // runs joining the free runs in one step (a damaged file may hold
    // millions); a smaller N is left alone.
    std::vector<TBlockRun> freed;
    // The map is tested too, so the loop ends even if the record count is larger than the number
    // of entries.
    while (blobFileHeader_.RecordCount > header_.RecordCount && !blobMap_.empty()) {
        const int32_t first = blobMap_.back();
        for (int32_t f = 0; f < blobFileHeader_.FieldCount; ++f) {
            const int32_t i = first + f;
            if (i < 0 || i >= blobHeaders_.Count() || blobHeaders_.Header(i).storedSize <= 0 ||
                blobHeaders_.Header(i).runCount <= 0)
                continue;
            const TotBLOBPartsArray& runs = blobHeaders_.Runs(i);
            for (int32_t r = 0; r < runs.Count(); ++r)
                freed.push_back(runs[r]);
            blobHeaders_.ClearItem(i);
        }
        blobMap_.pop_back();
        --blobFileHeader_.RecordCount;
    }
    if (!freed.empty())
        freeRuns_.AppendRuns(freed.data(), static_cast<int32_t>(freed.size()));
    blobFileHeader_.FreeRunCount = freeRuns_.Count();
    if (ReadOnly || openedReadOnly_)
        return;  // the change stays in memory
    // FlushBuffers writes the table headers only if the stored counter differs from this one, so
    // raising it makes them go out. A table stored with 4 then holds 5.
    ++header_.ChangeCounter;
    FlushBuffers();
}

void TvelmDataManager::FlushBuffers()
{
    std::lock_guard guard(lock_);
    if (ReadOnly || openedReadOnly_)
        return;
    // The logged records first, then the headers and the length: a record
    // moved out of the last place is not written back past the end.
    if (log_ != nullptr)
        log_->FlushBuffers();
    if (dat_ != nullptr && ReadTableHeader().ChangeCounter != header_.ChangeCounter)
        SaveTableHeaders();
    if (dat_ != nullptr)
        CutDataFile();
    // Comes after the log, so the saved headers do not name blocks whose bytes are still waiting
    // in memory.
    SaveBLOBHeaders(false);
}

// The lighter form called after a write. FlushIfDue decides and empties the log itself, and stands
// last in the condition so that it is not reached when flushing is switched off or the table is
// read-only. The headers are saved without comparing counters.
void TvelmDataManager::AutoFlush()
{
    std::lock_guard guard(lock_);
    if (autoFlushOff_ || log_ == nullptr || ReadOnly || openedReadOnly_ || !log_->FlushIfDue())
        return;
    SaveTableHeaders();
    CutDataFile();
    SaveBLOBHeaders(false);
}

}  // namespace ruv::legacy
