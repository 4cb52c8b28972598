/*
 * Serves the message list to its view from FRows, one flat run of message rows and group headers.
 * Load replaces the rows and Sort arranges them and makes the headers, so newly loaded rows are
 * grouped only once Sort has run. data() sends header rows to groupHeaderData and answers message
 * rows from texts built on first use and kept in the row; RowChanged throws these away. Flag
 * names, flag images and sender marks come from callbacks, which may be unset.
 */
#include "sections/mail/window/mail_list_model.h"

#include "app/navigator/item_roles.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "sections/mail/window/mail_grouping.h"

#include <QColor>
#include <QFont>
#include <QIcon>

using namespace mail;

TMailListModel::TMailListModel(QObject* Parent) : QAbstractTableModel(Parent) {}

void TMailListModel::Load(std::vector<TMailNodeData> Rows)
{
    if (GroupColumn >= 0)
        DropEmptyGroups(Rows);
    beginResetModel();
    FRows = std::move(Rows);
    endResetModel();
}

// Puts the row at the very end whatever the grouping or sort order; it reaches its place with the
// next Sort.
void TMailListModel::Append(TMailNodeData Row)
{
    beginInsertRows({}, Count(), Count());
    FRows.push_back(std::move(Row));
    endInsertRows();
}

void TMailListModel::Sort(int Column, bool Ascending)
{
    emit layoutAboutToBeChanged();
    // Flag names are otherwise looked up only when a cell is shown, but grouping by flag reads
    // them from the rows, so they must be filled in before the rows are arranged.
    if ((Column == mcFlag || GroupColumn == mcFlag) && FlagName)
        for (TMailNodeData& row : FRows)
            if (row.FlagName.isEmpty() && row.FlagId > 0)
                row.FlagName = FlagName(row.FlagId);
    ArrangeMailRows(FRows, GroupColumn, Column, Ascending, FContext);
    emit layoutChanged();
}

// Drops the kept texts of one row, or of the whole list when Row is negative, and tells the view
// to ask again. The row keeps its place even if its sort key changed.
void TMailListModel::RowChanged(int Row)
{
    if (FRows.empty())
        return;
    const int first = Row < 0 ? 0 : Row, last = Row < 0 ? Count() - 1 : Row;
    for (int i = first; i <= last && i < Count(); ++i)
        FRows[size_t(i)].Texts.clear();
    emit dataChanged(index(first, 0), index(last, kMailColumnCount - 1));
}

// Gives the first match from the top, or -1. The headers share one Id, so this finds a single
// message but not a particular group.
int TMailListModel::RowOfId(int Id) const
{
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].Id == Id)
            return int(i);
    return -1;
}

// Keeps only the pointers, which decoration() reads on later calls, so the lists must live as long
// as they are set here. Null means no pictures.
void TMailListModel::SetImageLists(TVelmPngImageList* Small, TVelmPngImageList* Flags)
{
    FSmall = Small;
    FFlags = Flags;
}

int TMailListModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : Count(); }

int TMailListModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : kMailColumnCount; }

QVariant TMailListModel::decoration(const TMailNodeData& Row, int Column) const
{
    // A number outside the list gives no picture, so -1 can stand for "none" in the cases below.
    auto small = [this](int Image) -> QVariant {
        if (!FSmall || Image < 0 || Image >= FSmall->Count())
            return {};
        return FSmall->Icon(Image);
    };
    switch (Column) {
    case mcFlag: {
        if (!FFlags || Row.FlagId <= 0)
            return {};
        // The image number is kept in the row, although data() is const, so the callback runs once
        // per row; while it answers below zero it is asked again.
        auto& row = const_cast<TMailNodeData&>(Row);
        if (row.FlagImage < 0 && FlagImageIndex)
            row.FlagImage = FlagImageIndex(Row.FlagId);
        if (row.FlagImage < 0 || row.FlagImage >= FFlags->Count())
            return {};
        return FFlags->Icon(row.FlagImage);
    }
    case mcPriority: {
        // Indexed by Priority: 0 gives 507, 4 gives 505, and the middle value 2 shows nothing.
        static const int images[] = {507, 506, -1, 504, 505};
        return Row.Priority >= 0 && Row.Priority <= 4 ? small(images[Row.Priority]) : QVariant();
    }
    case mcAttachments:
        return Row.HasAttachments ? small(234) : QVariant();
    case mcSubject:
        return small(MailSubjectImage(Row, MailGroup));
    case mcFrom:
        return SenderMarkImage ? small(SenderMarkImage(const_cast<TMailNodeData&>(Row))) : QVariant();
    default:
        return {};
    }
}

QVariant TMailListModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= Count())
        return {};
    const TMailNodeData& row = FRows[size_t(Index.row())];
    const int column = Index.column();
    if (IsGroupHeader(row))
        return groupHeaderData(row, Index.row(), column, Role);
    // The grouping column is answered before the kept texts are used, because it shows a shortened
    // text that must not be stored as the column's own.
    if (column == GroupColumn && (Role == Qt::DisplayRole || Role == Qt::ToolTipRole))
        return column <= mcAttachments && Role == Qt::DisplayRole ? QVariant()
                                                                  : QVariant(MailGroupedRowText(row, column, FContext));
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (row.Texts.empty())
            row.Texts.resize(kMailColumnCount);
        if (row.Texts[size_t(column)].isNull()) {
            if (column == mcFlag && row.FlagName.isEmpty() && row.FlagId > 0 && FlagName)
                const_cast<TMailNodeData&>(row).FlagName = FlagName(row.FlagId);
            row.Texts[size_t(column)] = MailColumnText(row, column, FContext);
            // A null text means "not built yet", so an empty result is stored as a non-null "" and
            // is not built again on each call.
            if (row.Texts[size_t(column)].isNull())
                row.Texts[size_t(column)] = QLatin1String("");
        }
        // The narrow marker columns show their picture only, but print
        // their texts.
        if (Role == Qt::DisplayRole && column <= mcAttachments && !FContext.Printing)
            return {};
        return row.Texts[size_t(column)];
    case Qt::DecorationRole:
        return decoration(row, column);
    case Qt::FontRole: {
        QFont font;
        font.setBold(!MailRowRead(row, MailGroup));
        return font;
    }
    case Qt::BackgroundRole: {
        if (row.Colour > 0)
            return ToQColor(TColor(row.Colour));
        QColor window = ToQColor(clWindow);
        // Inside a group the shade follows GroupIndex, so each group starts with a plain row
        // wherever its header stands; ungrouped rows go by row number. Odd rows are 8 darker per
        // channel, 255 becoming 247.
        if ((row.GroupIndex >= 0 ? row.GroupIndex : Index.row()) % 2 == 1)
            window.setRgb(std::max(0, window.red() - 8), std::max(0, window.green() - 8),
                          std::max(0, window.blue() - 8));
        return window;
    }
    case Qt::TextAlignmentRole:
        return column == mcSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case kItemIdRole:
        return row.Id;
    default:
        return {};
    }
}

QVariant TMailListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal)
        return {};
    // The narrow marker columns show a picture in place of a caption; the caption is still given
    // as their tooltip.
    if (Role == Qt::DisplayRole)
        return Section <= mcAttachments ? QVariant() : QVariant(MailColumnCaption(Section));
    if (Role == Qt::ToolTipRole)
        return MailColumnCaption(Section);
    if (Role == Qt::DecorationRole && FSmall) {
        static const int images[] = {446, 255, 234};
        if (Section >= 0 && Section <= mcAttachments && images[Section] < FSmall->Count())
            return FSmall->Icon(images[Section]);
    }
    return {};
}

Qt::ItemFlags TMailListModel::flags(const QModelIndex& Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    // Headers can be selected but not dragged, as they stand for no message of their own.
    if (Index.row() < Count() && IsGroupHeader(FRows[size_t(Index.row())]))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}
