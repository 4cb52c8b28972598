// Windows-1252 tables and the UTF-8/UTF-16 coding loops behind codepage.h.

#include "base/codepage/codepage.h"

#include <array>

namespace {

// Bytes 0x80..0x9F are where Windows-1252 differs from Latin-1; the five
// undefined ones stand for the C1 control of the same number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char32_t ch) { return ch >= 0xD800 && ch <= 0xDFFF; }

// Reads one UTF-8 character at pos. Returns its length in bytes, or 0 when the
// bytes at pos do not start a well-formed sequence.
size_t readUtf8(std::string_view s, size_t pos, char32_t& out) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  size_t length;
  char32_t ch;
  char32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, ch = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, ch = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, ch = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (pos + length > s.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return 0;
    ch = (ch << 6) | (next & 0x3F);
  }
  if (ch < minimum || ch > 0x10FFFF || isSurrogate(ch)) return 0;
  out = ch;
  return length;
}

void appendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

void appendUtf16(std::u16string& out, char32_t ch) {
  if (ch < 0x10000) {
    out += static_cast<char16_t>(ch);
  } else {
    ch -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (ch >> 10));
    out += static_cast<char16_t>(0xDC00 + (ch & 0x3FF));
  }
}

// Reads one character of UTF-16 at pos; an unpaired surrogate reads as
// kReplacement. Returns the number of code units used.
size_t readUtf16(std::u16string_view s, size_t pos, char32_t& out) {
  const char16_t unit = s[pos];
  if (unit >= 0xD800 && unit <= 0xDBFF && pos + 1 < s.size() && s[pos + 1] >= 0xDC00 &&
      s[pos + 1] <= 0xDFFF) {
    out = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(s[pos + 1]) - 0xDC00);
    return 2;
  }
  out = isSurrogate(unit) ? kReplacement : unit;
  return 1;
}

std::string_view withoutBom(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
}

// Calls emit with each character of UTF-8 text; a byte that starts no
// well-formed sequence is one kReplacement.
template <typename Emit>
void forEachUtf8Char(std::string_view utf8, Emit emit) {
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t ch;
    const size_t length = readUtf8(utf8, pos, ch);
    emit(length == 0 ? kReplacement : ch);
    pos += length == 0 ? 1 : length;
  }
}

// Calls emit with each character of UTF-16 text (see readUtf16).
template <typename Emit>
void forEachUtf16Char(std::u16string_view text, Emit emit) {
  for (size_t pos = 0; pos < text.size();) {
    char32_t ch;
    pos += readUtf16(text, pos, ch);
    emit(ch);
  }
}

}  // namespace

char16_t ansiCharToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

unsigned char unicodeToAnsiChar(char32_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<unsigned char>(ch);
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == ch) return static_cast<unsigned char>(0x80 + i);
  }
  return '?';
}

std::u16string ansiToUtf16(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (char c : ansi) out += ansiCharToUnicode(static_cast<unsigned char>(c));
  return out;
}

std::string utf16ToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachUtf16Char(text, [&](char32_t ch) { out += static_cast<char>(unicodeToAnsiChar(ch)); });
  return out;
}

std::string ansiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) appendUtf8(out, ansiCharToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // A bad byte reads as U+FFFD, which has no byte and so becomes '?'.
  forEachUtf8Char(utf8, [&](char32_t ch) { out += static_cast<char>(unicodeToAnsiChar(ch)); });
  return out;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  forEachUtf8Char(utf8, [&](char32_t ch) { appendUtf16(out, ch); });
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachUtf16Char(text, [&](char32_t ch) { appendUtf8(out, ch); });
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  for (size_t pos = 0; pos < bytes.size();) {
    char32_t ch;
    const size_t length = readUtf8(bytes, pos, ch);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::u16string decodeUtf8OrAnsi(std::string_view bytes) {
  if (isValidUtf8(bytes)) return utf8ToUtf16(withoutBom(bytes));
  return ansiToUtf16(bytes);
}

std::string decodeUtf8OrAnsiToUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(withoutBom(bytes));
  return ansiToUtf8(bytes);
}
