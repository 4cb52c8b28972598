// libFuzzer target: text as a MySQL server sends it, fed to the data front's
// readers: the date-time parser, the type map and every getter of a column
// value. Any answer is fine; a crash, an exception or a leak is a fault.
#include "data/front/mysql_text.h"
#include "data/front/mysql_types.h"
#include "data/front/velm_db_field.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ParseMySQLDateTime(text);
    MySQLTypeToFieldType(text);
    TvelmDBField field;
    field.SetValue(data, int32_t(size));
    field.GetAsBoolean();
    field.GetAsDateTime();
    field.GetAsFloat();
    field.GetAsInteger();
    field.GetAsString();
    field.GetAsWideString();
    FormatMySQLBlobLiteral(field);
    return 0;
}
