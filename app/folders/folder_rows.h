// The folder services as plain functions over the data module's table
// objects: reading folder rows, creating a folder with the properties row a
// document needs, writing item counts, counting, deleting and moving the
// items of a folder, and deleting a folder with its items. The data module's
// members (app/datamodule/dm_folders.cpp) hand them its tables and options;
// the tests hand them tables of their own on either back end.
//
// Every value goes to SQL as a bound parameter, and a table name is taken
// only from the program's own list of item tables (IsItemTableName), so no
// outside text changes what a statement does.
//
// Errors: on the local engine the engine's errors reach the caller; on a
// MySQL server nothing raises, a failed write answers False (or -1) and the
// server's text stays on the database handle (TVelmDB::LastError). Writes of
// more than one row run in one transaction of the database (TVelmDB
// transactions nest, so a caller's own transaction takes them in); a failure
// rolls all of them back.
#pragma once

#include "app/folders/folder_types.h"
#include "app/folders/nav_node_data.h"
#include "app/settings/app_options.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TQueryColumn;
class TVelmDB;
class TVelmDBQuery;
class TVelmDBTable;

// The tables the folder operations use; a properties table may be null or
// closed (the document's Folders row is then made without it).
struct TFolderTables {
    TVelmDB* Database = nullptr;
    TVelmDBTable* Folders = nullptr;
    TVelmDBTable* NoteProperties = nullptr;
    TVelmDBTable* DiaryProperties = nullptr;
    TVelmDBTable* PlannerProperties = nullptr;
    TVelmDBTable* MindMapProperties = nullptr;
    TVelmDBTable* SpreadSheets = nullptr;
    // Whether writes of several rows are wrapped in a transaction.
    bool UseTransactions = true;
};

// The values a new folder row is made of (see AddFolderRow).
struct TNewFolder {
    int ParentId = 0;
    TFolderType FolderType = 0;
    QString Body;  // a note's or journal entry's document, may be empty
    int Level = 0;
    double CreationDate = 0;  // below 1.0: the moment of creation
    int ImageIndex = 0;
    QString Name;
    // A note's document stored byte for byte instead, with its byte count,
    // an empty password and no index time (a note brought in from a file).
    std::optional<QByteArray> StoredBody;
};

// What a new year planner takes from the settings.
struct TPlannerDefaults {
    int32_t GridColor = 0;
    int32_t EvenMonthColor = 0;
    int32_t OddMonthColor = 0;
    int32_t MonthBorderColor = 0;
    int32_t WeekEndColor = 0;
    int32_t WeekEndFontColor = 0;
    int32_t HeadingColor = 0;
    int32_t MonthHeadingColor = 0;
    std::array<TPlannerEventType, kPlannerEventTypeCount> EventTypes{};
};
TPlannerDefaults PlannerDefaultsOf(const TAppOptions& Options);

// Appends a Folders row (order Order, -1000 unless given; Notes empty, ModifiedDate 0, the
// style columns from Style) and, for the document types 102, 202, 402, 502
// and 1740, the properties row while its table is open; both in one
// transaction. Now is the moment a CreationDate below 1.0 stands for (a
// journal entry's DiaryDate then takes its day). Returns the new id; -1 when
// Folders is not open or (MySQL) a row could not be written.
int AddFolderRow(const TFolderTables& Tables, const TNewFolder& Folder, const TFolderStyle& Style,
                 const TPlannerDefaults& Planner, double Now, int Order = -1000);

// Lookups over Folders; each moves the table's current row and answers its
// empty value (0, empty, False) while the table is closed.
// The id of the row Locate finds first for FolderType; 0 when none.
int FolderIdByType(TVelmDBTable& Folders, TFolderType FolderType);
// ParentId of the row; 0 when the row is missing.
int FolderParentId(TVelmDBTable& Folders, int FolderId);
// 0 for a missing row; else the number of rows from it up the ParentId
// chain (a top folder 1, its children 2), stopping at 100 for a longer or
// looping chain.
int FolderDepth(TVelmDBTable& Folders, int FolderId);
QString FolderName(TVelmDBTable& Folders, int FolderId);
// Edits ParentId alone; False when the table is closed or the row is missing.
bool SetFolderParentRow(TVelmDBTable& Folders, int FolderId, int ParentId);
// Some row has ParentId = FolderId.
bool FolderHasChildRows(TVelmDBTable& Folders, int FolderId);
// Copies the row's columns into Data (OpenInEditor False, ImageIndex as the
// row holds it); False when the table is closed or no row has that id.
bool ReadFolderNodeData(TVelmDBTable& Folders, int FolderId, TNavNodeData& Data);
// Copies the columns of Row's current row into Data the same way; Row is
// the Folders table object or a query over Folders selecting every column
// (TVelmDBQuery). Columns that older databases lack read as 0.
struct TFolderNodeColumns;
template <class TRow>
void CopyFolderNodeColumns(const TRow& Row, TNavNodeData& Data, const TFolderNodeColumns* Columns = nullptr);
// The columns CopyFolderNodeColumns reads from a query over Folders: the
// select list (the names that are words of SQL quoted with Open and Close)
// and which of the later flag and read-counter columns the table has
// (Exists; unset: all). Given to CopyFolderNodeColumns, it spares asking
// for those columns on every row.
struct TFolderNodeColumns {
    std::string Select;
    std::array<bool, 9> Flags{};          // flag02 .. flag10
    std::array<bool, 10> ReadCounters{};  // numofread_user1 .. numofread_user10
};
TFolderNodeColumns FolderNodeColumnsOf(const std::string& Open, const std::string& Close,
                                       const std::function<bool(const std::string&)>& Exists);

// The names of the columns CopyFolderNodeColumns reads, "order" among them
// (a query selecting them must quote it).
const std::vector<std::string>& FolderNodeColumnNames();

// The columns CopyFolderNodeColumns reads, found once in an open query over
// Folders, for copying a whole level's rows; each Copy gives what
// CopyFolderNodeColumns gives for the query's current row.
class TFolderNodeReader {
public:
    // REQUIRES: Query is open and stays open while rows are copied.
    explicit TFolderNodeReader(const TVelmDBQuery& Query);
    ~TFolderNodeReader();
    TFolderNodeReader(const TFolderNodeReader&) = delete;
    TFolderNodeReader& operator=(const TFolderNodeReader&) = delete;
    void Copy(TNavNodeData& Data) const;

private:
    std::vector<TQueryColumn> FColumns;
};

// Item counts. Sets NumOfItems to Count, or adds Delta to it (no lower
// bound), in one transaction; False when the table is closed, the row is
// missing or the write failed (which is rolled back).
bool WriteFolderItemCount(const TFolderTables& Tables, int FolderId, int Count);
bool AddToFolderItemCountRow(const TFolderTables& Tables, int FolderId, int Delta);

// The program's item tables (Vault, Bookmarks, Resources, TaskEvents,
// EmailList, FinanceTrans, Contacts); any other name is refused.
bool IsItemTableName(const std::string& TableName);
// The column that names an item's folder: "Folder" for Contacts, else
// "FolderId".
std::string FolderColumnOf(const std::string& TableName);
// The number of rows of the item table in the folder; -1 for a table that
// is not an item table (nothing runs) or (MySQL) a failed statement.
int CountFolderItemRows(TVelmDB& Database, const std::string& TableName, int FolderId);
// Deletes every row of the item table in the folder; False for a table that
// is not an item table (nothing runs) or (MySQL) a failed statement.
bool DeleteFolderItemRows(TVelmDB& Database, const std::string& TableName, int FolderId);

// Moves the item row ItemId of Items (an item table) into FolderId and
// adjusts both folders' counts, in one transaction. OldFolderId receives the
// folder it left. The counts change through AdjustCount (folder, delta) when
// given, else AddToFolderItemCountRow. False when the table is not an item
// table, the row is missing or the row's write failed (rolled back).
using TCountAdjuster = std::function<void(int FolderId, int Delta)>;
bool MoveItemRow(const TFolderTables& Tables, TVelmDBTable& Items, int ItemId, int FolderId, int& OldFolderId,
                 const TCountAdjuster& AdjustCount = {});

// Deletes every Links row that names one of Ids of link type LinkType at
// either end (the ids bound as parameters). Item deletes call it inside
// their transaction, so no link outlives its item. Local, the engine's
// error reaches the caller; MySQL, False on a failed statement.
bool DeleteLinkRows(TVelmDB& Database, int LinkType, const std::vector<int>& Ids);
// The link type of the items of an item table (TaskEvents 4000, ...); 0
// for one whose items cannot be linked (Vault) or another name.
int LinkTypeOfItemTable(const std::string& TableName);
// The link type of a Folders row that is itself a link end (a note, a
// journal entry, a mind map, a year planner, a spreadsheet, a notebook, an
// appointments or planner folder); 0 for other folder types.
int LinkTypeOfFolderRow(TFolderType FolderType);

// Deletes, in one transaction, the folder's items of ItemTable (none when it
// is empty) with their links, the properties row of a document type (102,
// 202, 402, 502, 1740), the folder row and its own links. On any failure everything is rolled back: local,
// the engine's error leaves after the rollback; MySQL, False. False also for
// an ItemTable that is not an item table, a closed Folders table or a
// missing folder row (nothing deleted).
bool DeleteFolderWithItems(const TFolderTables& Tables, int FolderId, const std::string& ItemTable);

// The properties table and its document key column of a document type
// ("NoteProperties"/"NoteId", ...); empty for other types.
struct TDocumentProperties {
    const char* Table;
    const char* KeyColumn;
};
TDocumentProperties DocumentPropertiesOf(TFolderType FolderType);
