// Web addresses, mail addresses and HTML taken apart: the URL splitter,
// short site names for bookmarks, file names for downloaded pages and site
// icons, file: links as paths, the "Name <address>" splitter, HTTP reason
// phrases, colours as HTML and HTML reduced to plain text.
#pragma once

#include <QString>

#include <cstdint>

struct UrlParts {
  QString protocol;
  QString user;
  QString password;
  QString host;
  QString port;
  QString path;  // from its first "/" on
};
// Splits a URL the way the bookmarks and the link checker expect: a missing
// protocol before "/..." or "http:..." reads as http, "mailto:" as mailto.
UrlParts ParseUrl(const QString& url);

// The link scanner's address tests.
// True when the lower-cased text starts with a web or item address prefix
// ("http://", "ftp://", "file://", "gopher://", "mailto:", "https://",
// "plennick://id.", "contact://", "calendar://", "task://", "note://",
// "mindscape://", "planner://", "journal://", "emailmess://",
// "urlbookmark://", "dialer://", "mms://", "news:", "telnet:", "wais:",
// "www.", "ftp.") and has more text after it. Only the prefix is tested.
bool IsURL(const QString& text);
// The prefix IsURL found (lower case), empty when none.
QString URLPrefix(const QString& text);
// True when text holds no "\" and no "/", has an at sign after its first
// character and its last "." at or after that at sign.
bool IsEmailAddress(const QString& text);

// The 1-based position of the last sub in text, 0 when none.
int LastPos(const QString& sub, const QString& text);

// "http://" + the host part of url (every "http://" removed, cut at "/").
QString UrlRoot(const QString& url);
// The file name a site's icon is cached under: url without "http://" and
// "/favicon.ico", only ".", digits and ASCII letters kept.
QString FaviconFileName(const QString& url);
// The text after the last "/", "\" or ":".
QString UrlFileName(const QString& url);
// UrlFileName cleaned of characters no file name may hold, at most 200 long.
QString UrlToFileName(const QString& url);
// A file: link as a local path: %XX escapes decoded (UTF-8, else
// Windows-1252), "file://" removed.
QString FileUrlToPath(const QString& url);
// "#RRGGBB" of a colour value whose lowest byte is red.
QString ColorToHtml(uint32_t color);

// The default title of a new bookmark: the middle part of the host
// ("www.example.com/x" gives "Example"), capitalised.
QString SiteNameFromUrl(const QString& url);
// The same from the host of ParseUrl; the url itself when no name is found.
QString SiteNameFromHost(const QString& url);

// "Name <address>" and "address (Name)" apart; quotes around the name
// dropped; any other text is the address.
void ParseMailAddress(const QString& text, QString& name, QString& address);

// The reason phrase of an HTTP status for the link checker; 0 "Not Checked",
// -1 "No Connection", 1000 "Unknown Error", others "Unknown Response".
QString HttpStatusText(int code);

// HTML to text. Tags are dropped, characters 1..32 become blanks and
// numeric character references (&#65; &#x41;) become their characters, all
// in one pass. The contents of script and style elements are dropped.
QString StripHtmlTags(const QString& html);
// The character of a numeric reference without "&" and ";" ("#65"): "&"
// when ref does not start with "#"; "X" for numbers outside 1..0x10FFFF.
QString HtmlEntityToChar(const QString& ref);
// StripHtmlTags that also decodes &amp; &lt; &gt; and &nbsp; (as a blank) in
// the same pass, so decoded text is never decoded again; then trimmed.
QString HtmlToPlainText(const QString& html);
// The same with every pair of blanks turned into a line break (CR LF)
// before trimming.
QString HtmlToPlainTextLines(const QString& html);
// The content of the description meta tag of an HTML file, trimmed; empty
// when the file does not exist or has none.
QString GetHtmlFileDescription(const QString& fileName);
