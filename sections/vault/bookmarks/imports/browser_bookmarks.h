// The converters of browsers' bookmark files into the tab-indented list
// (tabbed_list.h): the bookmark HTML file every browser exports (the
// "NETSCAPE-Bookmark-file-1" format) and the hotlist of the Opera browser.
// Each reads the whole file's bytes and answers the list, or no list when
// the first line says the file is of another kind. The files are outside
// input: they are read line by line as UTF-8, a line that is not valid
// UTF-8 as Windows-1252, and nothing in them is ever run or fetched.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

inline constexpr char kNetscapeFirstLine[] = "<!DOCTYPE NETSCAPE-Bookmark-file-1>";
inline constexpr char kNetscapeListName[] = "Netscape/Mozilla Bookmarks";
inline constexpr char kNetscapeNotValid[] = "This doesn't appear to be a valid Netscape/Mozilla bookmarks file.";
inline constexpr char kOperaFirstLine[] = "Opera Hotlist version 2.0";
inline constexpr char kOperaListName[] = "Opera Bookmarks";
inline constexpr char kOperaNotValid[] = "This doesn't appear to be a valid Opera Hotlist file.";

// The bookmark HTML file: "<DT><H3" lines are folders, "<DT><A HREF" lines
// bookmarks (only addresses IsImportedBookmarkAddress takes), the depth
// follows "<DL>" and "</DL>". No list when the first line, after a UTF-8
// byte-order mark and trailing blanks, is not kNetscapeFirstLine.
std::optional<QByteArray> ConvertNetscapeBookmarkText(const QByteArray& File);

// The Opera hotlist: "#FOLDER" and "#URL" entries with their "NAME=" and
// "URL=" lines, "-" ending a folder. No list when the first line (trailing
// blanks aside) is not kOperaFirstLine.
std::optional<QByteArray> ConvertOperaHotlistText(const QByteArray& File);

// The parts of one bookmark HTML line the converter reads, for tests: the
// text outside tags with its character references decoded, trimmed; and
// the value of attribute Name in the line's tags (any letter case; double-
// or single-quoted, or bare), its character references decoded, trimmed.
QString HtmlLineText(const QString& Line);
QString HtmlLineAttribute(const QString& Line, const QString& Name);
