// The one text order of the engine. Index keys, value comparisons and the
// LIKE matcher all ask this service, so a table's order never depends on the
// machine's locale: ICU's root collation, tertiary strength for ordinary
// columns, secondary strength (case ignored, accents kept) for
// case-insensitive ones, punctuation and symbols significant.
//
// Every function may be called from any thread at the same time: each thread
// works on its own clone of the shared collators.
#pragma once

#include <cstdint>
#include <vector>

namespace ruv {

// Compares two UTF-16 texts. A length of -1 means "up to the zero code unit";
// otherwise exactly that many code units are compared (zero units included).
// Returns -1, 0 or 1.
int32_t CompareTextW(const char16_t* left, int32_t leftLength, const char16_t* right, int32_t rightLength,
                     bool caseInsensitive);

// Compares two UTF-16 texts held as little-endian code units at any address
// (record slots, index keys): each runs up to its zero unit and never past
// maxUnits units (negative: up to the zero unit). The same order as
// CompareTextW on the measured texts; plain texts are compared in place.
int32_t CompareStoredTextW(const uint8_t* left, const uint8_t* right, int32_t maxUnits, bool caseInsensitive);

// Appends the collation sort key of a stored wide text (read as
// CompareStoredTextW reads it) to `key`, its zero byte included: two keys
// compared byte by byte (the shorter first where one is the other's start)
// give CompareStoredTextW's order of their texts. For sorting many texts,
// where each would otherwise be collated at every comparison.
void AppendStoredTextSortKeyW(const uint8_t* text, int32_t maxUnits, bool caseInsensitive, std::vector<uint8_t>& key);
// The same for a text of `length` code units (-1: up to the zero unit), in
// CompareTextW's order.
void AppendTextSortKeyW(const char16_t* text, int32_t length, bool caseInsensitive, std::vector<uint8_t>& key);

// Compares two Windows-1252 ("ANSI") texts the same way; each byte is taken
// as the character the code page gives it (base/codepage). Length -1 = up to the zero byte.
int32_t CompareTextA(const char* left, int32_t leftLength, const char* right, int32_t rightLength,
                     bool caseInsensitive);

}  // namespace ruv
