// The statement an item-section window lists a folder's items with: every
// row of the item table, or those of one or several folders, filtered by
// the jump bar's tab on the first character of the name column and ordered
// by it. Folder ids and patterns travel as bound parameters, never inside
// the SQL text, so a server reads them as values whatever its quoting mode.
#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class TVelmDBQuery;

// At most this many folders go into one statement.
inline constexpr std::size_t kMaxItemListFolders = 1000;

// The jump bar's tabs: 0 "ALL", 1 "123", 2 to 27 "A" to "Z".
inline constexpr int kJumpBarTabCount = 28;
// The caption of tab Index; empty outside the tabs.
QString JumpBarCaption(int Index);

struct TItemListShape {
    std::string Table;         // "Vault"
    std::string FolderColumn;  // "FolderId"
    std::string NameColumn;    // "Name"
    // The columns the window reads: every one, or a list where a table of
    // many columns is read for a few.
    std::string Columns = "*";
};

struct TItemListStatement {
    std::string Sql;
    // The same rows without the ORDER BY, for a caller that puts them in
    // the name order itself.
    std::string UnorderedSql;
    std::vector<std::pair<std::string, int>> FolderParams;
    std::vector<std::pair<std::string, QString>> PatternParams;
};

// TopFolder: every row of the table. Otherwise the rows of FolderIds (one
// id: "=", several: an IN list; at most kMaxItemListFolders; an empty list
// names folder 0, which holds nothing). JumpIndex 1: names beginning with a
// digit; 2..27: with that letter; anything else: no name condition.
TItemListStatement BuildItemListStatement(const TItemListShape& Shape, bool TopFolder,
                                          const std::vector<int>& FolderIds, int JumpIndex);

// Puts the statement's text and parameters into Query (closed first).
void PrepareItemListQuery(TVelmDBQuery& Query, const TItemListStatement& Statement);
