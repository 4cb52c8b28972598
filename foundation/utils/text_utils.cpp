// Text, number and name routines; see text_utils.h.

#include "foundation/utils/text_utils.h"

#include <QRandomGenerator>

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/datetime/datetime_format.h"

namespace {

// These helpers change ASCII letters alone, by the fixed distance of 32 between the cases ("a" is
// 97, "A" is 65). Other characters, such as "é", pass through unchanged.
bool isAsciiLower(QChar c) { return c >= u'a' && c <= u'z'; }
bool isAsciiUpper(QChar c) { return c >= u'A' && c <= u'Z'; }
QChar asciiUpper(QChar c) { return isAsciiLower(c) ? QChar(c.unicode() - 32) : c; }

// "%.1f" of value with the unit, in the locale's decimal separator.
QString oneDecimal(double value, const char* unit) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f%s", value, unit);
  QString text = QString::fromLatin1(buffer);
  const char separator = DefaultFormatSettings().decimalSeparator;
  // Replaces each "." in the text, so a unit must not contain one. With a comma as separator, 1536
  // bytes in kilobytes goes from "1.5 kb" to "1,5 kb".
  if (separator != '.') text.replace(u'.', QChar(separator));
  return text;
}

// Picks the largest unit that the size reaches, in steps of 1024. 1023 stays a whole number of
// bytes, 1024 becomes 1.0 of the kilo unit, and sizes beyond the giga range stay in that unit. A
// negative size gives an empty string.
QString sizeText(int64_t bytes, const char* byteUnit, const char* kiloUnit, const char* megaUnit,
                 const char* gigaUnit) {
  if (bytes < 0) return {};
  if (bytes < 1024) return QString::number(bytes) + QString::fromLatin1(byteUnit);
  if (bytes < (1 << 20)) return oneDecimal(bytes / 1024.0, kiloUnit);
  if (bytes < (1 << 30)) return oneDecimal(static_cast<double>(bytes) / 1048576.0, megaUnit);
  return oneDecimal(static_cast<double>(bytes) / 1073741824.0, gigaUnit);
}

// The running key of the scrambler: the pair the older products used.
constexpr uint16_t kScrambleMultiplier = 52845;
constexpr uint16_t kScrambleAddend = 22719;

// The sum is at most 65535 + 255, so the product fits in 32 unsigned bits; the cast then keeps the
// low 16. Key 1 with byte 0 gives 75564, which becomes 10028. ScrambleString and UnscrambleString
// must both step through this function to stay in line.
uint16_t nextKey(uint16_t key, unsigned char byte) {
  return static_cast<uint16_t>((static_cast<uint32_t>(key) + byte) * kScrambleMultiplier + kScrambleAddend);
}

// A name word as compared with the titles and suffixes.
QString nameKey(const QString& word) { return RemoveFirstDot(word.trimmed()).toUpper(); }

// Puts both sides through nameKey, so "dr" finds "Dr." in the list. The first match wins, and -1
// means none.
int indexOfName(const QStringList& list, const QString& word) {
  const QString key = nameKey(word);
  for (int i = 0; i < list.size(); ++i)
    if (nameKey(list[i]) == key) return i;
  return -1;
}

}  // namespace

// Multiplying by 127 and then dividing by 5 is the factor 25.4; the double operand keeps the
// division from being an integer one. 8.5 inches is 215.9, rounded to 216.
int64_t InchesToMillimetres(double inches) { return static_cast<int64_t>(std::nearbyint(inches * 127 / 5)); }

// Rounds to hundredths of an inch: 210 mm is 8.2677, which becomes 8.27.
double MillimetresToInches(int millimetres) { return std::nearbyint(millimetres / 25.4 * 100) / 100; }

QString SizeToText(int32_t bytes) { return sizeText(bytes, " bytes", " kb", " MB", " GB"); }

QString SizeToText64(int64_t bytes) { return sizeText(bytes, " bytes", " kb", " MB", " GB"); }

QString SizeToShortText(int32_t bytes) { return sizeText(bytes, " b", " k", " M", " G"); }

namespace {

// Random bytes from the system's generator, fetched a few kilobytes at a
// time: one request serves a few hundred GUIDs, where asking for each one's
// 16 bytes alone costs more than the rest of a row's insert. A process that
// forked without exec'ing does not take up its parent's bytes.
class TGuidBytes {
 public:
  // The unread bytes are the last left_ bytes of the buffer, so each call copies from the front of
  // that part. When fewer than count remain, they are dropped and the buffer is refilled. count
  // must not exceed the buffer's 4096 bytes, because one call refills at most once.
  void Take(uint8_t* out, size_t count) {
    if (owner_ != ::getpid()) {
      owner_ = ::getpid();
      left_ = 0;
    }
    if (left_ < count) Refill();
    std::memcpy(out, bytes_ + sizeof(bytes_) - left_, count);
    left_ -= count;
  }

 private:
  void Refill() {
    size_t filled = 0;
    while (filled < sizeof(bytes_)) {
      // getrandom may deliver fewer bytes than asked for, so the loop continues from where it
      // stopped. On an error the remainder comes from Qt's system generator instead.
      const ssize_t got = ::getrandom(bytes_ + filled, sizeof(bytes_) - filled, 0);
      if (got <= 0) break;
      filled += size_t(got);
    }
    if (filled < sizeof(bytes_))
      QRandomGenerator::system()->generate(bytes_ + filled, bytes_ + sizeof(bytes_));
    left_ = sizeof(bytes_);
  }

  uint8_t bytes_[4096];
  size_t left_ = 0;
  // The process that filled the buffer. No running process sees 0 as its own id, so the first Take
  // also starts from an empty buffer.
  pid_t owner_ = 0;
};

}  // namespace

QString NewGuidString() {
  // One buffer per thread, so calls need no lock and two threads do not share buffered bytes.
  thread_local TGuidBytes source;
  uint8_t bytes[16];
  source.Take(bytes, sizeof bytes);
  // A version 4 (random) GUID of the RFC 4122 variant.
  bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);
  // Sets the top two bits to 10, so the fourth group starts with 8, 9, A or B: 0xFF becomes 0xBF.
  bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // 32 digits and 4 hyphens. The string starts uninitialized, so the loop must write all 36
  // characters.
  QString text(36, Qt::Uninitialized);
  QChar* out = text.data();
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = u'-';
    *out++ = QLatin1Char(kDigits[bytes[i] >> 4]);
    *out++ = QLatin1Char(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

// Fills up with NUL bytes to the next multiple of blockSize, which must be positive. With 16, a
// key of 5 bytes gets 11 more, 17 bytes grow to 32, and 16 stay as they are. An empty key becomes
// one full block.
QByteArray PadToBlockSize(const QByteArray& key, int blockSize) {
  if (!key.isEmpty() && key.size() % blockSize == 0) return key;
  const qsizetype blocks = key.isEmpty() ? 1 : (key.size() + blockSize - 1) / blockSize;
  QByteArray padded = key;
  padded.append(blocks * blockSize - key.size(), '\0');
  return padded;
}

// Reads one parameter from the 1-based pos and returns the position after it, to be passed to the
// next call. An empty param means that the text is used up. For "a b" in double quotes followed by
// a blank and c, the first call yields a b and returns 6.
int ParseNextParam(const QString& text, int pos, QString& param) {
  param.clear();
  // A NUL ends the text, as in the command lines this reads.
  const auto at = [&](int i) { return i >= 1 && i <= text.size() ? text[i - 1] : QChar(u'\0'); };
  // Skips blanks and empty quote pairs together. An empty pair must not come out as a parameter,
  // since callers take an empty one for the end.
  for (;;) {
    while (at(pos) != u'\0' && at(pos).unicode() <= 32) ++pos;
    if (at(pos) == u'"' && at(pos + 1) == u'"')
      pos += 2;
    else
      break;
  }
  while (at(pos).unicode() > 32) {
    // Quotes may open in the middle of a parameter: they are dropped and the blanks inside them
    // kept. A quote left open runs to the end of the text.
    if (at(pos) == u'"') {
      ++pos;
      while (at(pos) != u'\0' && at(pos) != u'"') param += at(pos++);
      if (at(pos) != u'\0') ++pos;
    } else {
      param += at(pos++);
    }
  }
  return pos;
}

int GetParamCountFromText(const QString& text) {
  int count = 0;
  QString param;
  for (int pos = ParseNextParam(text, 1, param); !param.isEmpty(); pos = ParseNextParam(text, pos, param)) ++count;
  return count;
}

// index counts from 0, and an index past the last parameter gives an empty string.
QString GetParamFromText(const QString& text, int index) {
  QString param;
  int pos = 1;
  for (int i = 0; i <= index; ++i) {
    pos = ParseNextParam(text, pos, param);
    if (param.isEmpty()) return {};
  }
  return param;
}

// Adjacent delimiters give an empty item, but one at the end does not: "a,,b," splits into "a", ""
// and "b". Empty text gives an empty list.
void SplitString(const QString& text, QChar delimiter, QStringList& list) {
  list.clear();
  qsizetype start = 0;
  for (qsizetype found; (found = text.indexOf(delimiter, start)) >= 0; start = found + 1)
    list.append(text.mid(start, found - start));
  if (start < text.size()) list.append(text.mid(start));
}

// Strips code units up to 32, which takes in tabs and other control characters. Unlike
// QString::trimmed, it keeps a no-break space.
QString TrimBlanks(QStringView text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first].unicode() <= 32) ++first;
  while (last > first && text[last - 1].unicode() <= 32) --last;
  return text.mid(first, last - first).toString();
}

// Each separator ends a word, so two blanks in a row leave an empty word between them. CR followed
// by LF counts as one separator, and a tab inside the text stays part of its word.
QStringList SplitWords(const QString& text) {
  QStringList words;
  const QString trimmed = TrimBlanks(text);
  if (trimmed.isEmpty()) return words;
  QString word;
  for (qsizetype i = 0; i < trimmed.size(); ++i) {
    const QChar c = trimmed[i];
    if (c == u' ' || c == u'\n' || c == u'\r') {
      if (c == u'\r' && i + 1 < trimmed.size() && trimmed[i + 1] == u'\n') ++i;
      words.append(word);
      word.clear();
    } else {
      word += c;
    }
  }
  words.append(word);
  return words;
}

QString RemoveFirstDot(const QString& text) {
  QString result = text;
  const qsizetype dot = result.indexOf(u'.');
  if (dot >= 0) result.remove(dot, 1);
  return result;
}

namespace {

// Title and suffix taken off the words, then the names from what is left.
PersonNameParts nameFromWords(QStringList words, const QStringList& titles, const QStringList& suffixes) {
  // The title must go first and the suffix second, so that the names are counted on the remaining
  // words. "Dr. John Q. Public Jr." leaves three: first John, middle "Q.", last Public. A single
  // remaining word is the first name.
  PersonNameParts parts;
  if (!words.isEmpty()) {
    if (const int title = indexOfName(titles, words.first()); title >= 0) {
      // Takes the list's spelling, not the typed one.
      parts.title = titles[title];
      words.removeFirst();
    }
  }
  if (!words.isEmpty()) {
    if (const int suffix = indexOfName(suffixes, words.last()); suffix >= 0) {
      parts.suffix = suffixes[suffix];
      words.removeLast();
    }
  }
  if (!words.isEmpty()) parts.firstName = words.first();
  if (words.size() >= 2) parts.lastName = words.last();
  if (words.size() >= 3) parts.middleName = words[1];
  return parts;
}

}  // namespace

PersonNameParts SplitPersonName(const QString& fullName, const QStringList& titles, const QStringList& suffixes) {
  return nameFromWords(SplitWords(fullName), titles, suffixes);
}

void ParsePersonName(const QString& text, const QStringList* prefixList, const QStringList* suffixList,
                     TvelmPersonName& name) {
  // Leaves name untouched here, whereas text made up of blanks alone gets past this check and
  // empties all five fields.
  if (!prefixList || !suffixList || text.isEmpty()) return;
  const QString trimmed = TrimBlanks(text);
  // Splitting an empty string would return one empty word, so that case gets an empty list.
  const QStringList words = trimmed.isEmpty() ? QStringList() : trimmed.split(u' ');
  const PersonNameParts parts = nameFromWords(words, *prefixList, *suffixList);
  name.Prefix = parts.title;
  name.FirstName = parts.firstName;
  name.MiddleName = parts.middleName;
  name.LastName = parts.lastName;
  name.Suffix = parts.suffix;
}

// pos is 1-based and must lie between 1 and the length plus 1. In "ab cd", position 4 gives "cd";
// position 3, on the blank, gives "ab", the word ending there.
QString WordAtPosition(const QString& text, int pos) {
  qsizetype start = pos - 1;  // 0-based
  qsizetype end = start;
  while (end < text.size() && text[end] != u' ') ++end;
  while (start > 0 && text[start - 1] != u' ') --start;
  return text.mid(start, end - start);
}

QString ReturnText(const QString& text) { return text; }

QChar LowerCaseChar(QChar c) { return isAsciiUpper(c) ? QChar(c.unicode() + 32) : c; }

// Also lowers the ASCII letters that follow no delimiter: with blank and apostrophe as delimiters,
// "o'NEIL smith" becomes "O'Neil Smith".
QString CapitalizeAfter(const QString& text, const QString& delimiters) {
  QString result = text;
  for (qsizetype i = 0; i < result.size(); ++i) {
    if (i == 0 || delimiters.contains(result[i - 1]))
      result[i] = asciiUpper(result[i]);
    else
      result[i] = LowerCaseChar(result[i]);
  }
  return result;
}

// Characters in leadingSkip are passed over before a word but do not end one. With the two
// bookmark sets, "HELLO,WORLD ,foo" becomes "Hello,world ,Foo".
QString ProperCase(const QString& text, const QString& wordDelimiters, const QString& leadingSkip) {
  QString result = text.toLower();
  qsizetype i = 0;
  while (i < result.size()) {
    while (i < result.size() && (wordDelimiters.contains(result[i]) || leadingSkip.contains(result[i]))) ++i;
    if (i < result.size()) result[i] = asciiUpper(result[i]);
    while (i < result.size() && !wordDelimiters.contains(result[i])) ++i;
  }
  return result;
}

QString BookmarkWordDelimiters() {
  QString set;
  // Adds the three consecutive characters blank, exclamation mark and double quote.
  for (char16_t c = u' '; c <= u'"'; ++c) set += QChar(c);
  return set + QStringLiteral(".?");
}

QString BookmarkLeadingSkip() { return QStringLiteral(" ,"); }

// The letters come out in the order B, U, I, S, which is not the order of the bits: 7 gives "BUI".
// Higher bits are ignored.
QString FontStyleFlagsToLetters(uint8_t flags) {
  QString letters;
  if (flags & 1) letters += u'B';
  if (flags & 4) letters += u'U';
  if (flags & 2) letters += u'I';
  if (flags & 8) letters += u'S';
  return letters;
}

// Accepts the letters in any order, but in upper case only, and ignores others.
uint8_t FontStyleLettersToFlags(const QString& letters) {
  uint8_t flags = 0;
  if (letters.contains(u'B')) flags |= 1;
  if (letters.contains(u'I')) flags |= 2;
  if (letters.contains(u'U')) flags |= 4;
  if (letters.contains(u'S')) flags |= 8;
  return flags;
}

// Scans the original text, so the inserted replacement is not itself checked. "a/b:c" with "_"
// gives "a_b_c".
QString ReplaceFileNameChars(const QString& text, const QString& replacement) {
  static const QString kForbidden = QStringLiteral("/|\\<>?*:\"");
  QString result;
  result.reserve(text.size());
  for (QChar c : text) {
    if (kForbidden.contains(c))
      result += replacement;
    else
      result += c;
  }
  return result;
}

QString RemoveFileNameChars(const QString& text) { return ReplaceFileNameChars(text, QString()); }

// XORs each byte with the high half of the key, then steps the key with the scrambled byte. With
// key 256, 0x41 becomes 0x40 and the next key is 24831. A negative count means the whole text;
// otherwise bytes past count stay as they are.
QByteArray ScrambleString(const QByteArray& text, uint16_t key, int count) {
  QByteArray result = text;
  const qsizetype limit = count < 0 ? text.size() : std::min<qsizetype>(count, text.size());
  for (qsizetype i = 0; i < limit; ++i) {
    const auto out = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) ^ (key >> 8));
    result[i] = static_cast<char>(out);
    key = nextKey(key, out);
  }
  return result;
}

QByteArray UnscrambleString(const QByteArray& text, uint16_t key) {
  QByteArray result = text;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const auto in = static_cast<unsigned char>(text[i]);
    result[i] = static_cast<char>(in ^ (key >> 8));
    // Steps with the byte as read, before decoding, because that is the byte ScrambleString fed
    // into its key.
    key = nextKey(key, in);
  }
  return result;
}

QString WrapBalloonText(const QString& Text, int Width)
{
    auto breaks = [](QChar c) {
        return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
               c == QLatin1Char(' ') || c == QLatin1Char('.');
    };
    QString out;
    QString line;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        line += c;
        // Tested before the length, so a line of exactly Width characters followed by a newline
        // gets no second break.
        if (c == QLatin1Char('\n')) {
            out += line;
            line.clear();
            continue;
        }
        if (line.size() <= Width)
            continue;
        // The line is too long: break after the last break character in it.
        qsizetype at = -1;
        // Looks within the first Width characters, leaving out the one that overflowed. With Width
        // 5, "ab cd ef" breaks after the first blank, giving "ab " and "cd ef". A Width of zero or
        // less finds nothing, and the text comes back unchanged.
        for (qsizetype j = std::min<qsizetype>(Width, line.size()) - 1; j >= 0; --j)
            if (breaks(line[j])) {
                at = j;
                break;
            }
        if (at < 0)
            continue;
        // The break character stays at the end of the finished line, and the rest starts the next
        // one.
        out += line.left(at + 1) + QStringLiteral("\r\n");
        line = line.mid(at + 1);
    }
    return out + line;
}
