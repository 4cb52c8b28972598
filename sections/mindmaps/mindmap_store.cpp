// One mind map's rows in and out of the database (see mindmap_store.h).
#include "sections/mindmaps/mindmap_store.h"

#include "app/folders/folder_rows.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/utils/text_utils.h"
#include "platform/canvas/bitmap_file.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape_model.h"
#include "base/dataset/streams.h"

#include <QImage>

#include <algorithm>

namespace {

template <class TRows>
QByteArray blobOf(const TRows& Rows, const std::string& Name)
{
    std::unique_ptr<TStream> stream = Rows.CreateBlobStream(Name, TBlobStreamMode::bmRead);
    if (!stream || stream->Size() <= 0)
        return {};
    QByteArray bytes(qsizetype(stream->Size()), Qt::Uninitialized);
    stream->Seek(0, TSeekOrigin::soBeginning);
    bytes.resize(qsizetype(stream->Read(bytes.data(), bytes.size())));
    return bytes;
}

void writeBlob(TVelmDBTable& Table, const std::string& Name, const QByteArray& Bytes)
{
    std::unique_ptr<TStream> stream = Table.CreateBlobStream(Name, TBlobStreamMode::bmWrite);
    stream->Seek(0, TSeekOrigin::soBeginning);
    if (!Bytes.isEmpty() && stream->Write(Bytes.constData(), Bytes.size()) != Bytes.size())
        throw EMindMapWriteFailed("A picture of the map could not be written.");
    Table.StoreBlobStream(Name, stream.get());
}

TColor32 colorOf(int32_t Stored)
{
    return static_cast<TColor32>(Stored);
}

int32_t storedColor(TColor32 Color)
{
    return static_cast<int32_t>(Color);
}

template <class TRows>
TmmFont fontOf(const TRows& Rows, const std::string& Prefix)
{
    TmmFont font;
    font.Name = Rows.GetAsWideString(Prefix + "FontName");
    font.Size = Rows.GetAsInteger(Prefix + "FontSize");
    font.Style = FontStyleLettersToFlags(Rows.GetAsWideString(Prefix + "FontStyle"));
    font.Charset = std::clamp(Rows.GetAsInteger(Prefix + "FontCharSet"), 0, 255);
    font.Color = colorOf(Rows.GetAsInteger(Prefix + "FontColor"));
    return font;
}

void writeFont(TVelmDBTable& Table, const std::string& Prefix, const TmmFont& Font)
{
    Table.SetAsWideString(Prefix + "FontName", Font.Name);
    Table.SetAsInteger(Prefix + "FontSize", Font.Size);
    Table.SetAsWideString(Prefix + "FontStyle", FontStyleFlagsToLetters(uint8_t(Font.Style)));
    Table.SetAsInteger(Prefix + "FontCharSet", Font.Charset);
    Table.SetAsInteger(Prefix + "FontColor", storedColor(Font.Color));
}

}  // namespace

TMindMapStore::TMindMapStore(const TMindMapTables& Tables) : FTables(Tables) {}

// ---- Loading

bool TMindMapStore::Load(int MapId, TMindscapeModel& Canvas)
{
    RemovedCellIds.clear();
    FAppended.clear();
    FExtras.clear();
    Canvas.BeginUpdate();
    Canvas.Clear();
    bool found = false;
    try {
        TVelmDBTable& properties = *FTables.Properties;
        if (properties.GetActive() && properties.Locate("MindMapId", TVariant::FromInteger(MapId))) {
            found = true;
            Canvas.CanvasColor = colorOf(properties.GetAsInteger("fCanvasBackColor"));
            Canvas.BackDrawMode = properties.GetAsInteger("fCanvasBackDrawMode");
            Canvas.BackDraw = false;
            const QByteArray picture = blobOf(properties, "fCanvasBackImage");
            if (!picture.isEmpty() && Canvas.BackImage.loadFromData(picture))
                Canvas.BackDraw = true;
            loadCells(MapId, Canvas);
            loadConnectors(MapId, Canvas);
        }
    } catch (...) {
        Canvas.EndUpdate();
        throw;
    }
    Canvas.ConnectorPointsValid = false;
    Canvas.EndUpdate();
    return found;
}

void TMindMapStore::loadCells(int MapId, TMindscapeModel& Canvas)
{
    TVelmDBQuery rows(FTables.Database);
    rows.GetSQL()->SetText("SELECT * FROM MindMapRecs WHERE MindMapId = :MapId");
    rows.ParamByName("MapId").SetAsInteger(MapId);
    rows.Open();
    for (rows.First(); !rows.GetEof(); rows.Next()) {
        TmmObjectBase* cell = Canvas.AddNoteBlock(rows.GetAsInteger("Left"), rows.GetAsInteger("Top"));
        if (!cell)
            continue;
        cell->RecordId = rows.GetAsInteger("id");
        cell->CellID = rows.GetAsWideString("CellID");
        cell->InternalId = rows.GetAsInteger("InternalId");
        RaiseInternalIdCounter(cell->InternalId);
        cell->Top = rows.GetAsInteger("Top");
        cell->Left = rows.GetAsInteger("Left");
        cell->Width = rows.GetAsInteger("Width");
        cell->Height = rows.GetAsInteger("Height");
        cell->Visible = rows.GetAsBoolean("Visible");
        cell->Locked = rows.GetAsBoolean("Locked");
        cell->ShadowVisible = rows.GetAsBoolean("ShadowVisible");
        cell->ShadowOffsetX = rows.GetAsInteger("ShadowOffsetX");
        cell->ShadowOffsetY = rows.GetAsInteger("ShadowOffsetY");
        cell->ShadowIntensity = rows.GetAsInteger("ShadowIntensity");
        cell->ShadowColor = colorOf(rows.GetAsInteger("ShadowColor"));
        cell->ShadowBlur = rows.GetAsInteger("ShadowBlur");
        cell->TitleFont = fontOf(rows, "Title");
        cell->TitleText = rows.GetAsWideString("TitleText");
        cell->DescriptionFont = fontOf(rows, "Description");
        const QString description = rows.GetWideMemo("DescriptionText");
        cell->CommentsText = rows.GetWideMemo("CommentsText");
        cell->BackImageStyle = rows.GetAsInteger("BackImageStyle");
        cell->ShowBackImage = rows.GetAsBoolean("ShowBackImage");
        cell->BorderColor = colorOf(rows.GetAsInteger("BorderColor"));
        cell->BorderWidth = static_cast<std::uint32_t>(rows.GetAsInteger("BorderWidth"));
        cell->BorderVisible = rows.GetAsBoolean("BorderVisible");
        cell->DescriptionVisible = rows.GetAsBoolean("DescriptionVisible");
        cell->TitleVisible = rows.GetAsBoolean("TitleVisible");
        cell->FooterVisible = rows.GetAsBoolean("FooterVisible");
        cell->TitleBackground = colorOf(rows.GetAsInteger("TitleBackground"));
        cell->FooterBackground = colorOf(rows.GetAsInteger("FooterBackground"));
        cell->BodyBackground = colorOf(rows.GetAsInteger("BodyBackground"));
        cell->BodyBackgroundAlpha = rows.GetAsInteger("BodyBackgroundAlpha");
        cell->GroupIndex = rows.GetAsInteger("GroupIndex");

        // The column holds the flag-marker id; one that names no flag
        // marker reads as no flag.
        TCellExtra& extra = FExtras[cell->CellID];
        const int stored = rows.GetAsInteger("IconImageIndex");
        const int picture = stored > 0 && Calls.FlagImage ? Calls.FlagImage(stored) : -1;
        extra.FlagId = picture >= 0 ? stored : -1;
        cell->IconImageIndex = picture;
        cell->ImageIndex = 0;
        const QByteArray icon = blobOf(rows, "customicon");
        if (!icon.isEmpty() && Calls.AddCellIcon) {
            const int index = Calls.AddCellIcon(icon);
            if (index > 0) {
                cell->ImageIndex = index;
                extra.CustomIcon = icon;
            }
        }
        const QByteArray backPicture = blobOf(rows, "fBackImage");
        if (!backPicture.isEmpty())
            cell->BackImage.loadFromData(backPicture);

        if (description.startsWith(QLatin1String("<?xml"))) {
            if (Calls.LoadDescription)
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
    }
    rows.Close();
}

void TMindMapStore::loadConnectors(int MapId, TMindscapeModel& Canvas)
{
    // One query for the map; each row goes to the cell that owns it, in
    // the cells' list order and the rows' order within a cell.
    TVelmDBQuery rows(FTables.Database);
    rows.GetSQL()->SetText("SELECT * FROM CellLinks WHERE MindMapId = :MapId");
    rows.ParamByName("MapId").SetAsInteger(MapId);
    rows.Open();
    QHash<QString, TmmObjectBase*> owners;
    for (const auto& cell : Canvas.Cells)
        if (!owners.contains(cell->CellID))
            owners.insert(cell->CellID, cell.get());
    for (rows.First(); !rows.GetEof(); rows.Next()) {
        TmmObjectBase* owner = owners.value(rows.GetAsWideString("OwnerCellID"));
        if (!owner)
            continue;
        TmmConnector* connector = owner->AddConnector(rows.GetAsInteger("LinkToId"));
        if (!connector)
            continue;
        connector->LinkType = rows.GetAsInteger("LinkType");
        connector->LineColor = colorOf(rows.GetAsInteger("LineColor"));
        connector->LineWidth = rows.GetAsInteger("LineWidth");
        connector->ConnectorType = rows.GetAsInteger("ConnectorType");
        connector->StaticFromPos = rows.GetAsBoolean("StaticFromPos");
        connector->iFromPos = rows.GetAsInteger("iFromPos");
        connector->StaticToPos = rows.GetAsBoolean("StaticToPos");
        connector->iToPos = rows.GetAsInteger("iToPos");
        connector->ToArrowHeadSize = rows.GetAsInteger("ToArrowHeadSize");
        connector->ToArrowHeadTailSize = rows.GetAsInteger("ToArrowHeadTailSize");
        connector->ToArrowHeadType = rows.GetAsInteger("ToArrowHeadType");
        connector->ToArrowColor = colorOf(rows.GetAsInteger("ToArrowColor"));
        connector->FromArrowHeadSize = rows.GetAsInteger("FromArrowHeadSize");
        connector->FromArrowHeadTailSize = rows.GetAsInteger("FromArrowHeadTailSize");
        connector->FromArrowHeadType = rows.GetAsInteger("FromArrowHeadType");
        connector->FromArrowColor = colorOf(rows.GetAsInteger("FromArrowColor"));
    }
    rows.Close();
}

// ---- Saving

void TMindMapStore::post(TVelmDBTable& Table)
{
    if (!Table.Post())
        throw EMindMapWriteFailed("The server did not store the change to " + Table.GetTableName() + ".");
}

void TMindMapStore::exec(const std::string& Sql, const char* Param, int Value)
{
    TVelmDB& database = *FTables.Database;
    database.LastError.clear();
    TVelmDBQuery query(&database);
    query.GetSQL()->SetText(Sql);
    query.ParamByName(Param).SetAsInteger(Value);
    query.ExecSQL();
    if (database.Kind() == dbkMySQL && !database.LastError.empty())
        throw EMindMapWriteFailed(database.LastError);
}

void TMindMapStore::Save(int MapId, const QString& Name, TMindscapeModel& Canvas)
{
    TVelmDB& database = *FTables.Database;
    database.StartTransaction();
    try {
        for (int id : RemovedCellIds)
            exec("DELETE FROM MindMapRecs WHERE id = :Id", "Id", id);
        writeProperties(MapId, Name, Canvas);
        exec("DELETE FROM CellLinks WHERE MindMapId = :MapId", "MapId", MapId);
        for (const auto& cell : Canvas.Cells) {
            writeCell(MapId, *cell);
            writeConnectors(MapId, *cell);
        }
        if (!database.Commit())
            throw EMindMapWriteFailed("The map could not be committed.");
    } catch (...) {
        FTables.Properties->Cancel();
        FTables.Recs->Cancel();
        FTables.Links->Cancel();
        database.Rollback();
        throw;
    }
    RemovedCellIds.clear();
    FAppended.clear();
}

void TMindMapStore::AppendCell(int MapId, TmmObjectBase& Cell)
{
    TVelmDBTable& recs = *FTables.Recs;
    recs.Append();
    const QString description = Calls.SaveDescription && Cell.HasEditor() ? Calls.SaveDescription(Cell) : Cell.DescriptionText;
    WriteMindMapRecColumns(recs, MapId, Cell, FlagIdOf(Cell), description);
    try {
        post(recs);
    } catch (...) {
        recs.Cancel();
        throw;
    }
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
        properties.SetAsInteger("MindMapId", MapId);
        properties.SetAsInteger("FolderId", MapId);
        properties.SetAsWideString("Name", Name);
    }
    properties.SetAsInteger("fCanvasBackColor", storedColor(Canvas.CanvasColor));
    properties.SetAsInteger("fCanvasBackDrawMode", Canvas.BackDrawMode);
    properties.SetAsBoolean("fCanvasBackDraw", Canvas.BackDraw);
    writeBlob(properties, "fCanvasBackImage",
              Canvas.BackImage.width() > 0 ? BitmapFileBytes(Canvas.BackImage, 32) : QByteArray());
    post(properties);
}

void WriteMindMapRecColumns(TVelmDBTable& Recs, int MapId, const TmmObjectBase& Cell, int FlagId,
                            const QString& Description)
{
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
    Recs.SetWideMemo("DescriptionText", Description);
    Recs.SetAsInteger("BorderColor", storedColor(Cell.BorderColor));
    Recs.SetAsInteger("BorderWidth", static_cast<int32_t>(Cell.BorderWidth));
    Recs.SetAsBoolean("BorderVisible", Cell.BorderVisible);
    Recs.SetAsBoolean("DescriptionVisible", Cell.DescriptionVisible);
    Recs.SetAsBoolean("TitleVisible", Cell.TitleVisible);
    Recs.SetAsBoolean("FooterVisible", Cell.FooterVisible);
    Recs.SetAsInteger("IconImageIndex", FlagId);
    Recs.SetAsInteger("TitleBackground", storedColor(Cell.TitleBackground));
    Recs.SetAsInteger("FooterBackground", storedColor(Cell.FooterBackground));
    Recs.SetAsInteger("BodyBackground", storedColor(Cell.BodyBackground));
    Recs.SetAsInteger("BodyBackgroundAlpha", Cell.BodyBackgroundAlpha);
    Recs.SetAsInteger("GroupIndex", Cell.GroupIndex);
}

void TMindMapStore::writeCell(int MapId, TmmObjectBase& Cell)
{
    TVelmDBTable& recs = *FTables.Recs;
    const bool found = recs.Locate("CellID", TVariant::FromWideString(Cell.CellID.toStdU16String()));
    int id = found ? recs.GetAsInteger("id") : -1;
    if (found)
        recs.Edit();
    else
        recs.Append();
    const QString description = Calls.SaveDescription && Cell.HasEditor() ? Calls.SaveDescription(Cell) : Cell.DescriptionText;
    WriteMindMapRecColumns(recs, MapId, Cell, FlagIdOf(Cell), description);
    const auto extra = FExtras.constFind(Cell.CellID);
    if (Cell.ImageIndex > 0 && extra != FExtras.constEnd() && !extra->CustomIcon.isEmpty())
        writeBlob(recs, "customicon", extra->CustomIcon);
    post(recs);
    if (!found)
        id = int(recs.GetLastAutoIncValue("id"));
    Cell.RecordId = id;
}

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

// ---- Blocks and maps going away

int TMindMapStore::FlagIdOf(const TmmObjectBase& Cell) const
{
    const auto extra = FExtras.constFind(Cell.CellID);
    return extra == FExtras.constEnd() ? -1 : extra->FlagId;
}

void TMindMapStore::SetFlagId(TmmObjectBase& Cell, int FlagId)
{
    const int picture = FlagId > 0 && Calls.FlagImage ? Calls.FlagImage(FlagId) : -1;
    FExtras[Cell.CellID].FlagId = picture >= 0 && FlagId > 0 ? FlagId : -1;
    Cell.IconImageIndex = picture;
}

void TMindMapStore::SetCustomIcon(const TmmObjectBase& Cell, const QByteArray& Icon)
{
    FExtras[Cell.CellID].CustomIcon = Icon;
}

void TMindMapStore::RemoveCell(TMindscapeModel& Canvas, TmmObjectBase* Cell)
{
    const int index = Canvas.IndexOfCell(Cell);
    if (index < 0)
        return;
    if (Cell->RecordId > 0)
        RemovedCellIds.push_back(Cell->RecordId);
    if (Canvas.FocusedCell == Cell)
        Canvas.FocusedCell = nullptr;
    if (Canvas.HotCell == Cell)
        Canvas.HotCell = nullptr;
    if (Canvas.FocusedConnectorOwner == Cell) {
        Canvas.FocusedConnectorOwner = nullptr;
        Canvas.FocusedConnector = nullptr;
    }
    Canvas.HotConnector = nullptr;
    FExtras.remove(Cell->CellID);
    Canvas.Cells.erase(Canvas.Cells.begin() + index);
    Canvas.ConnectorPointsValid = false;
    Canvas.UpdateSelectedCount();
}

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
        DeletedRecordIds = std::move(ids);
    } catch (const EMindMapWriteFailed&) {
        return false;
    }
    return true;
}
