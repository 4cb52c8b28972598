// The bookmarks window's list entries (TBookmarkNodeData), one per listed
// Bookmarks row, read alike from the window's query and from the data
// module's table object; the eleven columns' texts and orders; and the
// bookmark's card with its two link lines and thumbnail.
#pragma once

#include "base/datetime/datetime.h"
#include "sections/finance/frame/item_entry_texts.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class TcgCellObject;
class TcgGridModel;
class TVelmDBQuery;
class TVelmDBTable;
class TVelmPngImageList;
struct TAppOptions;

inline constexpr int kBookmarkColumnCount = 11;
inline constexpr int kBookmarkUrlColumn = 2;
inline constexpr int kBookmarkRatingColumn = 8;

struct TBookmarkNodeData {
    QString FlagName;               // looked up when first shown; empty again when the flag changes
    bool FlagNameKnown = false;
    TcgCellObject* Card = nullptr;  // the grid's
    int FlagImageIndex = -1;
    int Id = 0, FolderId = 0;
    QString EntryID, Title, URL;
    double SubmitDate = 0, LastVisit = 0, LastCheck = 0;
    int Flag1 = 0, Flag2 = -1, Flag3 = 0, Flag4 = 0, Flag5 = 0;
    QString Email;
    int Status = 0;
    double ExpiryDate = 0;
    QString Comments;  // plain text
};

// The current row of Query or Table; the thumbnail's bytes into *Thumbnail
// when asked (nothing read otherwise). The comments (a memo, read on its
// own) are read only WithComments: a list without cards never shows them.
std::unique_ptr<TBookmarkNodeData> ReadBookmarkEntry(const TVelmDBQuery& Query, QByteArray* Thumbnail,
                                                     bool WithComments = true);
std::unique_ptr<TBookmarkNodeData> ReadBookmarkEntry(const TVelmDBTable& Table, QByteArray* Thumbnail,
                                                     bool WithComments = true);

// Comments as plain text: a document (beginning "<?xml") as the text it
// holds, anything else as it is.
QString BookmarkPlainComments(const QString& Comments);

struct TBookmarkColumnInfo {
    const char* Caption;
    const char* Hint;
    int Width;
    bool Visible;
};
const TBookmarkColumnInfo& BookmarkColumnInfo(int Column);

// The expiry column: the date, then the remark counted in whole days from
// Today (" - Due today.", " - Overdue by 3 days.", ...); empty for no date.
QString BookmarkExpiryText(double ExpiryDate, TDateTime Today);

using TBookmarkFlagNameLookup = std::function<QString(int FlagId)>;
// The text of Column as the list shows it; column 0 the flag's name.
QString BookmarkCellText(TBookmarkNodeData& Entry, int Column, TDateTime Today, const TBookmarkFlagNameLookup& FlagName);
// Negative when A sorts before B in Column (text through the collation
// service, case ignored; dates and numbers by value).
int CompareBookmarkColumn(TBookmarkNodeData& A, TBookmarkNodeData& B, int Column,
                          const TBookmarkFlagNameLookup& FlagName);

using TBookmarkCardOptions = TItemCardOptions;
// Makes Entry's card in Grid: caption the title, the plain comments below,
// the lines "Email" and "URL" as links, colours by the item colour; the
// thumbnail (a JPEG that decodes) as its picture when asked.
TcgCellObject* AddBookmarkCard(TcgGridModel& Grid, TBookmarkNodeData& Entry, const QByteArray& Thumbnail,
                               const TBookmarkCardOptions& Options);
// The card's colours for Entry (after its colour or rating changed).
void ColorBookmarkCard(TcgCellObject& Card, const TBookmarkNodeData& Entry, const TBookmarkCardOptions& Options);
