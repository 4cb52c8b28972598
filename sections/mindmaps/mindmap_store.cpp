// One mind map's rows in and out of the database (see mindmap_store.h).
#include "sections/mindmaps/mindmap_store.h"

#include "sections/mindmaps/mindmap_descriptions.h"

#include "app/folders/folder_rows.h"
#include "data/front/velm_db.h"
#include "data/front/query_columns.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/utils/text_utils.h"
#include "platform/canvas/bitmap_file.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape_model.h"
#include "base/dataset/streams.h"

#include <QImage>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Column: a name, or a query's column found once.
template <class TRows, class TColumn>
QByteArray blobOf(const TRows& Rows, const TColumn& Column)
{
    // A missing stream and an empty one both give an empty array, so callers need a single isEmpty
    // test for "no picture".
    std::unique_ptr<TStream> stream = Rows.CreateBlobStream(Column, TBlobStreamMode::bmRead);
    if (!stream || stream->Size() <= 0)
        return {};
    QByteArray bytes(qsizetype(stream->Size()), Qt::Uninitialized);
    stream->Seek(0, TSeekOrigin::soBeginning);
    // The buffer starts uninitialised, so it is cut to the number of bytes Read delivered;
    // otherwise a short read would leave random bytes at the end.
    bytes.resize(qsizetype(stream->Read(bytes.data(), bytes.size())));
    return bytes;
}

// The row must already be in Edit or Append, and the caller posts it. With no bytes nothing is
// written to the stream, but the column is still stored from it.
void writeBlob(TVelmDBTable& Table, const std::string& Name, const QByteArray& Bytes)
{
    std::unique_ptr<TStream> stream = Table.CreateBlobStream(Name, TBlobStreamMode::bmWrite);
    stream->Seek(0, TSeekOrigin::soBeginning);
    // A short write throws, which in Save rolls the whole transaction back rather than keeping a
    // cut picture.
    if (!Bytes.isEmpty() && stream->Write(Bytes.constData(), Bytes.size()) != Bytes.size())
        throw EMindMapWriteFailed("A picture of the map could not be written.");
    Table.StoreBlobStream(Name, stream.get());
}

TColor32 colorOf(int32_t Stored)
{
    return static_cast<TColor32>(Stored);
}

// The bits are kept, not the number: 0xFFFF0000 is stored as -65536, and colorOf turns that back
// into the same colour.
int32_t storedColor(TColor32 Color)
{
    return static_cast<int32_t>(Color);
}

// Prefix "Title" writes TitleFontName, TitleFontSize and so on, the five columns
// TRecColumns::TFontColumns reads. A sixth would have to be added there and in TRowImage::Font as
// well.
void writeFont(TVelmDBTable& Table, const std::string& Prefix, const TmmFont& Font)
{
    Table.SetAsWideString(Prefix + "FontName", Font.Name);
    Table.SetAsInteger(Prefix + "FontSize", Font.Size);
    Table.SetAsWideString(Prefix + "FontStyle", FontStyleFlagsToLetters(uint8_t(Font.Style)));
    Table.SetAsInteger(Prefix + "FontCharSet", Font.Charset);
    Table.SetAsInteger(Prefix + "FontColor", storedColor(Font.Color));
}

}  // namespace

// The tables and the database are reached through pointers in FTables on each call, so they must
// outlive the store's use.
TMindMapStore::TMindMapStore(const TMindMapTables& Tables) : FTables(Tables) {}

// ---- Loading

bool TMindMapStore::Load(int MapId, TMindscapeModel& Canvas)
{
    // What the store remembers belongs to one map. Row ids left in RemovedCellIds or FAppended
    // from the map before would be deleted by a later Save or DropAppendedRows, and old row images
    // could make Save skip blocks.
    RemovedCellIds.clear();
    FAppended.clear();
    FExtras.clear();
    FStoredLinks.clear();
    Canvas.BeginUpdate();
    Canvas.Clear();
    bool found = false;
    try {
        TVelmDBTable& properties = *FTables.Properties;
        // With the table closed or no row for the map, Load returns False and the canvas is left
        // empty, since it was cleared above.
        if (properties.GetActive() && properties.Locate("MindMapId", TVariant::FromInteger(MapId))) {
            found = true;
            Canvas.CanvasColor = colorOf(properties.GetAsInteger("fCanvasBackColor"));
            Canvas.BackDrawMode = properties.GetAsInteger("fCanvasBackDrawMode");
            // Drawing the background follows from the picture and not from the stored
            // fCanvasBackDraw: it is switched on only when the bytes are there and decode.
            Canvas.BackDraw = false;
            const QByteArray picture = blobOf(properties, "fCanvasBackImage");
            if (!picture.isEmpty() && Canvas.BackImage.loadFromData(picture))
                Canvas.BackDraw = true;
            // The blocks come first, because loadConnectors looks up each connector's owner among
            // the canvas's cells.
            loadCells(MapId, Canvas);
            loadConnectors(MapId, Canvas);
        }
    } catch (...) {
        // Pairs the BeginUpdate above on the failing path too; without it the canvas would stay in
        // its update state. Blocks loaded before the failure remain on the canvas.
        Canvas.EndUpdate();
        throw;
    }
    Canvas.ConnectorPointsValid = false;
    Canvas.EndUpdate();
    return found;
}

namespace {

// The block columns a load reads, found once in the open result.
struct TRecColumns {
    // Plain values are TQueryColumn readers, while the memos and pictures are column handles,
    // because GetWideMemo and blobOf take a handle. The result must be open before this is built.
    explicit TRecColumns(const TVelmDBQuery& Rows)
        : Id(Rows, "id"), CellID(Rows, "CellID"), InternalId(Rows, "InternalId"), Top(Rows, "Top"),
          Left(Rows, "Left"), Width(Rows, "Width"), Height(Rows, "Height"), Visible(Rows, "Visible"),
          Locked(Rows, "Locked"), ShadowVisible(Rows, "ShadowVisible"), ShadowOffsetX(Rows, "ShadowOffsetX"),
          ShadowOffsetY(Rows, "ShadowOffsetY"), ShadowIntensity(Rows, "ShadowIntensity"),
          ShadowColor(Rows, "ShadowColor"), ShadowBlur(Rows, "ShadowBlur"), TitleFont(Rows, "Title"),
          TitleText(Rows, "TitleText"), DescriptionFont(Rows, "Description"), BackImageStyle(Rows, "BackImageStyle"),
          ShowBackImage(Rows, "ShowBackImage"), BorderColor(Rows, "BorderColor"), BorderWidth(Rows, "BorderWidth"),
          BorderVisible(Rows, "BorderVisible"), DescriptionVisible(Rows, "DescriptionVisible"),
          TitleVisible(Rows, "TitleVisible"), FooterVisible(Rows, "FooterVisible"),
          TitleBackground(Rows, "TitleBackground"), FooterBackground(Rows, "FooterBackground"),
          BodyBackground(Rows, "BodyBackground"), BodyBackgroundAlpha(Rows, "BodyBackgroundAlpha"),
          GroupIndex(Rows, "GroupIndex"), IconImageIndex(Rows, "IconImageIndex"),
          DescriptionText(Rows.ColumnByName("DescriptionText")), CommentsText(Rows.ColumnByName("CommentsText")),
          CustomIcon(Rows.ColumnByName("customicon")), BackImage(Rows.ColumnByName("fBackImage"))
    {
    }
    // One font's five columns by prefix. Prefix "Description" covers DescriptionFontName and its
    // fellows; the text in DescriptionText is a column of its own.
    struct TFontColumns {
        TFontColumns(const TVelmDBQuery& Rows, const std::string& Prefix)
            : Name(Rows, Prefix + "FontName"), Size(Rows, Prefix + "FontSize"), Style(Rows, Prefix + "FontStyle"),
              Charset(Rows, Prefix + "FontCharSet"), Color(Rows, Prefix + "FontColor")
        {
        }
        // The stored columns are what Font writes back.
        bool AsStored(const TmmFont& Font) const
        {
            // Only style and charset are compared, as Read can change just these two: a stored
            // charset of 300 is clamped to 255, so the row no longer counts as stored. Name, size
            // and colour are taken over as they are.
            return Style.AsWideString() == FontStyleFlagsToLetters(uint8_t(Font.Style)) &&
                   Charset.AsInteger() == Font.Charset;
        }
        bool AnyNull() const
        {
            // Name and style are left out, because an empty text may be stored as NULL by a save.
            return Size.IsNull() || Charset.IsNull() || Color.IsNull();
        }
        TmmFont Read() const
        {
            TmmFont font;
            font.Name = Name.AsWideString();
            font.Size = Size.AsInteger();
            font.Style = FontStyleLettersToFlags(Style.AsWideString());
            font.Charset = std::clamp(Charset.AsInteger(), 0, 255);
            font.Color = colorOf(Color.AsInteger());
            return font;
        }
        TQueryColumn Name, Size, Style, Charset, Color;
    };
    // The row's columns read back as a save writes them again: no NULL
    // number or flag (an empty text may read NULL: a save writes it so),
    // nothing the load changes.
    bool AsStored(const TmmObjectBase& Cell, int FlagId) const
    {
        // These are the number and flag columns that writeRecColumns writes. BackImageStyle and
        // ShowBackImage are missing on purpose of that match: a save does not write them, so a
        // NULL there cannot make a row differ.
        for (const TQueryColumn* scalar :
             {&InternalId, &Top, &Left, &Width, &Height, &Visible, &Locked, &ShadowVisible, &ShadowOffsetX,
              &ShadowOffsetY, &ShadowIntensity, &ShadowColor, &ShadowBlur, &BorderColor, &BorderWidth,
              &BorderVisible, &DescriptionVisible, &TitleVisible, &FooterVisible, &TitleBackground,
              &FooterBackground, &BodyBackground, &BodyBackgroundAlpha, &GroupIndex, &IconImageIndex})
            if (scalar->IsNull())
                return false;
        // The flag is compared after the load has judged it: a stored 7 that names no marker
        // became -1, so the row counts as changed and the next save writes -1. A stored 0 also
        // became -1 and is written again in the same way.
        return !TitleFont.AnyNull() && !DescriptionFont.AnyNull() && TitleFont.AsStored(Cell.TitleFont) &&
               DescriptionFont.AsStored(Cell.DescriptionFont) && IconImageIndex.AsInteger() == FlagId;
    }
    TQueryColumn Id, CellID, InternalId, Top, Left, Width, Height, Visible, Locked, ShadowVisible, ShadowOffsetX,
        ShadowOffsetY, ShadowIntensity, ShadowColor, ShadowBlur;
    TFontColumns TitleFont;
    TQueryColumn TitleText;
    TFontColumns DescriptionFont;
    TQueryColumn BackImageStyle, ShowBackImage, BorderColor, BorderWidth, BorderVisible, DescriptionVisible,
        TitleVisible, FooterVisible, TitleBackground, FooterBackground, BodyBackground, BodyBackgroundAlpha,
        GroupIndex, IconImageIndex;
    TVelmDBQuery::TColumn DescriptionText, CommentsText, CustomIcon, BackImage;
};

}  // namespace

void TMindMapStore::loadCells(int MapId, TMindscapeModel& Canvas)
{
    // The rows are read where they are stored, under one lock for the
    // walk, not from a copy of every row (memos and pictures included)
    // made first.
    TVelmDB& database = *FTables.Database;
    TVelmDBQuery rows(&database);
    // Only a local database is read in place; a server's result is walked as it was fetched.
    rows.SetReadInPlace(database.Kind() == dbkLocal);
    rows.GetSQL()->SetText("SELECT * FROM MindMapRecs WHERE MindMapId = :MapId");
    rows.ParamByName("MapId").SetAsInteger(MapId);
    rows.Open();
    const TRecColumns column(rows);
    QSet<QString> seen;
    // Held in an optional so that the batch can be ended by hand before the query is closed.
    std::optional<TVelmDBReadBatch> batch;
    batch.emplace(rows);
    for (rows.First(); !rows.GetEof(); rows.Next()) {
        TmmObjectBase* cell = Canvas.AddNoteBlock(column.Left.AsInteger(), column.Top.AsInteger());
        // A row that gets no block is passed over. Its row stays in the table, since Save deletes
        // only the ids in RemovedCellIds.
        if (!cell)
            continue;
        cell->RecordId = column.Id.AsInteger();
        cell->CellID = column.CellID.AsWideString();
        cell->InternalId = column.InternalId.AsInteger();
        RaiseInternalIdCounter(cell->InternalId);
        cell->Top = column.Top.AsInteger();
        cell->Left = column.Left.AsInteger();
        cell->Width = column.Width.AsInteger();
        cell->Height = column.Height.AsInteger();
        cell->Visible = column.Visible.AsBoolean();
        cell->Locked = column.Locked.AsBoolean();
        cell->ShadowVisible = column.ShadowVisible.AsBoolean();
        cell->ShadowOffsetX = column.ShadowOffsetX.AsInteger();
        cell->ShadowOffsetY = column.ShadowOffsetY.AsInteger();
        cell->ShadowIntensity = column.ShadowIntensity.AsInteger();
        cell->ShadowColor = colorOf(column.ShadowColor.AsInteger());
        cell->ShadowBlur = column.ShadowBlur.AsInteger();
        cell->TitleFont = column.TitleFont.Read();
        cell->TitleText = column.TitleText.AsWideString();
        cell->DescriptionFont = column.DescriptionFont.Read();
        // Read here but handed over only further down, once the fonts, colours and back picture
        // are in the cell: a plain text takes its look from them.
        const QString description = rows.GetWideMemo(column.DescriptionText);
        cell->CommentsText = rows.GetWideMemo(column.CommentsText);
        cell->BackImageStyle = column.BackImageStyle.AsInteger();
        cell->ShowBackImage = column.ShowBackImage.AsBoolean();
        cell->BorderColor = colorOf(column.BorderColor.AsInteger());
        cell->BorderWidth = static_cast<std::uint32_t>(column.BorderWidth.AsInteger());
        cell->BorderVisible = column.BorderVisible.AsBoolean();
        cell->DescriptionVisible = column.DescriptionVisible.AsBoolean();
        cell->TitleVisible = column.TitleVisible.AsBoolean();
        cell->FooterVisible = column.FooterVisible.AsBoolean();
        cell->TitleBackground = colorOf(column.TitleBackground.AsInteger());
        cell->FooterBackground = colorOf(column.FooterBackground.AsInteger());
        cell->BodyBackground = colorOf(column.BodyBackground.AsInteger());
        cell->BodyBackgroundAlpha = column.BodyBackgroundAlpha.AsInteger();
        cell->GroupIndex = column.GroupIndex.AsInteger();

        // The column holds the flag-marker id; one that names no flag
        // marker reads as no flag.
        TCellExtra& extra = FExtras[cell->CellID];
        const int stored = column.IconImageIndex.AsInteger();
        // Two numbers are kept apart: with a stored id of 7 that FlagImage maps to picture 2,
        // FlagId is 7 for saving and IconImageIndex is 2 for drawing.
        const int picture = stored > 0 && Calls.FlagImage ? Calls.FlagImage(stored) : -1;
        extra.FlagId = picture >= 0 ? stored : -1;
        cell->IconImageIndex = picture;
        cell->ImageIndex = 0;
        const QByteArray icon = blobOf(rows, column.CustomIcon);
        if (!icon.isEmpty() && Calls.AddCellIcon) {
            const int index = Calls.AddCellIcon(icon);
            // Index 0 stands for no icon of its own, so only a higher one is taken. The bytes are
            // kept beside it because iconToWrite needs both to write the icon back.
            if (index > 0) {
                cell->ImageIndex = index;
                extra.CustomIcon = icon;
            }
        }
        const QByteArray backPicture = blobOf(rows, column.BackImage);
        if (!backPicture.isEmpty())
            cell->BackImage.loadFromData(backPicture);

        // The choice has three ends. Stored text is kept unread only if the cell has an editor and
        // the canvas has OnReadDescription, as nothing could read it later otherwise. Without the
        // LoadDescription callback the raw text goes to DescriptionText, which is also what a save
        // then writes.
        if (description.startsWith(QLatin1String("<?xml"))) {
            // One our writer wrote whole is read when the block is first
            // shown or used; until its document changes a save keeps the
            // stored text. Any other is read now, and written afresh.
            if (cell->HasEditor() && Canvas.OnReadDescription && IsWholeWrittenDescription(description))
                cell->SetStoredDescription(description);
            else if (Calls.LoadDescription)
                Calls.LoadDescription(*cell, description);
            else
                cell->DescriptionText = description;
        } else if (cell->HasEditor() && Calls.LoadDescription) {
            Calls.LoadDescription(*cell, description);
        } else {
            cell->DescriptionText = description;
        }
        if (Calls.CellLoaded)
            Calls.CellLoaded(*cell);
        // A CellID met twice is written by every save, as before.
        const bool again = seen.contains(cell->CellID);
        seen.insert(cell->CellID);
        // Looked up again and not taken from extra, because CellLoaded has run in between and a
        // reference into the container need not survive an insert.
        TCellExtra& kept = FExtras[cell->CellID];
        // An empty Row means "write this block at the next save". The entry is shared by CellID,
        // so the second block of a doubled id empties the first one's image as well. FlagId and
        // the icon must be set before this line, since cellImage reads both.
        kept.Row = !again && column.AsStored(*cell, kept.FlagId) ? cellImage(MapId, *cell) : QByteArray();
    }
    // The batch is ended while the query it was made on is still open.
    batch.reset();
    rows.Close();
}

void TMindMapStore::loadConnectors(int MapId, TMindscapeModel& Canvas)
{
    // One query for the map; each row goes to the cell that owns it, in
    // the cells' list order and the rows' order within a cell.
    TVelmDB& database = *FTables.Database;
    TVelmDBQuery rows(&database);
    rows.SetReadInPlace(database.Kind() == dbkLocal);
    rows.GetSQL()->SetText("SELECT * FROM CellLinks WHERE MindMapId = :MapId");
    rows.ParamByName("MapId").SetAsInteger(MapId);
    rows.Open();
    QHash<QString, TmmObjectBase*> owners;
    // With a CellID on two blocks the first in the list owns the connectors.
    for (const auto& cell : Canvas.Cells)
        if (!owners.contains(cell->CellID))
            owners.insert(cell->CellID, cell.get());
    const TQueryColumn ownerCellID(rows, "OwnerCellID"), linkToId(rows, "LinkToId"), linkType(rows, "LinkType"),
        lineColor(rows, "LineColor"), lineWidth(rows, "LineWidth"), connectorType(rows, "ConnectorType"),
        staticFromPos(rows, "StaticFromPos"), iFromPos(rows, "iFromPos"), staticToPos(rows, "StaticToPos"),
        iToPos(rows, "iToPos"), toArrowHeadSize(rows, "ToArrowHeadSize"),
        toArrowHeadTailSize(rows, "ToArrowHeadTailSize"), toArrowHeadType(rows, "ToArrowHeadType"),
        toArrowColor(rows, "ToArrowColor"), fromArrowHeadSize(rows, "FromArrowHeadSize"),
        fromArrowHeadTailSize(rows, "FromArrowHeadTailSize"), fromArrowHeadType(rows, "FromArrowHeadType"),
        fromArrowColor(rows, "FromArrowColor");
    std::optional<TVelmDBReadBatch> batch;
    batch.emplace(rows);
    // The rows are as a save writes them again when every row became a
    // connector and none held a NULL.
    bool asStored = true;
    // The columns a save writes for a connector, apart from the map and the owner. A new connector
    // column belongs here, in connectorsImage and in writeConnectors.
    const TQueryColumn* const scalars[] = {&linkToId,      &linkType,          &lineColor,
                                           &lineWidth,     &connectorType,     &staticFromPos,
                                           &iFromPos,      &staticToPos,       &iToPos,
                                           &toArrowHeadSize, &toArrowHeadTailSize, &toArrowHeadType,
                                           &toArrowColor,  &fromArrowHeadSize, &fromArrowHeadTailSize,
                                           &fromArrowHeadType, &fromArrowColor};
    for (rows.First(); !rows.GetEof(); rows.Next()) {
        TmmObjectBase* owner = owners.value(ownerCellID.AsWideString());
        TmmConnector* connector = owner ? owner->AddConnector(linkToId.AsInteger()) : nullptr;
        // A connector without an owner on the canvas is not loaded. As it also spoils asStored,
        // the next save deletes all connector rows of the map and writes only the loaded ones.
        if (!connector) {
            asStored = false;
            continue;
        }
        // A NULL does not stop the connector from loading; it only makes the rows due for writing
        // again.
        for (const TQueryColumn* scalar : scalars)
            if (scalar->IsNull())
                asStored = false;
        connector->LinkType = linkType.AsInteger();
        connector->LineColor = colorOf(lineColor.AsInteger());
        connector->LineWidth = lineWidth.AsInteger();
        connector->ConnectorType = connectorType.AsInteger();
        connector->StaticFromPos = staticFromPos.AsBoolean();
        connector->iFromPos = iFromPos.AsInteger();
        connector->StaticToPos = staticToPos.AsBoolean();
        connector->iToPos = iToPos.AsInteger();
        connector->ToArrowHeadSize = toArrowHeadSize.AsInteger();
        connector->ToArrowHeadTailSize = toArrowHeadTailSize.AsInteger();
        connector->ToArrowHeadType = toArrowHeadType.AsInteger();
        connector->ToArrowColor = colorOf(toArrowColor.AsInteger());
        connector->FromArrowHeadSize = fromArrowHeadSize.AsInteger();
        connector->FromArrowHeadTailSize = fromArrowHeadTailSize.AsInteger();
        connector->FromArrowHeadType = fromArrowHeadType.AsInteger();
        connector->FromArrowColor = colorOf(fromArrowColor.AsInteger());
    }
    batch.reset();
    rows.Close();
    // An empty image is the mark for "not known to be stored", and Save tests for it before it
    // compares.
    FStoredLinks = asStored && cellIdsUnique(Canvas) ? connectorsImage(Canvas) : QByteArray();
}

// ---- Saving

void TMindMapStore::post(TVelmDBTable& Table)
{
    // Turns a refused Post into an exception, so that Save's single catch can undo everything.
    if (!Table.Post())
        throw EMindMapWriteFailed("The server did not store the change to " + Table.GetTableName() + ".");
}

void TMindMapStore::exec(const std::string& Sql, const char* Param, int Value)
{
    TVelmDB& database = *FTables.Database;
    // Cleared first, so an error left by an earlier statement is not taken for this one's. On
    // MySQL a failure is read from LastError after the call.
    database.LastError.clear();
    TVelmDBQuery query(&database);
    query.GetSQL()->SetText(Sql);
    query.ParamByName(Param).SetAsInteger(Value);
    query.ExecSQL();
    if (database.Kind() == dbkMySQL && !database.LastError.empty())
        throw EMindMapWriteFailed(database.LastError);
}

// All database work runs in one transaction, and what the store remembers as stored changes only
// after the commit. The removed rows go first, then the properties, the old connectors, and last
// the blocks with their connectors.
void TMindMapStore::Save(int MapId, const QString& Name, TMindscapeModel& Canvas)
{
    TVelmDB& database = *FTables.Database;
    // Blocks sharing a CellID share one row: every save writes them all.
    if (!cellIdsUnique(Canvas)) {
        // With the row images gone writeCell cannot skip a block, and with FStoredLinks empty the
        // connectors are replaced too.
        for (TCellExtra& extra : FExtras)
            extra.Row.clear();
        FStoredLinks.clear();
    }
    // Taken once and used twice: compared with what is stored, and after the commit moved into
    // FStoredLinks as the new stored state.
    QByteArray links = connectorsImage(Canvas);
    database.StartTransaction();
    try {
        for (int id : RemovedCellIds)
            exec("DELETE FROM MindMapRecs WHERE id = :Id", "Id", id);
        writeProperties(MapId, Name, Canvas);
        // The map's connector rows are replaced unless they hold every
        // connector as the save would write them again.
        const bool linksAsStored =
            !FStoredLinks.isEmpty() && FStoredLinks == links && storedLinkCount(MapId) == connectorCount(Canvas);
        // All or nothing: the rows are not matched one by one. The count catches rows changed in
        // the database since: with an equal image of 12 connectors but 11 rows left, everything is
        // written again. A canvas without blocks has an empty image, so it takes the delete as
        // well.
        if (!linksAsStored)
            exec("DELETE FROM CellLinks WHERE MindMapId = :MapId", "MapId", MapId);
        // Read after the removed rows are deleted, so that a removed row cannot make a remaining
        // CellID look doubled.
        const QHash<QString, int> storedCells = storedCellIds(MapId);
        for (const auto& cell : Canvas.Cells) {
            writeCell(MapId, *cell, storedCells);
            if (!linksAsStored)
                writeConnectors(MapId, *cell);
        }
        if (!database.Commit())
            throw EMindMapWriteFailed("The map could not be committed.");
    } catch (...) {
        // The list names rows that are about to be rolled back. The images in FExtras can stay,
        // since they still describe what was committed before.
        FWritten.clear();
        FStoredLinks.clear();
        // Ends an Edit or Append that the exception left open on any of the three tables, before
        // the transaction is undone.
        FTables.Properties->Cancel();
        FTables.Recs->Cancel();
        FTables.Links->Cancel();
        database.Rollback();
        throw;
    }
    // Only what was committed is stored.
    for (TWritten& written : FWritten) {
        // The entry points at the block itself, so no block may be removed between writeCell and
        // this loop.
        FExtras[written.Cell->CellID].Row = std::move(written.Row);
        if (written.Description)
            written.Cell->KeepStoredDescription(&*written.Description);
    }
    FWritten.clear();
    FStoredLinks = std::move(links);
    RemovedCellIds.clear();
    // The rows made by AppendCell now belong to the saved map, so DropAppendedRows must no longer
    // delete them.
    FAppended.clear();
}

// Writes the new block's row at once, without waiting for Save, so that the block has a RecordId.
// The id is noted in FAppended, by which DropAppendedRows can take the row back if the map is not
// saved. No row image is recorded here.
void TMindMapStore::AppendCell(int MapId, TmmObjectBase& Cell)
{
    TVelmDBTable& recs = *FTables.Recs;
    recs.Append();
    const QString description = Calls.SaveDescription && Cell.HasEditor() ? Calls.SaveDescription(Cell) : Cell.DescriptionText;
    WriteMindMapRecColumns(recs, MapId, Cell, FlagIdOf(Cell), description);
    try {
        post(recs);
    } catch (...) {
        // Leaves the table out of its append state before the error goes on to the caller.
        recs.Cancel();
        throw;
    }
    // The number exists only after the row was posted, so this cannot move above the post.
    Cell.RecordId = int(recs.GetLastAutoIncValue("id"));
    FAppended.push_back(Cell.RecordId);
}

void TMindMapStore::DropAppendedRows()
{
    TVelmDB& database = *FTables.Database;
    database.StartTransaction();
    try {
        for (int id : FAppended)
            exec("DELETE FROM MindMapRecs WHERE id = :Id", "Id", id);
        if (!database.Commit())
            throw EMindMapWriteFailed("The new blocks could not be taken back.");
    } catch (...) {
        database.Rollback();
        throw;
    }
    // Reached only after a commit; when the deletion fails the ids stay listed and the call can be
    // repeated.
    FAppended.clear();
}

void TMindMapStore::writeProperties(int MapId, const QString& Name, TMindscapeModel& Canvas)
{
    TVelmDBTable& properties = *FTables.Properties;
    if (properties.Locate("MindMapId", TVariant::FromInteger(MapId))) {
        properties.Edit();
    } else {
        // The row went missing: made again, so the drawn map is kept.
        properties.Append();
        // The map's id doubles as its folder id. The name is written only on this path; an
        // existing row keeps the name it has.
        properties.SetAsInteger("MindMapId", MapId);
        properties.SetAsInteger("FolderId", MapId);
        properties.SetAsWideString("Name", Name);
    }
    properties.SetAsInteger("fCanvasBackColor", storedColor(Canvas.CanvasColor));
    properties.SetAsInteger("fCanvasBackDrawMode", Canvas.BackDrawMode);
    properties.SetAsBoolean("fCanvasBackDraw", Canvas.BackDraw);
    // A canvas without a picture passes no bytes, and writeBlob still stores the column.
    writeBlob(properties, "fCanvasBackImage",
              Canvas.BackImage.width() > 0 ? BitmapFileBytes(Canvas.BackImage, 32) : QByteArray());
    post(properties);
}

namespace {

// The block's row columns; a null Description leaves that column as it is.
void writeRecColumns(TVelmDBTable& Recs, int MapId, const TmmObjectBase& Cell, int FlagId, const QString* Description)
{
    // Sets columns only: the caller has put the row into Edit or Append and posts it afterwards.
    // The list must agree with rowImage: a column written here but missing there would let
    // writeCell skip a block in which just that value changed.
    Recs.SetAsInteger("MindMapId", MapId);
    Recs.SetAsWideString("CellID", Cell.CellID);
    Recs.SetAsInteger("InternalId", Cell.InternalId);
    Recs.SetAsInteger("Top", Cell.Top);
    Recs.SetAsInteger("Left", Cell.Left);
    Recs.SetAsInteger("Width", Cell.Width);
    Recs.SetAsInteger("Height", Cell.Height);
    Recs.SetAsBoolean("Visible", Cell.Visible);
    Recs.SetAsBoolean("Locked", Cell.Locked);
    Recs.SetAsBoolean("ShadowVisible", Cell.ShadowVisible);
    Recs.SetAsInteger("ShadowOffsetX", Cell.ShadowOffsetX);
    Recs.SetAsInteger("ShadowOffsetY", Cell.ShadowOffsetY);
    Recs.SetAsInteger("ShadowIntensity", Cell.ShadowIntensity);
    Recs.SetAsInteger("ShadowColor", storedColor(Cell.ShadowColor));
    Recs.SetAsInteger("ShadowBlur", Cell.ShadowBlur);
    writeFont(Recs, "Title", Cell.TitleFont);
    Recs.SetAsWideString("TitleText", Cell.TitleText);
    writeFont(Recs, "Description", Cell.DescriptionFont);
    Recs.SetWideMemo("CommentsText", Cell.CommentsText);
    if (Description)
        Recs.SetWideMemo("DescriptionText", *Description);
    Recs.SetAsInteger("BorderColor", storedColor(Cell.BorderColor));
    Recs.SetAsInteger("BorderWidth", static_cast<int32_t>(Cell.BorderWidth));
    Recs.SetAsBoolean("BorderVisible", Cell.BorderVisible);
    Recs.SetAsBoolean("DescriptionVisible", Cell.DescriptionVisible);
    Recs.SetAsBoolean("TitleVisible", Cell.TitleVisible);
    Recs.SetAsBoolean("FooterVisible", Cell.FooterVisible);
    // The marker's id is stored, not the cell's IconImageIndex, which is only the picture found
    // for it at load.
    Recs.SetAsInteger("IconImageIndex", FlagId);
    Recs.SetAsInteger("TitleBackground", storedColor(Cell.TitleBackground));
    Recs.SetAsInteger("FooterBackground", storedColor(Cell.FooterBackground));
    Recs.SetAsInteger("BodyBackground", storedColor(Cell.BodyBackground));
    Recs.SetAsInteger("BodyBackgroundAlpha", Cell.BodyBackgroundAlpha);
    Recs.SetAsInteger("GroupIndex", Cell.GroupIndex);
}

// The values writeRecColumns writes but for the description, and the
// custom icon a save writes, as bytes: equal images write equal rows.
class TRowImage {
public:
    // Appends the four bytes as they lie in memory. That is enough because images are only
    // compared with each other inside the running program and are never stored.
    void Integer(int32_t Value) { FBytes.append(reinterpret_cast<const char*>(&Value), sizeof Value); }
    void Text(const QString& Value)
    {
        // The length goes first so that neighbouring texts cannot run together: "ab" and "c" would
        // otherwise give the same bytes as "a" and "bc".
        Integer(int32_t(Value.size()));
        FBytes.append(reinterpret_cast<const char*>(Value.utf16()), Value.size() * qsizetype(sizeof(char16_t)));
    }
    void Bytes(const QByteArray& Value)
    {
        Integer(int32_t(Value.size()));
        FBytes.append(Value);
    }
    void Font(const TmmFont& Font)
    {
        Text(Font.Name);
        Integer(Font.Size);
        Integer(uint8_t(Font.Style));
        Integer(Font.Charset);
        Integer(storedColor(Font.Color));
    }
    // Moves the bytes out, so this is the last call on an image.
    QByteArray Take() { return std::move(FBytes); }

private:
    QByteArray FBytes;
};

QByteArray rowImage(int MapId, const TmmObjectBase& Cell, int FlagId, const QByteArray* Icon)
{
    TRowImage image;
    // The order is free but must be the same for every image, as positions alone tell the values
    // apart: Top 10 with Left 20 has to differ from Top 20 with Left 10.
    for (int32_t value : {MapId, Cell.InternalId, Cell.Top, Cell.Left, Cell.Width, Cell.Height, int32_t(Cell.Visible),
                          int32_t(Cell.Locked), int32_t(Cell.ShadowVisible), Cell.ShadowOffsetX, Cell.ShadowOffsetY,
                          Cell.ShadowIntensity, storedColor(Cell.ShadowColor), Cell.ShadowBlur,
                          storedColor(Cell.BorderColor), static_cast<int32_t>(Cell.BorderWidth),
                          int32_t(Cell.BorderVisible), int32_t(Cell.DescriptionVisible), int32_t(Cell.TitleVisible),
                          int32_t(Cell.FooterVisible), FlagId, storedColor(Cell.TitleBackground),
                          storedColor(Cell.FooterBackground), storedColor(Cell.BodyBackground),
                          Cell.BodyBackgroundAlpha, Cell.GroupIndex})
        image.Integer(value);
    image.Text(Cell.CellID);
    image.Font(Cell.TitleFont);
    image.Text(Cell.TitleText);
    image.Font(Cell.DescriptionFont);
    image.Text(Cell.CommentsText);
    // The mark is written in both cases, so a block without an icon and one with an icon never
    // share an image.
    image.Integer(Icon != nullptr);
    if (Icon)
        image.Bytes(*Icon);
    return image.Take();
}

}  // namespace

void WriteMindMapRecColumns(TVelmDBTable& Recs, int MapId, const TmmObjectBase& Cell, int FlagId,
                            const QString& Description)
{
    writeRecColumns(Recs, MapId, Cell, FlagId, &Description);
}

const QByteArray* TMindMapStore::iconToWrite(const TmmObjectBase& Cell) const
{
    const auto extra = FExtras.constFind(Cell.CellID);
    // Needs both the picture index and the kept bytes. The pointer leads into FExtras, so it is to
    // be used before that container changes.
    if (Cell.ImageIndex > 0 && extra != FExtras.constEnd() && !extra->CustomIcon.isEmpty())
        return &extra->CustomIcon;
    return nullptr;
}

QByteArray TMindMapStore::cellImage(int MapId, const TmmObjectBase& Cell) const
{
    // The load and the save both build their image here; comparing them means something only as
    // long as they share this one way.
    return rowImage(MapId, Cell, FlagIdOf(Cell), iconToWrite(Cell));
}

void TMindMapStore::writeCell(int MapId, TmmObjectBase& Cell, const QHash<QString, int>& StoredCells)
{
    // A block whose row holds what the save would write again is left as
    // it is: its description as stored and every other column unchanged.
    const QString* stored = Cell.StoredDescription();
    // With an editor the description comes from its document; otherwise the cell's DescriptionText
    // is the source.
    const bool fromEditor = Calls.SaveDescription && Cell.HasEditor();
    QByteArray image = cellImage(MapId, Cell);
    const auto extra = FExtras.constFind(Cell.CellID);
    // Four things must agree: an image is known, it equals the new one, the block has a row id,
    // and the database still holds exactly that row for the CellID. A block with RecordId 42 whose
    // CellID is now missing, or sits on two rows, gets -1 from the lookup and is written.
    const bool rowAsStored = extra != FExtras.constEnd() && !extra->Row.isEmpty() && extra->Row == image &&
                             Cell.RecordId > 0 && StoredCells.value(Cell.CellID, -1) == Cell.RecordId;
    QString description;
    bool described = false;
    // Put off into a lambda, because producing the XML of a document is needless work for a block
    // whose text was never touched.
    const auto describe = [&] {
        description = fromEditor ? Calls.SaveDescription(Cell) : Cell.DescriptionText;
        described = true;
    };
    // As long as the editor was not made, the stored text is taken as current without producing
    // the document's text.
    bool keep = stored && fromEditor && !Cell.MadeEditor();
    if (!keep) {
        describe();
        // Once the editor exists the document may have changed, so its text is produced and
        // compared with the stored one; an editor that was merely opened can still come out equal.
        keep = stored && fromEditor && description == *stored;
    }
    if (rowAsStored && keep)
        return;

    TVelmDBTable& recs = *FTables.Recs;
    const bool found = recs.Locate("CellID", TVariant::FromWideString(Cell.CellID.toStdU16String()));
    int id = found ? recs.GetAsInteger("id") : -1;
    if (found)
        recs.Edit();
    else
        recs.Append();
    // A description still as stored keeps its stored bytes: it is neither
    // written out nor packed again. A row made again takes it whole.
    if (!found && keep) {
        // An appended row has no stored text to leave alone, so the description must be given. It
        // may not have been produced yet, if keep was decided without describe.
        keep = false;
        if (!described)
            describe();
    }
    // The null pointer makes writeRecColumns pass over the description while the other columns are
    // written.
    writeRecColumns(recs, MapId, Cell, FlagIdOf(Cell), keep ? nullptr : &description);
    if (const QByteArray* icon = iconToWrite(Cell))
        writeBlob(recs, "customicon", *icon);
    post(recs);
    if (!found)
        id = int(recs.GetLastAutoIncValue("id"));
    Cell.RecordId = id;
    // Only noted here. Save takes the image and the text over after the commit, so a rollback
    // cannot leave the store believing in a row that was undone.
    TWritten written{&Cell, std::move(image), std::nullopt};
    // The text is noted only when it came from the editor and was written now; a kept one is
    // already the cell's stored description.
    if (fromEditor && !keep)
        written.Description = std::move(description);
    FWritten.push_back(std::move(written));
}

// Maps each CellID to its row id for writeCell, which checks by it that a block's row is still
// there. A failed read throws: an empty result would otherwise make every row look missing.
QHash<QString, int> TMindMapStore::storedCellIds(int MapId)
{
    QHash<QString, int> ids;
    TVelmDB& database = *FTables.Database;
    TVelmDBQuery rows(&database);
    rows.SetReadInPlace(database.Kind() == dbkLocal);
    rows.GetSQL()->SetText("SELECT id, CellID FROM MindMapRecs WHERE MindMapId = :MapId");
    rows.ParamByName("MapId").SetAsInteger(MapId);
    database.LastError.clear();
    rows.Open();
    if (database.Kind() == dbkMySQL && !database.LastError.empty())
        throw EMindMapWriteFailed(database.LastError);
    const TQueryColumn id(rows, "id"), cellId(rows, "CellID");
    {
        const TVelmDBReadBatch batch(rows);
        for (rows.First(); !rows.GetEof(); rows.Next()) {
            // A CellID on two rows is no row a block can keep.
            const QString key = cellId.AsWideString();
            // Rows 12 and 15 with the same CellID leave -1, which equals no RecordId, so that
            // block is written. A third such row leaves -1 as well.
            ids.insert(key, ids.contains(key) ? -1 : id.AsInteger());
        }
    }
    rows.Close();
    return ids;
}

int TMindMapStore::storedLinkCount(int MapId)
{
    TVelmDB& database = *FTables.Database;
    TVelmDBQuery rows(&database);
    rows.GetSQL()->SetText("SELECT COUNT(*) AS n FROM CellLinks WHERE MindMapId = :MapId");
    rows.ParamByName("MapId").SetAsInteger(MapId);
    database.LastError.clear();
    rows.Open();
    if (database.Kind() == dbkMySQL && !database.LastError.empty())
        throw EMindMapWriteFailed(database.LastError);
    rows.First();
    // Without a result row the answer is -1, which no connector count equals, so Save replaces the
    // connectors.
    const int count = rows.GetEof() ? -1 : rows.GetAsInteger("n");
    rows.Close();
    return count;
}

// The canvas's side of the comparison with storedLinkCount.
int TMindMapStore::connectorCount(const TMindscapeModel& Canvas)
{
    int count = 0;
    for (const auto& cell : Canvas.Cells)
        count += int(cell->Connectors.size());
    return count;
}

// Row images and Save's skipping rest on one row per CellID; loadConnectors and Save ask here
// before they rely on it.
bool TMindMapStore::cellIdsUnique(const TMindscapeModel& Canvas)
{
    QSet<QString> ids;
    ids.reserve(qsizetype(Canvas.Cells.size()));
    for (const auto& cell : Canvas.Cells) {
        if (ids.contains(cell->CellID))
            return false;
        ids.insert(cell->CellID);
    }
    return true;
}

// Puts every connector into one byte string, block by block in list order. Blocks in another order
// give another image, and the connectors are then written again though none of them changed.
QByteArray TMindMapStore::connectorsImage(const TMindscapeModel& Canvas)
{
    TRowImage image;
    for (const auto& cell : Canvas.Cells) {
        // Each block's id and connector count come before its values, so a connector that moves
        // from one block to the next changes the image even if its own values stay the same.
        image.Text(cell->CellID);
        image.Integer(int32_t(cell->Connectors.size()));
        for (const auto& line : cell->Connectors)
            for (int32_t value :
                 {line->LinkToId, line->LinkType, storedColor(line->LineColor), line->LineWidth, line->ConnectorType,
                  int32_t(line->StaticFromPos), line->iFromPos, int32_t(line->StaticToPos), line->iToPos,
                  line->ToArrowHeadSize, line->ToArrowHeadTailSize, line->ToArrowHeadType,
                  storedColor(line->ToArrowColor), line->FromArrowHeadSize, line->FromArrowHeadTailSize,
                  line->FromArrowHeadType, storedColor(line->FromArrowColor)})
                image.Integer(value);
    }
    return image.Take();
}

// Only appends, so the map's old connector rows must be deleted first, as Save does; otherwise
// they would be doubled. The rows are written in the block's own order, which a later load keeps.
void TMindMapStore::writeConnectors(int MapId, const TmmObjectBase& Cell)
{
    TVelmDBTable& links = *FTables.Links;
    for (const auto& connector : Cell.Connectors) {
        links.Append();
        links.SetAsInteger("MindMapId", MapId);
        links.SetAsWideString("OwnerCellID", Cell.CellID);
        links.SetAsInteger("LinkToId", connector->LinkToId);
        links.SetAsInteger("LinkType", connector->LinkType);
        links.SetAsInteger("LineColor", storedColor(connector->LineColor));
        links.SetAsInteger("LineWidth", connector->LineWidth);
        links.SetAsInteger("ConnectorType", connector->ConnectorType);
        links.SetAsBoolean("StaticFromPos", connector->StaticFromPos);
        links.SetAsInteger("iFromPos", connector->iFromPos);
        links.SetAsBoolean("StaticToPos", connector->StaticToPos);
        links.SetAsInteger("iToPos", connector->iToPos);
        links.SetAsInteger("ToArrowHeadSize", connector->ToArrowHeadSize);
        links.SetAsInteger("ToArrowHeadTailSize", connector->ToArrowHeadTailSize);
        links.SetAsInteger("ToArrowHeadType", connector->ToArrowHeadType);
        links.SetAsInteger("ToArrowColor", storedColor(connector->ToArrowColor));
        links.SetAsInteger("FromArrowHeadSize", connector->FromArrowHeadSize);
        links.SetAsInteger("FromArrowHeadTailSize", connector->FromArrowHeadTailSize);
        links.SetAsInteger("FromArrowHeadType", connector->FromArrowHeadType);
        links.SetAsInteger("FromArrowColor", storedColor(connector->FromArrowColor));
        post(links);
    }
}

// Makes the next Save write everything: empty row images keep writeCell from skipping, the empty
// FStoredLinks has the connectors replaced, and without a stored text each description is produced
// anew.
void TMindMapStore::ForgetStoredRows(TMindscapeModel& Canvas)
{
    for (TCellExtra& extra : FExtras)
        extra.Row.clear();
    FStoredLinks.clear();
    for (const auto& cell : Canvas.Cells)
        cell->KeepStoredDescription(nullptr);
}

// ---- Blocks and maps going away

int TMindMapStore::FlagIdOf(const TmmObjectBase& Cell) const
{
    const auto extra = FExtras.constFind(Cell.CellID);
    // A block the store has no entry for counts as having no flag.
    return extra == FExtras.constEnd() ? -1 : extra->FlagId;
}

void TMindMapStore::SetFlagId(TmmObjectBase& Cell, int FlagId)
{
    // Sets the stored id and the drawn picture together, so they cannot disagree. An id of 0 or
    // less, or one FlagImage does not know, removes the flag.
    const int picture = FlagId > 0 && Calls.FlagImage ? Calls.FlagImage(FlagId) : -1;
    FExtras[Cell.CellID].FlagId = picture >= 0 && FlagId > 0 ? FlagId : -1;
    Cell.IconImageIndex = picture;
}

void TMindMapStore::SetCustomIcon(const TmmObjectBase& Cell, const QByteArray& Icon)
{
    // Keeps the bytes only. They are written by a save once the block's ImageIndex is above 0,
    // which is set elsewhere.
    FExtras[Cell.CellID].CustomIcon = Icon;
}

void TMindMapStore::RemoveCell(TMindscapeModel& Canvas, TmmObjectBase* Cell)
{
    const int index = Canvas.IndexOfCell(Cell);
    if (index < 0)
        return;
    // The row itself is deleted by the next Save. A block that was never stored has no id to list.
    if (Cell->RecordId > 0)
        RemovedCellIds.push_back(Cell->RecordId);
    // The canvas's pointers to the block and its connectors are dropped before the block goes,
    // since they would point at freed memory afterwards.
    if (Canvas.FocusedCell == Cell)
        Canvas.FocusedCell = nullptr;
    if (Canvas.HotCell == Cell)
        Canvas.HotCell = nullptr;
    if (Canvas.FocusedConnectorOwner == Cell) {
        Canvas.FocusedConnectorOwner = nullptr;
        Canvas.FocusedConnector = nullptr;
    }
    // Cleared without asking whose connector it is.
    Canvas.HotConnector = nullptr;
    // Must come before the erase, because it still reads the block's CellID. The canvas owns its
    // blocks, so Cell is not to be used after the next line.
    FExtras.remove(Cell->CellID);
    Canvas.Cells.erase(Canvas.Cells.begin() + index);
    Canvas.ConnectorPointsValid = false;
    Canvas.UpdateSelectedCount();
}

// Starts no transaction of its own, so undoing a half-done deletion is up to the caller. The map's
// properties row is not touched.
bool TMindMapStore::DeleteMapContent(int MapId, std::vector<int>& DeletedRecordIds)
{
    TVelmDB& database = *FTables.Database;
    try {
        TVelmDBQuery rows(&database);
        rows.GetSQL()->SetText("SELECT id FROM MindMapRecs WHERE MindMapId = :MapId");
        rows.ParamByName("MapId").SetAsInteger(MapId);
        database.LastError.clear();
        rows.Open();
        if (database.Kind() == dbkMySQL && !database.LastError.empty())
            return false;
        // The ids are gathered before anything is deleted: the related links are found by them,
        // and the caller gets them as the result.
        std::vector<int> ids;
        for (rows.First(); !rows.GetEof(); rows.Next())
            ids.push_back(rows.GetAsInteger("id"));
        rows.Close();
        // The blocks' related links go with them.
        database.LastError.clear();
        if (!DeleteLinkRows(database, LinkTypeOfItemTable("MindMapRecs"), ids))
            return false;
        exec("DELETE FROM CellLinks WHERE MindMapId = :MapId", "MapId", MapId);
        exec("DELETE FROM MindMapRecs WHERE MindMapId = :MapId", "MapId", MapId);
        // Filled only after every deletion went through; when False is returned the caller's list
        // is as it was.
        DeletedRecordIds = std::move(ids);
    } catch (const EMindMapWriteFailed&) {
        // Only the store's own write error becomes False; other exceptions pass on to the caller.
        return false;
    }
    return true;
}
