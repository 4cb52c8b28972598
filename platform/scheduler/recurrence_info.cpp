// The recurrence record and its stored form (see recurrence_info.h).
#include "platform/scheduler/recurrence_info.h"

#include <cmath>
#include <cstring>

namespace {

// Shifting takes the low byte first whatever the byte order of the machine, so a stored row reads
// the same everywhere. The unsigned copy carries negative values as their bit pattern: -1 is
// stored as four 0xFF bytes. The caller must have sized the array to hold offset + 3.
void putInt32(QByteArray& bytes, int offset, int32_t value)
{
    const auto raw = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((raw >> (8 * i)) & 0xFF);
}

int32_t getInt32(const QByteArray& bytes, int offset)
{
    uint32_t raw = 0;
    // Without the uint8_t cast a signed char of 0xFF would widen to all ones and overwrite the
    // higher bytes.
    for (int i = 0; i < 4; ++i)
        raw |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return static_cast<int32_t>(raw);
}

void putDouble(QByteArray& bytes, int offset, double value)
{
    uint64_t raw = 0;
    // Copies the bit pattern, so a double comes back from getDouble bit for bit.
    std::memcpy(&raw, &value, sizeof raw);
    for (int i = 0; i < 8; ++i)
        bytes[offset + i] = static_cast<char>((raw >> (8 * i)) & 0xFF);
}

double getDouble(const QByteArray& bytes, int offset)
{
    uint64_t raw = 0;
    for (int i = 0; i < 8; ++i)
        raw |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    double value = 0;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

}  // namespace

TRecurrenceInfo TRecurrenceInfo::Default(TDateTime EventStart)
{
    TRecurrenceInfo info;
    info.Start = DateOf(EventStart);
    // The day before the start day, so no day of the series itself counts as dismissed.
    info.DismissDate = static_cast<int32_t>(std::floor(info.Start)) - 1;
    return info;
}

QByteArray TRecurrenceInfo::Encode() const
{
    // The offsets are packed: the doubles at 9 and 23 are not aligned, which is why they go byte
    // by byte. Decode must use the same offsets.
    QByteArray bytes(kRecurrenceInfoSize, '\0');
    putInt32(bytes, 0, OccurrenceCount);
    putInt32(bytes, 4, DayNumber);
    bytes[8] = static_cast<char>(DayType);
    putDouble(bytes, 9, Finish);
    bytes[17] = static_cast<char>(OccurDays);
    putInt32(bytes, 18, Periodicity);
    bytes[22] = static_cast<char>(Kind);
    putDouble(bytes, 23, Start);
    putInt32(bytes, 31, YearPeriodicity);
    bytes[35] = static_cast<char>(Reserved);
    putInt32(bytes, 36, DismissDate);
    return bytes;
}

TRecurrenceInfo TRecurrenceInfo::Decode(const QByteArray& Bytes, TDateTime EventStart)
{
    // This must come before the reads at fixed offsets. Length is all that is checked: 40 bytes
    // with a kind of 9 decode as they stand, and RecurrenceDescribesSomething turns them down
    // later.
    if (Bytes.size() != kRecurrenceInfoSize)
        return Default(EventStart);
    TRecurrenceInfo info;
    info.OccurrenceCount = getInt32(Bytes, 0);
    info.DayNumber = getInt32(Bytes, 4);
    info.DayType = static_cast<uint8_t>(Bytes[8]);
    info.Finish = getDouble(Bytes, 9);
    info.OccurDays = static_cast<uint8_t>(Bytes[17]);
    info.Periodicity = getInt32(Bytes, 18);
    info.Kind = static_cast<uint8_t>(Bytes[22]);
    info.Start = getDouble(Bytes, 23);
    info.YearPeriodicity = getInt32(Bytes, 31);
    info.Reserved = static_cast<uint8_t>(Bytes[35]);
    info.DismissDate = getInt32(Bytes, 36);
    return info;
}
