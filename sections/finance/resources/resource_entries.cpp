// The resources list's entries, columns and cards (see resource_entries.h).
#include "sections/finance/resources/resource_entries.h"

#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "platform/cardgrid/cardgrid_model.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/resources/resource_records.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns Resources rows into list entries, then gives their column texts, sort order and cards. A
// row comes in through ReadResourceEntry from a query or a table; after that the functions work on
// the entry without going back to the row. The column number links this table with the switches in
// ResourceCellText and CompareResourceColumn, so a column added or moved in one must be changed in
// the others and in the header's constants. The flag name is the one text fetched late, and it is
// cached in the entry.
const TResourceColumnInfo resourceColumns[kResourceColumnCount] = {
    {"Flag Marker", "flag1", 20, true, false},
    {"Name", "Name", 120, true, false},
    {"URL", "URL", 100, true, false},
    {"Mail", "Mail Address", 50, false, false},
    {"Start Date", "Start Date", 70, true, false},
    {"Last Visit", "Last Visit", 70, true, false},
    {"Last Check", "Last Check", 70, false, false},
    {"Expiry Date", "Expiry Date", 70, false, false},
    {"Rating", "Rating", 65, true, true},
    {"Description", "Description", 120, true, false},
    {"Serial/Ref Number", "Serial/Ref Number", 120, true, false},
    {"Location", "Location", 100, true, false},
    {"Contact", "Contact", 100, true, false},
    {"Current Level", "Current Level", 100, true, true},
    {"Current Value", "Current Value", 100, true, true},
    {"Type", "Type", 50, false, false},
    {"Category", "Category", 50, false, false},
    {"Status", "Status", 50, true, false},
};

// Both sources read the same columns the same way.
template <class TRows>
std::unique_ptr<TResourceNodeData> readEntry(const TRows& Rows, QByteArray* Thumbnail)
{
    // Fields with no column here, such as FlagImage, TypeName and CategoryName, keep their
    // defaults until the caller fills them.
    auto entry = std::make_unique<TResourceNodeData>();
    entry->Id = Rows.GetAsInteger("id");
    entry->FolderId = Rows.GetAsInteger("FolderId");
    entry->EntryID = Rows.GetAsWideString("EntryID");
    entry->Caption = Rows.GetAsWideString("Caption");
    entry->ShortDesc = Rows.GetAsWideString("ShortDesc");
    entry->SerialNum = Rows.GetAsWideString("SerialNum");
    entry->URL = Rows.GetAsWideString("URL");
    entry->StartDate = Rows.GetAsDateTime("StartDate");
    entry->LastVisit = Rows.GetAsDateTime("LastVisit");
    entry->LastCheck = Rows.GetAsDateTime("LastCheck");
    entry->FlagId = Rows.GetAsInteger("flag1");
    entry->Rating = Rows.GetAsInteger("flag2");
    entry->Visits = Rows.GetAsInteger("flag3");
    entry->Quantity = Rows.GetAsInteger("flag4");
    entry->Colour = Rows.GetAsInteger("flag5");
    entry->Email = Rows.GetAsWideString("Email");
    entry->ContactName = Rows.GetAsWideString("ContactName");
    entry->Location = Rows.GetAsWideString("Otherref1");
    entry->Status = Rows.GetAsInteger("Status");
    const double stock = Rows.GetAsFloat("InStock");
    // Converting NaN, infinity or a number beyond the int range to int is undefined in C++, hence
    // the check and the clamp. 2.5 becomes 3, and a stock that is not finite becomes 0.
    entry->CurrentLevel = std::isfinite(stock) ? int(std::clamp(std::round(stock), -2147483648.0, 2147483647.0)) : 0;
    // Uses the unrounded stock: 2.5 at a price of 4 gives 10, although the level beside it shows
    // 3.
    entry->CurrentValue = stock * Rows.GetAsFloat("Customvalue1");
    entry->ExpiryDate = Rows.GetAsDateTime("ExpiryDate");
    // Visible decides here whether the row has an icon: when false the index is -1, for which the
    // list model returns no picture.
    entry->UserImage = Rows.GetAsBoolean("Visible") ? Rows.GetAsInteger("ImageIndex") : -1;
    entry->TypeId = Rows.GetAsInteger("GenericType");
    entry->CategoryId = Rows.GetAsInteger("GenericCategory");
    entry->ItemType = Rows.GetAsInteger("ItemType");
    // The blob is fetched on request, which spares a list without pictures from loading them.
    if (Thumbnail)
        *Thumbnail = ItemBlobBytes(Rows, "ThumbImage");
    return entry;
}

}  // namespace

std::unique_ptr<TResourceNodeData> ReadResourceEntry(const TVelmDBQuery& Query, QByteArray* Thumbnail)
{
    // The query has to select the columns that readEntry names, since they are fetched by name.
    // Thumbnail may be null.
    return readEntry(Query, Thumbnail);
}

std::unique_ptr<TResourceNodeData> ReadResourceEntry(const TVelmDBTable& Table, QByteArray* Thumbnail)
{
    return readEntry(Table, Thumbnail);
}

const TResourceColumnInfo& ResourceColumnInfo(int Column)
{
    // Out-of-range numbers are clamped, so -1 gives the first column and 40 the last. A caller
    // that wants nothing for a bad column must check first, as headerData does.
    return resourceColumns[std::clamp(Column, 0, kResourceColumnCount - 1)];
}

QString ResourceCellText(TResourceNodeData& Entry, int Column, TDateTime Today,
                         const TResourceFlagNameLookup& FlagName)
{
    switch (Column) {
    case 0:
        // The lookup runs once per entry and its result is kept, even when empty. Without a lookup
        // function the name stays unknown, so a later call that has one can still fetch it. Code
        // that changes FlagId must reset FlagNameKnown, or the old name stays.
        if (!Entry.FlagNameKnown && FlagName) {
            Entry.FlagName = Entry.FlagId > 0 ? FlagName(Entry.FlagId) : QString();
            Entry.FlagNameKnown = true;
        }
        return Entry.FlagName;
    case 1: return Entry.Caption;
    case 2: return Entry.URL;
    case 3: return Entry.Email;
    case 4: return ItemDateText(Entry.StartDate);
    case 5: return ItemDateText(Entry.LastVisit);
    case 6: return ItemDateText(Entry.LastCheck);
    // Today matters for this column alone, which is why callers asking for column 0 can pass 0.
    case 7: return ItemExpiryText(Entry.ExpiryDate, Today);
    // 40 becomes "40%"; a negative rating shows nothing, while 0 shows "0%".
    case 8: return Entry.Rating >= 0 ? QStringLiteral("%1%").arg(Entry.Rating) : QString();
    case 9: return Entry.ShortDesc;
    case 10: return Entry.SerialNum;
    case 11: return Entry.Location;
    case 12: return Entry.ContactName;
    case 13: return QString::number(Entry.CurrentLevel);
    // Fifteen significant digits hide binary rounding noise, so 0.1 x 3 shows as 0.3, and trailing
    // zeros are dropped.
    case 14: return QString::number(Entry.CurrentValue, 'g', 15);
    case 15: return Entry.TypeName;
    case 16: return Entry.CategoryName;
    case 17: return ResourceStatusListText(Entry.Status);
    default: return {};
    }
}

int CompareResourceColumn(TResourceNodeData& A, TResourceNodeData& B, int Column,
                          const TResourceFlagNameLookup& FlagName)
{
    switch (Column) {
    // Sorts by the flag's name, not its id, and so may run the lookup for both entries and fill
    // their caches.
    case 0: return CompareItemText(ResourceCellText(A, 0, 0, FlagName), ResourceCellText(B, 0, 0, FlagName));
    case 1: return CompareItemText(A.Caption, B.Caption);
    case 2: return CompareItemText(A.URL, B.URL);
    case 3: return CompareItemText(A.Email, B.Email);
    case 4: return CompareItemValues(A.StartDate, B.StartDate);
    case 5: return CompareItemValues(A.LastVisit, B.LastVisit);
    case 6: return CompareItemValues(A.LastCheck, B.LastCheck);
    // Compares the stored dates; the text shown depends on today's date and would not sort by
    // time.
    case 7: return CompareItemValues(A.ExpiryDate, B.ExpiryDate);
    case 8: return CompareItemValues(A.Rating, B.Rating);
    case 9: return CompareItemText(A.ShortDesc, B.ShortDesc);
    case 10: return CompareItemText(A.SerialNum, B.SerialNum);
    case 11: return CompareItemText(A.Location, B.Location);
    case 12: return CompareItemText(A.ContactName, B.ContactName);
    // Compared as numbers, so 9 comes before 10, which the shown texts would reverse.
    case 13: return CompareItemValues(A.CurrentLevel, B.CurrentLevel);
    case 14: return CompareItemValues(A.CurrentValue, B.CurrentValue);
    case 15: return CompareItemText(A.TypeName, B.TypeName);
    case 16: return CompareItemText(A.CategoryName, B.CategoryName);
    // Orders by the status number, which need not match the alphabetical order of the texts shown.
    case 17: return CompareItemValues(A.Status, B.Status);
    // An unknown column makes entries equal.
    default: return 0;
    }
}

TcgCellObject* AddResourceCard(TcgGridModel& Grid, TResourceNodeData& Entry, const QByteArray& Thumbnail,
                               const TItemCardOptions& Options)
{
    // FlagImage, Colour and Rating are taken from the entry now, so they must be set before the
    // card is made.
    TcgCellObject* card = AddItemCard(Grid, Entry.Id, Entry.Caption, Entry.FlagImage, Entry.Colour, Entry.Rating, Options);
    AddItemCardLine(*card, 0, "Desc", Entry.ShortDesc, false, -1, Options);
    AddItemCardLine(*card, 1, "SerialNum", Entry.SerialNum, false, -1, Options);
    AddItemCardLine(*card, 2, "Contact", Entry.ContactName, false, -1, Options);
    AddItemCardLine(*card, 3, "Location", Entry.Location, false, -1, Options);
    AddItemCardLine(*card, 4, "Email", Entry.Email, true, 182, Options);
    AddItemCardLine(*card, 5, "URL", Entry.URL, true, 181, Options);
    // When pictures are off Thumbnail is ignored, so the caller may pass empty bytes.
    if (Options.ShowThumbnail)
        SetItemCardPicture(*card, Thumbnail);
    // The entry remembers the card without owning it; the pointer is good for as long as the grid
    // keeps the card.
    Entry.Card = card;
    return card;
}
