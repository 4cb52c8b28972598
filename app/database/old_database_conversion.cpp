// The conversion loop of version-1 databases (see old_database_conversion.h).
#include "app/database/old_database_conversion.h"

#include "data/front/velm_db.h"
#include "data/schema/open/schema_open.h"
#include "data/schema/schema.h"
#include "engine/base/data_types.h"
#include "engine/components/component_defs.h"
#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/components/table.h"
#include "engine/components/table_copy.h"
#include "legacy/dataset/database.h"
#include "legacy/dataset/table.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// Brings an old database over to the new format in stages. ConvertTables imports the listed tables
// one by one, widens their text columns, copies their indexes and checks them; FinaliseConversion
// then creates further tables and splits the events between two of them, so it needs the converted
// DayViewEvents. PrepareConvertedTables opens the resulting file through a connection of its own
// and runs the schema's preparation on it. Errors come back as text for the user, and an empty
// text means that none was reported.
QString text(const std::string& value)
{
    return QString::fromLocal8Bit(value.data(), qsizetype(value.size()));
}

// The definitions are read afresh on each call, so the answer fits the table's present columns.
// Names match whatever their case.
bool newTableHasField(ruv::TRUVTable& table, const std::string& field)
{
    table.FieldDefs().Update();
    for (int i = 0; i < table.FieldDefs().Count(); ++i)
        if (QString::fromStdString(table.FieldDefs()[i].Name).compare(QString::fromStdString(field),
                                                                       Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Every fixed-length wide text column becomes a variable one of half its
// stored size, every 8-bit text BLOB a UTF-16 one. False when nothing needs it.
bool widenTextColumns(ruv::TRUVTable& table)
{
    namespace at = ruv::AdvancedType;
    // The table's structure as the engine holds it.
    table.Open();
    // The changes go into the restructure lists, not into the table: nothing is altered on disk
    // until the caller runs RestructureTable, which it does only when this function returns true.
    ruv::TRUVAdvFieldDefs& target = table.RestructureAdvFieldDefs();
    target.Assign(table.AdvFieldDefs());
    table.IndexDefs().Update();
    // The indexes are copied along with the columns, so that the new structure describes the whole
    // table and not the columns alone.
    ruv::CopyIndexDefs(table.IndexDefs(), table.RestructureIndexDefs);
    table.Close();
    bool changed = false;
    for (int32_t i = 0; i < target.GetCount(); ++i) {
        ruv::TRUVAdvFieldDef& def = *target.GetItem(i);
        if (def.DataType == at::WideChar) {
            def.DataType = at::WideVarchar;
            // The old size counts two for each character: a column of size 80 becomes a variable
            // one of 40.
            def.Size /= 2;
            changed = true;
        } else if (def.DataType == at::Memo) {
            def.DataType = at::WideMemo;
            changed = true;
        }
    }
    return changed;
}

void copyIndexes(ruv::legacy::Tvelmtable& old, ruv::TRUVTable& table)
{
    old.IndexDefs().Update();
    for (int i = 0; i < old.IndexDefs().Count(); ++i) {
        const TIndexDef& index = old.IndexDefs()[i];
        // Several fields of one index are separated by semicolons, so a text without one names a
        // single field.
        const bool singleField = index.Fields.find(';') == std::string::npos;
        // An index whose name starts with '@' and whose one field is gone from the new table is
        // left out, as there would be nothing to build it on. For "@id" on "id", this happens only
        // when the table has no "id" column.
        if (index.Name.rfind('@', 0) == 0 && singleField && !newTableHasField(table, index.Fields))
            continue;
        table.AddIndex(index.Name, index.Fields, index.Options, index.DescFields, index.CaseInsFields);
    }
}

void runSql(ruv::TRUVDatabase& database, const std::string& sql)
{
    ruv::TRUVQuery query;
    query.SetDatabaseName(database.DatabaseName());
    query.SQL().SetText(sql);
    query.ExecSQL();
}

// The name must be one the schema knows: the pointer found is used directly, with no test for
// null.
const schema::TableDesc& tableDesc(const char* name)
{
    return *schema::FindTable(name);
}

// The CREATE text of a table with columns dropped, one moved after another
// and indexes dropped.
std::string createText(const char* name, const QSet<QString>& dropColumns = {}, const char* move = nullptr,
                       const char* after = nullptr, const QSet<QString>& dropIndexes = {})
{
    const schema::TableDesc& desc = tableDesc(name);
    std::vector<schema::ColumnDesc> columns;
    // The column to be moved is held back here; otherwise it would stand in the text twice, at its
    // old place and at its new one.
    for (const schema::ColumnDesc& column : desc.columns)
        if (column.inCreateText && !dropColumns.contains(QString::fromLatin1(column.name)) &&
            !(move && QLatin1String(column.name) == QLatin1String(move)))
            columns.push_back(column);
    if (move) {
        // Looked up in the full description, because the list being built no longer has it; the
        // anchor is looked up in the new list, where the insertion takes place.
        const auto moved = std::find_if(desc.columns.begin(), desc.columns.end(),
                                        [&](const schema::ColumnDesc& c) { return QLatin1String(c.name) == QLatin1String(move); });
        const auto anchor = std::find_if(columns.begin(), columns.end(),
                                         [&](const schema::ColumnDesc& c) { return QLatin1String(c.name) == QLatin1String(after); });
        if (moved != desc.columns.end() && anchor != columns.end())
            columns.insert(anchor + 1, *moved);
    }
    std::vector<schema::IndexDesc> indexes;
    for (const schema::IndexDesc& index : desc.indexes)
        if (!dropIndexes.contains(QString::fromLatin1(index.name)))
            indexes.push_back(index);
    const schema::TableDesc changed{desc.name, columns, indexes, desc.hasIdIndex};
    return schema::CreateTableText(changed);
}

} // namespace

// Tables of the old file that are not named here are passed over without a message, though they
// still count in the overall progress.
const QStringList& ConvertedTableNames()
{
    static const QStringList names = {"Resources",         "PlannerProperties", "NoteProperties", "PlannerRecs",
                                      "MindMapRecs",       "MindMapProperties", "DiaryProperties", "DayViewEvents",
                                      "Contacts",          "Folders",           "PlannerCategories", "TaskCategories",
                                      "TaskTypes",         "AppTypes",          "AppCategories",  "FlagMarkers",
                                      "CellLinks",         "Links"};
    return names;
}

// The loop shared by the conversion and the backup. With three names the bar gets 0, 1, 2 and 3 of
// 3. A cancel is noticed only between tables, and the errors gathered before it are kept. An
// exception from EachTable is not caught here, so the callbacks have to turn their failures into
// text themselves.
QString ForEachTable(const std::vector<std::string>& Names, TConversionProgress& Progress,
                     const std::function<void(const std::string& Name, QString& Errors)>& EachTable)
{
    QString errors;
    const int total = int(Names.size());
    int done = 0;
    Progress.TablesDone(0, total);
    for (const std::string& name : Names) {
        if (Progress.CancelRequested()) {
            errors += QStringLiteral("\nConversion aborted.");
            break;
        }
        EachTable(name, errors);
        Progress.TablesDone(++done, total);
    }
    return errors;
}

QString ConvertTables(ruv::legacy::TvelmDatabase& Old, ruv::TRUVDatabase& New, TConversionProgress& Progress)
{
    return ForEachTable(Old.GetTableNames(), Progress, [&](const std::string& name, QString& errors) {
        const QString tableName = text(name);
        const bool converted = std::any_of(ConvertedTableNames().begin(), ConvertedTableNames().end(),
                                           [&](const QString& n) { return n.compare(tableName, Qt::CaseInsensitive) == 0; });
        if (converted) {
            // Declared outside the try, so that the handler below can still close and delete a
            // table that was only partly converted.
            ruv::TRUVTable table;
            table.SetDatabaseName(New.DatabaseName());
            table.SetTableName(name);
            table.SetExclusive(true);
            // The import, restructure and check can each take long, so the cancel is asked for
            // here too, inside a table and not just between two.
            table.OnProgress = [&Progress](TComponent&, int32_t percent, ruv::TRUVTableOperation, bool& abort) {
                Progress.TablePercent(percent);
                abort = Progress.CancelRequested();
            };
            try {
                Progress.Step(QStringLiteral("Adding ") + tableName);
                ruv::legacy::Tvelmtable old;
                old.SetDatabaseName(Old.DatabaseName());
                old.SetExclusive(true);
                old.SetInMemory(false);
                old.SetCacheEnabled(true);
                old.SetTableName(name);
                bool imported = false;
                std::string log;
                // Failing to open or import the old table is treated apart from later errors: it
                // is reported as skipped and does not reach the outer handler, which deletes the
                // new table.
                try {
                    old.Open();
                    imported = old.Active() && table.ImportTable(old, log);
                } catch (const std::exception&) {
                    imported = false;
                }
                if (!imported) {
                    errors += QStringLiteral("Table '%1' was skipped ").arg(tableName);
                } else {
                    Progress.Step(QStringLiteral("Converting ") + tableName);
                    // The restructure is run only if a column was changed. Its failure is thrown
                    // with the engine's log as the message, which the outer handler adds to the
                    // report.
                    if (widenTextColumns(table) && !table.RestructureTable(log))
                        throw std::runtime_error(log);
                    // Done after the restructure, so the test for missing fields sees the final
                    // columns. The old table has to be open still, as its index list is read here.
                    copyIndexes(old, table);
                    Progress.Step(QStringLiteral("Checking ") + tableName);
                    // The last step for a table; one that does not pass is deleted by the handler
                    // below, so no table that failed its check stays in the new file.
                    if (!table.RepairTable(log, false, nullptr))
                        throw std::runtime_error(log);
                }
                old.Close();
            } catch (const std::exception& e) {
                // The table may not exist yet or may refuse to be deleted. That second error is
                // swallowed, so that the first one, which tells what went wrong, is still
                // reported.
                try {
                    table.Close();
                    table.DeleteTable();
                } catch (const std::exception&) {
                }
                errors += QStringLiteral("Table '%1' was not converted due to errors:").arg(tableName) +
                          QString::fromLocal8Bit(e.what()) + QLatin1Char('\n');
            }
        }
    });
}

// None of these eight tables is in ConvertedTableNames, so the CREATE statements do not meet a
// table that ConvertTables has made. They are joined into one text and run as a single script.
std::string FinalisingCreateText()
{
    std::string sql;
    sql += createText("dbBoss");
    sql += createText("Bookmarks");
    sql += createText("Vault");
    sql += createText("TaskEvents", {"LastActivityDate", "ReviewDate", "TickleDate"});
    sql += createText("EMailRules");
    // ActiveSend is taken from its place in the schema and put directly behind Active; the other
    // columns keep their order.
    sql += createText("EmailAccounts", {}, "ActiveSend", "Active");
    sql += createText("EmailList", {}, nullptr, nullptr, {"ByEmailRecdDate"});
    sql += createText("EmailBody");
    return sql;
}

QString FinaliseConversion(ruv::TRUVDatabase& New)
{
    try {
        runSql(New, FinalisingCreateText());
        ruv::TRUVTable source, target;
        // Both tables are opened exclusively for the copy, so neither may be open elsewhere when
        // this runs.
        for (auto* table : {&source, &target}) {
            table->SetDatabaseName(New.DatabaseName());
            table->SetExclusive(true);
        }
        source.SetTableName("DayViewEvents");
        target.SetTableName("TaskEvents");
        source.Open();
        target.Open();
        std::string log;
        // All records go over first, whatever their kind, and the DELETE statements then sort them
        // out. With three appointments and two tasks, both tables hold five rows after this call;
        // in the end DayViewEvents keeps three and TaskEvents two.
        ruv::CopyTableRecords(source, target, log, ruv::TRUVTableOperation::tbopCopy);
        // Both have to be closed before the script below, which works on the same tables through a
        // query and would meet the exclusive locks.
        source.Close();
        target.Close();
        // Version 1 kept appointments (kind 0) and tasks (kind 1) in one table.
        runSql(New, "DELETE FROM DayViewEvents WHERE EventKind = 1; DELETE FROM TaskEvents WHERE EventKind = 0;");
        return {};
    } catch (const std::exception&) {
        // The engine's message is left out; the user gets this one sentence for a failure in any
        // of the steps.
        return QStringLiteral("Unable to finalize conversion.\n");
    }
}

QString PrepareConvertedTables(const std::string& FileName, std::string_view Password)
{
    try {
        TVelmDB db("ZentvConverted");
        db.UseLocalEngine("ZentvConverted");
        db.SetDatabaseFileName(FileName);
        db.SetLocalDatabase(true);
        ruv::TRUVDatabase& engine = *db.EngineDatabase();
        // The password has to be set before the connection is made, because opening an encrypted
        // file needs it.
        engine.CryptoParams.SetPassword(Password);
        db.SetConnected(true);
        schema::PrepareTables(db, {}, {});
        db.SetConnected(false);
        // The password is taken out of the engine's parameters only after the connection is
        // closed, when it is no longer needed.
        engine.CryptoParams.SetPassword({});
        return {};
    } catch (const std::exception& e) {
        return QStringLiteral("Unable to prepare the new database's tables: ") + QString::fromLocal8Bit(e.what()) +
               QLatin1Char('\n');
    }
}
