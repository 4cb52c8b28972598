// Which contacts the mail merge prints, one copy each, in list order: the
// contacts window's list (every entry of the folder shown, or only the
// selected ones), the database search's result grid, or every contact the
// signed-in user may see.
#pragma once

#include <QString>

#include <vector>

class QAbstractItemView;
class TRecordScope;
class TSearchResultModel;
class TVelmDB;

// The contact ids of List's rows (kItemIdRole), every row or only the
// selected ones, in the order the list shows them; ids of 0 or less left out.
std::vector<int> ListContactIds(const QAbstractItemView& List, bool SelectedOnly);

// The record ids of the search grid's rows in the order shown; rows without
// an id left out.
std::vector<int> SearchResultIds(const TSearchResultModel& Results);

// Every contact of Database that Scope lets the user see, by "File As" and
// then by id. The engine's errors reach the caller.
std::vector<int> AllContactIds(TVelmDB& Database, const TRecordScope& Scope);
