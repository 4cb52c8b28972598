// URL, mail-address and HTML texts; see web_texts.h.

#include "foundation/utils/web_texts.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <string>

#include "base/codepage/codepage.h"
#include "foundation/utils/text_utils.h"

namespace {

// Every occurrence of what removed, ignoring case.
QString removeAllNoCase(QString text, const QString& what) {
  return text.remove(what, Qt::CaseInsensitive);
}

QString cutBeforeFirst(const QString& text, QChar c) {
  // Without c the whole text comes back, so a bare host passes through unchanged.
  const qsizetype at = text.indexOf(c);
  return at < 0 ? text : text.left(at);
}

QString cutBeforeLast(const QString& text, QChar c) {
  // Without c the result is empty, the opposite of cutBeforeFirst; keep the two apart when
  // changing a caller.
  const qsizetype at = text.lastIndexOf(c);
  return at < 0 ? QString() : text.left(at);
}

// The first attempt of the site name: the part between the first and the
// second "." of host.
QString middleOfHost(const QString& host) {
  const qsizetype firstDot = host.indexOf(u'.');
  if (firstDot < 0) return {};
  const QString rest = host.mid(firstDot + 1);
  const qsizetype secondDot = rest.indexOf(u'.');
  return secondDot < 0 ? QString() : rest.left(secondDot);
}

QString capitaliseSiteName(const QString& name) {
  // Raises the first letter and each letter after one of these characters and lowers the other
  // ASCII letters. A hyphen is not among them, so "my-site" becomes "My-site".
  return CapitalizeAfter(name, QStringLiteral(".;,(){}\"\\"));
}

bool isUnquotedValueChar(QChar c) {
  // The range from "-" to ":" takes in the hyphen, full stop, slash, ten digits and colon, which
  // stand side by side in ASCII. A blank, quote or ">" ends the value.
  return (c >= u'-' && c <= u':') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'\\' ||
         c == u'_';
}

// The value of attribute name in tag, as GetHtmlFileDescription reads it.
QString attributeValue(const QString& tag, const QString& name) {
  const qsizetype at = tag.indexOf(name, 0, Qt::CaseInsensitive);
  if (at < 0) return {};
  // Blanks may stand on either side of the "=", as in content = "news", but anything else after
  // the name means there is no value.
  qsizetype pos = at + name.size();
  while (pos < tag.size() && tag[pos] == u' ') ++pos;
  if (pos >= tag.size() || tag[pos] != u'=') return {};
  ++pos;
  while (pos < tag.size() && tag[pos] == u' ') ++pos;
  if (pos >= tag.size()) return {};
  if (tag[pos] == u'"' || tag[pos] == u'\'') {
    // A quoted value ends at its own quote: the other kind may stand inside.
    const QChar quote = tag[pos];
    // The value starts behind the opening quote and stops before the closing one; if that is
    // missing it runs to the end of tag.
    const qsizetype start = pos + 1;
    qsizetype end = start;
    while (end < tag.size() && tag[end] != quote) ++end;
    return tag.mid(start, end - start);
  }
  qsizetype end = pos;
  while (end < tag.size() && isUnquotedValueChar(tag[end])) ++end;
  return tag.mid(pos, end - pos);
}

// The named entities the plain-text forms decode; the text to put in place.
QString namedEntity(const QString& html, qsizetype pos, qsizetype& length) {
  struct Entity {
    const char* name;
    const char* text;
  };
  // A no-break space becomes a plain blank, so TrimBlanks can later remove it at the ends, which
  // it would not do with U+00A0.
  static constexpr Entity kEntities[] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", " "}};
  for (const Entity& entity : kEntities) {
    const QLatin1StringView name(entity.name);
    // Compared with case and with the closing ";", so "&AMP;" and "&lt" without its semicolon are
    // no match.
    if (QStringView(html).mid(pos).startsWith(name)) {
      length = name.size();
      return QString::fromLatin1(entity.text);
    }
  }
  // Zero tells the caller that nothing matched; otherwise length is the number of source
  // characters to step over.
  length = 0;
  return {};
}

// Elements whose content is never text.
bool opensHiddenElement(const QString& html, qsizetype tagStart, QString& closing) {
  for (const char* name : {"script", "style"}) {
    const QLatin1StringView tagName(name);
    const QStringView after = QStringView(html).mid(tagStart + 1);
    if (after.startsWith(tagName, Qt::CaseInsensitive)) {
      const QStringView next = after.mid(tagName.size(), 1);
      // The name must end here, so "<scripting>" is an ordinary tag, while "<script", "<script/"
      // and "<style type=..." open a hidden element.
      if (next.isEmpty() || next[0] == u'>' || next[0] == u'/' || next[0].unicode() <= 32) {
        // Left without its ">", so that an end tag with a blank before the bracket can be found as
        // well.
        closing = QStringLiteral("</") + tagName;
        return true;
      }
    }
  }
  return false;
}

// The position of the end tag closing ("</script") that is followed by the
// end of its name, or -1.
qsizetype findClosingTag(const QString& html, const QString& closing, qsizetype from) {
  // A longer name such as "</scripted>" is passed over and the search goes on one character later.
  for (qsizetype at; (at = html.indexOf(closing, from, Qt::CaseInsensitive)) >= 0; from = at + 1) {
    const qsizetype after = at + closing.size();
    if (after >= html.size() || html[after] == u'>' || html[after] == u'/' || html[after].unicode() <= 32)
      return at;
  }
  return -1;
}

// The one pass over HTML behind StripHtmlTags and HtmlToPlainText.
QString htmlToText(const QString& html, bool decodeNamedEntities) {
  QString out;
  // No branch writes more characters than it reads, so this one reservation is enough.
  out.reserve(html.size());
  qsizetype pos = 0;
  while (pos < html.size()) {
    const QChar c = html[pos];
    if (c == u'<') {
      QString closing;
      if (opensHiddenElement(html, pos, closing)) {
        const qsizetype end = findClosingTag(html, closing, pos + 1);
        // A hidden element that is never closed hides the rest of the text; what was gathered
        // before it is still returned.
        if (end < 0) break;
        // Only moves to the end tag; the search for ">" below then skips that tag like any other.
        pos = end;
      }
      const qsizetype close = html.indexOf(u'>', pos + 1);
      if (close < 0) break;
      pos = close + 1;
    } else if (c == u'&' && pos + 1 < html.size() && html[pos + 1] == u'#') {
      // Up to 20 characters after the "&", to a ";" or the end of the text.
      qsizetype end = pos + 1;
      while (end < html.size() && html[end] != u';' && end - pos <= 20) ++end;
      // Passes the reference without "&" and ";": for "&#65;" it is "#65". Numeric references are
      // decoded whatever decodeNamedEntities says.
      out += HtmlEntityToChar(html.mid(pos + 1, end - pos - 1));
      pos = end < html.size() && html[end] == u';' ? end + 1 : end;
    } else if (c == u'&' && decodeNamedEntities) {
      qsizetype length;
      const QString text = namedEntity(html, pos, length);
      if (length > 0) {
        out += text;
        // Steps over the source of the entity and does not read its replacement again, so
        // "&amp;lt;" ends as the text "&lt;".
        pos += length;
      } else {
        out += c;
        ++pos;
      }
    } else {
      // Each control character becomes one blank and runs are not joined. HtmlToPlainTextLines
      // relies on this: a CR LF arrives there as two blanks.
      out += c.unicode() >= 1 && c.unicode() <= 32 ? QChar(u' ') : c;
      ++pos;
    }
  }
  return out;
}

}  // namespace

UrlParts ParseUrl(const QString& url) {
  UrlParts parts;
  if (url.isEmpty()) return parts;
  QString rest;
  if (const qsizetype scheme = url.indexOf(QStringLiteral("://")); scheme >= 0) {
    parts.protocol = url.left(scheme);
    rest = url.mid(scheme + 3);
  } else if (url.startsWith(u'/')) {
    parts.protocol = QStringLiteral("http");
    // One leading slash is a path on an unnamed host, so the whole text is the path and the host
    // stays empty.
    if (url.size() < 2 || url[1] != u'/') {
      parts.path = url;
      return parts;
    }
    // "//host/path": the authority follows the two slashes.
    rest = url.mid(2);
  } else if (url.startsWith(QStringLiteral("http:"), Qt::CaseInsensitive)) {
    parts.protocol = QStringLiteral("http");
    // "://" was handled above, so this is a form such as "http:/docs/a", which gives the path
    // "/docs/a" and no host.
    if (url.size() >= 7 && url[6] != u'/') {
      parts.path = url.mid(5);
      return parts;
    }
    rest = url.mid(6);
  } else if (url.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) {
    parts.protocol = QStringLiteral("mailto");
    rest = url.mid(url.indexOf(u':') + 1);
  } else {
    rest = url;
  }

  QString authority = rest;
  if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0) {
    // The path keeps its leading slash, and a query behind it stays part of it.
    parts.path = rest.mid(slash);
    authority = rest.left(slash);
  }

  qsizetype colon = authority.lastIndexOf(u':');
  // The last "@" counts, so one inside a password does not cut the host short.
  const qsizetype at = authority.lastIndexOf(u'@');
  // The colons of an IPv6 literal ("[2001:db8::7]") are no port separator.
  if (authority.lastIndexOf(u']') > colon) colon = -1;
  if (colon < 0 && at < 0) {
    parts.host = authority;
    return parts;
  }
  // A colon behind the "@" belongs to the host and marks a port; one before it divides user and
  // password. In "ann:pw@host:81" the colon is at 11 and the "@" at 6, so the host is the 4
  // characters from 7.
  if (colon > at) {
    parts.port = authority.mid(colon + 1);
    parts.host = authority.mid(at + 1, colon - at - 1);
    // With no "@", at is -1, so the host above began at 0 and there is no user part to read.
    if (at < 0) return parts;
  } else {
    parts.host = authority.mid(at + 1);
  }
  const QString userPart = authority.left(at);
  // Divides at the first colon, so a password may hold more of them: "ann:a:b" gives the password
  // "a:b".
  if (const qsizetype split = userPart.indexOf(u':'); split >= 0) {
    parts.user = userPart.left(split);
    parts.password = userPart.mid(split + 1);
  } else {
    parts.user = userPart;
  }
  return parts;
}

int LastPos(const QString& sub, const QString& text) {
  // An empty sub counts as not found, though QString would report a match for it. Otherwise the
  // result is 1-based, and the -1 of a failed search becomes 0.
  if (sub.isEmpty()) return 0;
  return static_cast<int>(text.lastIndexOf(sub)) + 1;
}

QString UrlRoot(const QString& url) {
  return QStringLiteral("http://") + cutBeforeFirst(removeAllNoCase(url, QStringLiteral("http://")), u'/');
}

QString FaviconFileName(const QString& url) {
  QString text = url;
  text.remove(QStringLiteral("http://"));
  text.remove(QStringLiteral("/favicon.ico"));
  QString name;
  for (QChar c : text)
    if (c == u'.' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) name += c;
  return name;
}

QString UrlFileName(const QString& url) {
  QString text = url;
  // With one kind of slash left, a single search finds the last separator of a URL or of a Windows
  // path.
  text.replace(u'/', u'\\');
  // With no separator both searches give -1 and the whole text is the name; a text ending in a
  // separator gives an empty name.
  const qsizetype cut = std::max(text.lastIndexOf(u'\\'), text.lastIndexOf(u':'));
  return text.mid(cut + 1);
}

// Cut to 200 only after the cleaning, so removed characters do not use up the length.
QString UrlToFileName(const QString& url) { return RemoveFileNameChars(UrlFileName(url)).left(200); }

QString FileUrlToPath(const QString& url) {
  // Escapes are bytes; the bytes are text in UTF-8 or, from older pages,
  // Windows-1252.
  const std::string raw = url.toStdString();
  std::string bytes;
  for (size_t i = 0; i < raw.size(); ++i) {
    // A "%" without two hexadecimal digits behind it is kept as it stands. The check also means
    // std::stoi cannot throw, and the casts are needed because std::isxdigit is undefined for
    // negative values.
    if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
      bytes += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      bytes += raw[i];
    }
  }
  // Decoded only when all bytes are together, since one letter may take several escapes: "%C3%A9"
  // is a single character in UTF-8.
  QString path = QString::fromStdString(decodeUtf8OrAnsiToUtf8(bytes));
  path.remove(QStringLiteral("file://"), Qt::CaseInsensitive);
  return path;
}

QString ColorToHtml(uint32_t color) {
  // The lowest byte is written first and the highest one is ignored: 0x112233 gives "#332211".
  return QStringLiteral("#%1%2%3")
      .arg(color & 0xFF, 2, 16, QChar(u'0'))
      .arg((color >> 8) & 0xFF, 2, 16, QChar(u'0'))
      .arg((color >> 16) & 0xFF, 2, 16, QChar(u'0'))
      .toUpper();
}

QString SiteNameFromUrl(const QString& url) {
  QString text = url;
  for (const char* scheme : {"http://", "https://", "ftp://", "news://"})
    text = removeAllNoCase(text, QString::fromLatin1(scheme));
  QString name = middleOfHost(cutBeforeLast(text, u'/'));
  if (name.isEmpty())
    name = cutBeforeFirst(cutBeforeLast(removeAllNoCase(url, QStringLiteral("http://")), u'/'), u'.');
  return capitaliseSiteName(name);
}

QString SiteNameFromHost(const QString& url) {
  QString host = ParseUrl(url).host;
  if (host.contains(u'/')) host = cutBeforeLast(host, u'/');
  QString name = middleOfHost(host);
  if (name.isEmpty()) name = cutBeforeFirst(removeAllNoCase(url, QStringLiteral("http://")), u'.');
  name = capitaliseSiteName(name);
  // A URL that yields no name is returned itself, so the result is empty only for an empty url.
  return name.isEmpty() ? url : name;
}

void ParseMailAddress(const QString& text, QString& name, QString& address) {
  // Both are cleared before text is read, so the caller must not pass the same string as text and
  // as one of the results.
  name.clear();
  address.clear();
  // Without an opening bracket the bracketed part runs from the start.
  if (text.endsWith(u'>')) {
    const qsizetype open = text.indexOf(u'<');
    name = text.left(std::max<qsizetype>(open, 0)).trimmed();
    address = text.mid(open + 1, text.size() - open - 2).trimmed();
  } else if (text.endsWith(u')')) {
    const qsizetype open = text.indexOf(u'(');
    name = text.mid(open + 1, text.size() - open - 2).trimmed();
    address = text.left(std::max<qsizetype>(open, 0)).trimmed();
  } else {
    address = text;
  }
  // Takes off matching pairs of quotes until none is left, so a name in single quotes inside
  // double ones loses both. The size check keeps a lone quote from being taken for a pair.
  while (name.size() > 1 && (name.front() == u'"' || name.front() == u'\'') && name.back() == name.front())
    name = name.mid(1, name.size() - 2);
}

QString HttpStatusText(int code) {
  struct Status {
    int code;
    const char* text;
  };
  // 0, -1 and 1000 are not HTTP codes but states of the program's own. A code not listed gives
  // "Unknown Response", which is not the text of 1000.
  static constexpr Status kStatuses[] = {
      {0, "Not Checked"},
      {-1, "No Connection"},
      {1000, "Unknown Error"},
      {100, "Continue"},
      {101, "Switching Protocols"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Moved Temporarily"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "None Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Request Entity Too Large"},
      {414, "Request-URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Requested Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
  };
  for (const Status& status : kStatuses)
    if (status.code == code) return QString::fromLatin1(status.text);
  return QStringLiteral("Unknown Response");
}

// Named entities stay as written and the blanks at the ends are kept, unlike in HtmlToPlainText.
QString StripHtmlTags(const QString& html) { return htmlToText(html, false); }

QString HtmlEntityToChar(const QString& ref) {
  if (!ref.startsWith(u'#')) return QStringLiteral("&");
  QString digits = ref.mid(1);
  int base = 10;
  // "#x41" and "#65" both give "A".
  if (digits.startsWith(u'x') || digits.startsWith(u'X')) {
    digits = digits.mid(1);
    base = 16;
  }
  bool ok = false;
  // ok turns false when there are no digits, when another character stands among them or when the
  // number is too large; all of these give "X", as do 0 and numbers above the last Unicode code
  // point.
  const uint code = digits.toUInt(&ok, base);
  if (!ok || code < 1 || code > 0x10FFFF) return QStringLiteral("X");
  // A lone surrogate is no character; it would corrupt the text.
  if (code >= 0xD800 && code <= 0xDFFF) return QString(QChar(0xFFFD));
  const char32_t ch = code;
  // A code above 0xFFFF needs two QChars, which fromUcs4 makes.
  return QString::fromUcs4(&ch, 1);
}

QString HtmlToPlainText(const QString& html) { return TrimBlanks(htmlToText(html, true)); }

QString HtmlToPlainTextLines(const QString& html) {
  // Each pair of blanks becomes a line break, so a CR LF of the source comes back while a single
  // LF stays a blank. Trimming comes last, to remove breaks made at either end as well.
  return TrimBlanks(htmlToText(html, true).replace(QStringLiteral("  "), QStringLiteral("\r\n")));
}

QString GetHtmlFileDescription(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  QString text = QString::fromStdU16String(decodeUtf8OrAnsi(std::string_view(bytes.constData(), bytes.size())));
  // A tag with a single LF between "<meta" and its name can then match the openings below, and the
  // description comes out as one line.
  text.replace(u'\r', u' ').replace(u'\n', u' ');
  qsizetype start = -1;
  for (const char* opening : {"<meta name=\"description\"", "<meta http-equiv=\"description\"",
                              "<meta name=description", "<meta http-equiv=description"}) {
    // The forms are tried in this order and the first one found wins, even when another stands
    // earlier in the page.
    start = text.indexOf(QLatin1StringView(opening), 0, Qt::CaseInsensitive);
    if (start >= 0) break;
  }
  if (start < 0) return {};
  const qsizetype end = text.indexOf(u'>', start);
  if (end < 0) return {};
  // Receives the tag without its ">" and gives an empty text when it has no content attribute.
  return attributeValue(text.mid(start, end - start), QStringLiteral("content")).trimmed();
}

namespace {

// Entries must be lower case, because URLPrefix compares them with lowered text. None begins with
// another, so their order does not change the result.
const char* const kUrlPrefixes[] = {
    "http://",   "ftp://",      "file://",   "gopher://",   "mailto:",        "https://",
    "plennick://id.", "contact://", "calendar://", "task://", "note://",      "mindscape://",
    "planner://", "journal://", "emailmess://", "urlbookmark://", "dialer://", "mms://",
    "news:",     "telnet:",     "wais:",     "www.",        "ftp."};

}  // namespace

QString URLPrefix(const QString& text) {
  const QString lower = text.toLower();
  for (const char* prefix : kUrlPrefixes) {
    const QLatin1String p(prefix);
    if (lower.size() > p.size() && lower.startsWith(p)) return p;
  }
  return {};
}

bool IsURL(const QString& text) { return !URLPrefix(text).isEmpty(); }

bool IsEmailAddress(const QString& text) {
  // A slash of either kind marks a path or a URL, even when an "@" stands in it.
  if (text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('/'))) return false;
  const qsizetype at = text.indexOf(QLatin1Char('@'));
  if (at < 1) return false;
  return text.lastIndexOf(QLatin1Char('.')) >= at;
}
