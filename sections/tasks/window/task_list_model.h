// TTaskListModel: the Qt model of the tasks window's list over a TTaskTree
// (sections/tasks/list). Each row answers its cell texts, pictures, font and
// text colour; the row's task id under kItemIdRole (group rows none), so the
// locate walks and the navigator's drop find tasks by id. Subjects can be
// edited in place in column 5 (the window decides whether it is allowed and
// writes the row); rows are dragged as their ids. The delegate
// (task_list_delegate.h) paints the backgrounds, the group counts and the
// progress bars from the roles below.
#pragma once

#include "sections/tasks/list/task_columns.h"
#include "sections/tasks/list/task_list_pages.h"
#include "sections/tasks/list/task_tree.h"

#include <QAbstractItemModel>

#include <functional>
#include <vector>

class TVelmPngImageList;

// The count text of a group row (" n items"), in its grouping column.
constexpr int kTaskGroupCountRole = Qt::UserRole + 80;
// The row's TTaskRow pointer (a quintptr).
constexpr int kTaskRowRole = Qt::UserRole + 81;
// The progress of column 9 (a double, -1 for group rows).
constexpr int kTaskPercentRole = Qt::UserRole + 82;

// The drag format: the dragged rows' task ids as text, blank-separated.
inline constexpr const char* kTaskIdsMimeType = "application/x-zentavo-task-ids";

class TTaskListModel : public QAbstractItemModel {
public:
    explicit TTaskListModel(QObject* Parent = nullptr);

    TTaskTree& Tree() { return FTree; }
    TTaskTextContext& Context() { return FContext; }
    // -1: the task hierarchy; else the grouping column.
    int GroupColumn() const { return FGroupColumn; }

    // Rebuilds the rows (a model reset).
    void Load(std::vector<TTaskNodeData> Rows, int GroupColumn);
    void Clear();
    // A list read a page at a time: a page after the top level's last row,
    // and the children of a row that had unread ones.
    void AppendTop(TTaskPage Page);
    void SetChildren(TTaskRow* Row, TTaskPage Page);
    // Whether further top-level rows wait to be read, and the readers
    // fetchMore calls for them and for a row's unread children.
    std::function<bool()> MoreTopRows;
    std::function<void()> ReadMoreTopRows;
    std::function<void(TTaskRow* Row)> ReadChildRows;
    // Sorts every level (the layout changes, the rows stay).
    void Sort(int Column, bool Ascending);
    // Tells the views that every row's look changed.
    void Repaint();
    // Moves the row to be Target's last child (a move of rows); False when
    // refused (Target below Row).
    bool MoveBelow(TTaskRow* Row, TTaskRow* Target);
    void RemoveRow(TTaskRow* Row);

    TTaskRow* RowAt(const QModelIndex& Index) const;
    QModelIndex IndexOf(const TTaskRow* Row, int Column = 0) const;

    // The pictures the rows show (the shared small list and the flags').
    void SetImageLists(TVelmPngImageList* Small, TVelmPngImageList* Flags);
    std::function<int(int FlagId)> FlagImageIndex;
    bool ShowAttachmentsMarker = true;
    bool HighlightOverdue = false;
    // Whether the subject of a task may be edited (the window's rule).
    std::function<bool()> CanEditSubject;
    // Writes a subject typed in place; True when stored (the row then
    // takes it).
    std::function<bool(TTaskRow* Row, const QString& Subject)> OnSubjectEdited;
    // Rows dropped onto Target: their ids, in selection order.
    std::function<void(TTaskRow* Target, const std::vector<int>& Ids)> OnDropOnRow;

    // QAbstractItemModel.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::CopyAction; }

private:
    QVariant decoration(TTaskRow* Row, int Column) const;
    QVariant foreground(TTaskRow* Row) const;
    const std::vector<std::unique_ptr<TTaskRow>>& level(const QModelIndex& Parent) const;
    static std::vector<int> idsOf(const QMimeData* Data);

    TTaskTree FTree;
    mutable TTaskTextContext FContext;
    int FGroupColumn = -1;
    TVelmPngImageList* FSmall = nullptr;
    TVelmPngImageList* FFlags = nullptr;
};
