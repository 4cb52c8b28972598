// TMindMapStore: one mind map in and out of the database. A map is its
// MindMapProperties row (the canvas colour and background picture), one
// MindMapRecs row per block and one CellLinks row per connector, all keyed
// by the map's Folders id. The store fills a canvas model from those rows
// and writes the canvas back; the mind maps window (mindscape_form.h) keeps
// one, the tests drive it on a canvas of their own.
//
// What a block carries beside the canvas's cell lives here too, by CellID:
// the block's flag-marker id (the canvas cell only knows the flag's picture)
// and the bytes of its custom icon, so a save writes back what a load read.
//
// Every read binds the map's id as a parameter. A save runs in one
// transaction of the database: a write the back end refuses rolls the whole
// save back and raises, so the caller keeps the map modified and says so.
// Main thread only.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class TMindscapeModel;
class TmmObjectBase;
class TVelmDB;
class TVelmDBTable;

// The database and its three map tables; all must outlive the store.
struct TMindMapTables {
    TVelmDB* Database = nullptr;
    TVelmDBTable* Properties = nullptr;  // MindMapProperties
    TVelmDBTable* Recs = nullptr;        // MindMapRecs
    TVelmDBTable* Links = nullptr;       // CellLinks
};

// A write of the map that did not reach the database.
class EMindMapWriteFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the store asks of its owner; each may be empty.
struct TMindMapCalls {
    // The picture of a stored flag-marker id in the canvas's flag images, or
    // -1 when the id names no flag marker (the block then has no flag).
    std::function<int(int FlagId)> FlagImage;
    // A block's custom icon appended to the canvas's cell images; the new
    // image's index, or -1 when the bytes hold no picture.
    std::function<int(const QByteArray& Icon)> AddCellIcon;
    // A block's description read into its editor, and written from it
    // (mindmap_descriptions.h); unset: the cell's DescriptionText as is.
    std::function<void(TmmObjectBase& Cell, const QString& Text)> LoadDescription;
    std::function<QString(TmmObjectBase& Cell)> SaveDescription;
    // After each block was made by a load (the window attaches its editor's events).
    std::function<void(TmmObjectBase& Cell)> CellLoaded;
};

class TMindMapStore {
public:
    explicit TMindMapStore(const TMindMapTables& Tables);

    TMindMapCalls Calls;

    // The RecordIds of stored blocks removed since the last load or save;
    // their rows go at the next save.
    std::vector<int> RemovedCellIds;

    // Empties Canvas and fills it with map MapId: the background from its
    // MindMapProperties row, every MindMapRecs row as a block in the order
    // the query gives them, each block's connectors from CellLinks. The
    // program-wide InternalIdCounter ends above every loaded InternalId.
    // Without a properties row the canvas stays empty (False). Both
    // modified marks are the caller's. Engine errors raise.
    bool Load(int MapId, TMindscapeModel& Canvas);

    // Writes Canvas as map MapId: the removed blocks' rows deleted, the
    // properties row written (made, with Name, when it is missing), the
    // map's CellLinks rows replaced, each block's row updated by CellID or
    // appended and its RecordId read back. What the store knows the rows
    // hold already (from the load or the last save) is not written again:
    // a block row whose columns would all read the same (its description
    // still the stored text, its row still there by its id) is left, an
    // unchanged description keeps its stored bytes, and the connector rows
    // stay when they hold every connector as they would be written. RemovedCellIds is emptied once
    // the save committed. Raises EMindMapWriteFailed (everything rolled
    // back) when the back end refuses a write; engine errors raise as they are.
    void Save(int MapId, const QString& Name, TMindscapeModel& Canvas);

    // Deletes the map's MindMapRecs and CellLinks rows and the related-link
    // rows of its blocks; the block ids deleted go to DeletedRecordIds.
    // Runs inside the caller's transaction. False when the back end refused.
    bool DeleteMapContent(int MapId, std::vector<int>& DeletedRecordIds);

    // The block's flag-marker id (-1: none) and setting it; the cell's
    // IconImageIndex follows through Calls.FlagImage.
    int FlagIdOf(const TmmObjectBase& Cell) const;
    void SetFlagId(TmmObjectBase& Cell, int FlagId);
    // Removes Cell from the canvas, remembering its row for the next save.
    void RemoveCell(TMindscapeModel& Canvas, TmmObjectBase* Cell);
    // A new block's custom icon (icon file bytes), written by the next save.
    void SetCustomIcon(const TmmObjectBase& Cell, const QByteArray& Icon);

    // Writes a new block of map MapId as its MindMapRecs row at once (the
    // columns of a save; its flag-marker id is that of the block) and sets
    // its RecordId. The row is remembered until the next load or save, so a
    // map left without saving can take it back (DropAppendedRows). Raises
    // EMindMapWriteFailed when the back end refuses the row.
    void AppendCell(int MapId, TmmObjectBase& Cell);
    // The rows appended since the last load or save.
    const std::vector<int>& AppendedRecordIds() const { return FAppended; }
    // Deletes the rows appended since the last load or save (the user chose
    // not to keep the change) and forgets them. Raises as a save does.
    void DropAppendedRows();
    // Forgets what the rows of Canvas's blocks and connectors hold, so the
    // next save writes every row and description again.
    void ForgetStoredRows(TMindscapeModel& Canvas);
    // Forgets the side records of cells (a new load).
    void ClearCellExtras()
    {
        FExtras.clear();
        FStoredLinks.clear();
    }

private:
    struct TCellExtra {
        int FlagId = -1;
        QByteArray CustomIcon;
        // What the block's row holds as far as the store knows (the values
        // a save writes, but for the description); empty: unknown.
        QByteArray Row;
    };
    // A block row a save wrote: its image and the description written out
    // (none: kept), taken as stored once the save committed.
    struct TWritten {
        TmmObjectBase* Cell = nullptr;
        QByteArray Row;
        std::optional<QString> Description;
    };
    void loadCells(int MapId, TMindscapeModel& Canvas);
    void loadConnectors(int MapId, TMindscapeModel& Canvas);
    void writeProperties(int MapId, const QString& Name, TMindscapeModel& Canvas);
    void writeCell(int MapId, TmmObjectBase& Cell, const QHash<QString, int>& StoredCells);
    // The map's stored block rows: CellID to id (-1 for a CellID on two rows).
    QHash<QString, int> storedCellIds(int MapId);
    const QByteArray* iconToWrite(const TmmObjectBase& Cell) const;
    QByteArray cellImage(int MapId, const TmmObjectBase& Cell) const;
    // The map's connector rows as a save writes them.
    static QByteArray connectorsImage(const TMindscapeModel& Canvas);
    static bool cellIdsUnique(const TMindscapeModel& Canvas);
    // The map's connector rows as counted in the database, and the canvas's.
    int storedLinkCount(int MapId);
    static int connectorCount(const TMindscapeModel& Canvas);
    void writeConnectors(int MapId, const TmmObjectBase& Cell);
    void exec(const std::string& Sql, const char* Param, int Value);
    void post(TVelmDBTable& Table);

    TMindMapTables FTables;
    QHash<QString, TCellExtra> FExtras;
    std::vector<int> FAppended;
    // The descriptions a save wrote out, kept as the blocks' stored texts
    // once it committed.
    std::vector<TWritten> FWritten;
    // The map's connector rows as stored (connectorsImage); empty: unknown.
    QByteArray FStoredLinks;
};

// The block's row columns written by a save (the insert paths of the
// block commands write the same ones): MindMapId, CellID and the cell's
// fields; FlagId goes to IconImageIndex. customicon is not among them.
void WriteMindMapRecColumns(TVelmDBTable& Recs, int MapId, const TmmObjectBase& Cell, int FlagId,
                            const QString& Description);
