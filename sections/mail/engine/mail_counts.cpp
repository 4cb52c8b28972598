/*
 * Gathers signed changes to folder counts in memory, keyed by folder id, and turns them into
 * UPDATE statements on Folders. A command fills a TCountChanges through AddMessage, AddRead and
 * Add, then WriteCountChanges sends the net result, so changes that cancel out cost no statement.
 * Two readers return the same TFolderCounts shape, one from the stored columns and one by tallying
 * EmailList rows, which lets the two be compared.
 */
#include "sections/mail/engine/mail_counts.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "sections/mail/engine/mail_store.h"

#include <stdexcept>
#include <string>

namespace mail {

namespace {

// Keeps the index inside the Read array: 3 stays 3, while -1 and 10 both become 0.
int countsGroupOf(int Group) { return Group >= 0 && Group < kMailGroupCount ? Group : 0; }

// The counter column with a missing value read as 0, in the server's words.
std::string counterTerm(const TVelmDB& Database, const std::string& Column)
{
    // Without this a NULL counter would stay NULL, since NULL plus a number is NULL in SQL.
    const char* function = Database.Kind() == dbkMySQL ? "IFNULL(" : "ISNULL(";
    return std::string(function) + Column + ", 0)";
}

}  // namespace

bool TFolderCounts::Empty() const
{
    if (Items != 0)
        return false;
    for (int read : Read)
        if (read != 0)
            return false;
    return true;
}

// Marks 5 (bits 0 and 2) with Sign -1 take one from Items, Read[0] and Read[2]. Bits from
// kMailGroupCount up are ignored.
void TCountChanges::AddMessage(int FolderId, uint32_t ReadMarks, int Sign)
{
    TFolderCounts& counts = FFolders[FolderId];
    counts.Items += Sign;
    for (int group = 0; group < kMailGroupCount; ++group)
        if (ReadMarks & (1u << group))
            counts.Read[size_t(group)] += Sign;
}

void TCountChanges::AddRead(int FolderId, int Group, int Delta)
{
    FFolders[FolderId].Read[size_t(countsGroupOf(Group))] += Delta;
}

void TCountChanges::Add(const TCountChanges& Other)
{
    for (const auto& [folder, counts] : Other.FFolders) {
        TFolderCounts& mine = FFolders[folder];
        mine.Items += counts.Items;
        for (int group = 0; group < kMailGroupCount; ++group)
            mine.Read[size_t(group)] += counts.Read[size_t(group)];
    }
}

bool TCountChanges::Empty() const
{
    // Skips the same folders as WriteCountChanges, so true means that a write would send nothing.
    for (const auto& [folder, counts] : FFolders)
        if (folder > 0 && !counts.Empty())
            return false;
    return true;
}

void WriteCountChanges(Tdm& Module, const TCountChanges& Changes)
{
    TVelmDB& database = *Module.Zentv;
    for (const auto& [folder, counts] : Changes.Folders()) {
        // An entry can net to zero, and would leave the SET list empty and the statement
        // malformed.
        if (folder <= 0 || counts.Empty())
            continue;
        // Items -1 and Read[2] -1 give two assignments, bound as :Items and :Read2.
        std::string sets;
        auto add = [&](const std::string& Column, const std::string& Parameter, int Delta) {
            if (Delta == 0)
                return;
            if (!sets.empty())
                sets += ", ";
            sets += Column + " = " + counterTerm(database, Column) + " + :" + Parameter;
        };
        add("NumOfItems", "Items", counts.Items);
        for (int group = 0; group < kMailGroupCount; ++group)
            add(ReadCounterColumn(group).toStdString(), "Read" + std::to_string(group), counts.Read[size_t(group)]);
        TVelmDBQuery query(&database);
        query.GetSQL()->SetText("UPDATE Folders SET " + sets + " WHERE id = :Id");
        // These tests must match the one in add, so that a value is bound only where its parameter
        // is in the text.
        if (counts.Items != 0)
            query.ParamByName("Items").SetAsInteger(counts.Items);
        for (int group = 0; group < kMailGroupCount; ++group)
            if (counts.Read[size_t(group)] != 0)
                query.ParamByName("Read" + std::to_string(group)).SetAsInteger(counts.Read[size_t(group)]);
        query.ParamByName("Id").SetAsInteger(folder);
        // Cleared first so that an error left by an earlier statement isn't taken for this one's.
        database.LastError.clear();
        query.ExecSQL();
        if (database.Kind() == dbkMySQL && !database.LastError.empty())
            throw std::runtime_error("The folder counts were not written: " + database.LastError);
    }
}

TFolderCounts StoredFolderCounts(Tdm& Module, int FolderId)
{
    TFolderCounts counts;
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT * FROM Folders WHERE id = :Id");
    query.ParamByName("Id").SetAsInteger(FolderId);
    query.Open();
    if (query.GetEof())
        return counts;
    counts.Items = query.GetAsInteger("NumOfItems");
    for (int group = 0; group < kMailGroupCount; ++group)
        counts.Read[size_t(group)] = query.GetAsInteger(ReadCounterColumn(group).toStdString());
    return counts;
}

TFolderCounts CountedFolderCounts(Tdm& Module, int FolderId)
{
    TFolderCounts counts;
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT HasReadMU FROM EmailList WHERE FolderId = :Id");
    query.ParamByName("Id").SetAsInteger(FolderId);
    query.Open();
    // Every row counts as an item, even one with no read bits.
    for (; !query.GetEof(); query.Next()) {
        const uint32_t marks = query.GetAsLongWord("HasReadMU");
        ++counts.Items;
        for (int group = 0; group < kMailGroupCount; ++group)
            if (marks & (1u << group))
                ++counts.Read[size_t(group)];
    }
    return counts;
}

}  // namespace mail
