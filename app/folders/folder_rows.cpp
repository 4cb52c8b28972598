// The folder services over the data module's table objects (see
// folder_rows.h).
#include "app/folders/folder_rows.h"
#include "data/front/query_columns.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"

#include <QByteArray>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

namespace {

// One write of several rows: started when made (while the database is
// connected and the tables ask for transactions), rolled back when left
// without Commit, so an exception on the way out undoes it too.
class TWriteTransaction {
public:
    // database_ stays null when no transaction is wanted or possible. Commit then gives true and
    // the destructor does nothing, so the callers are written the same way with and without
    // transactions.
    explicit TWriteTransaction(const TFolderTables& tables)
        : database_(tables.UseTransactions && tables.Database && tables.Database->GetConnected() ? tables.Database
                                                                                                : nullptr)
    {
        if (database_)
            database_->StartTransaction();
    }
    // A destructor is noexcept by default, so an exception from Rollback that got out of here
    // would end the program.
    ~TWriteTransaction()
    {
        if (!database_ || finished_)
            return;
        try {
            database_->Rollback();
        } catch (...) {
            // Already leaving with an error: that one is the caller's.
        }
    }
    // Two copies would each try to end the same transaction.
    TWriteTransaction(const TWriteTransaction&) = delete;
    TWriteTransaction& operator=(const TWriteTransaction&) = delete;

    bool Commit()
    {
        // Set before the call, so the destructor does not roll back after a Commit, whatever its
        // result.
        finished_ = true;
        return database_ ? database_->Commit() : true;
    }
    // The result is always false, so that a function returning bool can undo its work and report
    // failure in one statement.
    bool Rollback()
    {
        finished_ = true;
        if (database_)
            database_->Rollback();
        return false;
    }

private:
    // Not owned; null when this object runs no transaction.
    TVelmDB* database_;
    bool finished_ = false;
};

// A null pointer counts as a closed table, so callers need no separate test for it.
bool isOpen(const TVelmDBTable* table)
{
    return table && table->GetActive();
}

// Moves the table's cursor: after a true result the field reads and Edit that follow work on the
// found row.
bool locateId(TVelmDBTable& table, int id)
{
    return table.Locate("id", TVariant::FromInteger(id));
}

// A statement on the server failed (locally it would have raised).
bool failed(const TVelmDB& database)
{
    // Holds for the statement just run, so it is tested straight after one. The callers pair it
    // with a test for dbkMySQL.
    return !database.LastError.empty();
}

// Expects a row already in Append or Edit and leaves the Post to the caller. The size is set to 0
// first, so an empty body ends there with a proper size and no stream.
void writeDocumentBody(TVelmDBTable& table, const QString& body)
{
    table.SetAsInteger("DocumentSize", 0);
    if (body.isEmpty())
        return;
    const QByteArray bytes = body.toUtf8();
    {
        // The bytes must be in the stream before StoreBlobStream takes them to the field. The
        // block ends the stream's life before the row is changed further.
        std::unique_ptr<TStream> stream = table.CreateBlobStream("DocumentBody", TBlobStreamMode::bmWrite);
        stream->Write(bytes.constData(), bytes.size());
        table.StoreBlobStream("DocumentBody", stream.get());
    }
    table.SetAsInteger("DocumentSize", int32_t(body.size()));
}

// Number 1 with "BackColor" gives "et01BackColor". The buffer has room for the three endings in
// use; snprintf would cut off a much longer one.
std::string eventTypeColumn(int number, const char* what)
{
    char name[24];
    std::snprintf(name, sizeof name, "et%2.2d%s", number, what);
    return name;
}

// Appends the properties row of a document; True when there is none to
// write or it was written.
bool addPropertiesRow(const TFolderTables& tables, const TNewFolder& folder, int newId,
                      const TPlannerDefaults& planner, double now)
{
    // The types with a case here are those DocumentPropertiesOf knows. A type added to one belongs
    // in the other too, or deleting the folder would leave its properties row behind. A type
    // without a case, or a closed table, gives true, so the folder row is kept without properties.
    switch (folder.FolderType) {
    case 502: {
        TVelmDBTable* table = tables.PlannerProperties;
        if (!isOpen(table))
            return true;
        table->Append();
        // FolderId is the parent that the document lies in; the document's own id goes to
        // PlannerId, the column by which DeleteFolderWithItems finds the row again. The other
        // cases follow the same pattern.
        table->SetAsInteger("FolderId", folder.ParentId);
        table->SetAsInteger("PlannerId", newId);
        table->SetAsInteger("PlannerBackColor", planner.GridColor);
        table->SetAsInteger("EvenMonthColor", planner.EvenMonthColor);
        table->SetAsInteger("OddMonthColor", planner.OddMonthColor);
        table->SetAsInteger("MonthBorderColor", planner.MonthBorderColor);
        table->SetAsInteger("WeekEndColor", planner.WeekEndColor);
        table->SetAsInteger("WeekEndFontColor", planner.WeekEndFontColor);
        table->SetAsInteger("HeadingBackColor", planner.HeadingColor);
        table->SetAsInteger("HeadingFontColor", planner.MonthHeadingColor);
        table->SetAsInteger("PlannerYear", DecodeDate(now).year);
        table->SetAsInteger("PlannerView", 6);
        // The columns are numbered from 1 and the array from 0: n = 1 writes EventTypes[0] to
        // et01BackColor, et01FontColor and et01Name.
        for (int n = 1; n <= kPlannerEventTypeCount; ++n) {
            const TPlannerEventType& type = planner.EventTypes[size_t(n - 1)];
            table->SetAsInteger(eventTypeColumn(n, "BackColor"), type.Color);
            table->SetAsInteger(eventTypeColumn(n, "FontColor"), type.FontColor);
            table->SetAsWideString(eventTypeColumn(n, "Name"), type.Caption);
        }
        return table->Post();
    }
    case 202:
    case 102: {
        // Notes and diary pages share the body columns; the table, the key column and the diary's
        // date differ.
        const bool note = folder.FolderType == 202;
        TVelmDBTable* table = note ? tables.NoteProperties : tables.DiaryProperties;
        if (!isOpen(table))
            return true;
        table->Append();
        table->SetAsInteger("FolderId", folder.ParentId);
        table->SetAsInteger(note ? "NoteId" : "DiaryId", newId);
        // A creation date below 1.0 counts as not given, and the day of now without its time is
        // used. A given date is written unchanged, time included.
        if (!note)
            table->SetAsDateTime("DiaryDate", folder.CreationDate >= 1.0 ? folder.CreationDate : DateOf(now));
        // A stored body is copied byte for byte and takes precedence over Body, which would be
        // converted to UTF-8. This holds for notes alone; a diary page is written from Body.
        if (note && folder.StoredBody) {
            std::unique_ptr<TStream> stream = table->CreateBlobStream("DocumentBody", TBlobStreamMode::bmWrite);
            stream->Seek(0, TSeekOrigin::soBeginning);
            stream->Write(folder.StoredBody->constData(), folder.StoredBody->size());
            table->StoreBlobStream("DocumentBody", stream.get());
            table->SetAsLargeInt("DocumentSize", folder.StoredBody->size());
            table->SetAsWideString("Passwd", QString());
            table->SetAsDateTime("LastIndexTime", 0);
        } else {
            writeDocumentBody(*table, folder.Body);
        }
        return table->Post();
    }
    case 402: {
        TVelmDBTable* table = tables.MindMapProperties;
        if (!isOpen(table))
            return true;
        table->Append();
        table->SetAsInteger("FolderId", folder.ParentId);
        table->SetAsInteger("MindMapId", newId);
        table->SetAsInteger("fCanvasBackColor", 0xFFFFFF);
        table->SetAsInteger("fCanvasBackDrawMode", 0);
        table->SetAsBoolean("fCanvasBackDraw", false);
        return table->Post();
    }
    case 1740: {
        TVelmDBTable* table = tables.SpreadSheets;
        if (!isOpen(table))
            return true;
        table->Append();
        table->SetAsInteger("FolderId", folder.ParentId);
        table->SetAsInteger("SpreadSheetId", newId);
        // An empty workbook: no body, so its byte count is 0 rather than none.
        table->SetAsInteger("DocumentSize", 0);
        return table->Post();
    }
    default:
        return true;
    }
}

// Runs one statement with the folder id bound to :FolderId.
void execWithId(TVelmDB& database, const std::string& sql, int id)
{
    // The id is bound as a parameter, while table and column names have to be part of the text, so
    // callers may build it only from the fixed names in this file. Nothing is returned: on MySQL
    // the caller tests failed right afterwards.
    TVelmDBQuery query(&database);
    query.GetSQL()->SetText(sql);
    query.ParamByName("FolderId").SetAsInteger(id);
    query.ExecSQL();
}

// With add set, value is a difference to the stored count; otherwise it replaces the count. A
// count of 5 with value -1 becomes 4 in the first case and -1 in the second.
bool writeCount(const TFolderTables& tables, int folderId, bool add, int value)
{
    TVelmDBTable* folders = tables.Folders;
    if (!isOpen(folders))
        return false;
    TWriteTransaction transaction(tables);
    try {
        if (!locateId(*folders, folderId))
            return transaction.Rollback();
        // Read after locateId, because the field comes from the row under the cursor.
        const int count = add ? folders->GetAsInteger("NumOfItems") + value : value;
        folders->Edit();
        folders->SetAsInteger("NumOfItems", count);
        if (!folders->Post())
            return transaction.Rollback();
    } catch (...) {
        // A count is a convenience for the trees: a failed write leaves the
        // old count and is not reported.
        return transaction.Rollback();
    }
    return transaction.Commit();
}

}  // namespace

// Collects the options that AddFolderRow writes into the properties row of a new planner.
// GridColor ends up there as PlannerBackColor, and MonthHeadingColor as HeadingFontColor.
TPlannerDefaults PlannerDefaultsOf(const TAppOptions& Options)
{
    TPlannerDefaults defaults;
    defaults.GridColor = Options.defPlanGrid_Color;
    defaults.EvenMonthColor = Options.defPlanGrid_EvenMonthColor;
    defaults.OddMonthColor = Options.defPlanGrid_OddMonthColor;
    defaults.MonthBorderColor = Options.defPlanGrid_MonthBorderColor;
    defaults.WeekEndColor = Options.defPlanGrid_WeekEndColor;
    defaults.WeekEndFontColor = Options.defPlanGrid_WeekEndFontColor;
    defaults.HeadingColor = Options.defPlanGrid_HeadingColor;
    defaults.MonthHeadingColor = Options.defPlanGrid_MonthHeadingColor;
    defaults.EventTypes = Options.PlannerEventTypes;
    return defaults;
}

// Writes the folder row first, since the properties row needs its id, and both inside one
// transaction when Tables asks for one. An exception on the way is rolled back by the
// transaction's destructor. Gives the new id, or -1 when the table is closed or a write fails.
int AddFolderRow(const TFolderTables& Tables, const TNewFolder& Folder, const TFolderStyle& Style,
                 const TPlannerDefaults& Planner, double Now, int Order)
{
    TVelmDBTable* folders = Tables.Folders;
    if (!isOpen(folders))
        return -1;
    TWriteTransaction transaction(Tables);
    folders->Append();
    folders->SetAsInteger("order", Order);
    folders->SetAsInteger("ParentId", Folder.ParentId);
    folders->SetAsInteger("FolderType", Folder.FolderType);
    folders->SetAsWideString("Name", Folder.Name);
    folders->SetWideMemo("Notes", QString());
    // The same rule as for a diary's date, below 1.0 means not given, but here the fallback keeps
    // the time of day.
    folders->SetAsDateTime("CreationDate", Folder.CreationDate >= 1.0 ? Folder.CreationDate : Now);
    folders->SetAsDateTime("ModifiedDate", 0);
    folders->SetAsInteger("ImageIndex", Folder.ImageIndex);
    folders->SetAsInteger("Level", Folder.Level);
    folders->SetAsBoolean("fldrUseCustomColor", Style.UseCustomColor);
    folders->SetAsBoolean("fldrusecustomfont", Style.UseCustomFont);
    folders->SetAsWideString("fldrfontname", Style.FontName);
    folders->SetAsInteger("fldrfontcolor", Style.FontColor);
    folders->SetAsInteger("fldrfontsize", Style.FontSize);
    folders->SetAsBoolean("fldrfontbold", Style.Bold);
    folders->SetAsBoolean("fldrfontitalic", Style.Italic);
    folders->SetAsBoolean("fldrfontunderline", Style.Underline);
    folders->SetAsBoolean("fldrfontstrikeout", Style.StrikeOut);
    // The background and divider settings live in the numbered flag columns. CopyFolderNodeColumns
    // and TFolderNodeReader read them back by the same assignment, so all three must change
    // together.
    folders->SetAsInteger("flag5", Style.BackColor);
    folders->SetAsInteger("flag2", Style.DividerStyle);
    folders->SetAsInteger("flag3", Style.DividerColor);
    folders->SetAsInteger("flag4", Style.DividerHeight);
    if (!folders->Post()) {
        transaction.Rollback();
        return -1;
    }
    // The id exists only once Post has inserted the row.
    const int id = int(folders->GetLastAutoIncValue("id"));
    if (!addPropertiesRow(Tables, Folder, id, Planner, Now)) {
        transaction.Rollback();
        return -1;
    }
    // A failed commit gives -1 as well, so the caller gets no id for a row that was not stored.
    return transaction.Commit() ? id : -1;
}

// Gives the row that Locate finds for the type, even if several folders share it. A closed table
// and a missing type both give 0.
int FolderIdByType(TVelmDBTable& Folders, TFolderType FolderType)
{
    if (!Folders.GetActive() || !Folders.Locate("FolderType", TVariant::FromInteger(FolderType)))
        return 0;
    return Folders.GetAsInteger("id");
}

// A result of 0 can mean a closed table, a missing row or a stored parent of 0. FolderDepth relies
// on this to end its walk.
int FolderParentId(TVelmDBTable& Folders, int FolderId)
{
    if (!Folders.GetActive() || !locateId(Folders, FolderId))
        return 0;
    return Folders.GetAsInteger("ParentId");
}

// Counts the steps from the folder up to a parent of 0. A folder 7 under folder 3, itself at the
// top, gives 2: the first step reaches 3, the second 0. The walk moves the table's cursor, so the
// caller has to locate its row again.
int FolderDepth(TVelmDBTable& Folders, int FolderId)
{
    if (!Folders.GetActive() || !locateId(Folders, FolderId))
        return 0;
    int id = FolderId;
    int count = 0;
    do {
        id = FolderParentId(Folders, id);
        // The limit ends the walk when parents form a ring, which would otherwise loop forever;
        // such a folder gets a depth of 100.
        ++count;
    } while (id > 0 && count < 100);
    return count;
}

QString FolderName(TVelmDBTable& Folders, int FolderId)
{
    // An empty result can also be the name of an existing row, so it does not prove that the
    // folder is missing.
    if (!Folders.GetActive() || !locateId(Folders, FolderId))
        return {};
    return Folders.GetAsWideString("Name");
}

// Runs no transaction of its own and accepts any ParentId. The caller has to make sure that it is
// not the folder itself or one below it.
bool SetFolderParentRow(TVelmDBTable& Folders, int FolderId, int ParentId)
{
    if (!Folders.GetActive() || !locateId(Folders, FolderId))
        return false;
    Folders.Edit();
    Folders.SetAsInteger("ParentId", ParentId);
    return Folders.Post();
}

// On true the cursor stands on a child row, not on FolderId.
bool FolderHasChildRows(TVelmDBTable& Folders, int FolderId)
{
    return Folders.GetActive() && Folders.Locate("ParentId", TVariant::FromInteger(FolderId));
}

bool ReadFolderNodeData(TVelmDBTable& Folders, int FolderId, TNavNodeData& Data)
{
    // Data is left as it was when the result is false.
    if (!Folders.GetActive() || !locateId(Folders, FolderId))
        return false;
    CopyFolderNodeColumns(Folders, Data);
    return true;
}

namespace {

// Entry n belongs to Flags[n] and Flags02To10[n], so the order must stay. These are other columns
// than flag2 to flag5, which hold the divider settings and the background colour.
const std::string kFolderFlags[] = {"flag02", "flag03", "flag04", "flag05", "flag06",
                                    "flag07", "flag08", "flag09", "flag10"};
// Entry n is the counter of user n + 1.
const std::string kFolderReadCounters[] = {
    "numofread_user1", "numofread_user2", "numofread_user3", "numofread_user4", "numofread_user5",
    "numofread_user6", "numofread_user7", "numofread_user8", "numofread_user9", "numofread_user10"};

}  // namespace

// Builds a select list together with a record of which optional columns are in it. Because order
// is a reserved word in SQL, the caller passes the quotes its database uses: "[" and "]" give
// "[order]".
TFolderNodeColumns FolderNodeColumnsOf(const std::string& Open, const std::string& Close,
                                       const std::function<bool(const std::string&)>& Exists)
{
    TFolderNodeColumns columns;
    columns.Select = "id, " + Open + "order" + Close + ", FolderType, Name, " + Open + "Level" + Close +
                     ", ImageIndex, NumOfItems, flag1, flag2, flag3, flag4, flag5, "
                     "fldrUseCustomColor, fldrusecustomfont, fldrfontname, fldrfontcolor, fldrfontsize, fldrfontbold, "
                     "fldrfontitalic, fldrfontunderline, fldrfontstrikeout, CreationDate";
    // Adds a column to the list and returns whether it did, so that the record and the list cannot
    // disagree. Without an Exists function each column is taken as present.
    const auto add = [&](const std::string& Name) {
        const bool present = !Exists || Exists(Name);
        if (present)
            columns.Select += ", " + Name;
        return present;
    };
    for (size_t n = 0; n < std::size(kFolderFlags); ++n)
        columns.Flags[n] = add(kFolderFlags[n]);
    for (size_t n = 0; n < std::size(kFolderReadCounters); ++n)
        columns.ReadCounters[n] = add(kFolderReadCounters[n]);
    return columns;
}

// Works for a table and for a query alike. Given Columns, it takes the presence of the optional
// columns from there; without it, it asks the row about each of them on every call.
template <class TRow>
void CopyFolderNodeColumns(const TRow& row, TNavNodeData& Data, const TFolderNodeColumns* Columns)
{
    Data.Id = row.GetAsInteger("id");
    Data.Order = row.GetAsInteger("order");
    Data.OpenInEditor = false;
    Data.FolderType = row.GetAsInteger("FolderType");
    Data.Name = row.GetAsWideString("Name");
    Data.Level = row.GetAsInteger("Level");
    Data.ImageIndex = row.GetAsInteger("ImageIndex");
    Data.NumOfItems = row.GetAsInteger("NumOfItems");
    Data.Flag1 = row.GetAsInteger("flag1");
    // Databases of earlier versions may lack the later flag columns.
    for (size_t n = 0; n < std::size(kFolderFlags); ++n) {
        const bool present = Columns ? Columns->Flags[n] : row.FieldExists(kFolderFlags[n]);
        // An optional column is read only after the presence test; a missing one gives 0, so no
        // value of an earlier row stays in Data.
        Data.Flags02To10[n] = present ? row.GetAsInteger(kFolderFlags[n]) : 0;
    }
    for (size_t n = 0; n < std::size(kFolderReadCounters); ++n) {
        const bool present = Columns ? Columns->ReadCounters[n] : row.FieldExists(kFolderReadCounters[n]);
        Data.NumOfReadUser[n] = present ? row.GetAsInteger(kFolderReadCounters[n]) : 0;
    }
    Data.UseCustomColor = row.GetAsBoolean("fldrUseCustomColor");
    Data.UseCustomFont = row.GetAsBoolean("fldrusecustomfont");
    Data.FontName = row.GetAsWideString("fldrfontname");
    Data.FontColor = row.GetAsInteger("fldrfontcolor");
    Data.FontSize = row.GetAsInteger("fldrfontsize");
    Data.Bold = row.GetAsBoolean("fldrfontbold");
    Data.Italic = row.GetAsBoolean("fldrfontitalic");
    Data.Underline = row.GetAsBoolean("fldrfontunderline");
    Data.Strikeout = row.GetAsBoolean("fldrfontstrikeout");
    Data.BackColor = row.GetAsInteger("flag5");
    Data.DividerType = row.GetAsInteger("flag2");
    Data.DividerColor = row.GetAsInteger("flag3");
    Data.DividerHeight = row.GetAsInteger("flag4");
    Data.CreationDate = row.GetAsDateTime("CreationDate");
}

// The template's body is in this file, so other files can link only against the row types named
// here. A further row type needs its own line.
template void CopyFolderNodeColumns(const TVelmDBTable&, TNavNodeData&, const TFolderNodeColumns*);
template void CopyFolderNodeColumns(const TVelmDBQuery&, TNavNodeData&, const TFolderNodeColumns*);

namespace {

// TFolderNodeReader's columns, in this order.
enum TFolderColumn : size_t {
    // Copy finds the columns by these positions, so this order and that of FolderNodeColumnNames
    // must match entry by entry. A name added to just one of them shifts the fields behind it
    // without a compile error.
    fcId, fcOrder, fcFolderType, fcName, fcLevel, fcImageIndex, fcNumOfItems, fcFlag1,
    fcFlags02To10,                     // flag02 .. flag10
    // The two blocks take 9 and 10 places: flag02 is at 8, numofread_user1 at 17 and
    // fldrUseCustomColor at 27. fcCount comes to 41, the number of names in the list.
    fcNumOfReadUser = fcFlags02To10 + 9,  // numofread_user1 .. numofread_user10
    fcUseCustomColor = fcNumOfReadUser + 10, fcUseCustomFont, fcFontName, fcFontColor, fcFontSize, fcBold,
    fcItalic, fcUnderline, fcStrikeout, fcFlag5, fcFlag2, fcFlag3, fcFlag4, fcCreationDate, fcCount
};

}  // namespace

// The list is built on the first call and then kept, so the returned reference stays valid.
const std::vector<std::string>& FolderNodeColumnNames()
{
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names = {"id",         "order",      "FolderType", "Name",
                                          "Level",      "ImageIndex", "NumOfItems", "flag1"};
        for (int n = 2; n <= 10; ++n) {
            // The longest name, "flag10", needs 7 characters with its ending zero. The format pads
            // to two digits, so 2 gives "flag02".
            char name[8];
            std::snprintf(name, sizeof name, "flag%2.2d", n);
            names.emplace_back(name);
        }
        for (int n = 1; n <= 10; ++n)
            names.push_back("numofread_user" + std::to_string(n));
        // The order flag5, flag2, flag3, flag4 is that of the enum; sorting these names would swap
        // the colour and divider settings.
        for (const char* name : {"fldrUseCustomColor", "fldrusecustomfont", "fldrfontname", "fldrfontcolor",
                                 "fldrfontsize", "fldrfontbold", "fldrfontitalic", "fldrfontunderline",
                                 "fldrfontstrikeout", "flag5", "flag2", "flag3", "flag4", "CreationDate"})
            names.emplace_back(name);
        return names;
    }();
    return kNames;
}

// Looks the columns up by name once, so that Copy can go through many rows by position. Copy is
// given no query, so a reader serves just the one it was made with.
TFolderNodeReader::TFolderNodeReader(const TVelmDBQuery& Query)
{
    const std::vector<std::string>& names = FolderNodeColumnNames();
    FColumns.reserve(names.size());
    for (const std::string& name : names)
        FColumns.emplace_back(Query, name);
}

// Destroying the column vector needs the complete column type, which is known in this file.
TFolderNodeReader::~TFolderNodeReader() = default;

// Fills the same fields from the query's current row as CopyFolderNodeColumns does, so a field
// added to one belongs in the other. The caller moves the query from row to row.
void TFolderNodeReader::Copy(TNavNodeData& Data) const
{
    const auto& c = FColumns;
    Data.Id = c[fcId].AsInteger();
    Data.Order = c[fcOrder].AsInteger();
    Data.OpenInEditor = false;
    Data.FolderType = c[fcFolderType].AsInteger();
    Data.Name = c[fcName].AsWideString();
    Data.Level = c[fcLevel].AsInteger();
    Data.ImageIndex = c[fcImageIndex].AsInteger();
    Data.NumOfItems = c[fcNumOfItems].AsInteger();
    Data.Flag1 = c[fcFlag1].AsInteger();
    // Databases of earlier versions may lack the later flag columns.
    for (size_t n = 0; n < 9; ++n) {
        // For n = 0 this is position 8, flag02; for n = 8 it is 16, flag10, the last place before
        // the counters.
        const TQueryColumn& column = c[fcFlags02To10 + n];
        Data.Flags02To10[n] = column.Exists() ? column.AsInteger() : 0;
    }
    for (size_t n = 0; n < 10; ++n) {
        const TQueryColumn& column = c[fcNumOfReadUser + n];
        Data.NumOfReadUser[n] = column.Exists() ? column.AsInteger() : 0;
    }
    Data.UseCustomColor = c[fcUseCustomColor].AsBoolean();
    Data.UseCustomFont = c[fcUseCustomFont].AsBoolean();
    Data.FontName = c[fcFontName].AsWideString();
    Data.FontColor = c[fcFontColor].AsInteger();
    Data.FontSize = c[fcFontSize].AsInteger();
    Data.Bold = c[fcBold].AsBoolean();
    Data.Italic = c[fcItalic].AsBoolean();
    Data.Underline = c[fcUnderline].AsBoolean();
    Data.Strikeout = c[fcStrikeout].AsBoolean();
    Data.BackColor = c[fcFlag5].AsInteger();
    Data.DividerType = c[fcFlag2].AsInteger();
    Data.DividerColor = c[fcFlag3].AsInteger();
    Data.DividerHeight = c[fcFlag4].AsInteger();
    Data.CreationDate = c[fcCreationDate].AsDateTime();
}

// Replaces the stored count, for a caller that has counted the rows.
bool WriteFolderItemCount(const TFolderTables& Tables, int FolderId, int Count)
{
    return writeCount(Tables, FolderId, false, Count);
}

// Changes the stored count by Delta, which may be negative, without counting the rows.
bool AddToFolderItemCountRow(const TFolderTables& Tables, int FolderId, int Delta)
{
    return writeCount(Tables, FolderId, true, Delta);
}

// The gate before a table name goes into an SQL text, where it cannot be bound as a parameter. The
// comparison is exact, including upper and lower case.
bool IsItemTableName(const std::string& TableName)
{
    for (const char* name : {"Vault", "Bookmarks", "Resources", "TaskEvents", "EmailList", "FinanceTrans", "Contacts"})
        if (TableName == name)
            return true;
    return false;
}

std::string FolderColumnOf(const std::string& TableName)
{
    return TableName == "Contacts" ? "Folder" : "FolderId";
}

// An empty folder gives 0, while -1 means that there is no count: an unknown table or a failed
// statement on MySQL.
int CountFolderItemRows(TVelmDB& Database, const std::string& TableName, int FolderId)
{
    if (!IsItemTableName(TableName))
        return -1;
    TVelmDBQuery query(&Database);
    query.GetSQL()->SetText("SELECT COUNT(*) AS ItemCount FROM " + TableName + " WHERE " + FolderColumnOf(TableName) +
                            " = :FolderId");
    query.ParamByName("FolderId").SetAsInteger(FolderId);
    query.Open();
    if (failed(Database) && Database.Kind() == dbkMySQL)
        return -1;
    query.First();
    const int count = query.GetEof() ? 0 : query.GetAsInteger("ItemCount");
    query.Close();
    return count;
}

bool DeleteFolderItemRows(TVelmDB& Database, const std::string& TableName, int FolderId)
{
    if (!IsItemTableName(TableName))
        return false;
    execWithId(Database, "DELETE FROM " + TableName + " WHERE " + FolderColumnOf(TableName) + " = :FolderId", FolderId);
    // On a database other than MySQL a failed statement raises, so getting here means success. On
    // MySQL the error text decides.
    return Database.Kind() != dbkMySQL || !failed(Database);
}

bool MoveItemRow(const TFolderTables& Tables, TVelmDBTable& Items, int ItemId, int FolderId, int& OldFolderId,
                 const TCountAdjuster& AdjustCount)
{
    // Cleared first, so that a call that does not find the item leaves 0 and not the caller's
    // earlier value.
    OldFolderId = 0;
    if (!IsItemTableName(Items.GetTableName()) || !Items.GetActive())
        return false;
    const std::string column = FolderColumnOf(Items.GetTableName());
    TWriteTransaction transaction(Tables);
    if (!locateId(Items, ItemId))
        return transaction.Rollback();
    // Must be read before the column is overwritten; the old folder's count depends on it.
    OldFolderId = Items.GetAsInteger(column);
    Items.Edit();
    Items.SetAsInteger(column, FolderId);
    if (!Items.Post())
        return transaction.Rollback();
    // The counts follow inside the same transaction; a count that cannot be
    // written leaves the move standing (the counts are the trees' convenience).
    const TCountAdjuster adjust =
        AdjustCount ? AdjustCount : [&Tables](int folder, int delta) { AddToFolderItemCountRow(Tables, folder, delta); };
    // A move from folder 4 to folder 9 takes one from 4 and adds one to 9. The default adjuster
    // drops the result of the count's write, so it does not change what this function returns.
    adjust(OldFolderId, -1);
    adjust(FolderId, +1);
    return transaction.Commit();
}

// Table is null for a type without a properties row; callers test it before building a statement.
TDocumentProperties DocumentPropertiesOf(TFolderType FolderType)
{
    switch (FolderType) {
    case 102:
        return {"DiaryProperties", "DiaryId"};
    case 202:
        return {"NoteProperties", "NoteId"};
    case 402:
        return {"MindMapProperties", "MindMapId"};
    case 502:
        return {"PlannerProperties", "PlannerId"};
    case 1740:
        return {"SpreadSheets", "SpreadSheetId"};
    default:
        return {nullptr, nullptr};
    }
}

// Removes links with the item at either end. The id is matched together with its type, because the
// same number can occur in several tables. An empty list gives true. On MySQL the first failure
// ends the loop, and undoing the earlier deletions is left to the caller's transaction.
bool DeleteLinkRows(TVelmDB& Database, int LinkType, const std::vector<int>& Ids)
{
    for (int id : Ids) {
        TVelmDBQuery query(&Database);
        query.GetSQL()->SetText("DELETE FROM Links WHERE (FromId = :FromId AND FromIdType = :FromIdType) "
                                "OR (ToId = :ToId AND ToIdType = :ToIdType)");
        query.ParamByName("FromId").SetAsInteger(id);
        query.ParamByName("FromIdType").SetAsInteger(LinkType);
        query.ParamByName("ToId").SetAsInteger(id);
        query.ParamByName("ToIdType").SetAsInteger(LinkType);
        query.ExecSQL();
        if (Database.Kind() == dbkMySQL && failed(Database))
            return false;
    }
    return true;
}

// Gives 0 for a table without a link type. Among the item tables that is Vault, so
// DeleteFolderWithItems skips the link step for its rows.
int LinkTypeOfItemTable(const std::string& TableName)
{
    static const std::pair<const char*, int> types[] = {
        {"TaskEvents", 4000}, {"Contacts", 2000},  {"Bookmarks", 31000},   {"Resources", 71000},
        {"EmailList", 51000}, {"FinanceTrans", 81000}, {"DayViewEvents", 3000}, {"PlannerRecs", 13000},
        {"MindMapRecs", 20000},
    };
    for (const auto& [table, type] : types)
        if (TableName == table)
            return type;
    return 0;
}

// The types 101 and 102 share a link type, as do 201 with 202 and 401 with 402, but 501 and 502
// have separate ones. 0 means that there are no links to delete.
int LinkTypeOfFolderRow(TFolderType FolderType)
{
    switch (FolderType) {
    case 101:
    case 102: return 6000;
    case 201:
    case 202: return 1000;
    case 401:
    case 402: return 5000;
    case 501: return 12000;
    case 502: return 7000;
    case 801: return 9000;
    case 1740: return 82000;
    default: return 0;
    }
}

// Deletes in the order item links, items, the folder's own links, properties row and folder row,
// and rolls back at the first failure. Folders below this one are not touched. An empty ItemTable
// skips both item steps.
bool DeleteFolderWithItems(const TFolderTables& Tables, int FolderId, const std::string& ItemTable)
{
    TVelmDBTable* folders = Tables.Folders;
    if (!isOpen(folders) || !Tables.Database || (!ItemTable.empty() && !IsItemTableName(ItemTable)))
        return false;
    if (!locateId(*folders, FolderId))
        return false;
    // Taken while the cursor stands on the folder's row, since the statements below delete that
    // row.
    const TDocumentProperties properties = DocumentPropertiesOf(folders->GetAsInteger("FolderType"));
    TVelmDB& database = *Tables.Database;
    const bool server = database.Kind() == dbkMySQL;
    const int folderLinkType = LinkTypeOfFolderRow(folders->GetAsInteger("FolderType"));
    TWriteTransaction transaction(Tables);
    if (const int itemLinkType = ItemTable.empty() ? 0 : LinkTypeOfItemTable(ItemTable)) {
        // The ids are collected before the items go, as afterwards nothing would tell which links
        // were theirs. The query is closed before the deletions start.
        std::vector<int> ids;
        TVelmDBQuery items(&database);
        items.GetSQL()->SetText("SELECT id FROM " + ItemTable + " WHERE " + FolderColumnOf(ItemTable) + " = :FolderId");
        items.ParamByName("FolderId").SetAsInteger(FolderId);
        items.Open();
        if (server && failed(database))
            return transaction.Rollback();
        for (items.First(); !items.GetEof(); items.Next())
            ids.push_back(items.GetAsInteger("id"));
        items.Close();
        if (!DeleteLinkRows(database, itemLinkType, ids))
            return transaction.Rollback();
    }
    if (!ItemTable.empty() && !DeleteFolderItemRows(database, ItemTable, FolderId))
        return transaction.Rollback();
    if (folderLinkType != 0 && !DeleteLinkRows(database, folderLinkType, {FolderId}))
        return transaction.Rollback();
    if (properties.Table) {
        execWithId(database,
                   std::string("DELETE FROM ") + properties.Table + " WHERE " + properties.KeyColumn + " = :FolderId",
                   FolderId);
        if (server && failed(database))
            return transaction.Rollback();
    }
    // The folder row goes last, so a failure in an earlier step returns before it is deleted.
    execWithId(database, "DELETE FROM Folders WHERE id = :FolderId", FolderId);
    if (server && failed(database))
        return transaction.Rollback();
    return transaction.Commit();
}
