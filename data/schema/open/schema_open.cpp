// Binding, creating and upgrading the main database's tables, and dbBoss
// (see schema_open.h).
#include "data/schema/open/schema_open.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "engine/components/database.h"
#include "engine/components/table.h"
#include "base/dataset/field_type.h"
#include "base/dataset/fields.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <strings.h>

namespace schema {
namespace {

struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// The progress texts of the steps that have one (step 5 steps the progress
// without a text).
const char* StepText(int step)
{
    switch (step) {
    case 1: return "Converting Resources...";
    case 2: return "Converting Rules...";
    case 3: return "Converting Folders...";
    case 4: return "Converting EmailList...";
    case 6: return "Converting Tasks...";
    case 7: return "Optimizing Table Structure... please be patient...";
    case 8: return "Converting Flags... this may take a long time...";
    case 9: return "Converting Dates... this may take a long time...";
    case 10: return "Converting EventIDs... this may take a long time...";
    case 11: return "Converting Finance Table... this may take a long time...";
    case 12: return "Converting Resource Table... this may take a long time...";
    case 13: return "Converting Vault Table...";
    default: return "";
    }
}

void Execute(TVelmDB& db, const std::string& sql)
{
    if (sql.empty())
        return;
    TVelmDBQuery query(&db);
    query.GetSQL()->SetText(sql);
    query.ExecSQL();
}

// The table objects by name: the caller's, and objects of our own for the
// tables the caller has none for.
class TableSet {
public:
    TableSet(TVelmDB& db, const std::vector<TVelmDBTable*>& tables) : db_(db)
    {
        for (TVelmDBTable* table : tables)
            byName_[table->GetTableName()] = table;
    }

    TVelmDBTable& Get(const std::string& name)
    {
        auto found = byName_.find(name);
        if (found != byName_.end())
            return *found->second;
        own_.push_back(std::make_unique<TVelmDBTable>(&db_, false, name));
        TVelmDBTable* table = own_.back().get();
        Bind(*table);
        byName_[name] = table;
        return *table;
    }

    void Bind(TVelmDBTable& table)
    {
        if (db_.Kind() == dbkMySQL)
            table.ReadServerStructure();
        else
            table.CreateLocalTable();
    }

    void BindAll()
    {
        for (auto& [name, table] : byName_)
            Bind(*table);
    }

    // Whether the table has the column as it is now: a local table is opened
    // for the question; a server's structure is read once per change.
    bool HasColumn(const std::string& tableName, const std::string& column)
    {
        TVelmDBTable& table = Get(tableName);
        if (db_.Kind() != dbkMySQL && !table.GetActive())
            table.SetActive(true);
        return table.FieldExists(column);
    }

    // Whether a local table has an index of that name.
    bool HasIndex(const std::string& tableName, const std::string& index)
    {
        TVelmDBTable& table = Get(tableName);
        if (!table.GetActive())
            table.SetActive(true);
        ruv::TRUVTable* engine = table.EngineTable();
        if (engine == nullptr)
            return false;
        engine->IndexDefs().Update();
        return engine->IndexDefs().IndexOf(index) >= 0;
    }

    // Closes every table before an altering statement; the server's
    // structures are read again afterwards.
    void CloseAll()
    {
        for (auto& [name, table] : byName_)
            if (db_.Kind() != dbkMySQL && table->GetActive())
                table->SetActive(false);
    }

    // Closes the objects of our own only.
    void CloseOwn()
    {
        for (const auto& table : own_)
            if (table->GetActive())
                table->SetActive(false);
    }

    void Reread()
    {
        if (db_.Kind() == dbkMySQL)
            for (auto& [name, table] : byName_)
                table->ReadServerStructure();
    }

private:
    TVelmDB& db_;
    std::map<std::string, TVelmDBTable*, NameLess> byName_;
    std::vector<std::unique_ptr<TVelmDBTable>> own_;
};

void CreateMissingTables(TVelmDB& db, const TOpenProgress& progress, TPrepareReport& report)
{
    // The file's table list is read once, not once a table.
    std::vector<std::string> listed;
    if (db.Kind() == dbkLocal && db.EngineDatabase() != nullptr)
        db.EngineDatabase()->GetTableNames(&listed);
    const std::set<std::string, NameLess> present(listed.begin(), listed.end());
    for (const TableDesc& table : Tables()) {
        if (db.Kind() == dbkLocal && present.count(table.name) == 0) {
            Execute(db, CreateTableText(table));
            report.createdTables.push_back(table.name);
        }
        progress(QString());
    }
}

// Whether a column still lacks what step 13 gives it: a memo where the
// step makes one, else room for the step's length. A local table is asked
// through its engine fields; a server through its column catalogue.
bool NeedsWidening(TVelmDB& db, TableSet& tables, const TableDesc& table, const ColumnDesc& column)
{
    const ColumnType target = Step13Type(table, column);
    if (target.kind == TypeKind::None)
        return false;
    if (db.Kind() == dbkMySQL) {
        TVelmDBQuery query(&db);
        query.GetSQL()->SetText("SELECT DATA_TYPE, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS "
                                "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :T AND COLUMN_NAME = :C;");
        query.ParamByName("T").SetAsWideString(QString::fromLatin1(table.name).toStdU16String());
        query.ParamByName("C").SetAsWideString(QString::fromLatin1(column.name).toStdU16String());
        query.Open();
        bool needed = false;
        if (!query.GetEof()) {
            const QString kind = query.GetAsWideString("DATA_TYPE").toLower();
            const bool memo = kind.endsWith(QLatin1String("text")) && kind != QLatin1String("tinytext");
            needed = target.IsBlob() ? !memo : !memo && query.GetAsFloat("CHARACTER_MAXIMUM_LENGTH") < target.size;
        }
        query.Close();
        return needed;
    }
    TVelmDBTable& local = tables.Get(table.name);
    if (!local.GetActive())
        local.SetActive(true);
    const TField* field = local.EngineTable() ? local.EngineTable()->FindField(column.name) : nullptr;
    if (!field)
        return false;
    if (target.IsBlob())
        return !IsBlobFieldType(field->DataType());
    return !IsBlobFieldType(field->DataType()) && field->Size() < target.size;
}

void RunStep(int step, TVelmDB& db, TableSet& tables, const TOpenProgress& progress, TPrepareReport& report)
{
    if (step == 13) {
        const ColumnFilter needed = [&](const TableDesc& table, const ColumnDesc& column) {
            return NeedsWidening(db, tables, table, column);
        };
        // A server takes one statement at a time.
        std::vector<std::string> texts;
        for (const TableDesc* table : StepTables(13)) {
            const ColumnFilter ofTable = [&](const TableDesc& Table, const ColumnDesc& Column) {
                return &Table == table && needed(Table, Column);
            };
            const std::string text = db.Kind() == dbkMySQL ? MariaDbStep13Text(ofTable) : UpgradeText(13, ofTable);
            if (!text.empty())
                texts.push_back(text);
        }
        if (texts.empty())
            return;
        progress(QString::fromLatin1(StepText(step)));
        tables.CloseAll();
        for (const std::string& text : texts)
            Execute(db, text);
        tables.Reread();
        report.stepsRun.push_back(step);
        return;
    }
    std::string text;
    std::string indexText;
    if (step == 7) {
        QString version;
        ReadDBValue(db, 1, QString::fromLatin1(kStructureVersionKey), version);
        if (version == QLatin1String(kStructureVersion))
            return;
        // Step 7 changes only the columns a table has and adds the ones it
        // lacks, so an older table without them still opens with every
        // column. It never takes back what step 13 widened: a protected
        // secret longer than the step-7 type would be cut.
        text = UpgradeText(7, [&](const TableDesc& table, const ColumnDesc& column) {
            return tables.HasColumn(table.name, column.name) &&
                   (Step13Type(table, column).kind == TypeKind::None || NeedsWidening(db, tables, table, column));
        });
        text += Step7AddText([&](const TableDesc& table, const ColumnDesc& column) {
            return !tables.HasColumn(table.name, column.name);
        });
    } else {
        // Steps 1 and 5 add their indexes with the column the step is known by.
        if (step == 1 && !tables.HasColumn("Resources", "FolderId"))
            indexText = UpgradeIndexText(1);
        if (step == 5 && !tables.HasColumn("DayViewEvents", "ActualStart"))
            indexText = UpgradeIndexText(5);
        const bool modify = step == 10 && !tables.HasColumn("DayViewEvents", "SpareInteger");
        text = UpgradeText(step, [&](const TableDesc& table, const ColumnDesc& column) {
            if (step == 10 && column.step10.kind != TypeKind::None)
                return modify;
            return !tables.HasColumn(table.name, column.name);
        });
    }
    if (text.empty() && indexText.empty())
        return;
    progress(QString::fromLatin1(StepText(step)));
    tables.CloseAll();
    Execute(db, text);
    Execute(db, indexText);
    if (step == 7)
        WriteDBValue(db, QString::fromLatin1(kStructureVersionKey), QString::fromLatin1(kStructureVersion));
    tables.Reread();
    report.stepsRun.push_back(step);
}

// The indexes the schema has beyond its texts, made on a local database
// whose table lacks them (a database from before they were added, or one
// just created from the texts).
void MakeMissingIndexes(TVelmDB& db, TableSet& tables, TPrepareReport& report)
{
    if (db.Kind() != dbkLocal)
        return;
    // A file the engine keeps read-only is read without them.
    if (const ruv::TRUVDatabase* engine = db.EngineDatabase(); engine && engine->ReadOnly)
        return;
    for (const OpenIndex& made : IndexesMadeAtOpen()) {
        if (tables.HasIndex(made.table->name, made.index->name))
            continue;
        tables.CloseAll();
        Execute(db, made.text);
        report.indexesMade.push_back(made.index->name);
    }
}

}  // namespace

TPrepareReport PrepareTables(TVelmDB& db, const std::vector<TVelmDBTable*>& tables, const TOpenProgress& progress,
                             bool leaveOpen)
{
    TPrepareReport report;
    const TOpenProgress step = progress ? progress : [](const QString&) {};
    TableSet set(db, tables);
    set.BindAll();
    CreateMissingTables(db, step, report);
    for (int upgrade = 1; upgrade <= kLastUpgradeStep; ++upgrade)
        RunStep(upgrade, db, set, step, report);
    MakeMissingIndexes(db, set, report);
    if (leaveOpen)
        set.CloseOwn();
    else
        set.CloseAll();
    return report;
}

void ReadDBValue(TVelmDB& db, int mode, const QString& key, QString& value)
{
    value.clear();
    if (!db.GetConnected())
        return;
    TVelmDBQuery query(&db);
    query.GetSQL()->SetText("SELECT WStringValue01 FROM dbBoss WHERE MsgId = :MsgId;");
    query.ParamByName("MsgId").SetAsWideString(key.toStdU16String());
    query.Open();
    for (query.First(); !query.GetEof(); query.Next())
        if (mode == 1)
            value = query.GetAsWideString("WStringValue01");
    query.Close();
}

bool WriteDBValue(TVelmDB& db, const QString& key, const QString& value)
{
    if (!db.GetConnected())
        return false;
    const auto setParams = [&](TVelmDBQuery& query) {
        query.ParamByName("MsgId").SetAsWideString(key.toStdU16String());
        // The engine makes no empty fixed-length text; an empty value is
        // kept as a null, which reads back empty.
        if (value.isEmpty())
            query.ParamByName("WStringValue01").Clear();
        else
            query.ParamByName("WStringValue01").SetAsWideString(value.toStdU16String());
    };
    TVelmDBQuery update(&db);
    update.GetSQL()->SetText("UPDATE dbBoss SET WStringValue01 = :WStringValue01 WHERE MsgId = :MsgId;");
    setParams(update);
    update.ExecSQL();
    if (update.GetRowsAffected() > 0)
        return true;
    // A server counts only rows it changed, so an unchanged value reads as
    // no row: look before inserting a second row of the key.
    TVelmDBQuery find(&db);
    find.GetSQL()->SetText("SELECT MsgId FROM dbBoss WHERE MsgId = :MsgId;");
    find.ParamByName("MsgId").SetAsWideString(key.toStdU16String());
    find.Open();
    const bool present = !find.GetEof();
    find.Close();
    if (present)
        return true;
    TVelmDBQuery insert(&db);
    insert.GetSQL()->SetText("INSERT INTO dbBoss (MsgId, WStringValue01) VALUES (:MsgId, :WStringValue01);");
    setParams(insert);
    insert.ExecSQL();
    return true;
}

}  // namespace schema
