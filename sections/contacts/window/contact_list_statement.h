// The statement that loads the contacts window's list: every contact of the
// database for the top folder, else those of one folder or of the selected
// folders, narrowed by the letter tab (1 "123": File As starts with a digit;
// 2 to 27: with that letter), ordered by File As. The folder ids and the
// LIKE patterns travel as bound parameters, so the text is the same for a
// local file and for a server in any quoting mode.
#pragma once

#include <functional>
#include <string>

#include "sections/finance/frame/item_list_statement.h"

#include <QString>

#include <cstddef>
#include <vector>

class TVelmDBQuery;

// The most folder ids one statement names.
inline constexpr std::size_t kMaxContactListFolders = kMaxItemListFolders;
// The letter tabs: 0 "ALL", 1 "123", 2 to 27 "A" to "Z".
inline constexpr int kContactLetterTabCount = kJumpBarTabCount;

// The item-section windows' statement over Contacts, Folder and FileAs.
using TContactListStatement = TItemListStatement;

// The caption of letter tab Index ("ALL", "123", "A" .. "Z"); empty outside.
QString ContactLetterCaption(int Index);

// TopFolder: no folder condition. Otherwise FolderIds names the folders (the
// loaded node's id first; duplicates are kept, at most
// kMaxContactListFolders are used; an empty list names no folder).
// LetterIndex outside 1..27 adds no letter condition.
// Columns: the select list ("*": every column; see ContactListColumns).
TContactListStatement BuildContactListStatement(bool TopFolder, const std::vector<int>& FolderIds, int LetterIndex,
                                                const std::string& Columns = "*");

// The select list of the columns the list and the cards read
// (ReadContactEntry, and ContactImage with Pictures), leaving out those
// Exists answers False for (a database of an earlier version lacks some).
std::string ContactListColumns(const std::function<bool(const std::string&)>& Exists, bool Pictures);

// Puts the statement's text and parameters into Query (closed first).
void PrepareContactListQuery(TVelmDBQuery& Query, const TContactListStatement& Statement);
