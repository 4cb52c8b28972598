// The compressed BLOB stream: block chain loading and checking, reads that
// decompress the touched blocks, append-only writes, cutting and extending.
// State (table of headers, data size, descriptor) is brought up to date after
// each block that reaches the base stream, so a failure part-way through a
// long write leaves a stream that describes exactly what was stored.
#include "engine/storage/compressed_blob_stream.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/storage/compression.h"

#include <algorithm>
#include <cstring>

namespace ruv {

namespace {

// Callers widen each figure with ll because %lld expects a long long in a variable argument list;
// a bare int32_t would be read wrongly. The arguments go in as wanted position, position found,
// size.
constexpr const char* kSeekFailureText = "Cannot set stream position to %lld. Position = %lld, Size = %lld";
constexpr const char* kTooSmallText = "Stream size = %lld too small. Should be at least = %lld";
constexpr const char* kReadFailureText =
    "Cannot read from stream. Position = %lld, Stream size = %lld, Block size = %lld, Bytes Read = %lld";
constexpr const char* kWriteFailureText =
    "Cannot write to stream. Position = %lld, Stream size = %lld, Block size = %lld, Bytes Write = %lld";
constexpr const char* kInvalidSizeText = "Invalid stream size = %lld. Should be = %lld";

// Numbers of the checks this stream adds to the stored form's own.
constexpr int32_t kErrorInvalidBlockSize = 10079;
// Also raised for a negative block count in the descriptor and for a block number outside the
// header table, not just for a bad header field.
constexpr int32_t kErrorInvalidBlockHeader = 10084;

using ll = long long;

// Fields are stored one at a time at fixed offsets, 4 + 4 + 4 + 8 = 20 bytes, so the padding and
// byte order of the struct in memory never reach the stored form. raw must have room for all 20
// bytes.
void EncodeHeader(const TRUVCompressedStreamBlockHeader& header, uint8_t* raw)
{
    StoreInt32LE(raw, header.StoredSize);
    StoreInt32LE(raw + 4, header.UncompressedSize);
    StoreUInt32LE(raw + 8, header.CRC32);
    StoreInt64LE(raw + 12, header.NextHeaderOffset);
}

// Does no checking: the fields come back as stored, negative or huge values included.
// CheckLoadedHeader has to pass them before they are used to move through the chain.
TRUVCompressedStreamBlockHeader DecodeHeader(const uint8_t* raw)
{
    TRUVCompressedStreamBlockHeader header;
    header.StoredSize = LoadInt32LE(raw);
    header.UncompressedSize = LoadInt32LE(raw + 4);
    header.CRC32 = LoadUInt32LE(raw + 8);
    header.NextHeaderOffset = LoadInt64LE(raw + 12);
    return header;
}

// A block compressed in memory, not yet written.
struct PackedBlock {
    TRUVCompressedStreamBlockHeader header;
    std::vector<uint8_t> stored;
};

// Works in memory alone, so a compression failure (10085) is raised before the caller has touched
// the base stream. The CRC is taken over the uncompressed bytes, which lets ReadBlock check the
// result of decoding and not just the transfer.
PackedBlock Pack(uint8_t algorithm, uint8_t mode, const uint8_t* data, int32_t size)
{
    PackedBlock block;
    block.header.UncompressedSize = size;
    block.header.CRC32 = CalcCRC32(0, data, size);
    if (!CompressBuffer(algorithm, mode, data, size, block.stored))
        throw ERUVException::Fmt(10085, "Compress buffer failed. CompAlg = %d, CompMode = %d, InSize = %d, OutSize = %d",
                                 int(algorithm), int(mode), int(size), 0);
    block.header.StoredSize = static_cast<int32_t>(block.stored.size());
    // The stored size is widened before the 20 header bytes are added, so a size near the int32
    // limit cannot overflow. 250 stored bytes give a next offset of 270.
    block.header.NextHeaderOffset = int64_t{block.header.StoredSize} + TRUVCompressedStreamBlockHeaderSize;
    return block;
}

// Writes header and stored bytes at the base stream's position; a short write
// raises headerError or dataError with the figures of the failing transfer.
void WritePacked(TRUVStream& base, const PackedBlock& block, int32_t headerError, int32_t dataError)
{
    uint8_t raw[TRUVCompressedStreamBlockHeaderSize];
    EncodeHeader(block.header, raw);
    WriteBufferToStream(raw, TRUVCompressedStreamBlockHeaderSize, base, headerError);
    WriteBufferToStream(block.stored.data(), block.header.StoredSize, base, dataError);
}

}  // namespace

int32_t GetDefaultBlockSize(uint8_t compressionMode)
{
    if (compressionMode == 0)
        return 102400;
    if (compressionMode <= 3)
        return 524288;
    if (compressionMode <= 6)
        return 1048576;
    return 1572864;
}

// The order matters: the base stream is placed at the start, the block size is settled, the
// headers are loaded, and SizeChanged then derives the figures that depend on them. A value of
// algorithm 0 has no headers, so its length comes straight from the descriptor.
TRUVCompressedBLOBStream::TRUVCompressedBLOBStream(TRUVStream& baseStream, const TRUVBLOBDescriptor& descriptor,
                                                   bool isNew, bool repairMode)
    : baseStream_(baseStream),
      descriptor_(descriptor),
      repairMode_(repairMode),
      startPosition_(descriptor.StartPosition),
      compressionMode_(descriptor.CompressionMode),
      compressionAlgorithm_(descriptor.CompressionAlgorithm)
{
    SetStreamPositionChecked(baseStream_, 10103, startPosition_);
    if (Compressed()) {
        // Only a new BLOB gets a default block size. An existing one with block size 0 is refused
        // below, because its chain cannot be mapped without the size it was written with. The zero
        // block count makes LoadBlockHeaders read nothing, whatever bytes already lie after the
        // start position.
        if (isNew) {
            if (descriptor_.BlockSize == 0)
                descriptor_.BlockSize = GetDefaultBlockSize(compressionMode_);
            descriptor_.BlockCount = 0;
        }
        // Read, Seek, CutTo and AppendCompressed all divide by the block size, so zero must not
        // get past this point.
        if (descriptor_.BlockSize <= 0)
            throw ERUVException::Fmt(kErrorInvalidBlockSize, "Invalid BLOB block size = %d", int(descriptor_.BlockSize));
        LoadBlockHeaders();
        currentBlock_ = 0;
        position_ = 0;
    } else {
        // Repair mode accepts a base stream that is too short and keeps the descriptor's length;
        // reads then stop where the base stream does. A negative length is refused in both modes.
        dataSize_ = isNew ? 0 : descriptor_.DataSize;
        const int64_t baseSize = baseStream_.GetSize();
        if (dataSize_ < 0 || (!repairMode_ && baseSize < startPosition_ + dataSize_))
            throw ERUVException::Fmt(10081, kTooSmallText, ll(baseSize), ll(startPosition_ + dataSize_));
    }
    if (descriptor_.BlockSize > 0)
        BlockSize = descriptor_.BlockSize;
    // For a compressed value this replaces the caller's DataSize with the sum found in the
    // headers.
    SizeChanged();
}

TRUVCompressedBLOBStream::~TRUVCompressedBLOBStream() = default;

// Hops from header to header and adds up the sizes without reading any compressed bytes. Damage
// inside a block's data therefore shows up only when ReadBlock decodes that block.
void TRUVCompressedBLOBStream::LoadBlockHeaders()
{
    const int64_t baseSize = baseStream_.GetSize();
    int64_t position = baseStream_.GetPosition();
    if (position != startPosition_)
        throw ERUVException::Fmt(10080, kSeekFailureText, ll(startPosition_), ll(position), ll(baseSize));
    if (descriptor_.BlockCount < 0)
        throw ERUVException::Fmt(kErrorInvalidBlockHeader, "Invalid BLOB block count = %lld", ll(descriptor_.BlockCount));
    for (int64_t index = 0; index < descriptor_.BlockCount; ++index) {
        // Written as a difference so that a position already past the end gives a negative number
        // and is caught by the same test. This happens when the previous block's data ran beyond
        // the base stream.
        if (baseSize - position < TRUVCompressedStreamBlockHeaderSize) {
            if (repairMode_)
                break;
            throw ERUVException::Fmt(10082, kTooSmallText, ll(baseSize), ll(position + TRUVCompressedStreamBlockHeaderSize));
        }
        uint8_t raw[TRUVCompressedStreamBlockHeaderSize];
        ReadBufferFromStream(raw, TRUVCompressedStreamBlockHeaderSize, baseStream_, 10082);
        const TRUVCompressedStreamBlockHeader header = DecodeHeader(raw);
        // A run cut inside a block's data is as short as one cut inside its
        // header: repair keeps only the blocks that are whole.
        if (repairMode_ && header.StoredSize > 0 &&
            position + TRUVCompressedStreamBlockHeaderSize + header.StoredSize > baseSize)
            break;
        // Must come before the offset is followed. Once it passes, NextHeaderOffset is at least
        // 21, so the position moves forward on each turn and the chain cannot loop or run
        // backwards.
        CheckLoadedHeader(index, header);
        dataSize_ += header.UncompressedSize;
        storedSize_ += header.StoredSize;
        headers_.Add(header, position);
        position += header.NextHeaderOffset;
        SetStreamPositionChecked(baseStream_, 10083, position);
    }
    // In repair mode the loop may stop early. With 3 blocks counted and the third cut short, the
    // count becomes 2 and the value ends after the second block.
    descriptor_.BlockCount = headers_.Count;
}

// Every block but the last holds exactly one block size of data; reads map
// positions to blocks by that rule, so a header that breaks it would send a
// read outside the block's data.
void TRUVCompressedBLOBStream::CheckLoadedHeader(int64_t index, const TRUVCompressedStreamBlockHeader& header) const
{
    // Last is judged by the count in the descriptor, not by how many blocks load. When repair
    // drops the final block, the ones before it have still been held to the full block size.
    const bool last = index == descriptor_.BlockCount - 1;
    const bool sizeFits = last ? header.UncompressedSize > 0 && header.UncompressedSize <= descriptor_.BlockSize
                               : header.UncompressedSize == descriptor_.BlockSize;
    if (!sizeFits || header.StoredSize <= 0 || header.NextHeaderOffset != int64_t{header.StoredSize} + TRUVCompressedStreamBlockHeaderSize)
        throw ERUVException::Fmt(kErrorInvalidBlockHeader,
                                 "Invalid BLOB block header #%lld: stored size = %d, uncompressed size = %d, "
                                 "next offset = %lld, block size = %d",
                                 ll(index), int(header.StoredSize), int(header.UncompressedSize),
                                 ll(header.NextHeaderOffset), int(descriptor_.BlockSize));
}

// A hit returns without touching the base stream. A miss checks the bounds, reads the stored
// bytes, decodes them, compares length and CRC, and only then marks the block as cached. A miss
// also moves the base stream, so code that writes afterwards has to seek first.
const std::vector<uint8_t>& TRUVCompressedBLOBStream::ReadBlock(int64_t index)
{
    if (index == cachedBlockIndex_)
        return cachedBlock_;
    // cachedBlock_ is the target of the decode below. Dropping the index first means that a throw
    // part-way cannot leave half-decoded bytes marked as a good block.
    cachedBlockIndex_ = -1;
    if (index < 0 || index >= BlockCount())
        throw ERUVException::Fmt(kErrorInvalidBlockHeader, "Invalid BLOB block number = %lld, block count = %lld",
                                 ll(index), ll(BlockCount()));
    const TRUVCompressedStreamBlockHeader header = headers_.Headers[index];
    const int64_t dataPosition = headers_.Positions[index] + TRUVCompressedStreamBlockHeaderSize;
    const int64_t baseSize = baseStream_.GetSize();
    // Checked before the buffer is taken, so a damaged size cannot ask for
    // more memory than the base stream holds.
    if (header.StoredSize <= 0 || dataPosition + header.StoredSize > baseSize)
        throw ERUVException::Fmt(10086, kReadFailureText, ll(dataPosition), ll(baseSize), ll(header.StoredSize),
                                 ll(std::max<int64_t>(0, baseSize - dataPosition)));
    SetStreamPositionChecked(baseStream_, 10086, dataPosition);
    TRUVScopedBlock stored(header.StoredSize);
    ReadBufferFromStream(stored.Data(), header.StoredSize, baseStream_, 10086);

    std::vector<uint8_t>& data = cachedBlock_;
    if (!DecompressBuffer(compressionAlgorithm_, stored.Data(), header.StoredSize, header.UncompressedSize, data))
        throw ERUVException::Fmt(10087, "Decompress buffer failed. CompAlg = %d, InSize = %d, OutSize = %d",
                                 int(compressionAlgorithm_), int(header.StoredSize), int(header.UncompressedSize));
    if (static_cast<int64_t>(data.size()) != header.UncompressedSize)
        throw ERUVException::Fmt(10088, "Decompress buffer failed. UncompSize = %lld, Header.UncompSize = %d",
                                 ll(data.size()), int(header.UncompressedSize));
    // Catches stored bytes that decode to the right length but the wrong content, as well as a
    // damaged CRC field.
    const uint32_t checksum = CalcCRC32(0, data.data(), static_cast<int64_t>(data.size()));
    if (checksum != header.CRC32)
        throw ERUVException::Fmt(10089, "Decompress buffer failed. CheckSum = %lld, Header.CRC32 = %lld",
                                 ll(checksum), ll(header.CRC32));
    // Set only after every check has passed; from here on, repeated reads of this block skip the
    // decode.
    cachedBlockIndex_ = index;
    return data;
}

// Meant for the last block of the chain: the new stored size may differ from the old one, and a
// longer block would run over a header that followed it. The caller adjusts dataSize_ and
// position_ itself.
void TRUVCompressedBLOBStream::WriteBlock(int64_t index, const uint8_t* data, int32_t size)
{
    PackedBlock block = Pack(compressionAlgorithm_, compressionMode_, data, size);
    // Comes after Pack, so a compression failure leaves both the cache and the base stream as they
    // were. Past this point the cached bytes no longer match what is stored.
    ForgetCachedBlock();
    SetStreamPositionChecked(baseStream_, 10099, headers_.Positions[index]);
    WritePacked(baseStream_, block, 10100, 10101);
    headers_.Headers[index] = block.header;
}

int64_t TRUVCompressedBLOBStream::GetSize()
{
    return dataSize_;
}

int32_t TRUVCompressedBLOBStream::Read(void* buffer, int32_t count)
{
    // Reading at or past the end is not an error; it returns 0 and leaves the position alone.
    if (count <= 0 || position_ >= dataSize_ || position_ < 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    if (!Compressed()) {
        baseStream_.Seek(startPosition_ + position_, soFromBeginning);
        const int32_t wanted = static_cast<int32_t>(std::min<int64_t>(count, dataSize_ - position_));
        const int32_t got = baseStream_.Read(out, wanted);
        // Taken back from the base stream, so a short read leaves the position after the bytes
        // that really arrived.
        position_ = baseStream_.GetPosition() - startPosition_;
        return got;
    }
    const int64_t blockSize = descriptor_.BlockSize;
    int64_t block = position_ / blockSize;
    int32_t delivered = 0;
    // Each turn serves one block. With a block size of 1000, position 900 and count 300 in a long
    // enough value, the first turn copies 100 bytes from offset 900 and the second copies 200 from
    // offset 0 of the next block.
    while (position_ < dataSize_ && delivered < count) {
        const std::vector<uint8_t>& data = ReadBlock(block);
        const int64_t offset = position_ % blockSize;
        const int64_t n = std::min({blockSize - offset, int64_t{count - delivered}, dataSize_ - position_});
        if (n <= 0 || offset + n > static_cast<int64_t>(data.size()))
            throw ERUVException::Fmt(10090, "Cannot read from stream. ReadSize = %lld", ll(n));
        std::memcpy(out + delivered, data.data() + offset, static_cast<size_t>(n));
        // The position moves block by block. If a later ReadBlock throws, the position stands at
        // the start of the block that failed, and the caller gets the exception instead of a
        // count.
        position_ += n;
        delivered += static_cast<int32_t>(n);
        currentBlock_ = block;
        ++block;
    }
    return delivered;
}

int32_t TRUVCompressedBLOBStream::Write(const void* buffer, int32_t count)
{
    if (!Compressed()) {
        if (count <= 0)
            return 0;
        baseStream_.Seek(startPosition_ + position_, soFromBeginning);
        const int32_t written = baseStream_.Write(buffer, count);
        // An uncompressed value is taken to reach the end of the base stream, so its length
        // follows from the base stream's size. Nothing else may be stored behind it.
        dataSize_ = baseStream_.GetSize() - startPosition_;
        position_ = baseStream_.GetPosition() - startPosition_;
        SizeChanged();
        return written;
    }
    if (position_ < dataSize_ || count <= 0)
        return 0;
    // SetSize goes through ExtendTo, which calls Write again with the position exactly at the end,
    // so this branch is not entered a second time. For size 5000 and position 5003, three zero
    // bytes are added before the data.
    if (position_ > dataSize_) {
        // Kept aside because ExtendTo first moves position_ back to the old end and then forward
        // as the zeros are written.
        const int64_t target = position_;
        SetSize(target);
        if (position_ != target)
            throw ERUVException::Fmt(10091, kSeekFailureText, ll(target), ll(position_), ll(dataSize_));
        if (dataSize_ != target)
            throw ERUVException::Fmt(10092, kInvalidSizeText, ll(dataSize_), ll(target));
    }
    return AppendCompressed(static_cast<const uint8_t*>(buffer), count);
}

// Expects position_ to equal dataSize_ and count to be above 0; Write sees to both. With a block
// size of 1048576 and a last block of 524298 bytes, appending 524288 bytes puts 524278 into that
// block and the remaining 10 into a new one.
int32_t TRUVCompressedBLOBStream::AppendCompressed(const uint8_t* input, int32_t count)
{
    const int32_t blockSize = descriptor_.BlockSize;
    int32_t left = count;
    const int32_t offset = static_cast<int32_t>(dataSize_ % blockSize);
    if (offset > 0) {
        // The last block is partial: fill it up and store it again in place.
        const int64_t last = BlockCount() - 1;
        // A copy and not a reference, because WriteBlock empties the cache that ReadBlock's result
        // lives in.
        const std::vector<uint8_t> old = ReadBlock(last);
        const int32_t take = std::min(left, blockSize - offset);
        TRUVScopedBlock joined(offset + take);
        std::memcpy(joined.Data(), old.data(), static_cast<size_t>(offset));
        std::memcpy(joined.Data() + offset, input, static_cast<size_t>(take));
        WriteBlock(last, joined.Data(), offset + take);
        input += take;
        left -= take;
        dataSize_ += take;
        position_ += take;
        currentBlock_ = last;
    }
    if (left > 0) {
        // Worked out after the partial block was rewritten, since that may have changed its stored
        // size and with it the place where the next header belongs.
        const int64_t start = BlockCount() > 0
                                  ? headers_.Positions[BlockCount() - 1] + headers_.Headers[BlockCount() - 1].NextHeaderOffset
                                  : startPosition_;
        SetStreamPositionChecked(baseStream_, 10102, start);
        while (left > 0) {
            const int32_t n = std::min(left, blockSize);
            // WritePacked leaves the base stream right behind the block, so from the second turn
            // on this is already the next header's place.
            const int64_t headerPosition = baseStream_.GetPosition();
            const PackedBlock block = Pack(compressionAlgorithm_, compressionMode_, input, n);
            WritePacked(baseStream_, block, 10100, 10101);
            // Entered only once the header and the data have both been written, so the table does
            // not list a block that failed on the way.
            headers_.Add(block.header, headerPosition);
            input += n;
            left -= n;
            dataSize_ += n;
            position_ += n;
            currentBlock_ = BlockCount() - 1;
        }
    }
    SizeChanged();
    return count;
}

// A negative size counts as 0, and an unchanged size only refreshes the derived figures. After a
// compressed value grows, the position stands at the new end because the zeros went through Write;
// the gap filling in Write relies on that.
void TRUVCompressedBLOBStream::SetSize(int64_t newSize)
{
    newSize = std::max<int64_t>(newSize, 0);
    if (Compressed()) {
        if (newSize > dataSize_)
            ExtendTo(newSize);
        else if (newSize < dataSize_)
            CutTo(newSize);
    } else {
        const int64_t oldSize = dataSize_;
        baseStream_.SetSize(startPosition_ + newSize);
        // The base stream grows with undefined bytes; the value grows with zeros.
        if (newSize > oldSize) {
            constexpr int64_t kZeroPiece = 65536;
            baseStream_.Seek(startPosition_ + oldSize, soFromBeginning);
            TRUVScopedBlock zeros(static_cast<int32_t>(std::min(newSize - oldSize, kZeroPiece)), true);
            // Pieces of at most 65536 bytes keep the zero buffer small. Growing by 150000 bytes
            // writes 65536, 65536 and 18928.
            for (int64_t done = oldSize; done < newSize;) {
                const int32_t n = static_cast<int32_t>(std::min(newSize - done, kZeroPiece));
                WriteBufferToStream(zeros.Data(), n, baseStream_, 10097);
                done += n;
            }
        }
    }
    dataSize_ = newSize;
    if (position_ > newSize)
        position_ = newSize;
    SizeChanged();
}

void TRUVCompressedBLOBStream::ExtendTo(int64_t newSize)
{
    // Write accepts compressed data only at the end of the value, so the position has to be there
    // before the first piece.
    Seek(dataSize_, soFromBeginning);
    if (newSize <= dataSize_)
        throw ERUVException::Fmt(10098, "Invalid extension size. NewSize = %lld, UncompressedSize = %lld, ExtensionSize = %lld",
                                 ll(newSize), ll(dataSize_), ll(newSize - dataSize_));
    const int32_t blockSize = descriptor_.BlockSize;
    TRUVScopedBlock zeros(blockSize, true);
    while (dataSize_ < newSize) {
        // Pieces end on block edges so each block is compressed once.
        const int64_t room = blockSize - dataSize_ % blockSize;
        // Growing a 3-byte value to 2503 with a block size of 1000 writes pieces of 997, 1000 and
        // 503 bytes.
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(room, newSize - dataSize_));
        const int64_t before = position_;
        const int32_t written = Write(zeros.Data(), n);
        if (written != n)
            throw ERUVException::Fmt(10097, kWriteFailureText, ll(before), ll(dataSize_), ll(n), ll(written));
    }
}

// Expects newSize to be at least 0 and below dataSize_. With a block size of 1048576, a cut to
// 1048577 gives one whole block and a rest of 1, so two blocks stay. A cut to 1048576 has no rest:
// one block stays and the base stream is not shortened.
void TRUVCompressedBLOBStream::CutTo(int64_t newSize)
{
    const int64_t blockSize = descriptor_.BlockSize;
    const int64_t whole = newSize / blockSize;
    const int32_t rest = static_cast<int32_t>(newSize % blockSize);
    PackedBlock block;
    if (rest > 0) {
        // The block is decoded and packed again before anything is changed, so a damaged block
        // raises its error while the table and the base stream are still as they were.
        const std::vector<uint8_t> data = ReadBlock(whole);
        block = Pack(compressionAlgorithm_, compressionMode_, data.data(), rest);
    }
    const int64_t newCount = rest > 0 ? whole + 1 : whole;
    // The cached block may lie beyond the new end, or be the cut block at its old length.
    ForgetCachedBlock();
    headers_.SetSize(newCount);
    descriptor_.BlockCount = newCount;
    if (rest > 0) {
        // The cut block is stored again at its own place and the base stream
        // ends right after it.
        const int64_t headerPosition = headers_.Positions[whole];
        baseStream_.SetSize(headerPosition);
        const int64_t baseSize = baseStream_.GetSize();
        if (baseSize != headerPosition)
            throw ERUVException::Fmt(10093, kInvalidSizeText, ll(baseSize), ll(headerPosition));
        SetStreamPositionChecked(baseStream_, 10094, baseSize);
        uint8_t raw[TRUVCompressedStreamBlockHeaderSize];
        EncodeHeader(block.header, raw);
        if (baseStream_.Write(raw, TRUVCompressedStreamBlockHeaderSize) != TRUVCompressedStreamBlockHeaderSize)
            throw ERUVException(10095, "Error writing to stream");
        if (baseStream_.Write(block.stored.data(), block.header.StoredSize) != block.header.StoredSize)
            throw ERUVException(10096, "Error writing to stream");
        headers_.Headers[whole] = block.header;
        headers_.Positions[whole] = baseSize;
    }
    dataSize_ = newSize;
}

// A target below 0 becomes 0, and an unknown origin keeps the current position. A compressed value
// lets the position stand past the end without touching the base stream; the next Write fills the
// gap.
int64_t TRUVCompressedBLOBStream::Seek(int64_t offset, int origin)
{
    int64_t target = position_;
    switch (origin) {
    case soFromBeginning: target = offset; break;
    case soFromCurrent: target = position_ + offset; break;
    case soFromEnd: target = dataSize_ + offset; break;
    default: break;
    }
    if (Compressed()) {
        if (target <= 0) {
            position_ = 0;
            currentBlock_ = 0;
        } else {
            position_ = target;
            currentBlock_ = std::min(target / descriptor_.BlockSize, std::max<int64_t>(BlockCount() - 1, 0));
        }
        return position_;
    }
    baseStream_.Seek(startPosition_ + std::max<int64_t>(target, 0), soFromBeginning);
    // The base stream has the last word on where an uncompressed position lands, so it is read
    // back and not assumed.
    position_ = baseStream_.GetPosition() - startPosition_;
    return position_;
}

int64_t TRUVCompressedBLOBStream::GetBaseStreamSize()
{
    return baseStream_.GetSize();
}

// Rebuilds the derived figures from the header table and dataSize_ instead of adjusting them, so
// repeated calls do no harm. It must run after each change to either of them.
void TRUVCompressedBLOBStream::SizeChanged()
{
    descriptor_.DataSize = dataSize_;
    if (Compressed()) {
        descriptor_.BlockCount = BlockCount();
        storedSize_ = 0;
        for (int64_t i = 0; i < BlockCount(); ++i)
            storedSize_ += headers_.Headers[i].StoredSize;
    } else {
        storedSize_ = dataSize_;
    }
    // Only compressed bytes count as stored, not the 20-byte headers: 250 stored for 1000 bytes of
    // data gives 75. The rate goes below 0 when the compressed form is larger than the data, and
    // the size test keeps an empty value from dividing by zero.
    compressionRate_ = Compressed() && dataSize_ > 0
                           ? (1.0 - static_cast<double>(storedSize_) / static_cast<double>(dataSize_)) * 100.0
                           : 0.0;
}

}  // namespace ruv
