// The hints of the "Go to Bookmark" items: a bookmark with a page thumbnail
// shows the thumbnail beside its title, address, last visit and the day it
// was added; one without keeps the item's ordinary hint; a bookmark that is
// gone says "Unavailable". The bookmark is read from the main database's
// Bookmarks table by its id (the item's tag). Plain painting on a QImage: the
// MiniBar shows the result (small_main.h URLsItemDrawHint).
#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QString>

#include <optional>

class TVelmDBTable;

struct TBookmarkHintData {
    QString Title;
    QString URL;
    double LastVisit = 0;
    double SubmitDate = 0;
    QByteArray ThumbImage;  // JPEG bytes; empty for none
};

// The bookmark of Id in Bookmarks (its current row moves); nothing when the
// table has no row of that id. The engine's errors reach the caller.
std::optional<TBookmarkHintData> ReadBookmarkHintData(TVelmDBTable& Bookmarks, int Id);

// The four lines: "Title: \t" + the title, "URL: \t" + the address (each cut
// to 50 characters and "..." when longer), "Visited: \t" and "Added: \t" with
// the date as text ("Never" for a date not after day 1), joined by "\r\n".
QString BookmarkHintText(const TBookmarkHintData& Bookmark);

// What the hint painter answers for one item.
struct TBookmarkHint {
    bool UseDefault = true;  // keep the item's ordinary hint
    QString Text;            // the plain hint when there is no picture
    QImage Bitmap;           // the painted hint, when there is one
};

// The thumbnail hint of Bookmark (see the file comment): the thumbnail at
// (5, 5) framed in the palette's button-shadow colour, the lines to its right
// from x = thumbnail width + 10 in the info-text colour on the info
// background; the bitmap is thumbnail width + text width + 20 wide and the
// larger of text height + 15 and thumbnail height + 10 high. A bookmark
// without a thumbnail keeps the default; a thumbnail that does not decode
// gives the plain hint "?".
TBookmarkHint PaintBookmarkHint(const TBookmarkHintData& Bookmark, const QFont& Font, const QPalette& Palette);
