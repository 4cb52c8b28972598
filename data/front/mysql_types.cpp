// The MySQL type map; see mysql_types.h.
#include "data/front/mysql_types.h"

#include <string>

#include "base/dataset/field_type.h"

namespace {

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The base name of a type text: before any "(" or blank ("int(11) unsigned"
// gives "int").
std::string_view BaseName(std::string_view text) { return text.substr(0, text.find_first_of("( ")); }

}  // namespace

uint8_t MySQLTypeToFieldType(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  const std::string_view type = lower;
  const std::string_view base = BaseName(type);
  // Boolean columns first: tinyint(1) and its aliases.
  if (type == "tinyint" || type == "tinyint(1)" || type == "bool" || type == "boolean") return ftBoolean;
  if (StartsWith(type, "varc") || StartsWith(type, "char")) return ftWideString;
  if (StartsWith(type, "int") || base == "tinyint" || base == "smallint" || base == "mediumint" || base == "bigint")
    return ftInteger;
  if (type == "float" || base == "double" || base == "decimal") return ftFloat;
  if (type == "datetime" || base == "date" || base == "timestamp" || base == "datetime") return ftDateTime;
  if (type == "text" || type == "mediumtext" || type == "tinytext" || type == "longtext") return ftString;
  if (type == "blob" || type == "mediumblob" || type == "largeblob" || type == "tinyblob" || type == "longblob" ||
      base == "binary" || base == "varbinary")
    return ftBlob;
  return ftUnknown;
}
