// libFuzzer target: damaged iCalendar and vCalendar files fed to the
// calendar's reader (seeds in fuzz/corpus/ical_reader, among them the
// vCalendar values that once cost libical gigabytes or crashed it). A
// crash, a leak, a slow input or an allocation out of proportion is a
// fault; so is an answer that is both events and an error.
#include "sections/calendar/ical/ical_event_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TICalReadResult read = ReadICalendar(input);
    if (!read.Events.empty() && !read.Error.isEmpty())
        __builtin_trap();
    // "BEGIN:VEVENT" and "END:VEVENT" take 20 bytes at least.
    if (read.Events.size() * 20 > size + 20)
        __builtin_trap();
    return 0;
}
