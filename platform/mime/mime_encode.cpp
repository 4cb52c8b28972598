// Transfer and header encodings of MIME (see mime_encode.h).

#include "platform/mime/mime_encode.h"

#include <QDateTime>
#include <QRandomGenerator>

#include "platform/mime/mime_message.h"

namespace {

// Writes the bytes of outgoing MIME: body transfer encodings, header values and folded header
// lines, parameter lists, dates and message ids. Header text is first flattened by
// UnfoldLineBreaks, then kept as ASCII or turned into encoded words, and FormatHeaderLine finally
// folds the result at its blanks. The encoders therefore leave a blank wherever a fold should be
// possible. Dates are computed from plain integer arithmetic and fixed English name tables, so the
// locale has no influence; only the local variants ask Qt for an offset.
constexpr int kMaxHeaderLine = 78;
// Shared by both body encoders and IsSevenBitText. It must stay a multiple of 4 so that base64
// lines end on whole groups.
constexpr int kMaxBodyLine = 76;
// UTF-8 bytes per encoded word: 48 base64 characters, 60 with the framing,
// so a word fits on a folded line after most header names.
constexpr int kWordBytes = 36;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsPrintableAscii(const QString& text) {
  for (QChar c : text)
    if (c.unicode() < 32 || c.unicode() > 126) return false;
  return true;
}

// RFC 2047 "B" words of the text's UTF-8, split at character boundaries.
QByteArray EncodedWords(const QString& text) {
  // Cutting works on UTF-8 bytes, but each word must decode on its own, so a cut moves back to the
  // start of a character. With "a" followed by two-byte letters, byte 36 is a continuation byte,
  // and the first word ends at 35. The end never moves back to pos, so the loop always advances.
  const QByteArray utf8 = text.toUtf8();
  QByteArray out;
  qsizetype pos = 0;
  while (pos < utf8.size()) {
    qsizetype end = std::min(pos + kWordBytes, utf8.size());
    while (end < utf8.size() && end > pos + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    // Readers drop the blank between two adjacent encoded words, so it adds nothing to the text
    // but gives FormatHeaderLine a place to fold.
    if (!out.isEmpty()) out += ' ';
    out += "=?UTF-8?B?" + utf8.mid(pos, end - pos).toBase64() + "?=";
    pos = end;
  }
  return out;
}

// Decides whether EncodeHeaderValue keeps the address syntax readable. A header not listed here is
// encoded as plain text, so with non-ASCII names its addresses would vanish inside the encoded
// words.
bool IsAddressHeader(const QByteArray& name) {
  for (const char* known : {"from", "to", "cc", "bcc", "reply-to", "sender", "resent-from", "resent-to",
                            "resent-cc", "resent-bcc", "resent-sender"})
    if (name.compare(known, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// An RFC 2045 token may stand unquoted.
bool IsToken(const QByteArray& value) {
  static const QByteArray kSpecials = "()<>@,;:\\\"/[]?=";
  // An empty value is no token; it has to be written as "" in quotes.
  if (value.isEmpty()) return false;
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127 || kSpecials.contains(c)) return false;
  }
  return true;
}

QByteArray Quoted(const QByteArray& value) {
  QByteArray out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

QByteArray PercentEncoded(const QByteArray& bytes) {
  // Percent sign, apostrophe and asterisk are absent on purpose: they have a meaning of their own
  // in RFC 2231 values and must be escaped.
  static const QByteArray kPlain = "!#$&+-.^_`|~";
  QByteArray out;
  for (char c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || kPlain.contains(c))
      out += c;
    else
      out += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
  }
  return out;
}

}  // namespace

QByteArray EncodeBase64Lines(const QByteArray& data, const QByteArray& lineEnd) {
  const QByteArray text = data.toBase64();
  QByteArray out;
  out.reserve(text.size() + text.size() / kMaxBodyLine * lineEnd.size() + lineEnd.size());
  // 76 characters carry 57 bytes. 1000 bytes become 1336 characters: 17 full lines and one of 44.
  // Empty data gives no line at all.
  for (qsizetype pos = 0; pos < text.size(); pos += kMaxBodyLine) out += text.mid(pos, kMaxBodyLine) + lineEnd;
  return out;
}

QByteArray NormalizeLineEnds(const QByteArray& text, const QByteArray& lineEnd) {
  QByteArray out;
  out.reserve(text.size() + text.size() / 16);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      // CR LF is one break; without this skip it would come out as two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += lineEnd;
    } else if (c == '\n') {
      out += lineEnd;
    } else {
      out += c;
    }
  }
  return out;
}

bool IsSevenBitText(const QByteArray& text) {
  qsizetype lineLength = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lineLength = 0;
      continue;
    }
    // The counter only grows for bytes that pass the first two tests, and the 77th byte of a line
    // fails.
    if (c == 0 || c >= 0x80 || ++lineLength > kMaxBodyLine) return false;
  }
  return true;
}

QByteArray EncodeQuotedPrintable(const QByteArray& text, const QByteArray& lineEnd) {
  static const char kHex[] = "0123456789ABCDEF";
  QByteArray out;
  out.reserve(text.size() * 11 / 10 + 16);
  const QByteArray lines = NormalizeLineEnds(text, "\n");
  qsizetype start = 0;
  // The bound includes lines.size() so that text ending in a break gets one more, empty, last
  // line. The output thus ends with lineEnd exactly when the input ends with a break.
  while (start <= lines.size()) {
    qsizetype end = lines.indexOf('\n', start);
    const bool last = end < 0;
    if (last) end = lines.size();
    int column = 0;
    for (qsizetype i = start; i < end; ++i) {
      const unsigned char c = static_cast<unsigned char>(lines[i]);
      const bool lineEndsHere = i + 1 == end;
      QByteArray piece;
      // A blank at the end of a line is escaped as =20 or =09, since decoders drop bare blanks
      // there.
      if ((c >= 33 && c <= 126 && c != '=') || (IsBlank(static_cast<char>(c)) && !lineEndsHere))
        piece = QByteArray(1, static_cast<char>(c));
      else
        piece = QByteArray("=") + kHex[c >> 4] + kHex[c & 15];
      // A soft break keeps room for the "=" that ends the line.
      if (column + piece.size() > kMaxBodyLine - 1 && !(lineEndsHere && column + piece.size() <= kMaxBodyLine)) {
        // Normally 75 columns are filled and "=" takes the 76th. The last piece of a line needs no
        // "=" after it and may use column 76: 76 letters stay on one line, while 77 are split into
        // 75 and 2.
        out += '=' + lineEnd;
        column = 0;
      }
      out += piece;
      column += static_cast<int>(piece.size());
    }
    if (last) break;
    out += lineEnd;
    start = end + 1;
  }
  return out;
}

QByteArray UnfoldLineBreaks(const QByteArray& value) {
  // Values without a line break, the common case, are returned unchanged, with runs of blanks
  // intact.
  if (!value.contains('\r') && !value.contains('\n')) return value;
  QByteArray out;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    while (i + 1 < value.size() && (value[i + 1] == '\r' || value[i + 1] == '\n' || IsBlank(value[i + 1]))) ++i;
    // Nothing is added at the very start or after an existing blank, so "a \r\n b" becomes "a b"
    // and a leading break disappears.
    if (!out.isEmpty() && !IsBlank(out.back())) out += ' ';
  }
  return out;
}

QByteArray EncodeHeaderText(const QString& text) {
  const QString flat = QString::fromUtf8(UnfoldLineBreaks(text.toUtf8()));
  // ASCII text containing "=?" is encoded too, or a reader could decode part of it as an encoded
  // word.
  if (IsPrintableAscii(flat) && !flat.contains(QLatin1String("=?"))) return flat.toLatin1();
  return EncodedWords(flat);
}

QByteArray EncodeAddressList(const MimeAddressList& list) {
  QByteArray out;
  for (const MimeAddress& item : list.items) {
    if (!out.isEmpty()) out += ", ";
    const QString name = item.name.simplified();
    // Blanks are removed from the address altogether, so it cannot fall apart at a fold.
    const QByteArray address = UnfoldLineBreaks(item.address.toUtf8()).replace(' ', "");
    if (name.isEmpty()) {
      out += address;
      continue;
    }
    if (!IsPrintableAscii(name) || name.contains(QLatin1String("=?"))) {
      out += EncodedWords(name);
    } else {
      static const QByteArray kSpecials = "()<>[]:;@\\,.\"";
      const QByteArray latin = name.toLatin1();
      // One special character is enough to need quotes: the comma in "Doe, John" would otherwise
      // end the address.
      const bool plainAtoms = std::none_of(latin.begin(), latin.end(), [](char c) { return kSpecials.contains(c); });
      out += plainAtoms ? latin : Quoted(latin);
    }
    // An item with a name but no address is written as "Name <>", a form ParseAddressList reads
    // back.
    out += " <" + address + '>';
  }
  return out;
}

QByteArray EncodeHeaderValue(const QByteArray& name, const QString& text) {
  // The text is parsed and rebuilt rather than encoded whole, so only display names become encoded
  // words and the addresses stay plain.
  if (IsAddressHeader(name)) return EncodeAddressList(ParseAddressList(UnfoldLineBreaks(text.toUtf8())));
  return EncodeHeaderText(text);
}

QByteArray FormatHeaderLine(const QByteArray& name, const QByteArray& rawValue, const QByteArray& lineEnd) {
  const QByteArray value = UnfoldLineBreaks(rawValue);
  QByteArray out = name + ':';
  qsizetype column = out.size();
  qsizetype pos = 0;
  bool first = true;
  // Each step places one blank-led word: the blanks before it, then its
  // characters up to the next blank.
  while (pos < value.size() || first) {
    qsizetype wordStart = pos;
    while (wordStart < value.size() && IsBlank(value[wordStart])) ++wordStart;
    qsizetype wordEnd = wordStart;
    while (wordEnd < value.size() && !IsBlank(value[wordEnd])) ++wordEnd;
    QByteArray blanks = value.mid(pos, wordStart - pos);
    if (first) blanks = " ";  // the one blank after the colon
    const QByteArray word = value.mid(wordStart, wordEnd - wordStart);
    if (word.isEmpty()) {  // trailing blanks
      if (first) out += ' ';
      break;
    }
    // Until a word is placed, column is still name.size() + 1, so a first word falls to the branch
    // below. For "To:" with 14-character words, column goes from 3 up to 78 after five words; the
    // sixth would reach 93 and starts a new line with its own blank.
    if (column + blanks.size() + word.size() > kMaxHeaderLine && column > name.size() + 1) {
      out += lineEnd;
      column = 0;
      if (blanks.isEmpty()) blanks = " ";
    } else if (column + blanks.size() + word.size() > kMaxHeaderLine && first) {
      out += lineEnd;  // a word too long for the first line goes on its own
      column = 0;
    }
    out += blanks + word;
    column += blanks.size() + word.size();
    pos = wordEnd;
    first = false;
  }
  return out + lineEnd;
}

QByteArray EncodeMimeParams(const QList<QPair<QByteArray, QString>>& params) {
  QByteArray out;
  for (const auto& [name, value] : params) {
    const QString flat = QString::fromUtf8(UnfoldLineBreaks(value.toUtf8()));
    if (IsPrintableAscii(flat)) {
      const QByteArray latin = flat.toLatin1();
      out += "; " + name + '=' + (IsToken(latin) ? latin : Quoted(latin));
      continue;
    }
    // The charset prefix counts towards the length and lands in section 0 only, where readers look
    // for it.
    const QByteArray encoded = "utf-8''" + PercentEncoded(flat.toUtf8());
    constexpr qsizetype kSection = 60;
    if (encoded.size() <= kSection) {
      out += "; " + name + "*=" + encoded;
      continue;
    }
    qsizetype pos = 0;
    for (int number = 0; pos < encoded.size(); ++number) {
      // With pos 0, a "%" at index 59 moves end to 59 and one at 58 moves it to 58; one at 57 has
      // its last digit at 59 and fits.
      qsizetype end = std::min(pos + kSection, encoded.size());
      // Never split a "%XX" escape between sections.
      if (end < encoded.size() && encoded[end - 1] == '%') end -= 1;
      else if (end < encoded.size() && end >= 2 && encoded[end - 2] == '%') end -= 2;
      // Sections may still divide the bytes of one character, so a reader must join them before
      // converting the charset, as DecodeParams does.
      out += "; " + name + '*' + QByteArray::number(number) + "*=" + encoded.mid(pos, end - pos);
      pos = end;
    }
  }
  return out;
}

namespace {

const char* const kDayNames[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // 1970-01-01 was a Thursday
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Month runs from 1 to 12 and weekday from 0 to 6 with 0 for Thursday, the order of kDayNames.
struct CivilTime {
  long long year = 1970;
  int month = 1, day = 1, weekday = 0, hour = 0, minute = 0, second = 0;
};

// The calendar fields of a count of seconds since 1970 (proleptic Gregorian).
CivilTime ToCivil(qint64 seconds) {
  CivilTime civil;
  // Rounds down for times before 1970 as well: second -1 belongs to day -1, at 23:59:59, not to
  // day 0.
  qint64 days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const qint64 secondOfDay = seconds - days * 86400;
  civil.hour = static_cast<int>(secondOfDay / 3600);
  civil.minute = static_cast<int>(secondOfDay / 60 % 60);
  civil.second = static_cast<int>(secondOfDay % 60);
  civil.weekday = static_cast<int>(((days % 7) + 7) % 7);
  // Moves day 0 so that counted years begin on 1 March, which puts the leap day last. Day 0
  // becomes 719468: era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, monthIndex 10, which
  // gives 1 January and, with the extra year for January and February, 1970.
  days += 719468;
  const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
  const qint64 dayOfEra = days - era * 146097;
  const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
  civil.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  civil.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  civil.year = yearOfEra + era * 400 + (civil.month <= 2);
  return civil;
}

int LocalOffset(qint64 unixSeconds) {
  return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::LocalTime).offsetFromUtc();
}

}  // namespace

QByteArray FormatMailDate(qint64 unixSeconds, int offsetSeconds) {
  // Shifting the instant by the offset makes the UTC calendar fields read as local time. The sign
  // is printed separately from the absolute minutes: -18000 gives 300 minutes and "-0500".
  const CivilTime t = ToCivil(unixSeconds + offsetSeconds);
  const int offsetMinutes = std::abs(offsetSeconds) / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04lld %02d:%02d:%02d %c%02d%02d", kDayNames[t.weekday], t.day,
                kMonthNames[t.month - 1], t.year, t.hour, t.minute, t.second, offsetSeconds < 0 ? '-' : '+',
                offsetMinutes / 60, offsetMinutes % 60);
  return QByteArray(text);
}

QByteArray FormatMboxDate(qint64 unixSeconds) {
  // The offset is the one in force at that instant, not now, so summer time comes out right for
  // old dates. The text itself carries no zone.
  const CivilTime t = ToCivil(unixSeconds + LocalOffset(unixSeconds));
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04lld", kDayNames[t.weekday], kMonthNames[t.month - 1],
                t.day, t.hour, t.minute, t.second, t.year);
  return QByteArray(text);
}

QByteArray FormatMailDateLocal(qint64 unixSeconds) {
  return FormatMailDate(unixSeconds, LocalOffset(unixSeconds));
}

QByteArray NewMessageId(const QByteArray& domain) {
  quint64 random[2];
  QRandomGenerator::system()->fillRange(random);
  const QByteArray left = QByteArray::number(random[0], 36) + '.' + QByteArray::number(random[1], 36);
  QByteArray host;
  // Dropping other characters keeps ">" or a line break in the domain from ending the id early:
  // "bad>\r\nhost" becomes "badhost".
  for (char c : domain)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-') host += c;
  return '<' + left + '@' + (host.isEmpty() ? QByteArray("localhost") : host) + '>';
}
