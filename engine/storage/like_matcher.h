// The SQL LIKE test of the engine: "%" matches any run of characters (also
// none, and a run of several "%" as well as one), "_" exactly one character,
// every other pattern character must equal its text character in the
// engine's collation (case ignored when asked). There is no escape
// character. Both texts are zero-terminated; the ANSI form reads
// Windows-1252 bytes, the wide form UTF-16 code units.
#pragma once

namespace ruv {

bool MatchLikePattern(const char* text, const char* pattern, bool noCase);
bool MatchLikePatternW(const char16_t* text, const char16_t* pattern, bool noCase);

}  // namespace ruv
