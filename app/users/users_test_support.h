// What the tests of the users' stored forms share: 32-bit little-endian
// values laid end to end, as FolderSettings holds them.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <initializer_list>

inline QByteArray LittleEndianInt32s(std::initializer_list<int32_t> values)
{
    QByteArray bytes;
    for (int32_t value : values)
        for (int i = 0; i < 4; ++i)
            bytes.append(char((uint32_t(value) >> (8 * i)) & 0xFF));
    return bytes;
}
