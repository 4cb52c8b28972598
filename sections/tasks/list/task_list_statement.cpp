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

}  // namespace

TTaskListStatement BuildTaskListStatement(bool TopFolder, int Tab, const std::vector<int>& FolderIds)
{
    TTaskListStatement statement;
    std::string condition;
    const std::string tab = tabCondition(Tab);
    if (TopFolder) {
        if (!tab.empty())
            condition = "WHERE " + tab;
    } else {
        // No folder names no task: id 0 is never a folder's.
        condition = "WHERE " + folderCondition(FolderIds.empty() ? std::vector<int>{0} : FolderIds);
        if (!tab.empty())
            condition += "AND " + tab;
    }
    // The columns a list row takes (ReadTaskNodeData), not the whole row:
    // the engine copies what is selected into the sorted result.
    statement.Sql = "SELECT id, ParentID, FolderId, GenericType, GenericCategory, ResourceID, EventID, Subject, "
                    "Status, Priority, StartDate, DueDate, PercentComplete, ReminderDate, flag1, CompletedDate, "
                    "LastActivityDate, ReviewDate, TickleDate, WorkTime, TimeSpent, BackColor, FontColor, "
                    "FontStyle, FontSize, Done, Attachments FROM TaskEvents " +
                    condition + "ORDER BY ParentID ;";
    statement.BindsStatus = Tab == 2;
    return statement;
}
