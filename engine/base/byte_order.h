// Little-endian loads and stores for the engine's stored byte forms (record
// fields, keys, node pages). Every stored integer goes through these so that
// no layout depends on the host's byte order or on struct packing.
#pragma once

#include <cstdint>
#include <cstring>

namespace ruv {

inline uint16_t LoadUInt16LE(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t LoadUInt32LE(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t LoadUInt64LE(const uint8_t* p)
{
    return static_cast<uint64_t>(LoadUInt32LE(p)) | (static_cast<uint64_t>(LoadUInt32LE(p + 4)) << 32);
}

inline int16_t LoadInt16LE(const uint8_t* p) { return static_cast<int16_t>(LoadUInt16LE(p)); }
inline int32_t LoadInt32LE(const uint8_t* p) { return static_cast<int32_t>(LoadUInt32LE(p)); }
inline int64_t LoadInt64LE(const uint8_t* p) { return static_cast<int64_t>(LoadUInt64LE(p)); }

inline void StoreUInt16LE(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreUInt32LE(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void StoreUInt64LE(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void StoreInt16LE(uint8_t* p, int16_t v) { StoreUInt16LE(p, static_cast<uint16_t>(v)); }
inline void StoreInt32LE(uint8_t* p, int32_t v) { StoreUInt32LE(p, static_cast<uint32_t>(v)); }
inline void StoreInt64LE(uint8_t* p, int64_t v) { StoreUInt64LE(p, static_cast<uint64_t>(v)); }

// IEEE 754 values travel as their bit patterns.
inline float LoadFloatLE(const uint8_t* p)
{
    const uint32_t bits = LoadUInt32LE(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline double LoadDoubleLE(const uint8_t* p)
{
    const uint64_t bits = LoadUInt64LE(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void StoreFloatLE(uint8_t* p, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    StoreUInt32LE(p, bits);
}

inline void StoreDoubleLE(uint8_t* p, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    StoreUInt64LE(p, bits);
}

}  // namespace ruv
