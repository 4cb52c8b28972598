// The field-type code of a MySQL column from the type text DESCRIBE reports
// ("varchar(40)", "int(11) unsigned", "longblob", ...): 24 wide string,
// 3 integer, 5 Boolean, 6 float, 11 date-time, 1 string, 15 BLOB, 0 for a
// type the data front has no code for.
#pragma once

#include <cstdint>
#include <string_view>

uint8_t MySQLTypeToFieldType(std::string_view typeText);
