// The types and categories lists and their editing (see category_list.h).
#include "app/dialogs/category_list.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"

#include <utility>

// Holds the fixed table of lookup lists and edits one list in memory between a Load and a Save.
// Load finds the table's entry by name and reads its rows by Position; the editing steps then work
// on FEntries by index, and Save turns each index into the row's new Position. A deleted entry is
// only marked Hidden, so indexes handed out earlier change through moves alone. The lists are a
// static constant, which keeps the pointers from CategoryListOfTable valid for the rest of the
// run.
const std::vector<TCategoryListInfo>& CategoryLists()
{
    // Each list has its own rights but the two finance lists, which have
    // none of their own and keep the task-category ones.
    static const std::vector<TCategoryListInfo> lists = {
        {"AppCategories", "Appointment Categories", "actAppointmentCategories", true, TCategoryPicture::AppCategories,
         67, 68, 69},
        {"AppTypes", "Appointment Types", "actAppointmentTypes", true, TCategoryPicture::AppTypes, 87, 88, 89},
        {"TaskCategories", "Task Categories", "actTaskCategories", true, TCategoryPicture::TaskCategories, 64, 65, 66},
        {"TaskTypes", "Task Types", "actTaskTypes", true, TCategoryPicture::TaskTypes, 61, 62, 63},
        {"PlannerCategories", "Planner Event Categories", "actPlannerEventCategories", false,
         TCategoryPicture::PlannerCategories, 70, 71, 72},
        {"FinanceTransTypes", "Finance Types", "actFinanceTypes", true, TCategoryPicture::TaskTypes, 64, 65, 66},
        {"FinanceTransCategories", "Finance Categories", "actFinanceCategories", true,
         TCategoryPicture::TaskCategories, 64, 65, 66},
        {"ResourceTypes", "Resource Types", "actResourceTypes", true, TCategoryPicture::TaskTypes, 76, 77, 78},
        {"ResourceCategories", "Resource Categories", "actResourceCategories", true, TCategoryPicture::TaskCategories,
         73, 74, 75},
    };
    return lists;
}

const TCategoryListInfo* CategoryListOfTable(const QString& TableName)
{
    for (const TCategoryListInfo& list : CategoryLists())
        if (TableName == QLatin1String(list.Table))
            return &list;
    return nullptr;
}

// Compares whole titles with case. The results agree with the Picture column of CategoryLists, so
// a change to a title or picture there has to be made here too.
TCategoryPicture CategoryPictureOfTitle(const QString& Title)
{
    if (Title == QLatin1String("Appointment Categories"))
        return TCategoryPicture::AppCategories;
    if (Title == QLatin1String("Appointment Types"))
        return TCategoryPicture::AppTypes;
    if (Title == QLatin1String("Planner Event Categories"))
        return TCategoryPicture::PlannerCategories;
    for (const char* shared : {"Task Categories", "Resource Categories", "Finance Categories"})
        if (Title == QLatin1String(shared))
            return TCategoryPicture::TaskCategories;
    return TCategoryPicture::TaskTypes;
}

QString CategoryPictureResource(TCategoryPicture Picture)
{
    switch (Picture) {
    case TCategoryPicture::AppCategories: return QStringLiteral("HDRHLP_APPCAT");
    case TCategoryPicture::AppTypes: return QStringLiteral("HDRHLP_APPTYPE");
    case TCategoryPicture::PlannerCategories: return QStringLiteral("HDRHLP_PLANCAT");
    case TCategoryPicture::TaskCategories: return QStringLiteral("HDRHLP_TASKCAT");
    // Leaves the switch for the return below, which gives every path through the function a name.
    case TCategoryPicture::TaskTypes: break;
    }
    return QStringLiteral("HDRHLP_TASKTYPE");
}

bool TCategoryList::Load(TVelmDB* Database, const QString& TableName)
{
    // Cleared before the checks, so a refused Load leaves no entries of the list loaded earlier.
    FEntries.clear();
    const TCategoryListInfo* list = CategoryListOfTable(TableName);
    if (!list || !Database)
        return false;
    TVelmDBQuery query(Database);
    // The name put into the SQL is the constant from CategoryLists, not the caller's string.
    query.GetSQL()->SetText(std::string("SELECT id,Name,ImageIndex,ShowOnHomePage,Color FROM ") + list->Table +
                            " ORDER BY Position;");
    query.Open();
    for (query.First(); !query.GetEof(); query.Next()) {
        TCategoryEntry entry;
        entry.Id = query.GetAsInteger("id");
        entry.Name = query.GetAsWideString("Name");
        entry.ImageIndex = query.GetAsInteger("ImageIndex");
        entry.ShowOnHomePage = query.GetAsInteger("ShowOnHomePage");
        entry.Color = query.GetAsInteger("Color");
        FEntries.push_back(std::move(entry));
    }
    query.Close();
    return true;
}

// A place in the result is not an entry's index: with entry 1 of four deleted the result is 0, 2,
// 3, and its second place stands for entry 2. The editing steps take the index.
std::vector<int> TCategoryList::VisibleIndexes() const
{
    std::vector<int> indexes;
    for (int i = 0; i < Count(); ++i)
        if (!FEntries[size_t(i)].Hidden)
            indexes.push_back(i);
    return indexes;
}

int TCategoryList::Add()
{
    TCategoryEntry entry;
    // The count never falls while editing, since Delete keeps the entry, so two calls in a row
    // cannot propose the same number. A loaded row may still bear the proposed name; that is not
    // checked.
    entry.Name = QStringLiteral("Item %1").arg(Count() + 1);
    FEntries.push_back(std::move(entry));
    return Count() - 1;
}

void TCategoryList::Rename(int Index, const QString& Name)
{
    if (Index >= 0 && Index < Count())
        FEntries[size_t(Index)].Name = Name;
}

void TCategoryList::SetColor(int Index, int32_t Color)
{
    if (Index >= 0 && Index < Count())
        FEntries[size_t(Index)].Color = Color;
}

void TCategoryList::Delete(int Index)
{
    if (Index >= 0 && Index < Count())
        FEntries[size_t(Index)].Hidden = true;
}

// Swaps whole entries, Id and Hidden included, so the row keeps its identity and only its index
// changes. Index 2 becomes 1; index 0 or one out of range comes back as it was.
int TCategoryList::MoveUp(int Index)
{
    if (Index <= 0 || Index >= Count())
        return Index;
    std::swap(FEntries[size_t(Index)], FEntries[size_t(Index - 1)]);
    return Index - 1;
}

int TCategoryList::MoveDown(int Index)
{
    // Count is a signed int, so for an empty list the bound is -1 and index 0 is turned away as
    // well.
    if (Index < 0 || Index >= Count() - 1)
        return Index;
    std::swap(FEntries[size_t(Index)], FEntries[size_t(Index + 1)]);
    return Index + 1;
}

// The list is const here, so entries appended by a Save keep their Id of -1. Load the list again
// before another Save, or they would be appended a second time.
bool TCategoryList::Save(TVelmDBTable& Table) const
{
    if (!Table.GetActive())
        return false;
    // The table must already be in Edit or Append when this runs; Post then completes that row.
    auto writeFields = [&Table](const TCategoryEntry& entry, int position) {
        Table.SetAsWideString("Name", entry.Name);
        Table.SetAsInteger("Position", position);
        Table.SetAsInteger("ShowOnHomePage", entry.ShowOnHomePage);
        Table.SetAsInteger("ImageIndex", entry.ImageIndex);
        Table.SetAsInteger("Color", entry.Color);
        Table.Post();
    };
    // The position advances for hidden entries too. With entry 1 of three deleted, the others are
    // written as 0 and 2, and the gap stays.
    for (int position = 0; position < Count(); ++position) {
        const TCategoryEntry& entry = FEntries[size_t(position)];
        if (entry.Id > 0) {
            // A row deleted elsewhere meanwhile is not made again.
            if (entry.Hidden) {
                Table.LocateAndDelete("id", TVariant::FromInteger(entry.Id));
            } else if (Table.Locate("id", TVariant::FromInteger(entry.Id))) {
                Table.Edit();
                writeFields(entry, position);
            }
        } else if (!entry.Hidden) {
            Table.Append();
            writeFields(entry, position);
        }
    }
    return true;
}
