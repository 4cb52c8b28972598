// What an opened older-engine table holds, as JSON lines: the form in which
// legacydump prints a table and legacy/testdata/oldformats.py writes what it
// expects, so the two can be set side by side. One line of "kind" "table",
// one "field" line per field header, one "record" line per record (field
// name to value: NULL as null, 8-bit and wide text as text, dates and times
// as ISO 8601 text, BCD and byte fields as hexadecimal text, BLOB fields as
// {"size": n, "sha256": hex}) and one "index" line per index with its
// record numbers in key order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruv::legacy {

class TvelmDataManager;
struct TFieldHeader;

// The lines of an open table. Raises what reading the records raises.
std::vector<std::string> TableJsonLines(TvelmDataManager& table);

// The JSON value of a stored field's bytes (not null, not a BLOB field) and
// of a BLOB value, as the record lines show them.
std::string StoredValueJson(const TFieldHeader& field, const uint8_t* stored);
std::string BlobValueJson(const std::vector<uint8_t>& value);
// A JSON string of UTF-8 text.
std::string JsonTextOf(std::string_view utf8);

// The ISO 8601 text of a stored date (day 1 = 0001-01-01), a time of day in
// milliseconds and a date-time in milliseconds from day 0; values a text
// cannot show (out of range, not finite) come back empty.
std::string IsoDateOfDay(int64_t day);
std::string IsoTimeOfMilliseconds(int64_t milliseconds);
std::string IsoDateTimeOfMilliseconds(double milliseconds);

}  // namespace ruv::legacy
