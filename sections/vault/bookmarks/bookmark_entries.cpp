// The bookmark list's entries, columns and cards (see bookmark_entries.h).
#include "sections/vault/bookmarks/bookmark_entries.h"

#include "app/fulltext/item_texts.h"
#include "app/settings/app_options.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/collation/collation.h"
#include "foundation/controls/palette.h"
#include "foundation/utils/date_texts.h"
#include "platform/cardgrid/cardgrid_model.h"
#include "platform/dataset/streams.h"
#include "sections/finance/frame/rating_bands.h"
#include "sections/vault/bookmarks/bookmark_records.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

const TBookmarkColumnInfo bookmarkColumns[kBookmarkColumnCount] = {
    {"Flag Marker", "flag1", 20, true},          {"Title", "Title", 150, true},
    {"URL", "URL", 150, true},                   {"Mail", "Mail Address", 50, false},
    {"Start Date", "Start Date", 70, true},      {"Last Visited", "Last Visited", 70, true},
    {"Last Checked", "Last Checked", 70, false}, {"Expiry Date", "Expiry Date", 70, false},
    {"Rating", "Rating", 75, true},              {"Status", "Status", 75, true},
    {"Visits", "Visits", 50, true},
};

template <class TRows>
QByteArray bookmarkBlob(const TRows& Rows, const std::string& Name)
{
    std::unique_ptr<TStream> stream = Rows.CreateBlobStream(Name, TBlobStreamMode::bmRead);
    if (!stream || stream->Size() <= 0)
        return {};
    QByteArray bytes(qsizetype(stream->Size()), Qt::Uninitialized);
    stream->Seek(0, TSeekOrigin::soBeginning);
    bytes.resize(qsizetype(stream->Read(bytes.data(), bytes.size())));
    return bytes;
}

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
        *Thumbnail = bookmarkBlob(Rows, "ThumbImage");
    return entry;
}

int compareBookmarkText(const QString& A, const QString& B)
{
    return ruv::CompareTextW(reinterpret_cast<const char16_t*>(A.utf16()), int32_t(A.size()),
                             reinterpret_cast<const char16_t*>(B.utf16()), int32_t(B.size()), true);
}

template <class T>
int compareValues(T A, T B)
{
    return A < B ? -1 : (B < A ? 1 : 0);
}

QString dateText(double Value) { return Value > 1 ? DateTimeToDisplayText(Value) : QString(); }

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

QString BookmarkExpiryText(double ExpiryDate, TDateTime Today)
{
    if (ExpiryDate <= 1)
        return {};
    const int days = int(std::floor(ExpiryDate)) - int(std::floor(Today));
    QString remark;
    switch (days) {
    case 0: remark = QStringLiteral(" - Due today."); break;
    case 1: remark = QStringLiteral(" - Due tomorrow."); break;
    case -1: remark = QStringLiteral(" - Due yesterday."); break;
    default:
        remark = days > 0 ? QStringLiteral(" - Due in %1 days.").arg(days)
                          : QStringLiteral(" - Overdue by %1 days.").arg(-days);
    }
    return DateTimeToDisplayText(ExpiryDate) + remark;
}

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
    case 4: return dateText(Entry.SubmitDate);
    case 5: return dateText(Entry.LastVisit);
    case 6: return dateText(Entry.LastCheck);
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
    case 0: return compareBookmarkText(BookmarkCellText(A, 0, 0, FlagName), BookmarkCellText(B, 0, 0, FlagName));
    case 1: return compareBookmarkText(A.Title, B.Title);
    case 2: return compareBookmarkText(A.URL, B.URL);
    case 3: return compareBookmarkText(A.Email, B.Email);
    case 4: return compareValues(A.SubmitDate, B.SubmitDate);
    case 5: return compareValues(A.LastVisit, B.LastVisit);
    case 6: return compareValues(A.LastCheck, B.LastCheck);
    case 7: return compareValues(A.ExpiryDate, B.ExpiryDate);
    case 8: return compareValues(A.Flag2, B.Flag2);
    case 9: return compareValues(A.Status, B.Status);
    case 10: return compareValues(A.Flag3, B.Flag3);
    default: return 0;
    }
}

void ColorBookmarkCard(TcgCellObject& Card, const TBookmarkNodeData& Entry, const TBookmarkCardOptions& Options)
{
    if (IsItemColor(Entry.Flag5)) {
        const TColor color = TColor(uint32_t(Entry.Flag5));
        const TColor32 dark = TcgGridModel::PaletteColor(ShiftColor(color, -32));
        Card.HeaderColor = dark;
        Card.BorderColor = dark;
        Card.BodyColor = TcgGridModel::PaletteColor(color);
        return;
    }
    Card.HeaderColor = TcgGridModel::PaletteColor(ThemePalette.BtnFace);
    Card.BodyColor = TcgGridModel::PaletteColor(ThemePalette.Window);
    Card.BorderColor = Options.RatingColors && Options.Options
                           ? TcgGridModel::PaletteColor(RatingBandColor(*Options.Options, Entry.Flag2))
                           : TcgGridModel::PaletteColor(ThemePalette.BtnShadow);
}

TcgCellObject* AddBookmarkCard(TcgGridModel& Grid, TBookmarkNodeData& Entry, const QByteArray& Thumbnail,
                               const TBookmarkCardOptions& Options)
{
    TcgCellObject* card = Grid.AddCell(-1, -1);
    card->Number = Entry.Id;
    card->ID = QString::number(Entry.Id);
    card->Caption = Entry.Title;
    card->Notes = Entry.Comments;
    card->Height = 200;
    card->Width = Grid.DefCellWidth;
    card->BorderWidth = 1;
    card->ShowShadow = false;
    card->LineImages = Options.LineImages;
    card->HeaderImages = Options.FlagImages;
    card->HeaderImageIndex = Entry.FlagImageIndex;
    ColorBookmarkCard(*card, Entry, Options);
    const TColor32 link = TcgGridModel::PaletteColor(ThemePalette.Hyperlink);
    const struct {
        int Key;
        const char* Name;
        int Image;
        const QString& Text;
    } lines[] = {{0, "Email", 182, Entry.Email}, {1, "URL", 181, Entry.URL}};
    for (const auto& each : lines) {
        TcgCellData* line = card->AddCellData(each.Key);
        if (!line)
            continue;
        line->Kind = 1;
        line->Name = QString::fromLatin1(each.Name);
        line->Text = each.Text;
        line->TextColor = link;
        line->Images = Options.LineImages;
        line->ImageIndex = each.Image;
    }
    if (Options.ShowThumbnail && !Thumbnail.isEmpty()) {
        QImage picture;
        // Anything but a JPEG file leaves the card without a picture.
        if (Thumbnail.startsWith("\xFF\xD8") && picture.loadFromData(Thumbnail, "JPEG")) {
            card->Picture = picture.convertToFormat(QImage::Format_ARGB32);
            card->ShowPicture = true;
            card->PicturePosition = 0;
        }
    }
    Entry.Card = card;
    return card;
}
