// The "%" pattern match of the older engine's "like" and "not like"
// filters: "%" stands for any run of characters, "_" for exactly one, with
// no escape character. Characters are compared through the collated
// comparisons (8-bit text) or the collation service (wide text).
#pragma once

namespace ruv::legacy {

// Whether the zero-terminated 8-bit text matches the pattern. A "%" is
// never tried against the end of the text unless it is the pattern's last
// character, so "%%" does not match the empty text and "a%%" not "a".
bool LikeMatch(const char* text, const char* pattern, bool caseInsensitive);

// The same over zero-terminated UTF-16 texts.
bool WideLikeMatch(const char16_t* text, const char16_t* pattern, bool caseInsensitive);

}  // namespace ruv::legacy
