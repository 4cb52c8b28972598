// The place of a BLOB field in a record buffer: an 8-byte pointer, then a
// 2-byte marker at place + 8 that says whether the pointer is a loaded BLOB
// block owned by the buffer (0x0F0F) or not (0xF0F0; the first 6 bytes then
// hold the stored record's data-item reference). A loaded block is a
// MemoryManager block: int32 block count and int64 data size of the BLOB's
// stored run (compressed_blob_stream.h), then the stored run itself.
#pragma once

#include "engine/base/byte_order.h"

#include <cstdint>
#include <cstring>

namespace ruv {

constexpr int32_t BlobPointerSize = 8;
constexpr int32_t BlobPlaceSize = BlobPointerSize + 2;
constexpr uint16_t BlobLoadedMarker = 0x0F0F;
constexpr uint16_t BlobNotLoadedMarker = 0xF0F0;
constexpr int32_t BlobBlockPrefixSize = 12;

inline bool IsBlobPlaceLoaded(const uint8_t* place)
{
    return LoadUInt16LE(place + BlobPointerSize) == BlobLoadedMarker;
}

inline void SetBlobPlaceLoaded(uint8_t* place, bool loaded)
{
    StoreUInt16LE(place + BlobPointerSize, loaded ? BlobLoadedMarker : BlobNotLoadedMarker);
}

inline uint8_t* LoadBlobPointer(const uint8_t* place)
{
    uint8_t* block;
    std::memcpy(&block, place, sizeof block);
    return block;
}

inline void StoreBlobPointer(uint8_t* place, const uint8_t* block)
{
    std::memset(place, 0, BlobPointerSize);
    std::memcpy(place, &block, sizeof block);
}

}  // namespace ruv
