// The entries the types and categories editor works on, apart from its
// window: the nine lookup lists the program edits (their tables, titles,
// colour modes, header pictures and rights), the entries of one list read
// from its table, the editing steps (add, rename, recolour, move, delete)
// and the save that writes them back. Nothing touches the table before
// Save, so closing the editor without saving leaves the table as it was.
//
// Deleted entries stay in the list, hidden, until the save: positions are
// list indexes with hidden entries counted, so a move across a deleted
// entry keeps the numbering the table had.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class TVelmDB;
class TVelmDBTable;

// The header picture a list shows (one of five).
enum class TCategoryPicture { AppCategories, AppTypes, PlannerCategories, TaskCategories, TaskTypes };

// One of the nine lookup lists.
struct TCategoryListInfo {
    const char* Table;    // "AppCategories", ...
    const char* Title;    // "Appointment Categories", ...
    const char* Action;   // "actAppointmentCategories", ...
    bool ColorMode;
    TCategoryPicture Picture;
    // The rights that show the editor's buttons: add, edit (rename, move,
    // colour) and delete.
    int AddPermission;
    int EditPermission;
    int DeletePermission;
};

// The nine lists in the order of the Tools menu's submenu.
const std::vector<TCategoryListInfo>& CategoryLists();
// The list of a table name (exact); null for any other name, which then
// never reaches SQL text.
const TCategoryListInfo* CategoryListOfTable(const QString& TableName);
// The header picture of a title: the three lists with pictures of their own,
// the task-category picture for "Task Categories", "Resource Categories" and
// "Finance Categories", the task-type one for every other title.
TCategoryPicture CategoryPictureOfTitle(const QString& Title);
// The picture's resource name ("HDRHLP_APPCAT", ...).
QString CategoryPictureResource(TCategoryPicture Picture);

struct TCategoryEntry {
    int Id = -1;  // -1: added in this editor
    QString Name;
    int ImageIndex = -1;
    int ShowOnHomePage = 0;
    int32_t Color = 0xFFFFFF;
    bool Hidden = false;  // deleted, until the save
};

class TCategoryList {
public:
    // Reads the rows of TableName on Database in their Position order. False
    // (and no entries) for a name that is not one of the nine lists or
    // without a database; the engine's errors reach the caller.
    bool Load(TVelmDB* Database, const QString& TableName);

    const std::vector<TCategoryEntry>& Entries() const { return FEntries; }
    int Count() const { return int(FEntries.size()); }
    const TCategoryEntry& At(int Index) const { return FEntries.at(size_t(Index)); }
    // The indexes of the entries that are not deleted, in list order.
    std::vector<int> VisibleIndexes() const;

    // Appends an entry named "Item " and the number of entries now in the
    // list (deleted ones counted), white, without image; its index.
    int Add();
    // Nothing for an index out of range.
    void Rename(int Index, const QString& Name);
    void SetColor(int Index, int32_t Color);
    // Deleting hides the entry until the save.
    void Delete(int Index);
    // Moves the entry before its previous or after its next neighbour
    // (deleted entries count as neighbours); its new index, the same at
    // either end.
    int MoveUp(int Index);
    int MoveDown(int Index);

    // Writes the entries into Table (the list's table object) in list order,
    // each entry's Position its index: rows located by id are edited, or
    // deleted for a deleted entry; entries added here are appended unless
    // deleted; an entry whose row is gone is skipped. False, with nothing
    // written, while the table is closed. The engine's errors reach the
    // caller.
    bool Save(TVelmDBTable& Table) const;

private:
    std::vector<TCategoryEntry> FEntries;
};
