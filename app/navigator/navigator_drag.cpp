// Drag descriptions and the drop rules of the navigator trees (see
// navigator_drag.h).
#include "app/navigator/navigator_drag.h"

#include "app/navigator/item_roles.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDataStream>
#include <QDrag>
#include <QItemSelectionModel>
#include <QMimeData>

#include <algorithm>
#include <initializer_list>

// Turns a drag's description into bytes inside a QMimeData and back, and answers the drop,
// permission and command rules as plain switches over codes. A section list's drag runs through
// StartItemListDrag, SelectedItemIds and MakeNavDragData; the receiving side unpacks it with
// ReadNavDragData, and AcceptNavigatorDrop judges the result. Acceptance is the looser test, and
// ItemDropTargetFits then compares folder types for the drop itself. The functions share no
// changing state, but the writer and the reader must agree on each field's order and width.
const char* const kNavDragMimeType = "application/x-zentavo-navigator-drag";

namespace {

// Goes first in the bytes, and ReadNavDragData refuses any other value; raise it whenever the
// order or width of a field changes.
constexpr quint32 kDragFormatVersion = 1;

bool oneOf(TFolderType Type, std::initializer_list<TFolderType> Set)
{
    return std::find(Set.begin(), Set.end(), Type) != Set.end();
}

} // namespace

QMimeData* MakeNavDragData(const TNavDragItems& Items)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The casts fix each field's width, and the reader takes the fields in this same order. The id
    // count comes last so that the reader knows how many numbers follow.
    out << kDragFormatVersion << qint64(QCoreApplication::applicationPid()) << qint32(Items.Source)
        << Items.CardGrid << qint32(Items.LedgerKind) << quint64(Items.TreeId) << quint32(Items.Ids.size());
    for (int id : Items.Ids)
        out << qint32(id);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kNavDragMimeType), bytes);
    return data;
}

std::optional<TNavDragItems> ReadNavDragData(const QMimeData* Data)
{
    if (!Data || !Data->hasFormat(QString::fromLatin1(kNavDragMimeType)))
        return std::nullopt;
    QDataStream in(Data->data(QString::fromLatin1(kNavDragMimeType)));
    quint32 version = 0, count = 0;
    qint64 process = 0;
    qint32 source = 0, ledger = -1;
    quint64 tree = 0;
    TNavDragItems items;
    in >> version >> process >> source >> items.CardGrid >> ledger >> tree >> count;
    // The stream status is tested before the values are believed. The source must lie between None
    // and FinanceList, so an enumerator added after FinanceList is refused until this bound moves.
    // The count limit has to come before the reserve below, which would otherwise allocate
    // whatever the bytes ask for.
    if (in.status() != QDataStream::Ok || version != kDragFormatVersion ||
        process != QCoreApplication::applicationPid() || source <= 0 ||
        source > qint32(TNavDragSource::FinanceList) || count > 1000000)
        return std::nullopt;
    items.Source = TNavDragSource(source);
    items.LedgerKind = ledger;
    items.TreeId = quintptr(tree);
    items.Ids.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        qint32 id = 0;
        in >> id;
        items.Ids.push_back(id);
    }
    // Catches a list shorter than its count: with a count of 3 and two ids present, the third read
    // fails and the whole description is dropped, not cut to two.
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return items;
}

quintptr NavTreeId(const TNavigatorTree* Tree) { return reinterpret_cast<quintptr>(Tree); }

std::vector<int> SelectedItemIds(const QAbstractItemView& View)
{
    std::vector<int> ids;
    if (!View.selectionModel())
        return ids;
    // selectedRows() reports a row only when all its columns are selected. The fallback takes
    // single cells, which can name one row several times; the id check below removes those
    // repeats.
    QModelIndexList rows = View.selectionModel()->selectedRows();
    if (rows.isEmpty())
        rows = View.selectionModel()->selectedIndexes();
    // The selection comes in the order it was made; sorting the indexes puts it in row order.
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex& row : rows) {
        const QVariant id = row.data(kItemIdRole);
        if (id.isValid() && std::find(ids.begin(), ids.end(), id.toInt()) == ids.end())
            ids.push_back(id.toInt());
    }
    return ids;
}

void StartItemListDrag(QAbstractItemView& View, TNavDragSource Source, int LedgerKind, bool CardGrid)
{
    TNavDragItems items;
    items.Source = Source;
    items.CardGrid = CardGrid;
    items.LedgerKind = LedgerKind;
    items.Ids = SelectedItemIds(View);
    // Tested before the QDrag exists, so a selection without ids starts nothing and leaves nothing
    // to free.
    if (items.Ids.empty())
        return;
    auto* drag = new QDrag(&View);
    // The drag takes ownership of the data, which is why MakeNavDragData may return a bare
    // pointer.
    drag->setMimeData(MakeNavDragData(items));
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

bool LedgerFitsFolder(int Kind, TFolderType Target)
{
    switch (Kind) {
    case 10: return Target == 1760 || Target == 1765;
    case 20: return Target == 1770 || Target == 1775;
    case 3: return Target == 1780 || Target == 1785;
    case 0: return Target == 1790 || Target == 1730;
    // Also catches -1, the default kind of a drag that is no finance list.
    default: return false;
    }
}

bool AcceptNavigatorDrop(const TNavDropQuery& Query)
{
    // These refusals hold for each source, so they come before the source is looked at.
    if (!Query.HasTarget || Query.TargetIsFocused || !Query.MayEdit)
        return false;
    const TNavDragItems& items = Query.Items;
    if (items.Source == TNavDragSource::Tree) {
        // Refused in all three modes: above or below a sub-folder of the dragged folder is still a
        // place inside the dragged folder.
        if (!Query.FromThisTree || Query.TargetInsideFocused)
            return false;
        // A folder beside the top folder would belong to no section's tree.
        return Query.Mode == TNavDropMode::On || !Query.TargetTopLevel;
    }
    if (Query.Mode != TNavDropMode::On)
        return false;
    switch (items.Source) {
    case TNavDragSource::MailList:
    case TNavDragSource::TasksList:
    case TNavDragSource::ContactsList:
    case TNavDragSource::VaultList:
    case TNavDragSource::ResourcesList:
    case TNavDragSource::BookmarksList:
        // The target's type is not looked at here. Tasks over a 601 folder are accepted while
        // dragging, and ItemDropTargetFits answers false for the same pair.
        return true;
    case TNavDragSource::PlannerYearGrid:
        return !items.Ids.empty();
    case TNavDragSource::FinanceList:
        return LedgerFitsFolder(items.LedgerKind, Query.TargetType);
    default:
        return false;
    }
}

bool ItemDropTargetFits(TNavDragSource Source, TFolderType TargetType, TFolderType FocusedType)
{
    switch (Source) {
    case TNavDragSource::MailList: {
        const auto mailFolder = [](TFolderType Type) {
            return oneOf(Type, {1301, 1310, 1320, 1340, 1350, 1360, 1370, 1801, 1901});
        };
        // Mail is the one source whose answer depends on the focused node. 1300 counts as a place
        // to drag from but not to drop on: target 1310 with 1300 focused fits, target 1300 does
        // not.
        return mailFolder(TargetType) && (FocusedType == 1300 || mailFolder(FocusedType));
    }
    case TNavDragSource::TasksList: return oneOf(TargetType, {300, 301, 5300});
    case TNavDragSource::ContactsList: return oneOf(TargetType, {600, 601, 5600});
    case TNavDragSource::VaultList: return oneOf(TargetType, {1200, 1201, 5200});
    case TNavDragSource::ResourcesList: return oneOf(TargetType, {1500, 1501, 5500});
    case TNavDragSource::BookmarksList: return oneOf(TargetType, {1100, 1101, 5100});
    // Wider than LedgerFitsFolder, since it knows no ledger kind: 1700 and 5700 are in this set
    // but belong to none of the ledger pairs.
    case TNavDragSource::FinanceList:
        return oneOf(TargetType, {1700, 1730, 1760, 1765, 1770, 1775, 1780, 1785, 1790, 5700});
    case TNavDragSource::PlannerYearGrid: return TargetType == 502;
    default: return false;
    }
}

const char* ItemTableOfDragSource(TNavDragSource Source)
{
    switch (Source) {
    case TNavDragSource::TasksList: return "TaskEvents";
    case TNavDragSource::ContactsList: return "Contacts";
    case TNavDragSource::VaultList: return "Vault";
    case TNavDragSource::ResourcesList: return "Resources";
    case TNavDragSource::BookmarksList: return "Bookmarks";
    case TNavDragSource::FinanceList: return "FinanceTrans";
    default: return nullptr;
    }
}

int SectionOfDragSource(TNavDragSource Source)
{
    switch (Source) {
    case TNavDragSource::MailList: return 9;
    case TNavDragSource::TasksList: return 3;
    case TNavDragSource::ContactsList: return 2;
    case TNavDragSource::VaultList: return 11;
    case TNavDragSource::ResourcesList: return 13;
    case TNavDragSource::BookmarksList: return 10;
    case TNavDragSource::PlannerYearGrid: return 7;
    case TNavDragSource::FinanceList: return 12;
    default: return -1;
    }
}

int EditPermissionOfFolderType(TFolderType Type)
{
    // Switching on the top type gives a sub-folder the right of its section, so 301 yields 29. A
    // type whose top is not listed falls through to the two exceptions below and then to 0.
    switch (TopFolderTypeOf(Type)) {
    case 100: return 44;
    case 200: return 41;
    case 300: return 29;
    case 400: return 50;
    case 500: return 47;
    case 600: return 35;
    case 1100: return 38;
    case 1200: return 56;
    case 1500: return 26;
    case 1700: return 105;
    default: break;
    }
    // The vault's items and the finance transactions have no top type of
    // their own in the code table.
    if (Type == 1202)
        return 56;
    if (Type == 1750)
        return 105;
    return 0;
}

int EditPermissionOfDragSource(TNavDragSource Source)
{
    // These numbers repeat those of EditPermissionOfFolderType for the same section, such as 29
    // for tasks in both; change them together.
    switch (Source) {
    case TNavDragSource::TasksList: return 29;
    case TNavDragSource::ContactsList: return 35;
    case TNavDragSource::VaultList: return 56;
    case TNavDragSource::ResourcesList: return 26;
    case TNavDragSource::BookmarksList: return 38;
    case TNavDragSource::PlannerYearGrid: return 47;
    case TNavDragSource::FinanceList: return 105;
    default: return 0;
    }
}

const char* DeleteCommandOfSection(int Section)
{
    switch (Section) {
    case 4:
    case 5:
    case 6:
        return "actDelete";
    case 2:
    case 3:
    case 7:
    case 9:
    case 11:
        return "actNavDelete";
    default:
        return nullptr;
    }
}
