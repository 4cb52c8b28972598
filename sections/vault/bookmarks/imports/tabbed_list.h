// The tab-indented bookmark list: the one text every browser import is
// converted into before the bookmarks window reads it into folders and
// rows (bookmark_imports.h). One item a line, lines ended by CR LF, UTF-8:
// a line starts with as many tabs as its depth; a line whose text holds
// "://" or "www." is a bookmark (the address, the character 2, the title),
// any other line a folder (its name). The first line names the folder that
// receives the whole import.
//
// The writer keeps every line one line: tabs, line breaks and the other
// control characters inside a name, title or address become blanks, so a
// title can never shift the depth of what follows.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

inline constexpr QChar kTabbedListSeparator = QChar(2);

struct TTabbedLine {
    int Depth = 0;
    bool IsBookmark = false;
    QString Name;  // a folder line's text
    QString URL, Title;
};

class TTabbedListWriter {
public:
    explicit TTabbedListWriter(const QString& FirstLine);
    void Folder(int Depth, const QString& Name);
    void Bookmark(int Depth, const QString& URL, const QString& Title);
    // The list as written so far.
    const QByteArray& Bytes() const { return FBytes; }
    int Lines() const { return FLines; }

private:
    void line(int Depth, const QString& Text);
    QByteArray FBytes;
    int FLines = 0;
};

// One line (without its line end) as the reader takes it.
TTabbedLine ParseTabbedLine(const QString& Line);
// Every line of a list; each line is UTF-8, or Windows-1252 when it is not
// valid UTF-8. Empty lines are kept as folder lines of an empty name only
// when they are the first line; later empty lines are skipped.
std::vector<TTabbedLine> ReadTabbedList(const QByteArray& Bytes);

// The lines of outside text: split at CR LF, LF or CR, each decoded as
// UTF-8, or Windows-1252 when it is not valid UTF-8; a leading UTF-8
// byte-order mark dropped.
std::vector<QString> DecodeTextLines(const QByteArray& Bytes);

// The address schemes the browser imports take: "http://", "https://" and
// "ftp://" in any letter case, after blanks are trimmed.
bool IsImportedBookmarkAddress(const QString& URL);
