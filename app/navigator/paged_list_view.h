// TPagedListView: the tree view of a section's list that reads its rows a
// page at a time. Select all and the move to the end reach every row, those
// not read yet too: the view calls ReadWholeList first.
#pragma once

#include <QTreeView>

#include <functional>

class TPagedListView : public QTreeView {
public:
    using QTreeView::QTreeView;
    std::function<void()> ReadWholeList;
    void selectAll() override;
    // Whether the view lays all its rows out: the tree view then asks the
    // model for a further page whatever the rows already read show.
    bool LayingOut() const { return FLayingOut; }
    void doItemsLayout() override;

protected:
    QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;

private:
    bool FLayingOut = false;
};
