// A BLOB value as a stream. The stored bytes of a BLOB sit in a base stream
// (normally a TRUVTemporaryStream the table layer filled from the record's
// data item); they are either the raw value, or the value cut into blocks of a
// fixed uncompressed size, each compressed on its own (compression.h) behind
// a 20-byte header. TRUVCompressedBLOBStream reads and writes the uncompressed
// value: reads decompress the blocks they touch, writes append blocks, and
// SetSize cuts or extends the block chain. The caller stores the base
// stream's bytes and the descriptor's block count and data size afterwards.
//
// Stored block, all integers little-endian:
//   0  int32   stored size S (compressed bytes after the header)
//   4  int32   uncompressed size U (the block size for all but the last block)
//   8  uint32  CalcCRC32(0, the U uncompressed bytes)
//   12 int64   offset of the next header from this one: S + 20
//   20 S bytes compressed data
#pragma once

#include "engine/base/streams.h"
#include "engine/storage/arrays.h"

#include <cstdint>
#include <vector>

namespace ruv {

// What the table layer knows of one stored BLOB.
struct TRUVBLOBDescriptor {
    int32_t BlockSize = 0;        // uncompressed bytes per block; 0 on a new BLOB: chosen from the mode
    int64_t BlockCount = 0;
    int64_t DataSize = 0;         // uncompressed length of the value
    int64_t StartPosition = 0;    // where the stored bytes begin in the base stream
    uint8_t CompressionAlgorithm = 0;  // kCompression* of compression.h
    uint8_t CompressionMode = 0;       // 0-9
};

// Block size of a new compressed BLOB whose column gives none: 100 KB for
// mode 0, 512 KB for 1-3, 1 MB for 4-6, 1.5 MB above.
int32_t GetDefaultBlockSize(uint8_t compressionMode);

class TRUVCompressedBLOBStream : public TRUVStream {
public:
    // Opens the BLOB whose stored bytes start at descriptor.StartPosition in
    // baseStream; baseStream must outlive this object and is not owned.
    // isNew: the value starts empty (the base stream's bytes from the start
    // position are overwritten by writes). repairMode: a stored run that ends
    // before its counted blocks do opens with the blocks that are whole.
    // Raises ERUVException: 10103 when the base stream cannot stand at the
    // start position; 10080-10084 for a stored run that does not match the
    // descriptor (too short, bad header); 10081 for an uncompressed value
    // longer than its base stream; 10079 for a block size not above 0.
    TRUVCompressedBLOBStream(TRUVStream& baseStream, const TRUVBLOBDescriptor& descriptor, bool isNew,
                             bool repairMode);
    ~TRUVCompressedBLOBStream() override;

    // Uncompressed length of the value.
    int64_t GetSize() override;
    // Compressed: a larger size appends zero bytes, a smaller one cuts the
    // block chain (the block holding the new end is recompressed). The
    // position moves back to the new end when it was past it.
    void SetSize(int64_t newSize) override;
    // Reads from the uncompressed value at the position. Raises 10086-10090
    // when a touched block is unreadable, damaged or fails its CRC (10089).
    // The base stream's bytes of a block are taken to stay as they are
    // while this stream is open (it is their only writer).
    int32_t Read(void* buffer, int32_t count) override;
    // Compressed values are append-only: a write at a position inside the
    // value writes nothing and returns 0; a write past the end first fills
    // the gap with zero bytes. Returns the bytes written.
    int32_t Write(const void* buffer, int32_t count) override;
    // Positions are in uncompressed bytes and may stand past the end.
    int64_t Seek(int64_t offset, int origin) override;

    // Bytes of the base stream (what the caller stores).
    int64_t GetBaseStreamSize();
    TRUVStream& BaseStream() const { return baseStream_; }
    // Block count and data size follow every change.
    const TRUVBLOBDescriptor& Descriptor() const { return descriptor_; }
    // Percent saved: (1 - stored / data) x 100; 0 when not compressed or empty.
    double CompressionRate() const { return compressionRate_; }
    int64_t StoredSize() const { return storedSize_; }
    bool RepairMode() const { return repairMode_; }

private:
    bool Compressed() const { return compressionAlgorithm_ != 0; }
    int64_t BlockCount() const { return headers_.Count; }

    void LoadBlockHeaders();
    void CheckLoadedHeader(int64_t index, const TRUVCompressedStreamBlockHeader& header) const;
    // The U uncompressed bytes of block index, checked against its CRC. The
    // last block decoded is kept (reads in small pieces touch one block many
    // times); the reference holds until the next ReadBlock or change.
    const std::vector<uint8_t>& ReadBlock(int64_t index);
    void ForgetCachedBlock()
    {
        cachedBlockIndex_ = -1;
        cachedBlock_.clear();
    }
    // Compresses size bytes of data into the header of block index; returns
    // the stored bytes.
    std::vector<uint8_t> CompressBlock(int64_t index, const uint8_t* data, int32_t size);
    // Compresses and writes block index at its header position.
    void WriteBlock(int64_t index, const uint8_t* data, int32_t size);
    int32_t AppendCompressed(const uint8_t* buffer, int32_t count);
    void ExtendTo(int64_t newSize);
    void CutTo(int64_t newSize);
    void SizeChanged();

    TRUVStream& baseStream_;
    TRUVBLOBDescriptor descriptor_;
    TRUVCompressedStreamBlockHeadersArray headers_;
    bool repairMode_ = false;
    int64_t dataSize_ = 0;
    int64_t storedSize_ = 0;
    int64_t startPosition_ = 0;
    int64_t currentBlock_ = 0;
    int64_t position_ = 0;
    uint8_t compressionMode_ = 0;
    uint8_t compressionAlgorithm_ = 0;
    double compressionRate_ = 0;
    int64_t cachedBlockIndex_ = -1;
    std::vector<uint8_t> cachedBlock_;
};

}  // namespace ruv
