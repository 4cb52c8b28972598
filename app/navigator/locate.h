// The walks that find a row by its id in any item view, and the selection
// steps the data module's locate family takes with what they find. A
// section's list answers each row's item id under kItemIdRole
// (item_roles.h); the navigator tree answers its folder ids under the same
// role, so one walk serves both. A walk goes first child before next
// sibling; with Load it asks the model for each row's children first
// (fetchMore), so levels never opened are read on the way.
#pragma once

#include "app/navigator/item_roles.h"

#include <QModelIndex>

#include <vector>

class QAbstractItemModel;
class QAbstractItemView;

// The first row whose Role equals Id, or an invalid index.
QModelIndex FindItemById(QAbstractItemModel& Model, int Id, bool Load, int Role = kItemIdRole);
// As FindItemById with Load; a list that reads its rows a page at a time
// (canFetchMore on the root) reads on until the row of Id (> 0) is there
// or every row is read.
QModelIndex FindItemByIdReadingOn(QAbstractItemModel& Model, int Id, int Role = kItemIdRole);
// Clears the selection, scrolls Index into view centred (vertically only),
// makes it the focused row and selects it. An invalid index only clears.
void FocusAndSelectIndex(QAbstractItemView& View, const QModelIndex& Index);
// Clears the selection and the focused row, then selects the first row of
// each id (each id once; read on to, FindItemByIdReadingOn); the first row found becomes the focused row. True
// when Ids held at least one id.
bool SelectItemsById(QAbstractItemView& View, const std::vector<int>& Ids, int Role = kItemIdRole);
// Selects exactly the top-level rows of View's model whose flag in Selected
// is set (whole rows, in runs) and makes FocusedRow the focused row,
// scrolled into view centred; a negative FocusedRow leaves no focused row.
// The card view's selection goes to the list this way.
void SelectRowsByFlags(QAbstractItemView& View, const std::vector<bool>& Selected, int FocusedRow);

// Shows the busy cursor while it lives; the normal cursor comes back also
// when a walk throws.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
