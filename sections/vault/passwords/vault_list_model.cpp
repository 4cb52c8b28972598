// The vault window's record model (see vault_list_model.h).
#include "sections/vault/passwords/vault_list_model.h"

#include "app/navigator/item_roles.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "sections/vault/passwords/vault_item_types.h"

#include <QColor>
#include <QIcon>

#include <algorithm>

// Presents the loaded vault entries to a Qt table view: captions and widths, cell texts, pictures
// and row colours. The model owns the entries, and views reach them by row through data(). User
// names and passwords are read late, through the ReadListSecrets callback, when they are about to
// be shown unstarred or sorted by. Stars decides whether columns 3 and 4 are covered.
QString VaultColumnCaption(int Column)
{
    // Positions matter: Sort, SetStars and data() address columns by number, with 3 and 4 as the
    // two secret ones, so a new order here must be carried through there and to the widths.
    static const char* const captions[kVaultColumnCount] = {
        "", "Description", "Type", "Username / Reference", "Password", "Expiry Date", "Date Added"};
    return Column >= 0 && Column < kVaultColumnCount ? QString::fromLatin1(captions[Column]) : QString();
}

int VaultColumnWidth(int Column)
{
    static const int widths[kVaultColumnCount] = {20, 150, 150, 100, 70, 70, 70};
    return Column >= 0 && Column < kVaultColumnCount ? widths[Column] : 50;
}

TVaultListModel::TVaultListModel(QObject* Parent) : QAbstractTableModel(Parent) {}

TVaultListModel::~TVaultListModel() = default;

void TVaultListModel::Load(std::vector<std::unique_ptr<TVaultNodeData>> Entries)
{
    beginResetModel();
    FEntries = std::move(Entries);
    endResetModel();
}

void TVaultListModel::Clear()
{
    beginResetModel();
    // Entries are wiped while they still exist, since clearing the list destroys them.
    for (auto& entry : FEntries)
        entry->Wipe();
    FEntries.clear();
    endResetModel();
}

// The pointer is borrowed from the model and ends with its entry on Clear or Load. After a sort it
// still points to the same entry, but the row may differ.
TVaultNodeData* TVaultListModel::EntryAt(int Row) const
{
    return Row >= 0 && Row < Count() ? FEntries[size_t(Row)].get() : nullptr;
}

int TVaultListModel::RowOfId(int Id) const
{
    for (int row = 0; row < Count(); ++row)
        if (FEntries[size_t(row)]->Id == Id)
            return row;
    return -1;
}

void TVaultListModel::EnsureListSecrets() const
{
    if (!ReadListSecrets)
        return;
    // One unread entry is enough to trigger a single callback, which is not told which entry it
    // was; returning at once avoids a call per entry.
    for (const auto& entry : FEntries)
        if (!entry->ListSecretsRead) {
            ReadListSecrets();
            return;
        }
}

void TVaultListModel::Sort(int Column, bool Ascending)
{
    // These columns compare secret values, so the values have to be there before the order is
    // worked out.
    if (Column == 3 || Column == 4)
        EnsureListSecrets();
    layoutAboutToBeChanged();
    std::stable_sort(FEntries.begin(), FEntries.end(), [&](const auto& A, const auto& B) {
        const int order = CompareVaultColumn(*A, *B, Column, FlagName);
        // Descending tests for greater than instead of negating the ascending result, so equal
        // entries never count as ordered and keep their previous relative order in both
        // directions.
        return Ascending ? order < 0 : order > 0;
    });
    layoutChanged();
}

void TVaultListModel::sort(int Column, Qt::SortOrder Order) { Sort(Column, Order == Qt::AscendingOrder); }

void TVaultListModel::SetStars(bool Value)
{
    Stars = Value;
    // Secrets are read before the change signal, so the repaint it causes finds the values ready.
    if (!Stars)
        EnsureListSecrets();
    // With no rows the last index would be row -1, hence the test.
    if (Count() > 0)
        emit dataChanged(index(0, 3), index(Count() - 1, 4));
}

int TVaultListModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : Count(); }

int TVaultListModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : kVaultColumnCount; }

QVariant TVaultListModel::data(const QModelIndex& Index, int Role) const
{
    TVaultNodeData* entry = EntryOf(Index);
    if (!entry)
        return {};
    const int column = Index.column();
    switch (Role) {
    case Qt::DisplayRole:
        // The flag column shows the marker's picture; its name is the tooltip.
        if (!Stars && (column == 3 || column == 4) && !entry->ListSecretsRead)
            EnsureListSecrets();
        return column == 0 ? QVariant() : QVariant(VaultCellText(*entry, column, Stars, FlagName));
    case Qt::ToolTipRole:
        return column == 0 ? QVariant(VaultCellText(*entry, 0, false, FlagName)) : QVariant();
    case Qt::DecorationRole:
        if (column == 0 && FlagImages && entry->Flag1 > 0) {
            // A negative index means no picture has been found yet; the result is kept in the
            // entry, so later paints skip the lookup.
            if (entry->FlagImageIndex < 0 && FlagImage)
                entry->FlagImageIndex = FlagImage(entry->Flag1);
            if (entry->FlagImageIndex >= 0)
                return FlagImages->Icon(entry->FlagImageIndex);
        }
        if (column == 2 && TypeImages && VaultItemTypeImageIndex(entry->ItemType) >= 0)
            return TypeImages->Icon(VaultItemTypeImageIndex(entry->ItemType));
        return {};
    case Qt::BackgroundRole: {
        TColor color = IsItemColor(entry->Flag5) ? TColor(uint32_t(entry->Flag5)) : ThemePalette.Window;
        // Every second row is shifted by -8, item colours included, so the striping stays visible
        // on coloured rows.
        if (Index.row() % 2 == 1)
            color = ShiftColor(color, -8);
        return ToQColor(color);
    }
    case kItemIdRole: return entry->Id;
    default: return {};
    }
}

QVariant TVaultListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal)
        return {};
    if (Role == Qt::DisplayRole)
        return VaultColumnCaption(Section);
    if (Role == Qt::ToolTipRole && Section == 0)
        return QStringLiteral("Flag Marker");
    if (Role == Qt::DecorationRole && Section == 0 && TypeImages)
        return TypeImages->Icon(446);
    return {};
}
