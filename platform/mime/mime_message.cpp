// The MIME message parser (see mime_message.h).

#include "platform/mime/mime_message.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <map>

#include "base/codepage/charsetmap.h"
#include "base/codepage/codepage.h"
#include "platform/mime/mime_decode.h"
#include "platform/mime/mime_encode.h"

namespace {

// Parses a message into a flat list of parts, edits its headers and writes it back byte for byte
// where nothing was changed. Parser walks the input recursively: it reads a header block, derives
// type, charset and file name from it, then either descends into a multipart body or stores a
// leaf. Each header keeps its raw lines beside its unfolded value, and MimeMessage keeps the
// pieces around the headers, so rawBytes can join them again. Decoding of header text, addresses
// and dates happens on request, from the raw values. Broken syntax is tolerated, while exceeding a
// limit throws MimeError.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

QString FromUtf16(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::string_view View(const QByteArray& bytes) { return {bytes.constData(), static_cast<size_t>(bytes.size())}; }

QString Decode8Bit(const QByteArray& bytes) { return FromUtf16(decodeUtf8OrAnsi(View(bytes))); }

QString DecodeCharset(const QByteArray& bytes, const QByteArray& charset) {
  return FromUtf16(CodePageStringToWide(View(bytes), CharsetToCodePage(View(charset))));
}

// ---- RFC 2047 -------------------------------------------------------------

struct EncodedWord {
  qsizetype end = 0;  // just past "?="
  QByteArray charset;
  // Bytes still in the word's charset. They are not converted here because a character may
  // continue in the next word.
  QByteArray bytes;
};

// Reads "=?charset?B|Q?text?=" at pos; false when there is none.
bool ReadEncodedWord(const QByteArray& raw, qsizetype pos, EncodedWord& word) {
  // Word is filled only after every check has passed, so a false return leaves it untouched.
  if (!raw.mid(pos, 2).startsWith("=?")) return false;
  const qsizetype charsetEnd = raw.indexOf('?', pos + 2);
  if (charsetEnd < 0 || charsetEnd + 2 >= raw.size() || raw[charsetEnd + 2] != '?') return false;
  // Setting bit 0x20 turns "B" and "Q" into lower case, so one comparison covers both cases.
  const char encoding = static_cast<char>(raw[charsetEnd + 1] | 0x20);
  if (encoding != 'b' && encoding != 'q') return false;
  const qsizetype textStart = charsetEnd + 3;
  // The search starts after the "?" that follows the encoding letter. In "?Q?=41?=" the "?=" made
  // by that "?" and the "=" of the first escape would otherwise end the word at once.
  const qsizetype textEnd = raw.indexOf("?=", textStart);
  if (textEnd < 0) return false;  // unterminated: stays as it stands
  // Blanks and line ends are not allowed inside a word, so text that merely contains "=?" and,
  // much later, "?=" is not swallowed.
  for (qsizetype i = pos + 2; i < textEnd; ++i)
    if (IsBlank(raw[i]) || raw[i] == '\r' || raw[i] == '\n') return false;
  word.charset = raw.mid(pos + 2, charsetEnd - pos - 2);
  const qsizetype star = word.charset.indexOf('*');  // RFC 2231 language
  if (star >= 0) word.charset.truncate(star);
  const QByteArray text = raw.mid(textStart, textEnd - textStart);
  word.bytes = encoding == 'b' ? DecodeBase64(text) : DecodeQuotedPrintableWord(text);
  word.end = textEnd + 2;
  return true;
}

// ---- Content-Type and Content-Disposition ---------------------------------

struct RawParam {
  QByteArray name;
  QByteArray value;
  // Tells DecodeParams that percent signs in the value are literal.
  bool quoted = false;
};

// "value; a=b; c="d"" into the value and its parameters.
QByteArray SplitParams(const QByteArray& header, QList<RawParam>& params) {
  qsizetype pos = header.indexOf(';');
  const QByteArray value = (pos < 0 ? header : header.left(pos)).trimmed();
  // At the top of each round pos stands on a ";", or is -1 when none is left.
  while (pos >= 0 && pos < header.size()) {
    ++pos;  // past ';'
    while (pos < header.size() && (IsBlank(header[pos]) || header[pos] == '\r' || header[pos] == '\n')) ++pos;
    const qsizetype eq = header.indexOf('=', pos);
    const qsizetype semi = header.indexOf(';', pos);
    // A piece without "=" before the next ";" is no parameter and is skipped; the ones after it
    // are still read.
    if (eq < 0 || (semi >= 0 && semi < eq)) {
      pos = semi;
      continue;
    }
    RawParam param;
    param.name = header.mid(pos, eq - pos).trimmed().toLower();
    qsizetype at = eq + 1;
    while (at < header.size() && IsBlank(header[at])) ++at;
    if (at < header.size() && header[at] == '"') {
      param.quoted = true;
      ++at;
      while (at < header.size() && header[at] != '"') {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        if (header[at] == '\\' && at + 1 < header.size()) ++at;
        param.value.append(header[at]);
        ++at;
      }
      // The ";" found earlier may lie inside the quotes, so the search starts again at the closing
      // quote. With no closing quote the value takes the rest of the header and the loop ends.
      pos = header.indexOf(';', at);
    } else {
      const qsizetype valueEnd = semi < 0 ? header.size() : semi;
      param.value = header.mid(at, valueEnd - at).trimmed();
      pos = semi;
    }
    if (!param.name.isEmpty()) params.append(param);
  }
  return value;
}

QByteArray PercentDecode(const QByteArray& text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it is copied as it stands; "%41" gives 4 * 16 + 1, "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.append(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.append(text[i]);
  }
  return out;
}

// Joins RFC 2231 continuations and decodes charsets and encoded words.
QList<MimeParam> DecodeParams(const QList<RawParam>& raw) {
  struct Sections {
    // The map sorts sections by number, so they may stand in the header in any order.
    std::map<int, std::pair<QByteArray, bool>> pieces;  // number -> value, encoded
  };
  // Remembers the order of first appearance, which the map sorted by name would lose.
  QList<QByteArray> order;
  std::map<QByteArray, Sections> extended;
  QList<MimeParam> plain;
  for (const RawParam& param : raw) {
    const qsizetype star = param.name.indexOf('*');
    if (star < 0) {
      // Encoded words inside a plain parameter are decoded as well, since many mailers write file
      // names that way.
      plain.append({param.name, DecodeHeaderText(param.value)});
      continue;
    }
    const QByteArray base = param.name.left(star);
    QByteArray rest = param.name.mid(star + 1);
    bool encoded = false;
    int number = 0;
    // "filename*" is a single encoded value and counts as section 0. In "filename*1*" the number
    // is 1 and the last star marks the section as encoded; "filename*1" is a plain section.
    if (rest.isEmpty()) {
      encoded = true;
    } else {
      if (rest.endsWith('*')) {
        encoded = true;
        rest.chop(1);
      }
      bool ok = false;
      number = rest.toInt(&ok);
      if (!ok || number < 0 || number > 999) continue;
    }
    if (!extended.count(base)) order.append(base);
    // emplace keeps the first value when a section number is repeated.
    extended[base].pieces.emplace(number, std::make_pair(param.value, encoded && !param.quoted));
  }
  QList<MimeParam> result;
  for (const QByteArray& base : order) {
    QByteArray charset;
    QByteArray bytes;
    bool first = true;
    for (const auto& [number, piece] : extended[base].pieces) {
      QByteArray value = piece.first;
      if (piece.second) {
        // Only the lowest-numbered section may carry the charset prefix: "utf-8''%C3" has its
        // apostrophes at 5 and 6, so the charset is "utf-8" and the value begins at 7. Later
        // apostrophes are ordinary text.
        if (first) {
          const qsizetype q1 = value.indexOf('\'');
          const qsizetype q2 = q1 < 0 ? -1 : value.indexOf('\'', q1 + 1);
          if (q2 >= 0) {
            charset = value.left(q1);
            value = value.mid(q2 + 1);
          }
        }
        value = PercentDecode(value);
      }
      bytes += value;
      first = false;
    }
    // The charset is converted after all sections are joined, because a character's bytes may be
    // spread over two of them.
    result.append({base, charset.isEmpty() ? Decode8Bit(bytes) : DecodeCharset(bytes, charset)});
  }
  for (const MimeParam& param : plain) {
    // When a header gives both "filename" and "filename*", the extended form wins and the plain
    // one is left out.
    const bool shadowed = std::any_of(result.begin(), result.end(), [&](const MimeParam& p) { return p.name == param.name; });
    if (!shadowed) result.append(param);
  }
  return result;
}

// The comparison is exact. SplitParams has put the names in lower case, so callers must pass lower
// case too.
QString FindParam(const QList<MimeParam>& params, const QByteArray& name) {
  for (const MimeParam& param : params)
    if (param.name == name) return param.value;
  return {};
}

// ---- The parser -------------------------------------------------------------

// Where the top entity's pieces lie in the input, for the raw write-back.
struct TopLayout {
  qsizetype leadingEnd = 0;   // end of an mbox "From " line; 0 when none
  qsizetype headersEnd = 0;   // end of the last header line
  // Equal to headersEnd when the body follows without an empty line; otherwise the empty line lies
  // between the two.
  qsizetype bodyStart = 0;
};

// Fills the caller's part list and TopLayout. It holds references to the input, limits and
// results, so all of them must outlive it. Positions are offsets into the whole message, and each
// entity is confined to its own begin and end.
class Parser {
 public:
  Parser(const QByteArray& data, MimeMode mode, const MimeLimits& limits, QList<MimePart>& parts, TopLayout& top)
      : data_(data), mode_(mode), limits_(limits), parts_(parts), top_(top) {}

  void parseEntity(qsizetype begin, qsizetype end, int parent, int depth, const char* defaultType) {
    if (depth > limits_.maxDepth)
      throw MimeError(MimeError::NestedTooDeep,
                      "The message's parts are nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
    // Checked before the part is added, so the list never grows past the limit.
    if (parts_.size() >= limits_.maxParts)
      throw MimeError(MimeError::TooManyParts, "The message has more than " + std::to_string(limits_.maxParts) + " parts");
    // The slot is taken before the children are parsed, which puts a parent before its parts. The
    // part is filled in a local object and reached again by index, because adding children may
    // move the list's storage.
    const int index = static_cast<int>(parts_.size());
    parts_.append(MimePart());
    MimePart part;
    part.parent = parent;
    part.depth = depth;
    const qsizetype bodyStart = readHeaders(begin, end, part.headers, parent < 0);
    if (parent < 0) top_.bodyStart = bodyStart;

    QList<RawParam> rawParams;
    // Only the type itself is put in lower case; parameter values keep theirs, as boundaries are
    // case-sensitive.
    const QByteArray type = SplitParams(part.headers.rawValue("Content-Type"), rawParams).toLower();
    part.contentTypeParams = DecodeParams(rawParams);
    // The default handed down applies only when the header is absent. A type that is present but
    // malformed, without exactly one inner slash, counts as text/plain.
    if (!part.headers.contains("Content-Type"))
      part.contentType = QString::fromLatin1(defaultType);
    else if (type.count('/') == 1 && !type.startsWith('/') && !type.endsWith('/'))
      part.contentType = QString::fromLatin1(type);
    else
      part.contentType = QStringLiteral("text/plain");
    part.charset = FindParam(part.contentTypeParams, "charset");
    // Trimmed and in lower case, the form DecodeTransfer compares with.
    part.transferEncoding = QString::fromLatin1(part.headers.rawValue("Content-Transfer-Encoding").trimmed().toLower());
    QList<RawParam> dispositionRaw;
    part.disposition =
        QString::fromLatin1(SplitParams(part.headers.rawValue("Content-Disposition"), dispositionRaw).toLower());
    const QList<MimeParam> dispositionParams = DecodeParams(dispositionRaw);
    part.fileName = FindParam(dispositionParams, "filename");
    // The older "name" of Content-Type serves when the disposition gives no file name.
    if (part.fileName.isEmpty()) part.fileName = FindParam(part.contentTypeParams, "name");
    part.contentId = part.headers.value("Content-ID").trimmed();
    part.description = part.headers.value("Content-Description").trimmed();

    const QString boundary = FindParam(part.contentTypeParams, "boundary");
    if (part.contentType.startsWith(QLatin1String("multipart/")) && !boundary.isEmpty()) {
      part.kind = MimePartKind::Container;
      // A container keeps its body undecoded in either mode, including the text around its parts.
      part.body = data_.mid(bodyStart, end - bodyStart);
      // Must be stored before parseChildren runs, as the children are appended after it and the
      // default type below is read from the stored part.
      parts_[index] = std::move(part);
      // Parts of a digest without a type of their own are messages, not plain text.
      const char* childDefault = parts_[index].contentType == QLatin1String("multipart/digest") ? "message/rfc822"
                                                                                                 : "text/plain";
      if (parseChildren(bodyStart, end, boundary.toUtf8(), index, depth + 1, childDefault)) return;
      part = std::move(parts_[index]);  // no delimiter at all: the body is one leaf
    }
    // A text part with a file name counts as an attachment even when its disposition does not say
    // so.
    const bool text = part.contentType.startsWith(QLatin1String("text/")) && part.fileName.isEmpty() &&
                      part.disposition != QLatin1String("attachment");
    part.kind = text ? MimePartKind::Text : MimePartKind::Attachment;
    const QByteArray raw = data_.mid(bodyStart, end - bodyStart);
    part.body = mode_ == MimeMode::Raw ? raw : DecodeTransfer(raw, part.transferEncoding.toLatin1());
    parts_[index] = std::move(part);
  }

 private:
  // Reads one header block; returns where its body starts.
  qsizetype readHeaders(qsizetype begin, qsizetype end, MimeHeaders& headers, bool topLevel) {
    qsizetype pos = begin;
    int count = 0;
    MimeHeader current;
    bool haveCurrent = false;
    // A header is complete only once the next line proves not to be a continuation, so it is held
    // in current and added here. Every way out of the loop that may still hold one calls this
    // first.
    auto flush = [&] {
      if (!haveCurrent) return;
      if (++count > limits_.maxHeadersPerBlock)
        throw MimeError(MimeError::TooManyHeaders, "A header block of the message has more than " +
                                                       std::to_string(limits_.maxHeadersPerBlock) + " headers");
      headers.append(std::move(current));
      current = MimeHeader();
      haveCurrent = false;
    };
    bool firstLine = true;
    while (pos < end) {
      // Limits the block as a whole at each line start; the second check below catches a single
      // line that is too long, before it is copied.
      if (pos - begin > limits_.maxHeaderBlockBytes)
        throw MimeError(MimeError::HeaderBlockTooLarge, "A header block of the message is larger than " +
                                                            std::to_string(limits_.maxHeaderBlockBytes) + " bytes");
      qsizetype lineEnd = data_.indexOf('\n', pos);
      // The search runs over the whole message, so a line end found beyond this entity is not its
      // own.
      if (lineEnd < 0 || lineEnd >= end) lineEnd = end;
      const qsizetype next = lineEnd < end ? lineEnd + 1 : end;
      qsizetype contentEnd = lineEnd;
      if (contentEnd > pos && data_[contentEnd - 1] == '\r') --contentEnd;
      if (lineEnd - pos > limits_.maxHeaderBlockBytes)
        throw MimeError(MimeError::HeaderBlockTooLarge, "A header block of the message is larger than " +
                                                            std::to_string(limits_.maxHeaderBlockBytes) + " bytes");
      const QByteArray line = data_.mid(pos, contentEnd - pos);
      if (line.isEmpty()) {
        flush();
        if (topLevel) top_.headersEnd = pos;
        return next;
      }
      // Accepted only as the first line of the message. It goes into leading_ and is not counted
      // as a header.
      if (firstLine && topLevel && line.startsWith("From ")) {  // an mbox separator line
        firstLine = false;
        pos = next;
        top_.leadingEnd = next;
        continue;
      }
      firstLine = false;
      if (IsBlank(line[0])) {
        if (haveCurrent) {
          // The line end is removed but the leading blank stays, which is how a folded value is
          // unfolded.
          current.value += line;
          // raw keeps the original bytes with their line ends, so an unchanged header is written
          // back exactly.
          current.raw += data_.mid(pos, next - pos);
          pos = next;
          continue;
        }
        if (topLevel) top_.headersEnd = pos;
        return pos;  // a continuation of nothing: the body starts here
      }
      const qsizetype colon = line.indexOf(':');
      bool isHeader = colon > 0;
      for (qsizetype i = 0; isHeader && i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // A blank or control character before the colon means this is no header, so "Subject : x"
        // starts the body.
        if (c <= 32 || c > 126) isHeader = false;
      }
      if (!isHeader) {
        flush();
        if (topLevel) top_.headersEnd = pos;
        return pos;  // not a header: the body starts here
      }
      flush();
      current.name = line.left(colon);
      qsizetype valueStart = colon + 1;
      while (valueStart < line.size() && IsBlank(line[valueStart])) ++valueStart;
      current.value = line.mid(valueStart);
      current.raw = data_.mid(pos, next - pos);
      haveCurrent = true;
      pos = next;
    }
    flush();
    // No empty line was found: everything was headers and the body is empty.
    if (topLevel) top_.headersEnd = end;
    return end;
  }

  // True when the line at pos is "--boundary" or "--boundary--" with only
  // blanks after it; lineEnd gets where the line's end marker starts.
  bool isDelimiter(qsizetype pos, qsizetype end, const QByteArray& marker, bool& closing, qsizetype& next) const {
    qsizetype at = pos + marker.size();
    closing = false;
    if (at + 1 < end && data_[at] == '-' && data_[at + 1] == '-') {
      closing = true;
      at += 2;
    }
    while (at < end && IsBlank(data_[at])) ++at;
    if (at < end && data_[at] == '\r') ++at;
    // Anything else on the line makes it ordinary text: with the boundary "abc", the line "--abcd"
    // is no delimiter.
    if (at < end && data_[at] != '\n') return false;
    next = at < end ? at + 1 : end;
    return true;
  }

  // False when not one delimiter line was found.
  bool parseChildren(qsizetype begin, qsizetype end, const QByteArray& boundary, int parent, int depth,
                     const char* defaultType) {
    const QByteArray marker = "--" + boundary;
    qsizetype search = begin;
    qsizetype partStart = -1;
    while (search < end) {
      const qsizetype found = data_.indexOf(marker, search);
      if (found < 0 || found + marker.size() > end) break;
      // Moves on by one byte only, so a rejected match cannot hide a real delimiter that overlaps
      // it.
      search = found + 1;
      // A delimiter counts only at the start of a line.
      if (found != begin && data_[found - 1] != '\n') continue;
      bool closing = false;
      qsizetype next = 0;
      if (!isDelimiter(found, end, marker, closing, next)) continue;
      // At the first delimiter there is no open part yet, so the text before it is not made into
      // one.
      if (partStart >= 0) {
        qsizetype partEnd = found;  // the line end before a delimiter belongs to it
        if (partEnd > partStart && data_[partEnd - 1] == '\n') --partEnd;
        if (partEnd > partStart && data_[partEnd - 1] == '\r') --partEnd;
        parseEntity(partStart, partEnd, parent, depth, defaultType);
      }
      // Whatever follows the closing delimiter is not parsed, but it remains in the container's
      // body.
      if (closing) return true;
      partStart = next;
      search = next;
    }
    if (partStart < 0) return false;
    // A message cut off in the middle still yields its last part, up to the end of the container.
    qsizetype partEnd = end;  // no closing delimiter: the last line end is dropped as before one
    if (partEnd > partStart && data_[partEnd - 1] == '\n') --partEnd;
    if (partEnd > partStart && data_[partEnd - 1] == '\r') --partEnd;
    parseEntity(partStart, partEnd, parent, depth, defaultType);
    return true;
  }

  const QByteArray& data_;
  MimeMode mode_;
  const MimeLimits& limits_;
  QList<MimePart>& parts_;
  TopLayout& top_;
};

int MonthNumber(const QByteArray& token) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  // The first three letters decide, so "Sept" and "September" both give 9.
  const QByteArray lower = token.left(3).toLower();
  if (token.size() < 3) return 0;
  for (int i = 0; i < 12; ++i)
    if (lower == kMonths[i]) return i + 1;
  return 0;
}

bool ParseZone(const QByteArray& token, int& offsetMinutes) {
  if ((token.startsWith('+') || token.startsWith('-')) && token.size() == 5) {
    bool ok = false;
    const int value = token.mid(1).toInt(&ok);
    if (!ok) return false;
    // The digits are hours and minutes, not a plain number: "+0530" is 530, which gives 5 * 60 +
    // 30 = 330 minutes.
    offsetMinutes = (value / 100) * 60 + value % 100;
    if (token[0] == '-') offsetMinutes = -offsetMinutes;
    return true;
  }
  struct Named {
    const char* name;
    int hours;
  };
  static const Named kNamed[] = {{"ut", 0},   {"utc", 0},  {"gmt", 0},  {"z", 0},    {"est", -5},
                                 {"edt", -4}, {"cst", -6}, {"cdt", -5}, {"mst", -7}, {"mdt", -6},
                                 {"pst", -8}, {"pdt", -7}};
  const QByteArray lower = token.toLower();
  for (const Named& zone : kNamed)
    if (lower == zone.name) {
      offsetMinutes = zone.hours * 60;
      return true;
    }
  if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z') {  // military zones count as unknown
    offsetMinutes = 0;
    return true;
  }
  return false;
}

qint64 DaysFromCivil(qint64 year, int month, int day) {
  // Years are counted from March, as in ToCivil, whose inverse this is. 29 February 2000 belongs
  // to 1999: era 4, yearOfEra 399, dayOfYear 365, dayOfEra 146096, which gives day 11016, or
  // 951782400 seconds.
  year -= month <= 2;
  const qint64 era = (year >= 0 ? year : year - 399) / 400;
  const qint64 yearOfEra = year - era * 400;
  const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

// ---- Headers ----------------------------------------------------------------

QByteArray MimeHeaders::rawValue(const QByteArray& name) const {
  // The first header of that name wins. A missing header and an empty one both give an empty
  // value; contains tells them apart.
  for (const MimeHeader& header : headers_)
    if (header.name.compare(name, Qt::CaseInsensitive) == 0) return header.value;
  return {};
}

QString MimeHeaders::value(const QByteArray& name) const { return DecodeHeaderText(rawValue(name)); }

QList<QByteArray> MimeHeaders::rawValues(const QByteArray& name) const {
  QList<QByteArray> values;
  for (const MimeHeader& header : headers_)
    if (header.name.compare(name, Qt::CaseInsensitive) == 0) values.append(header.value);
  return values;
}

bool MimeHeaders::contains(const QByteArray& name) const {
  return std::any_of(headers_.begin(), headers_.end(),
                     [&](const MimeHeader& header) { return header.name.compare(name, Qt::CaseInsensitive) == 0; });
}

namespace {

// A header name keeps only the characters RFC 5322 allows in one.
QByteArray CleanHeaderName(const QByteArray& name) {
  QByteArray out;
  // Dropping blanks, colons and line ends keeps a name from breaking its header line: "Bad Name:"
  // becomes "BadName".
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u > 32 && u < 127 && c != ':') out += c;
  }
  return out.isEmpty() ? QByteArray("X-Unnamed") : out;
}

}  // namespace

QByteArray MimeHeaders::lineEnd() const {
  // New headers take over the line end the message already uses, judged by the first header that
  // has one.
  for (const MimeHeader& header : headers_) {
    if (header.raw.endsWith("\r\n")) return "\r\n";
    if (header.raw.endsWith('\n')) return "\n";
  }
  return "\r\n";
}

// The first header of that name is replaced where it stands, and later ones of the same name are
// removed. Other headers keep their raw bytes.
void MimeHeaders::set(const QByteArray& rawName, const QByteArray& value) {
  const QByteArray name = CleanHeaderName(rawName);
  const QByteArray flat = UnfoldLineBreaks(value);
  const MimeHeader replacement{name, flat, FormatHeaderLine(name, flat, lineEnd())};
  bool placed = false;
  // The index moves on only when nothing was removed, because removeAt shifts the next header into
  // this place.
  for (qsizetype i = 0; i < headers_.size();) {
    if (headers_[i].name.compare(name, Qt::CaseInsensitive) != 0) {
      ++i;
    } else if (!placed) {
      headers_[i++] = replacement;
      placed = true;
    } else {
      headers_.removeAt(i);
    }
  }
  if (!placed) add(name, flat);
}

void MimeHeaders::add(const QByteArray& rawName, const QByteArray& value) {
  const QByteArray name = CleanHeaderName(rawName);
  const QByteArray flat = UnfoldLineBreaks(value);
  // Without that line end, the new header would continue the last line of the old one.
  const QByteArray end = lineEnd();
  // A last header that ended the input without a line end gets one first.
  if (!headers_.isEmpty() && !headers_.back().raw.endsWith('\n')) headers_.back().raw += end;
  headers_.append({name, flat, FormatHeaderLine(name, flat, end)});
}

// EncodeHeaderValue needs the name to tell address headers from plain text ones.
void MimeHeaders::setText(const QByteArray& name, const QString& text) { set(name, EncodeHeaderValue(name, text)); }

void MimeHeaders::addText(const QByteArray& name, const QString& text) { add(name, EncodeHeaderValue(name, text)); }

void MimeHeaders::remove(const QByteArray& name) {
  headers_.removeIf([&](const MimeHeader& header) { return header.name.compare(name, Qt::CaseInsensitive) == 0; });
}

// ---- Addresses --------------------------------------------------------------

QString MimeAddress::text() const {
  if (name.isEmpty()) return address;
  QString shown = name;
  static const QString kSpecials = QStringLiteral("()<>@,:;.\"[]\\");
  const bool needsQuotes = std::any_of(shown.begin(), shown.end(), [](QChar c) { return kSpecials.contains(c); });
  if (needsQuotes) {
    // Backslashes must be doubled first; in the other order, those added before the quotes would
    // be doubled as well.
    shown.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("\""), QLatin1String("\\\""));
    shown = QLatin1Char('"') + shown + QLatin1Char('"');
  }
  return address.isEmpty() ? shown : shown + QLatin1String(" <") + address + QLatin1Char('>');
}

QString MimeAddressList::text() const {
  QStringList texts;
  for (const MimeAddress& item : items) texts.append(item.text());
  return texts.join(QLatin1String(", "));
}

QStringList MimeAddressList::addresses() const {
  QStringList result;
  for (const MimeAddress& item : items) result.append(item.address);
  return result;
}

MimeAddressList ParseAddressList(const QByteArray& raw) {
  MimeAddressList list;
  // Text outside brackets and comments goes into both phrase and plain, because only a later "<"
  // shows whether it was a name or the address itself.
  QByteArray phrase, angle, comment, plain;
  bool hasAngle = false;
  // Closes one item and clears the collected text for the next. An item with neither address nor
  // name, as between two commas, adds nothing.
  auto finish = [&] {
    MimeAddress address;
    QByteArray bare = hasAngle ? angle : plain;
    if (hasAngle) {
      const qsizetype route = bare.lastIndexOf(':');  // obsolete source route "@a,@b:"
      if (route >= 0) bare = bare.mid(route + 1);
    }
    bare = bare.simplified().replace(" ", "");
    address.address = Decode8Bit(bare);
    const QByteArray nameBytes = hasAngle ? phrase.simplified() : QByteArray();
    address.name = DecodeHeaderText(nameBytes).simplified();
    if (address.name.isEmpty()) address.name = DecodeHeaderText(comment.simplified()).simplified();
    // A named null address ("Name <>") stands for a sender known by name only.
    if (!address.address.isEmpty() || (hasAngle && !address.name.isEmpty())) list.items.append(address);
    phrase.clear();
    angle.clear();
    comment.clear();
    plain.clear();
    hasAngle = false;
  };
  const qsizetype size = raw.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char c = raw[i];
    // The quotes are dropped and their content copied, so a comma inside them does not end the
    // address.
    if (c == '"') {
      for (++i; i < size && raw[i] != '"'; ++i) {
        if (raw[i] == '\\' && i + 1 < size) ++i;
        phrase.append(raw[i]);
        plain.append(raw[i]);
      }
    } else if (c == '(') {
      // Comments may be nested. Only the parenthesis that brings level to 0 ends one, and inner
      // ones are kept as text.
      int level = 1;
      if (!comment.isEmpty()) comment.append(' ');
      for (++i; i < size && level > 0; ++i) {
        if (raw[i] == '\\' && i + 1 < size) {
          comment.append(raw[++i]);
          continue;
        }
        if (raw[i] == '(') ++level;
        if (raw[i] == ')' && --level == 0) break;
        comment.append(raw[i]);
      }
    } else if (c == '<') {
      const qsizetype close = raw.indexOf('>', i + 1);
      // Without a closing ">", the rest of the header is taken as the address.
      const qsizetype stop = close < 0 ? size : close;
      angle = raw.mid(i + 1, stop - i - 1);
      hasAngle = true;
      i = stop;
    } else if (c == ':' && !hasAngle) {  // a group: its name is no address
      phrase.clear();
      plain.clear();
      comment.clear();
    } else if (c == ',' || c == ';') {
      // A ";" ends a group and so its last address.
      finish();
    } else {
      phrase.append(c);
      plain.append(c);
    }
  }
  finish();
  return list;
}

// ---- Header text -----------------------------------------------------------

QString DecodeHeaderText(const QByteArray& raw) {
  QString out;
  // Bytes are gathered and converted together, since a multibyte character could not be converted
  // one byte at a time. Blanks after an encoded word also wait here, until the next character
  // shows whether they count.
  QByteArray pending;  // plain bytes not yet converted
  QByteArray wordCharset, wordBytes;
  bool inWords = false;
  auto flush = [&] {  // the words come before the plain bytes that follow them
    if (inWords) out += DecodeCharset(wordBytes, wordCharset);
    wordCharset.clear();
    wordBytes.clear();
    inWords = false;
    if (!pending.isEmpty()) out += Decode8Bit(pending);
    pending.clear();
  };
  qsizetype pos = 0;
  while (pos < raw.size()) {
    EncodedWord word;
    if (raw[pos] == '=' && ReadEncodedWord(raw, pos, word)) {
      // Blanks between two encoded words only separate them and are dropped. With the same charset
      // the bytes are joined before conversion, so a character split between two words comes out
      // whole.
      if (inWords && pending.trimmed().isEmpty() && word.charset.toLower() == wordCharset.toLower()) {
        pending.clear();  // adjacent words of one charset join their bytes
      } else if (inWords && pending.trimmed().isEmpty()) {
        // A change of charset forces the earlier word to be converted now, before its charset is
        // overwritten.
        pending.clear();
        out += DecodeCharset(wordBytes, wordCharset);
        wordBytes.clear();
      } else {
        flush();
      }
      wordCharset = word.charset;
      wordBytes += word.bytes;
      inWords = true;
      pos = word.end;
      continue;
    }
    // Plain text follows the word, so the blanks between them are real and flush writes them after
    // it.
    if (inWords && !IsBlank(raw[pos])) flush();
    pending.append(raw[pos]);
    ++pos;
  }
  flush();
  return out;
}

// ---- Dates ------------------------------------------------------------------

bool ParseMailDate(const QByteArray& text, qint64& unixSeconds) {
  QByteArray cleaned;
  int level = 0;
  for (char c : text) {  // comments out, commas to blanks
    // The level rises before the copy and falls after it, so both parentheses are left out along
    // with the comment.
    if (c == '(') ++level;
    if (level == 0) cleaned.append(c == ',' ? ' ' : c);
    if (c == ')' && level > 0) --level;
  }
  QList<QByteArray> tokens = cleaned.simplified().split(' ');
  tokens.removeAll(QByteArray());
  // A first token that is neither a month nor starts with a digit is taken as the weekday. It is
  // dropped without being checked against the date.
  if (!tokens.isEmpty() && MonthNumber(tokens[0]) == 0 && !tokens[0].isEmpty() && !(tokens[0][0] >= '0' && tokens[0][0] <= '9'))
    tokens.removeFirst();  // the day's name
  if (tokens.size() < 4) return false;
  if (MonthNumber(tokens[0]) != 0) std::swap(tokens[0], tokens[1]);  // "Jan 02 ..."
  bool ok = false;
  const int day = tokens[0].toInt(&ok);
  if (!ok) return false;
  const int month = MonthNumber(tokens[1]);
  if (month == 0) return false;
  // In the mbox order the time stands here, and its colons make toInt fail. The swap below puts
  // the year at index 2 and the time at index 3, as in the usual order.
  int year = tokens[2].toInt(&ok);
  qsizetype timeIndex = 3;
  if (!ok) {  // "Jan 02 10:00:00 2020"
    if (tokens.size() < 4) return false;
    year = tokens[3].toInt(&ok);
    if (!ok) return false;
    std::swap(tokens[2], tokens[3]);
  }
  // Two digits above 68 belong to the 1900s: 69 is 1969 and 68 is 2068. Three digits count from
  // 1900, so 120 is 2020.
  if (tokens[2].size() <= 2) year += year > 68 ? 1900 : 2000;
  else if (tokens[2].size() == 3) year += 1900;
  const QList<QByteArray> clock = tokens[timeIndex].split(':');
  if (clock.size() < 2 || clock.size() > 3) return false;
  int hms[3] = {0, 0, 0};
  for (qsizetype i = 0; i < clock.size(); ++i) {
    hms[i] = clock[i].toInt(&ok);
    if (!ok) return false;
  }
  int offset = 0;
  // A missing or unknown zone counts as UTC; it does not make the date fail.
  if (tokens.size() > timeIndex + 1 && !ParseZone(tokens[timeIndex + 1], offset)) offset = 0;
  if (day < 1 || day > DaysInMonth(year, month) || year < 1 || year > 9999 || hms[0] > 23 || hms[1] > 59 ||
      hms[2] > 60 || hms[0] < 0 || hms[1] < 0 || hms[2] < 0)
    return false;
  // A leap second is read as the second before it, since Unix time has no place for it.
  if (hms[2] == 60) hms[2] = 59;
  // The offset is subtracted to reach UTC: 23:13:20 +0100 is 22:13:20. The result is written only
  // here, so a failed parse leaves the caller's value alone.
  unixSeconds = DaysFromCivil(year, month, day) * 86400 + hms[0] * 3600 + hms[1] * 60 + hms[2] - offset * 60;
  return true;
}

// ---- The message -----------------------------------------------------------

QString MimePart::param(const QByteArray& name) const { return FindParam(contentTypeParams, name.toLower()); }

// Converts the charset only. For a message parsed in Raw mode, the body still has its transfer
// encoding.
QString MimePart::text() const { return DecodeCharset(body, charset.toLatin1()); }

MimeMessage MimeMessage::parse(const QByteArray& bytes, MimeMode mode, const MimeLimits& limits) {
  if (bytes.size() > limits.maxMessageBytes)
    throw MimeError(MimeError::MessageTooLarge,
                    "The message is larger than " + std::to_string(limits.maxMessageBytes) + " bytes");
  MimeMessage message;
  TopLayout top;
  Parser(bytes, mode, limits, message.parts_, top).parseEntity(0, bytes.size(), -1, 0, "text/plain");
  // Cuts the input at the offsets in TopLayout. Together with the raw header lines, these three
  // pieces are the whole message.
  message.leading_ = bytes.left(top.leadingEnd);
  message.separator_ = bytes.mid(top.headersEnd, top.bodyStart - top.headersEnd);
  message.rawBody_ = bytes.mid(top.bodyStart);
  return message;
}

QByteArray MimeMessage::rawBytes() const {
  QByteArray out = leading_;
  // Headers changed through set or add contribute their newly formatted lines; untouched ones give
  // back their original bytes.
  for (const MimeHeader& header : headers().all()) out += header.raw;
  return out + separator_ + rawBody_;
}

MimeAddress MimeMessage::from() const {
  const MimeAddressList list = addresses("From");
  return list.items.isEmpty() ? MimeAddress() : list.items.front();
}

MimeAddressList MimeMessage::addresses(const QByteArray& headerName) const {
  MimeAddressList all;
  // Repeated headers of one name are read as a single list, in their order in the message.
  for (const QByteArray& value : headers().rawValues(headerName)) all.items += ParseAddressList(value).items;
  return all;
}

bool MimeMessage::dateUtc(qint64& seconds) const {
  const QByteArray value = headers().rawValue("Date");
  return !value.trimmed().isEmpty() && ParseMailDate(value, seconds);
}

TDateTime MimeMessage::date() const {
  qint64 seconds = 0;
  // A missing or unreadable date gives 0.
  return dateUtc(seconds) ? DateTimeFromLocalUnixTime(seconds) : 0;
}

MimePriority MimeMessage::priority() const {
  const QByteArray xPriority = headers().rawValue("X-Priority").trimmed();
  for (char c : xPriority) {
    // Relies on the enum's values running from 0 to 4 in the order of X-Priority 1 to 5. Only the
    // leading digit counts, so "1 (Highest)" works.
    if (c >= '1' && c <= '5') return static_cast<MimePriority>(c - '1');
    if (c != ' ' && c != '\t') break;
  }
  for (const char* name : {"Importance", "X-MSMail-Priority"}) {
    // Asked only when X-Priority gave no digit from 1 to 5; the first recognized word decides.
    const QByteArray value = headers().rawValue(name).trimmed().toLower();
    if (value.startsWith("high")) return MimePriority::High;
    if (value.startsWith("low")) return MimePriority::Low;
    if (value.startsWith("normal")) return MimePriority::Normal;
  }
  return MimePriority::Normal;
}

QString MimeMessage::mailer() const {
  QString value = headers().value("X-Mailer").trimmed();
  if (value.isEmpty()) value = headers().value("User-Agent").trimmed();
  return value;
}

// ---- Files -----------------------------------------------------------------

QString SafeBaseFileName(const QString& name) {
  QString base = name;
  // Both kinds of slash count, so a path written on Windows also loses its folders.
  const qsizetype slash = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
  if (slash >= 0) base = base.mid(slash + 1);
  QString cleaned;
  for (QChar c : base)
    if (c.unicode() >= 32 && c.unicode() != 127 && c != QLatin1Char(':')) cleaned.append(c);
  // Blanks go first, then leading dots. "..", for example, becomes empty and turns into
  // "attachment".
  cleaned = cleaned.trimmed();
  while (cleaned.startsWith(QLatin1Char('.'))) cleaned.remove(0, 1);
  // The end of a long name is kept, because the extension stands there.
  if (cleaned.toUtf8().size() > 200) cleaned = cleaned.right(100);
  return cleaned.isEmpty() ? QStringLiteral("attachment") : cleaned;
}

QString SavePartToPrivateTempFile(const MimePart& part, QString* error) {
  // mkdtemp replaces the X's in this buffer, so folder afterwards holds the real name. The new
  // folder is open to the current user only.
  QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/zentavo-part-XXXXXX"));
  if (!mkdtemp(folder.data())) {
    if (error) *error = QStringLiteral("Cannot create a temporary folder: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    return {};
  }
  const QString path = QFile::decodeName(folder) + QLatin1Char('/') + SafeBaseFileName(part.fileName);
  // O_EXCL and O_NOFOLLOW make open fail rather than write to an existing file or through a link.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  bool written = fd >= 0;
  for (qsizetype done = 0; written && done < part.body.size();) {
    const ssize_t count = ::write(fd, part.body.constData() + done, static_cast<size_t>(part.body.size() - done));
    // write may take only part of the data or be interrupted by a signal. The loop goes on from
    // done, and an interrupted call is simply repeated.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) written = false;
    else done += count;
  }
  // Some file systems report a failed write only when the file is closed, so close counts as well.
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written) {
    if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
    ::unlink(QFile::encodeName(path).constData());
    ::rmdir(folder.constData());
    return {};
  }
  // The file and its folder stay on disk; removing them is left to the caller.
  return path;
}
