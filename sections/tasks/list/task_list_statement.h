// The statement the task list is read with. Folder ids are numbers the
// program made, written as numbers; the status text of the "Completed" tab
// is the bound parameter :Status, so no quoting rule of a server (ANSI
// quotes on MariaDB) changes what the statement means.
#pragma once

#include <string>
#include <vector>

// At most this many folder ids go into one statement.
inline constexpr size_t kMaxTaskListFolders = 1000;

struct TTaskListStatement {
    std::string Sql;
    // Bind :Status to "Completed" before the statement runs.
    bool BindsStatus = false;
};

// TopFolder: the tasks top folder (type 300) is shown, every task of the
// database is read. Otherwise FolderIds names the folders (the node's own
// first); one id gives "FolderId=", more the "IN" form, cut at 1000. Tab is
// the task tab (0 all, 1 open, 2 completed, 3 closed). Rows come ordered by
// ParentID, equal ones by id.
TTaskListStatement BuildTaskListStatement(bool TopFolder, int Tab, const std::vector<int>& FolderIds);
// The same rows and columns in no order.
TTaskListStatement BuildTaskRowsStatement(bool TopFolder, int Tab, const std::vector<int>& FolderIds);
// The same rows with only what the order, the hierarchy, the row tests and
// the counters need (id, ParentID, Status, DueDate, Done), in no order.
TTaskListStatement BuildTaskKeyStatement(bool TopFolder, int Tab, const std::vector<int>& FolderIds);
// One row of the list by its id (the parameter :id), with the columns of
// BuildTaskListStatement.
std::string TaskRowStatement();
