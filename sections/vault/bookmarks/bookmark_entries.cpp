// The bookmark list's entries, columns and cards (see bookmark_entries.h).
#include "sections/vault/bookmarks/bookmark_entries.h"

#include "app/fulltext/item_texts.h"
#include "app/settings/app_options.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "platform/cardgrid/cardgrid_model.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/frame/rating_bands.h"
#include "sections/vault/bookmarks/bookmark_records.h"


#include <algorithm>

namespace {

const TBookmarkColumnInfo bookmarkColumns[kBookmarkColumnCount] = {
    {"Flag Marker", "flag1", 20, true},          {"Title", "Title", 150, true},
    {"URL", "URL", 150, true},                   {"Mail", "Mail Address", 50, false},
    {"Start Date", "Start Date", 70, true},      {"Last Visited", "Last Visited", 70, true},
    {"Last Checked", "Last Checked", 70, false}, {"Expiry Date", "Expiry Date", 70, false},
    {"Rating", "Rating", 75, true},              {"Status", "Status", 75, true},
    {"Visits", "Visits", 50, true},
};

// Both sources read the same columns the same way.
template <class TRows>
std::unique_ptr<TBookmarkNodeData> readEntry(const TRows& Rows, QByteArray* Thumbnail, bool WithComments)
{
    auto entry = std::make_unique<TBookmarkNodeData>();
    entry->Id = Rows.GetAsInteger("id");
    entry->FolderId = Rows.GetAsInteger("FolderId");
    entry->EntryID = Rows.GetAsWideString("EntryID");
    entry->Title = Rows.GetAsWideString("Title");
    entry->URL = Rows.GetAsWideString("URL");
    entry->SubmitDate = Rows.GetAsDateTime("SubmitDate");
    entry->LastVisit = Rows.GetAsDateTime("LastVisit");
    entry->LastCheck = Rows.GetAsDateTime("LastCheck");
    entry->Flag1 = Rows.GetAsInteger("flag1");
    entry->Flag2 = Rows.GetAsInteger("flag2");
    entry->Flag3 = Rows.GetAsInteger("flag3");
    entry->Flag4 = Rows.GetAsInteger("flag4");
    entry->Flag5 = Rows.GetAsInteger("flag5");
    entry->Email = Rows.GetAsWideString("Email");
    entry->Status = Rows.GetAsInteger("Status");
    entry->ExpiryDate = Rows.GetAsDateTime("ExpiryDate");
    if (WithComments)
        entry->Comments = BookmarkPlainComments(Rows.GetWideMemo("Comments"));
    if (Thumbnail)
        *Thumbnail = ItemBlobBytes(Rows, "ThumbImage");
    return entry;
}

}  // namespace

std::unique_ptr<TBookmarkNodeData> ReadBookmarkEntry(const TVelmDBQuery& Query, QByteArray* Thumbnail,
                                                     bool WithComments)
{
    return readEntry(Query, Thumbnail, WithComments);
}

std::unique_ptr<TBookmarkNodeData> ReadBookmarkEntry(const TVelmDBTable& Table, QByteArray* Thumbnail,
                                                     bool WithComments)
{
    return readEntry(Table, Thumbnail, WithComments);
}

QString BookmarkPlainComments(const QString& Comments)
{
    // The document form keeps its text in attributes: the rich-text layer
    // reads it, tags alone would leave nothing.
    return Comments.startsWith(QLatin1String("<?xml")) ? DocumentBodyText(Comments.toUtf8()).simplified() : Comments;
}

const TBookmarkColumnInfo& BookmarkColumnInfo(int Column)
{
    return bookmarkColumns[std::clamp(Column, 0, kBookmarkColumnCount - 1)];
}

QString BookmarkExpiryText(double ExpiryDate, TDateTime Today) { return ItemExpiryText(ExpiryDate, Today); }

QString BookmarkCellText(TBookmarkNodeData& Entry, int Column, TDateTime Today, const TBookmarkFlagNameLookup& FlagName)
{
    switch (Column) {
    case 0:
        if (!Entry.FlagNameKnown && FlagName) {
            Entry.FlagName = Entry.Flag1 > 0 ? FlagName(Entry.Flag1) : QString();
            Entry.FlagNameKnown = true;
        }
        return Entry.FlagName;
    case 1: return Entry.Title;
    case 2: return Entry.URL;
    case 3: return Entry.Email;
    case 4: return ItemDateText(Entry.SubmitDate);
    case 5: return ItemDateText(Entry.LastVisit);
    case 6: return ItemDateText(Entry.LastCheck);
    case 7: return BookmarkExpiryText(Entry.ExpiryDate, Today);
    case 8: return Entry.Flag2 >= 0 ? QStringLiteral("%1%").arg(Entry.Flag2) : QString();
    case 9: return BookmarkStatusText(Entry.Status);
    case 10: return QString::number(Entry.Flag3);
    default: return {};
    }
}

int CompareBookmarkColumn(TBookmarkNodeData& A, TBookmarkNodeData& B, int Column,
                          const TBookmarkFlagNameLookup& FlagName)
{
    switch (Column) {
    case 0: return CompareItemText(BookmarkCellText(A, 0, 0, FlagName), BookmarkCellText(B, 0, 0, FlagName));
    case 1: return CompareItemText(A.Title, B.Title);
    case 2: return CompareItemText(A.URL, B.URL);
    case 3: return CompareItemText(A.Email, B.Email);
    case 4: return CompareItemValues(A.SubmitDate, B.SubmitDate);
    case 5: return CompareItemValues(A.LastVisit, B.LastVisit);
    case 6: return CompareItemValues(A.LastCheck, B.LastCheck);
    case 7: return CompareItemValues(A.ExpiryDate, B.ExpiryDate);
    case 8: return CompareItemValues(A.Flag2, B.Flag2);
    case 9: return CompareItemValues(A.Status, B.Status);
    case 10: return CompareItemValues(A.Flag3, B.Flag3);
    default: return 0;
    }
}

void ColorBookmarkCard(TcgCellObject& Card, const TBookmarkNodeData& Entry, const TBookmarkCardOptions& Options)
{
    ColorItemCard(Card, Entry.Flag5, Entry.Flag2, Options.RatingColors, Options.Options);
}

TcgCellObject* AddBookmarkCard(TcgGridModel& Grid, TBookmarkNodeData& Entry, const QByteArray& Thumbnail,
                               const TBookmarkCardOptions& Options)
{
    TcgCellObject* card = AddItemCard(Grid, Entry.Id, Entry.Title, Entry.FlagImageIndex, Entry.Flag5, Entry.Flag2, Options);
    card->Notes = Entry.Comments;
    AddItemCardLine(*card, 0, "Email", Entry.Email, true, 182, Options);
    AddItemCardLine(*card, 1, "URL", Entry.URL, true, 181, Options);
    // Anything but a JPEG file leaves the card without a picture.
    if (Options.ShowThumbnail)
        SetItemCardPicture(*card, Thumbnail);
    Entry.Card = card;
    return card;
}
