// The one converter between Windows-1252 ("ANSI") text and Unicode.
//
// The database engine keeps 8-bit text in Windows-1252, the settings files are
// UTF-8 but older ones were written in Windows-1252, and everything else works
// in UTF-16 (std::u16string here, QString above). Plain standard C++ so that the
// engine can use it without Qt.
//
// Byte mapping: the 251 bytes that Windows-1252 defines map to their Unicode
// characters. The five undefined bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to
// the C1 controls U+0081, U+008D, U+008F, U+0090 and U+009D (what the Windows
// conversion functions do), and those controls map back, so every one of the
// 256 bytes survives a round trip through Unicode.
//
// A character with no Windows-1252 byte becomes '?' (0x3F), one per character
// (a surrogate pair is one character). Invalid UTF-16 (an unpaired surrogate)
// also becomes '?' in 8-bit text and U+FFFD in UTF-8.
#pragma once

#include <string>
#include <string_view>

// The Unicode character of a Windows-1252 byte (never fails; see above).
char16_t ansiCharToUnicode(unsigned char byte);

// The Windows-1252 byte of a Unicode character, or '?' when it has none.
unsigned char unicodeToAnsiChar(char32_t ch);

// Windows-1252 bytes <-> UTF-16.
std::u16string ansiToUtf16(std::string_view ansi);
std::string utf16ToAnsi(std::u16string_view text);

// Windows-1252 bytes <-> UTF-8.
std::string ansiToUtf8(std::string_view ansi);
// REQUIRES: utf8 is valid UTF-8; an invalid sequence becomes one '?' per byte.
std::string utf8ToAnsi(std::string_view utf8);

// UTF-8 <-> UTF-16. Invalid input sequences become U+FFFD, one per bad byte.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view text);

// True when bytes is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The reading rule for text files this program writes for itself: the whole
// text is UTF-8 when it is valid UTF-8, otherwise the whole text is
// Windows-1252. A leading UTF-8 byte-order mark is dropped in the UTF-8 case.
std::u16string decodeUtf8OrAnsi(std::string_view bytes);
// The same rule with the result as UTF-8.
std::string decodeUtf8OrAnsiToUtf8(std::string_view bytes);
