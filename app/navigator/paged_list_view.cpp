// The list view that reads on before it reaches every row (see paged_list_view.h).
#include "app/navigator/paged_list_view.h"

void TPagedListView::selectAll()
{
    if (ReadWholeList)
        ReadWholeList();
    QTreeView::selectAll();
}

QModelIndex TPagedListView::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers)
{
    if (Action == MoveEnd && ReadWholeList)
        ReadWholeList();
    return QTreeView::moveCursor(Action, Modifiers);
}

void TPagedListView::doItemsLayout()
{
    const bool outer = !FLayingOut;
    FLayingOut = true;
    QTreeView::doItemsLayout();
    if (outer)
        FLayingOut = false;
}
