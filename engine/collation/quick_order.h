// A shortcut through the text order for plain texts. Most texts the engine
// compares (titles, names, index keys) hold only characters whose ICU
// collation element stands alone: exactly one element with a primary weight,
// no expansion, and no contraction or context rule made of such characters
// alone. For those the order is a comparison of per-character ranks: primary
// ranks first (the shorter text first when one runs out), then secondary
// ranks, then tertiary ranks, each decided by the first position that differs.
//
// The ranks are not written down here: they are built once, on first use, by
// asking the installed ICU to compare the characters, and each character is
// admitted only after ICU's own element iterator and contraction list show
// that it stands alone. When ICU's settings are not the ones this relies on,
// no character is admitted and every comparison goes to ICU.
//
// Internal to this folder; callers use collation.h.
#pragma once

#include <cstdint>

namespace ruv {

// What a quick comparison returns when ICU must decide.
inline constexpr int32_t kQuickOrderUndecided = 2;

// Compares like CompareTextW / CompareTextA (the lengths are known here,
// zero or more units) and returns -1, 0 or 1 exactly as ICU would, or
// kQuickOrderUndecided when a character that decides or could take part in
// deciding is outside the quick set.
int32_t QuickCompareW(const char16_t* left, int32_t leftLength, const char16_t* right, int32_t rightLength,
                      bool caseInsensitive);
// The same for UTF-16 held as little-endian bytes at any address: each text
// runs up to its zero unit and never past maxUnits units (negative: up to
// the zero unit).
int32_t QuickCompareStoredW(const uint8_t* left, const uint8_t* right, int32_t maxUnits, bool caseInsensitive);
int32_t QuickCompareA(const char* left, int32_t leftLength, const char* right, int32_t rightLength,
                      bool caseInsensitive);

// True when the quick comparison handles this UTF-16 unit / Windows-1252 byte.
bool IsQuickCharacterW(char16_t unit);
bool IsQuickCharacterA(char byte);

// How many characters past a deciding position must also be quick ones
// (the longest run of quick characters a contraction starts with).
int32_t QuickOrderLookahead();

}  // namespace ruv
