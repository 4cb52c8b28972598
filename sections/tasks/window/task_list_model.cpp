// The task list's model (see task_list_model.h).
#include "sections/tasks/window/task_list_model.h"

#include "app/navigator/item_roles.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/utils/text_utils.h"

#include <QFont>
#include <QMimeData>
#include <QStringList>

namespace {

// Colours that mean "the theme's text colour" in FontColor.
bool automaticFontColor(int Color)
{
    // The cast compares the stored int by its 32-bit pattern, so a negative value can still equal
    // clNone. A task whose own colour is plain black or plain white is treated as having none and
    // follows the theme in foreground().
    return uint32_t(Color) == clNone || Color == 0 || Color == 0xFFFFFF;
}

}  // namespace

TTaskListModel::TTaskListModel(QObject* Parent) : QAbstractItemModel(Parent) {}

// Context() has to be filled before this call, because Build receives it and data() reads it as
// soon as the reset ends. Indexes carry raw row pointers, hence the full reset: the views drop the
// indexes they hold, and with them the selection and the expanded state.
void TTaskListModel::Load(std::vector<TTaskNodeData> Rows, int GroupColumn)
{
    beginResetModel();
    FGroupColumn = GroupColumn;
    FTree.Build(std::move(Rows), GroupColumn, FContext);
    endResetModel();
}

void TTaskListModel::Clear()
{
    beginResetModel();
    FTree.Clear();
    endResetModel();
}

void TTaskListModel::AppendTop(TTaskPage Page)
{
    if (Page.Rows.empty())
        return;
    // Qt wants an inclusive range: with 200 rows present and a page of 50, the announcement is 200
    // to 249. An empty page would give a last row before the first, which is why it returns above.
    const int first = int(FTree.TopLevel().size());
    beginInsertRows({}, first, first + int(Page.Rows.size()) - 1);
    FTree.AppendTop(std::move(Page.Rows), Page.Unread);
    endInsertRows();
}

void TTaskListModel::SetChildren(TTaskRow* Row, TTaskPage Page)
{
    if (!Row)
        return;
    // A row marked as having unread children may turn out to have none. Clearing the mark makes
    // hasChildren() and canFetchMore() answer false, and the signal lets the view redraw the row
    // without its expand button.
    if (Page.Rows.empty()) {
        Row->ChildrenUnread = false;
        const QModelIndex index = IndexOf(Row);
        emit dataChanged(index, index);
        return;
    }
    // The range starts at 0, so Row must not have loaded children yet. Callers come here only for
    // rows whose ChildrenUnread is set.
    beginInsertRows(IndexOf(Row), 0, int(Page.Rows.size()) - 1);
    FTree.SetChildren(Row, std::move(Page.Rows), Page.Unread);
    endInsertRows();
}

void TTaskListModel::Sort(int Column, bool Ascending)
{
    if (Column < 0 || Column >= kTaskColumnCount)
        return;
    emit layoutAboutToBeChanged();
    // Persistent indexes (selection, current row) follow their rows.
    const QModelIndexList before = persistentIndexList();
    // Row pointers are taken while the old indexes still hold, since an index stores the row
    // number from before the sort. Afterwards IndexOf reads the new Row->Index: a selected row
    // going from place 4 to place 0 keeps its pointer and gets an index with row 0.
    std::vector<TTaskRow*> rows;
    rows.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        rows.push_back(RowAt(index));
    FTree.Sort(Column, Ascending, FGroupColumn, FContext);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << (rows[size_t(i)] ? IndexOf(rows[size_t(i)], before[i].column()) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TTaskListModel::Repaint()
{
    if (!FTree.TopLevel().empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kTaskColumnCount - 1));
    // Children repaint with their parents' rows in the views.
    emit layoutChanged();
}

bool TTaskListModel::MoveBelow(TTaskRow* Row, TTaskRow* Target)
{
    // Moving a row under itself or under one of its own descendants would cut that branch off from
    // the tree, so both are refused before the views hear of a move.
    if (!Row || !Target || Row == Target || TTaskTree::IsBelow(Target, Row))
        return false;
    const QModelIndex from = IndexOf(Row).parent();
    const QModelIndex to = IndexOf(Target);
    // The child count means "after the last child". If Row is already the last of 3 children, its
    // place is 2 and the destination 3; Qt refuses that as no move, so the method returns False
    // and the tree is not touched.
    const int destination = int(Target->Children.size());
    if (!beginMoveRows(from, Row->Index, Row->Index, to, destination))
        return false;
    FTree.MoveBelow(Row, Target);
    endMoveRows();
    return true;
}

void TTaskListModel::RemoveRow(TTaskRow* Row)
{
    if (!Row)
        return;
    // The parent index and Row->Index are read before the tree lets go of the row. Callers must
    // not use Row after this method.
    const QModelIndex parent = IndexOf(Row).parent();
    beginRemoveRows(parent, Row->Index, Row->Index);
    FTree.Remove(Row);
    endRemoveRows();
}

TTaskRow* TTaskListModel::RowAt(const QModelIndex& Index) const
{
    return Index.isValid() ? static_cast<TTaskRow*>(Index.internalPointer()) : nullptr;
}

QModelIndex TTaskListModel::IndexOf(const TTaskRow* Row, int Column) const
{
    // The row number comes from Row->Index, so the tree has to keep that field current through
    // sorts, moves and removals, or views would address the wrong row.
    return Row ? createIndex(Row->Index, Column, const_cast<TTaskRow*>(Row)) : QModelIndex();
}

void TTaskListModel::SetImageLists(TVelmPngImageList* Small, TVelmPngImageList* Flags)
{
    FSmall = Small;
    FFlags = Flags;
}

const std::vector<std::unique_ptr<TTaskRow>>& TTaskListModel::level(const QModelIndex& Parent) const
{
    TTaskRow* row = RowAt(Parent);
    return row ? row->Children : FTree.TopLevel();
}

QModelIndex TTaskListModel::index(int row, int column, const QModelIndex& parent) const
{
    const auto& rows = level(parent);
    if (row < 0 || size_t(row) >= rows.size() || column < 0 || column >= kTaskColumnCount)
        return {};
    return createIndex(row, column, rows[size_t(row)].get());
}

QModelIndex TTaskListModel::parent(const QModelIndex& child) const
{
    TTaskRow* row = RowAt(child);
    return row && row->Parent ? IndexOf(row->Parent) : QModelIndex();
}

int TTaskListModel::rowCount(const QModelIndex& parent) const
{
    // Children hang under column 0 only, which matches parent(), whose indexes are made with
    // column 0.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(level(parent).size());
}

bool TTaskListModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !FTree.TopLevel().empty() || canFetchMore(parent);
    if (parent.column() != 0)
        return false;
    const TTaskRow* row = RowAt(parent);
    // Unread children count as children, so the view draws an expand button and asks fetchMore()
    // for them when the row is opened.
    return row && (!row->Children.empty() || row->ChildrenUnread);
}

bool TTaskListModel::canFetchMore(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return MoreTopRows && MoreTopRows();
    const TTaskRow* row = RowAt(parent);
    return parent.column() == 0 && row && row->ChildrenUnread;
}

void TTaskListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    if (!parent.isValid()) {
        if (ReadMoreTopRows)
            ReadMoreTopRows();
    } else if (ReadChildRows) {
        ReadChildRows(RowAt(parent));
    }
}

int TTaskListModel::columnCount(const QModelIndex&) const { return kTaskColumnCount; }

QVariant TTaskListModel::decoration(TTaskRow* Row, int Column) const
{
    const TTaskNodeData& data = Row->Data;
    // -1 stands for no picture. Flag pictures come from their own list and return at once; the
    // other columns share the small list and its range check at the end.
    int image = -1;
    switch (Column) {
    case tcMode:
        image = TaskModeImage(data.Done);
        break;
    case tcStatus:
        image = TaskStatusImage(data.Status);
        break;
    case tcSubject:
        image = ShowAttachmentsMarker && data.HasAttachments ? kAttachmentImage : -1;
        break;
    case tcPriority:
        image = TaskPriorityImage(data.Priority);
        break;
    case tcFlag:
        if (FFlags && FlagImageIndex && data.FlagId > 0) {
            const int flag = FlagImageIndex(data.FlagId);
            if (flag >= 0 && flag < FFlags->Count())
                return FFlags->Icon(flag);
        }
        return {};
    default:
        return {};
    }
    if (FSmall && image >= 0 && image < FSmall->Count())
        return FSmall->Icon(image);
    return {};
}

QVariant TTaskListModel::foreground(TTaskRow* Row) const
{
    const TTaskNodeData& data = Row->Data;
    if (data.IsGroup())
        return ToQColor(ThemePalette.WindowText);
    // The order decides the colour: an overdue task turns red even if it has a colour of its own.
    // Context().Today must be set for the test to mean anything.
    if (HighlightOverdue && TaskIsOverdue(data, FContext.Today))
        return QColor(Qt::red);
    return automaticFontColor(data.FontColor) ? ToQColor(ThemePalette.WindowText) : ToQColor(TColor(data.FontColor));
}

QVariant TTaskListModel::data(const QModelIndex& index, int role) const
{
    TTaskRow* row = RowAt(index);
    if (!row)
        return {};
    const int column = index.column();
    TTaskNodeData& data = row->Data;
    const bool group = data.IsGroup();
    // Group rows show only their grouping column, task rows all but it.
    const bool shown = FGroupColumn < 0 || (group ? column == FGroupColumn : column != FGroupColumn);
    switch (role) {
    case Qt::DisplayRole:
        if (!shown)
            return QString();
        return group ? TaskGroupText(data, column, FContext) : TaskCellText(data, column, FContext);
    case kListExportTextRole:
        if (!shown)
            return QString();
        return (group ? TaskGroupText(data, column, FContext) : TaskCellText(data, column, FContext)).chopped(1);
    case Qt::EditRole:
        return data.Subject;
    case Qt::DecorationRole:
        return shown ? decoration(row, column) : QVariant();
    case Qt::FontRole: {
        QFont font;
        if (group) {
            font.setBold(true);
        } else {
            // The letters become bits: a result of 5 is 1 + 4, so the row is bold and underlined.
            const uint8_t style = FontStyleLettersToFlags(data.FontStyle);
            font.setBold(style & 1);
            font.setItalic(style & 2);
            font.setUnderline(style & 4);
            font.setStrikeOut(style & 8);
        }
        return font;
    }
    case Qt::ForegroundRole:
        return foreground(row);
    case Qt::TextAlignmentRole:
        return column == tcPercentage ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case kItemIdRole:
        return group ? QVariant() : QVariant(data.Id);
    case kTaskGroupCountRole:
        return group && column == FGroupColumn ? QVariant(TaskGroupCountText(int(row->Children.size())))
                                               : QVariant();
    case kTaskRowRole:
        return QVariant::fromValue(quintptr(row));
    case kTaskPercentRole:
        // -1 tells the delegate that there is no bar to draw. The column is not tested here, so
        // the delegate has to ask for the right one.
        return group || !shown ? QVariant(-1.0) : QVariant(data.PercentComplete);
    case Qt::SizeHintRole:
        return group ? QVariant(QSize(-1, 24)) : QVariant(QSize(-1, 20));
    default:
        return {};
    }
}

bool TTaskListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TTaskRow* row = RowAt(index);
    if (role != Qt::EditRole || !row || row->Data.IsGroup() || index.column() != tcSubject || !OnSubjectEdited)
        return false;
    const QString subject = value.toString();
    // The window stores the text first; when it refuses, the row keeps its old subject. The index
    // is still good for the signal below because the window puts off its re-sort until later.
    if (!OnSubjectEdited(row, subject))
        return false;
    row->Data.Subject = subject;
    emit dataChanged(index, index);
    return true;
}

QVariant TTaskListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kTaskColumnCount)
        return {};
    const TTaskColumnInfo& info = TaskColumnInfo(section);
    switch (role) {
    case Qt::DisplayRole:
        // A column headed by a picture shows no caption, but its tool tip still names it. Hint
        // must point to a string, possibly an empty one, since its first character is read.
        return info.HeaderImage >= 0 ? QString() : QString::fromLatin1(info.Caption);
    case Qt::ToolTipRole:
        return QString::fromLatin1(*info.Hint ? info.Hint : info.Caption);
    case Qt::DecorationRole:
        if (FSmall && info.HeaderImage >= 0 && info.HeaderImage < FSmall->Count())
            return FSmall->Icon(info.HeaderImage);
        return {};
    case Qt::TextAlignmentRole:
        return info.RightAligned ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags TTaskListModel::flags(const QModelIndex& index) const
{
    TTaskRow* row = RowAt(index);
    // The empty area reports itself as a drop target, yet canDropMimeData() refuses it because no
    // row lies under the pointer.
    if (!row)
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == tcSubject && !row->Data.IsGroup() && CanEditSubject && CanEditSubject())
        flags |= Qt::ItemIsEditable;
    return flags;
}

QStringList TTaskListModel::mimeTypes() const { return {QString::fromLatin1(kTaskIdsMimeType)}; }

QMimeData* TTaskListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList ids;
    // The view passes one index per cell, so only column 0 is taken to list each row once. Tasks
    // 12 and 15 become "12 15"; rows without a positive id are left out.
    for (const QModelIndex& index : indexes)
        if (TTaskRow* row = RowAt(index); row && index.column() == 0 && row->Data.Id > 0)
            ids << QString::number(row->Data.Id);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kTaskIdsMimeType), ids.join(QLatin1Char(' ')).toLatin1());
    return data;
}

std::vector<int> TTaskListModel::idsOf(const QMimeData* Data)
{
    std::vector<int> ids;
    if (!Data)
        return ids;
    // Parts that are empty or not numbers are skipped: "12 x 15" gives 12 and 15, and an empty
    // payload gives no ids.
    for (const QByteArray& part : Data->data(QString::fromLatin1(kTaskIdsMimeType)).split(' '))
        if (bool ok = false; !part.isEmpty() && (part.toInt(&ok), ok))
            ids.push_back(part.toInt());
    return ids;
}

bool TTaskListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) const
{
    // Only onto a row (not between rows).
    return data && data->hasFormat(QString::fromLatin1(kTaskIdsMimeType)) && row < 0 && RowAt(parent);
}

bool TTaskListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    if (OnDropOnRow)
        OnDropOnRow(RowAt(parent), idsOf(data));
    // The window moved the rows itself: nothing for the view to remove.
    return false;
}
