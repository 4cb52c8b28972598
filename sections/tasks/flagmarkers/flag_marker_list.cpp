// The flag markers editor's rows and their save (see flag_marker_list.h).
#include "sections/tasks/flagmarkers/flag_marker_list.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"

#include <QBuffer>
#include <QByteArray>

#include <stdexcept>
#include <utility>

namespace {

// Holds the flag markers in memory while they are edited and writes them back in one pass. Load
// turns table rows and their icon bytes into list rows, and the editing steps change only those.
// Save then walks the list in order, locating, editing, deleting or appending through the given
// table object. Rows are addressed by list index throughout, so a deleted row is only marked, and
// the indexes of the others hold. Failures in Save surface as exceptions, which lets the caller
// roll back its transaction.
QByteArray queryBlob(const TVelmDBQuery& Query, const std::string& Column)
{
    std::unique_ptr<TStream> stream = Query.CreateBlobStream(Column, TBlobStreamMode::bmRead);
    if (!stream || stream->Size() <= 0)
        return {};
    QByteArray bytes(qsizetype(stream->Size()), Qt::Uninitialized);
    stream->Seek(0, TSeekOrigin::soBeginning);
    // The buffer starts uninitialised, so it is cut to the count really read. A short read then
    // leaves no random bytes at the end.
    bytes.resize(qsizetype(stream->Read(bytes.data(), bytes.size())));
    return bytes;
}

// A server answers a failed statement with False and its text on the
// database handle; the local engine throws by itself.
[[noreturn]] void refused(const TVelmDB& Database)
{
    throw std::runtime_error(Database.LastError.empty() ? std::string("The flag markers could not be saved.")
                                                        : Database.LastError);
}

bool locate(TVelmDB& Database, TVelmDBTable& Table, int Id)
{
    // Emptied first so that a text found after the failed search belongs to this search. False
    // therefore means that the row is gone, while a reported failure throws.
    Database.LastError.clear();
    if (Table.Locate("id", TVariant::FromInteger(Id)))
        return true;
    if (!Database.LastError.empty())
        refused(Database);
    return false;
}

// Fills and posts the current row. The caller must have called Edit or Append before, and Position
// is the row's place in the list, not a stored member.
void writeRow(TVelmDB& Database, TVelmDBTable& Table, const TFlagMarkerRow& Row, int Position)
{
    Table.SetAsWideString("Name", Row.Name);
    Table.SetAsInteger("Position", Position);
    Table.SetAsInteger("ShowOnHomePage", Row.ShowOnHomePage);
    Table.SetAsInteger("ImageIndex", Row.ImageIndex);
    // A row without an icon leaves customicon alone, so bytes that could not be decoded on loading
    // survive a save.
    if (!Row.Icon.isNull()) {
        const QByteArray bytes = IconFileBytes(Row.Icon);
        std::unique_ptr<TStream> stream = Table.CreateBlobStream("customicon", TBlobStreamMode::bmWrite);
        if (stream) {
            stream->Write(bytes.constData(), bytes.size());
            Table.StoreBlobStream("customicon", stream.get());
        }
    }
    // Cleared just before the post, so that refused reports this post's text and not an older one.
    Database.LastError.clear();
    if (!Table.Post())
        refused(Database);
}

}  // namespace

QByteArray IconFileBytes(const QImage& Icon)
{
    QByteArray bytes;
    if (Icon.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding may have left part of the file in the buffer, so it is emptied and the
    // caller gets either a whole icon or nothing.
    if (!Icon.save(&buffer, "ICO"))
        bytes.clear();
    return bytes;
}

QImage IconFromFileBytes(const QByteArray& Bytes)
{
    QImage icon;
    if (Bytes.isEmpty() || !icon.loadFromData(Bytes, "ICO"))
        return QImage();
    return icon;
}

void TFlagMarkerList::Load(TVelmDB* Database)
{
    // Both lists are emptied before the database is checked, so a call without one leaves an empty
    // list and not the previous rows.
    FRows.clear();
    FIcons.clear();
    if (!Database)
        return;
    TVelmDBQuery query(Database);
    query.GetSQL()->SetText("SELECT * FROM FlagMarkers ORDER BY Position;");
    query.Open();
    for (query.First(); !query.GetEof(); query.Next()) {
        TFlagMarkerRow row;
        row.Id = query.GetAsInteger("id");
        row.Name = query.GetAsWideString("Name");
        row.ShowOnHomePage = query.GetAsInteger("ShowOnHomePage");
        row.Icon = IconFromFileBytes(queryBlob(query, "customicon"));
        if (!row.Icon.isNull()) {
            // The index is derived from the icons found and not read from the table. With icons on
            // the first and third rows only, the three rows get 0, -1 and 1.
            row.ImageIndex = int(FIcons.size());
            FIcons.push_back(row.Icon);
        }
        FRows.push_back(std::move(row));
    }
    query.Close();
}

int TFlagMarkerList::Add()
{
    TFlagMarkerRow row;
    // With three rows, one of them hidden, the new row is "Flag 4" and its index is 3.
    row.Name = QStringLiteral("Flag %1").arg(Count() + 1);
    FRows.push_back(std::move(row));
    return Count() - 1;
}

void TFlagMarkerList::Rename(int Index, const QString& Name)
{
    if (Index >= 0 && Index < Count())
        FRows[size_t(Index)].Name = Name;
}

void TFlagMarkerList::SetIcon(int Index, const QImage& Icon)
{
    if (Index < 0 || Index >= Count() || Icon.isNull())
        return;
    TFlagMarkerRow& row = FRows[size_t(Index)];
    // Taken before the append, so it equals the new icon's place: with two icons in the list it is
    // 2. The row's former icon stays in the list, which keeps the other rows' indexes valid.
    row.ImageIndex = int(FIcons.size());
    row.Icon = Icon;
    FIcons.push_back(Icon);
}

void TFlagMarkerList::Delete(int Index)
{
    if (Index >= 0 && Index < Count())
        FRows[size_t(Index)].Hidden = true;
}

// A hidden neighbour takes part in the swap. In A, B (hidden), C, moving C up gives A, C, B and
// returns 1, although the visible order is still A, C.
int TFlagMarkerList::MoveUp(int Index)
{
    if (Index <= 0 || Index >= Count())
        return Index;
    std::swap(FRows[size_t(Index)], FRows[size_t(Index - 1)]);
    return Index - 1;
}

int TFlagMarkerList::MoveDown(int Index)
{
    // In an empty list Count() - 1 is -1, so every index is returned unchanged and no swap is
    // tried.
    if (Index < 0 || Index >= Count() - 1)
        return Index;
    std::swap(FRows[size_t(Index)], FRows[size_t(Index + 1)]);
    return Index + 1;
}

// The method is const, so appended rows keep Id -1 here. After a rollback another Save appends
// them again, which is right because their table rows are gone.
bool TFlagMarkerList::Save(TVelmDB& Database, TVelmDBTable& Table) const
{
    if (!Table.GetActive())
        return false;
    try {
        // Hidden rows use up a position too: A, B (hidden), C is stored with positions 0 and 2.
        // The gap does no harm, as loading only sorts by Position.
        for (int position = 0; position < Count(); ++position) {
            const TFlagMarkerRow& row = FRows[size_t(position)];
            if (row.Id > 0) {
                // A row deleted elsewhere meanwhile is not made again.
                if (!locate(Database, Table, row.Id))
                    continue;
                if (row.Hidden) {
                    Database.LastError.clear();
                    // False without an error text means that there was no row left to delete,
                    // which is the wanted state and is passed over.
                    if (!Table.LocateAndDelete("id", TVariant::FromInteger(row.Id)) && !Database.LastError.empty())
                        refused(Database);
                    continue;
                }
                Table.Edit();
                writeRow(Database, Table, row, position);
            } else if (!row.Hidden) {
                Table.Append();
                writeRow(Database, Table, row, position);
            }
        }
    } catch (...) {
        // The table object is left browsing, so its next user starts clean.
        try {
            // A failure of Cancel is swallowed so that the throw below passes on the first
            // exception, the one that explains the failed save.
            Table.Cancel();
        } catch (...) {
        }
        throw;
    }
    return true;
}
