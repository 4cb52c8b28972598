// The resources window's record model (see resource_list_model.h).
#include "sections/finance/resources/resource_list_model.h"

#include "app/navigator/item_roles.h"
#include "app/settings/app_options.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "sections/finance/frame/rating_bands.h"

#include <QColor>
#include <QFont>
#include <QIcon>


namespace {

// Answers a Qt view's requests for the resources list by finding the row's entry and choosing a
// value by role. Texts and sorting are passed on to ResourceCellText and CompareResourceColumn,
// both with the same FlagName lookup, so a name fetched for one is reused by the other. The image
// lists, Options and Today may be unset: iconOf, for example, returns an empty value for a null
// list or an index such as -1.
QVariant iconOf(TVelmPngImageList* Images, int Index)
{
    return Images && Index >= 0 && Index < Images->Count() ? QVariant(Images->Icon(Index)) : QVariant();
}

}  // namespace

TResourceListModel::TResourceListModel(QObject* Parent)
    : TItemEntryModel<TResourceNodeData>(kResourceColumnCount, Parent) {}

int TResourceListModel::CompareEntries(TResourceNodeData& A, TResourceNodeData& B, int Column) const
{
    return CompareResourceColumn(A, B, Column, FlagName);
}

QVariant TResourceListModel::data(const QModelIndex& Index, int Role) const
{
    // A row without an entry gives an empty value for each role.
    TResourceNodeData* entry = EntryAt(Index.row());
    if (!entry)
        return {};
    const int column = Index.column();
    switch (Role) {
    case Qt::DisplayRole:
        // The flag column shows the flag's picture; its name is the search text.
        return column == 0 ? QVariant() : ResourceCellText(*entry, column, Today ? Today() : TDateTime(0), FlagName);
    case Qt::ToolTipRole:
        // The flag column shows a picture and no text, so the tooltip is where its name can be
        // read.
        return column == 0 ? QVariant(ResourceCellText(*entry, 0, 0, FlagName)) : QVariant();
    case Qt::DecorationRole:
        if (column == 0)
            return iconOf(FlagImages, entry->FlagImage);
        return column == 1 ? iconOf(UserImages, entry->UserImage) : QVariant();
    case Qt::BackgroundRole:
        // A resource's own colour wins over the row striping; without one, odd rows get the
        // shifted window colour.
        if (IsItemColor(entry->Colour))
            return ToQColor(TColor(uint32_t(entry->Colour)));
        return ToQColor(Index.row() % 2 ? ShiftColor(ThemePalette.Window, -8) : ThemePalette.Window);
    case Qt::ForegroundRole:
        // The rating colour comes first and so replaces the link colour in the URL column too; the
        // underline from FontRole remains.
        if (Options && Options->UseListRatingTextColor)
            return ToQColor(RatingBandColor(*Options, entry->Rating));
        return column == kResourceUrlColumn ? QVariant(ToQColor(ThemePalette.Hyperlink)) : QVariant();
    case Qt::FontRole:
        if (column == kResourceUrlColumn) {
            QFont font;
            font.setUnderline(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        // The flags are stored as a plain int, the form views read for this role.
        return ResourceColumnInfo(column).RightAligned ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case kItemIdRole: return entry->Id;
    default: return {};
    }
}

QVariant TResourceListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    // The range check is needed because ResourceColumnInfo clamps: section 20 would otherwise be
    // headed "Status".
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= kResourceColumnCount)
        return {};
    if (Role == Qt::DisplayRole)
        return QString::fromLatin1(ResourceColumnInfo(Section).Caption);
    if (Role == Qt::ToolTipRole)
        return QString::fromLatin1(ResourceColumnInfo(Section).Hint);
    return {};
}

