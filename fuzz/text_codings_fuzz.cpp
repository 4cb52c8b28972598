// libFuzzer target: text decoded by every registered text coding (hex,
// Base64, MIME, UU and XX coding) and read as a date, a time and a date and
// time. A refusal (ETextCoding, no value) is fine; a crash, another
// exception or a leak is a fault.
#include "crypto/engine/text_coding.h"
#include "base/datetime/datetime_format.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    for (int formatId : {16, 1016, 4196, 21845, 22616}) {
        try {
            ruv::ConvertFromTextCoding(data, static_cast<int64_t>(size), formatId);
        } catch (const ruv::ETextCoding&) {
        }
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TFormatSettings settings = DefaultFormatSettings();
    TryStrToDate(text, settings);
    TryStrToTime(text, settings);
    TryStrToDateTime(text, settings);
    return 0;
}
