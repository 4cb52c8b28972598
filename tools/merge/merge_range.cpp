// The ranges of merge_range.h.
#include "tools/merge/merge_range.h"

#include "app/navigator/item_roles.h"
#include "data/front/velm_db_query.h"
#include "tools/importexport/record_scope.h"
#include "tools/search/search_rows.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

// Gathers contact ids for the merge from an item view, from the search results or from a query on
// the Contacts table. Each function keeps the order of its source, passes over ids of 0 or less
// and does not remove duplicates, so an id listed twice is returned twice. Only the query filters
// by what the user may see.
std::vector<int> ListContactIds(const QAbstractItemView& List, bool SelectedOnly)
{
    std::vector<int> ids;
    const QAbstractItemModel* model = List.model();
    if (!model)
        return ids;
    const QItemSelectionModel* selection = List.selectionModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // A view without a selection model counts as having nothing selected, so SelectedOnly then
        // gives an empty list.
        if (SelectedOnly && !(selection && selection->isRowSelected(row, QModelIndex())))
            continue;
        const int id = index.data(kItemIdRole).toInt();
        if (id > 0)
            ids.push_back(id);
    }
    return ids;
}

std::vector<int> SearchResultIds(const TSearchResultModel& Results)
{
    std::vector<int> ids;
    for (int position = 0; position < Results.rowCount(); ++position)
        if (const TSearchResultRow* row = Results.RowAt(position); row && row->Id > 0)
            ids.push_back(row->Id);
    return ids;
}

std::vector<int> AllContactIds(TVelmDB& Database, const TRecordScope& Scope)
{
    TVelmDBQuery query(&Database);
    query.GetSQL()->SetText("SELECT id, Folder FROM Contacts ORDER BY FileAs, id");
    query.Open();
    std::vector<int> ids;
    for (query.First(); !query.GetEof(); query.Next()) {
        const int id = query.GetAsInteger("id");
        // The folder is looked up only when the scope is limited.
        if (id > 0 && (Scope.Everything() || Scope.FolderVisible(query.GetAsInteger("Folder"))))
            ids.push_back(id);
    }
    return ids;
}
