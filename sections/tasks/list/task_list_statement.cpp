// The task list's statement (see task_list_statement.h).
#include "sections/tasks/list/task_list_statement.h"

#include <algorithm>

namespace {

std::string tabCondition(int Tab)
{
    switch (Tab) {
    case 1:
        return "((Done = FALSE) or (Done is NULL)) ";
    case 2:
        return "(Status = :Status) ";
    case 3:
        return "(Done = TRUE) ";
    default:
        return std::string();
    }
}

std::string folderCondition(const std::vector<int>& FolderIds)
{
    if (FolderIds.size() == 1)
        return "(FolderId=" + std::to_string(FolderIds.front()) + ") ";
    std::string list;
    const size_t count = std::min(FolderIds.size(), kMaxTaskListFolders);
    for (size_t i = 0; i < count; ++i) {
        if (i)
            list += ',';
        list += std::to_string(FolderIds[i]);
    }
    return "(FolderId IN (" + list + ")) ";
}

// The columns a list row takes (ReadTaskNodeData), not the whole row: the
// engine copies what is selected into the sorted result.
const char* const kRowColumns =
    "id, ParentID, FolderId, GenericType, GenericCategory, ResourceID, EventID, Subject, Status, Priority, "
    "StartDate, DueDate, PercentComplete, ReminderDate, flag1, CompletedDate, LastActivityDate, ReviewDate, "
    "TickleDate, WorkTime, TimeSpent, BackColor, FontColor, FontStyle, FontSize, Done, Attachments";

std::string listCondition(bool TopFolder, int Tab, const std::vector<int>& FolderIds)
{
    const std::string tab = tabCondition(Tab);
    if (TopFolder)
        return tab.empty() ? std::string() : "WHERE " + tab;
    // No folder names no task: id 0 is never a folder's.
    std::string condition = "WHERE " + folderCondition(FolderIds.empty() ? std::vector<int>{0} : FolderIds);
    if (!tab.empty())
        condition += "AND " + tab;
    return condition;
}

}  // namespace

namespace {

TTaskListStatement listStatement(const std::string& Columns, bool TopFolder, int Tab,
                                 const std::vector<int>& FolderIds, const char* Order)
{
    TTaskListStatement statement;
    statement.Sql = "SELECT " + Columns + " FROM TaskEvents " + listCondition(TopFolder, Tab, FolderIds) + Order;
    statement.BindsStatus = Tab == 2;
    return statement;
}

}  // namespace

TTaskListStatement BuildTaskListStatement(bool TopFolder, int Tab, const std::vector<int>& FolderIds)
{
    // Equal parents in id order, so that the order is the same on every
    // read.
    return listStatement(kRowColumns, TopFolder, Tab, FolderIds, "ORDER BY ParentID, id ;");
}

TTaskListStatement BuildTaskRowsStatement(bool TopFolder, int Tab, const std::vector<int>& FolderIds)
{
    return listStatement(kRowColumns, TopFolder, Tab, FolderIds, ";");
}

TTaskListStatement BuildTaskKeyStatement(bool TopFolder, int Tab, const std::vector<int>& FolderIds)
{
    return listStatement("id, ParentID, Status, DueDate, Done", TopFolder, Tab, FolderIds, ";");
}

std::string TaskRowStatement() { return std::string("SELECT ") + kRowColumns + " FROM TaskEvents WHERE id = :id ;"; }
