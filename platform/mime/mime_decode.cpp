// Base64 and quoted-printable decoding (see mime_decode.h).

#include "platform/mime/mime_decode.h"

#include <array>

namespace {

// Turns the text of encoded mail bodies and encoded words back into bytes, without ever reporting
// failure: damaged input gives whatever can still be read. DecodeTransfer picks the decoder from
// the encoding's name, and both quoted-printable entry points share DecodeQuoted, which differs
// for bodies and words by one flag. Base64 goes through a 256-entry table built at compile time,
// where -1 marks a byte outside the alphabet.
constexpr std::array<signed char, 256> MakeBase64Table() {
  std::array<signed char, 256> table{};
  for (auto& entry : table) entry = -1;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
  return table;
}
constexpr std::array<signed char, 256> kBase64 = MakeBase64Table();

}  // namespace

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

QByteArray DecodeBase64(const QByteArray& text) {
  QByteArray out;
  // Sized for the worst case and cut at the end: n/4*3 bytes for whole groups, plus room for the
  // one or two bytes of a partial group.
  out.resize(text.size() / 4 * 3 + 3);
  char* write = out.data();
  const unsigned char* read = reinterpret_cast<const unsigned char*>(text.constData());
  const unsigned char* const end = read + text.size();
  unsigned int bits = 0;
  int count = 0;
  int pads = 0;
  while (read < end) {
    // Fast path: four alphabet characters in a row.
    if (count == 0 && end - read >= 4) {
      const int a = kBase64[read[0]], b = kBase64[read[1]], c = kBase64[read[2]], d = kBase64[read[3]];
      // A table entry of -1 has its sign bit set, so the OR is negative as soon as one of the four
      // is outside the alphabet. The slow path then takes the bytes singly.
      if ((a | b | c | d) >= 0) {
        const unsigned int group = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6) | unsigned(d);
        *write++ = static_cast<char>(group >> 16);
        *write++ = static_cast<char>(group >> 8);
        *write++ = static_cast<char>(group);
        read += 4;
        continue;
      }
    }
    const unsigned char ch = *read++;
    if (ch == '=' && count >= 2) {  // padding ends the data, as decoders commonly do
      if (++pads + count >= 4) break;
      continue;
    }
    const int value = kBase64[ch];
    if (value < 0) continue;
    bits = (bits << 6) | unsigned(value);
    if (++count == 4) {
      *write++ = static_cast<char>(bits >> 16);
      *write++ = static_cast<char>(bits >> 8);
      *write++ = static_cast<char>(bits);
      bits = 0;
      count = 0;
    }
  }
  // Two characters left over hold 12 bits, one byte and 4 spare bits: "QQ==" gives 16 and 16, bits
  // 1040, and 1040 >> 4 is 65, "A". A single leftover character holds too few bits and gives
  // nothing.
  if (count == 2) {
    *write++ = static_cast<char>(bits >> 4);
  } else if (count == 3) {
    *write++ = static_cast<char>(bits >> 10);
    *write++ = static_cast<char>(bits >> 2);
  }
  out.resize(write - out.constData());
  return out;
}

namespace {

QByteArray DecodeQuoted(const QByteArray& text, bool word) {
  QByteArray out;
  out.reserve(text.size());
  qsizetype pos = 0;
  const qsizetype size = text.size();
  while (pos < size) {
    // An encoded word is one piece without line structure, so its trailing blanks stay.
    qsizetype lineEnd = word ? size : text.indexOf('\n', pos);
    const bool hasBreak = lineEnd >= 0 && lineEnd < size;
    if (!hasBreak) lineEnd = size;
    qsizetype contentEnd = lineEnd;
    // Trimming looks at the undecoded text, so a blank written as "=20" survives, and "= " before
    // a break still counts as a soft break.
    if (hasBreak)
      while (contentEnd > pos && (text[contentEnd - 1] == ' ' || text[contentEnd - 1] == '\t' || text[contentEnd - 1] == '\r'))
        --contentEnd;
    bool soft = false;
    for (qsizetype i = pos; i < contentEnd; ++i) {
      const char c = text[i];
      if (word && c == '_') {
        out.append(' ');
      } else if (c != '=') {
        out.append(c);
      } else if (i + 1 == contentEnd && hasBreak) {
        soft = true;
      } else if (i + 2 < contentEnd && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
        out.append(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
        i += 2;
      } else {
        out.append(c);
      }
    }
    if (hasBreak && !soft) out.append('\n');
    pos = hasBreak ? lineEnd + 1 : size;
  }
  return out;
}

}  // namespace

QByteArray DecodeQuotedPrintable(const QByteArray& text) { return DecodeQuoted(text, false); }

QByteArray DecodeQuotedPrintableWord(const QByteArray& text) { return DecodeQuoted(text, true); }

// The name is compared exactly, so the caller must pass it trimmed and in lower case.
QByteArray DecodeTransfer(const QByteArray& body, const QByteArray& encoding) {
  if (encoding == "base64") return DecodeBase64(body);
  if (encoding == "quoted-printable") return DecodeQuotedPrintable(body);
  return body;
}
