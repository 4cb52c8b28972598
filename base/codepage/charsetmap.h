// The charset map: MIME charset names, Windows code page numbers and GDI
// character-set numbers, and text conversions between UTF-16 and the bytes of
// a code page. Mail, the MIME layer, the feed parser and the full-text indexer
// all read labelled bytes through here.
//
// The map is an ordered table; every search returns the first row that fits.
// It starts with 36 fixed rows (US-ASCII, the ISO and Windows pages, the
// East Asian pages, KOI8, UTF-8) and goes on with the further code pages mail
// uses (the rest of the ISO 8859 family, windows-1254/1256/1257/1258,
// Shift_JIS, Big5-HKSCS, EUC-TW, GBK, GB18030, ISO-2022-CN, KOI8-U...). Rows
// added later never change an answer the fixed rows give.
//
// Conversions go through ICU, except code page 1252 (the program's own
// Windows-1252 converter, so its five undefined bytes survive a round trip),
// 65001 (the program's UTF-8 routines) and ISO-8859-16 (a built-in table).
// A character the code page lacks becomes '?'; a byte sequence the code page
// does not define becomes U+FFFD. A conversion that yields nothing for
// non-empty input, or a code page that cannot be converted, falls back to
// Windows-1252.
//
// The map is built once on first use (thread-safe) and is read-only after;
// every call may be made from any thread. Plain C++ (no Qt).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One row of the map.
struct TCharsetRec {
  std::string Description;     // display name of the code page
  std::string Domain;          // a country domain ending; informational
  int32_t CodePage = 0;        // Windows code page number
  uint8_t GdiCharset = 0;      // GDI character-set number (data only)
  std::string CharsetName;     // MIME charset name
  std::string GdiCharsetName;  // informational
};

// US-ASCII, the code page of an unknown charset name and of code page -1.
constexpr int32_t kDefaultCodePage = 20127;
// The code page of "the system's ANSI code page": Windows-1252.
constexpr int32_t kLocaleCodePage = 1252;
constexpr int32_t kUtf8CodePage = 65001;

// The whole map in search order.
const std::vector<TCharsetRec>& CharsetMap();

// "us-ascii" (any case) gives the default code page; "windows-" (any case)
// followed by digits gives that number, followed by anything else 1252;
// otherwise the first row whose charset name matches without regard to case;
// the default code page when none does.
int32_t CharsetToCodePage(std::string_view charsetName);

// The charset name of the first row with the code page; empty when none.
std::string CodePageToCharsetName(int32_t codePage);

// 0 for 65001; else the GDI charset of the first row with the code page;
// 0 when none.
uint8_t CodePageToFontCharset(int32_t codePage);

// True when text in the code page can be converted here (not through the
// Windows-1252 fallback).
bool IsConvertibleCodePage(int32_t codePage);

// UTF-16 text to the bytes of the code page (-1: the default code page).
// Never throws; see above for unmappable characters and fallbacks.
std::string WideToCodePageString(std::u16string_view text, int32_t codePage = -1);

// Bytes of the code page (-1: the default code page) to UTF-16 text; empty
// input gives empty text. The result holds at most four UTF-16 units per
// input byte. Never throws.
std::u16string CodePageStringToWide(std::string_view bytes, int32_t codePage = -1);
