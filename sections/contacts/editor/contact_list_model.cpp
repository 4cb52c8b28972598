// The contact editor's list model (see contact_list_model.h).
#include "sections/contacts/editor/contact_list_model.h"

#include "foundation/utils/text_utils.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

// Keeps one list of labelled values and answers a Qt view's questions from it. The primary row is
// not stored: it is found by comparing each value with the primary text, so changing either one
// moves the marker. Changes to the rows go through methods that send the matching Qt signals,
// without which attached views would show stale rows. An edit in a cell passes through setData to
// SetLabel or SetValue and then to the OnNewText callback. The kind is set here once and decides
// captions, pictures and the number of columns.
TContactListModel::TContactListModel(TContactListKind Kind, QObject* Parent) : QAbstractTableModel(Parent), FKind(Kind)
{
}

// The trailing blank belongs to the word, since callers append the number directly: "Mail " and 1
// give "Mail 1".
QString TContactListModel::DefaultLabelWord() const
{
    switch (FKind) {
    case TContactListKind::Telephones: return u"Telephone "_s;
    case TContactListKind::Mails: return u"Mail "_s;
    case TContactListKind::URLs: return u"URL "_s;
    case TContactListKind::ExtraFields: break;
    }
    return u"Custom Field "_s;
}

QString TContactListModel::ValueCaption() const
{
    switch (FKind) {
    case TContactListKind::Telephones: return u"Telephone Number"_s;
    case TContactListKind::Mails: return u"Mail address"_s;
    case TContactListKind::URLs: return u"URL"_s;
    case TContactListKind::ExtraFields: break;
    }
    return u"Field Data"_s;
}

// The result -1 means no picture. Custom fields have no column 4, so a view does not ask for
// theirs.
int TContactListModel::GoImage() const
{
    switch (FKind) {
    case TContactListKind::Telephones: return 11;
    case TContactListKind::Mails: return 12;
    case TContactListKind::URLs: return 29;
    case TContactListKind::ExtraFields: break;
    }
    return -1;
}

// A reset makes views drop their indexes and selection. The primary text stays as it was, so the
// marker is worked out afresh against the new rows.
void TContactListModel::SetRows(const TContactListRows& Rows)
{
    beginResetModel();
    FRows = Rows;
    endResetModel();
}

void TContactListModel::SetPrimaryText(const QString& Text)
{
    if (FPrimaryText == Text)
        return;
    FPrimaryText = Text;
    // The marker may leave one row and appear in another, so the whole table is reported. An empty
    // list has no last cell to name and is left out.
    if (!FRows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// The range check comes before the row is read, so -1 is a valid question with the answer false.
// The comparison is exact, and several rows with the same value all count as primary.
bool TContactListModel::IsPrimaryRow(int Index) const
{
    return HasPrimary() && !FPrimaryText.isEmpty() && Index >= 0 && Index < rowCount()
        && FRows[size_t(Index)].Value == FPrimaryText;
}

int TContactListModel::PrimaryRow() const
{
    for (int i = 0; i < rowCount(); ++i)
        if (IsPrimaryRow(i))
            return i;
    return -1;
}

int TContactListModel::AddRow()
{
    // The number comes from the row count, not from the labels in use: with two rows of any name,
    // the next one is number 3.
    return AppendRow(DefaultLabelWord() + QString::number(rowCount() + 1), QString());
}

int TContactListModel::AppendRow(const QString& Label, const QString& Value)
{
    const int at = rowCount();
    beginInsertRows({}, at, at);
    FRows.push_back({0, Label, Value});
    endInsertRows();
    return at;
}

// Index must name an existing row, as it isn't checked here. OnNewText is not called either; that
// is left to setData, so changes made by code do not come back as user edits.
void TContactListModel::SetLabel(int Index, const QString& Label)
{
    FRows[size_t(Index)].Label = Label;
    rowChanged(Index);
}

void TContactListModel::SetValue(int Index, const QString& Value)
{
    FRows[size_t(Index)].Value = Value;
    rowChanged(Index);
}

void TContactListModel::RemoveRowsAt(std::vector<int> Indexes)
{
    // Sorting and dropping repeats turns {2, 0, 2} into {0, 2}. Going from the highest index down
    // keeps the remaining ones valid, since a removal shifts just the rows after it. Each row has
    // its own begin and end call because the indexes need not adjoin.
    std::sort(Indexes.begin(), Indexes.end());
    Indexes.erase(std::unique(Indexes.begin(), Indexes.end()), Indexes.end());
    for (auto it = Indexes.rbegin(); it != Indexes.rend(); ++it) {
        if (*it < 0 || *it >= rowCount())
            continue;
        beginRemoveRows({}, *it, *it);
        FRows.erase(FRows.begin() + *it);
        endRemoveRows();
    }
}

int TContactListModel::MoveRow(int Index, bool Up)
{
    const int other = Up ? Index - 1 : Index + 1;
    if (Index < 0 || Index >= rowCount() || other < 0 || other >= rowCount())
        return Index;
    // Qt's move names the destination before which the row lands.
    beginMoveRows({}, Index, Index, {}, Up ? other : other + 1);
    // Swapping two neighbours is the same as moving one by a single place, which is what was
    // announced. Row 0 going down announces destination 2, because Qt refuses 1, the place
    // directly behind the row itself.
    std::swap(FRows[size_t(Index)], FRows[size_t(other)]);
    endMoveRows();
    return other;
}

bool TContactListModel::SyncPrimary(const QString& Old, const QString& New)
{
    bool matched = false;
    // There is no stop at the first match, so duplicates change together. An empty Old matches the
    // rows without a value, and they are filled before a new row is considered. The primary text
    // is not touched here; SetPrimaryText does that.
    for (int i = 0; i < rowCount(); ++i)
        if (FRows[size_t(i)].Value == Old) {
            matched = true;
            FRows[size_t(i)].Value = New;
            rowChanged(i);
        }
    if (matched)
        return false;
    AppendRow(DefaultLabelWord() + QString::number(rowCount() + 1), New);
    return true;
}

int TContactListModel::AddDroppedText(const QString& Text)
{
    const QString text = TrimBlanks(Text);
    if (text.isEmpty())
        return 0;
    int added = 0;
    // The pair \r\n stands first in the pattern so that it counts as one break and not two.
    const QStringList lines = text.split(QRegularExpression(u"\r\n|\r|\n"_s));
    for (const QString& line : lines) {
        // A line of 254 characters still passes. Skipped lines use up no number, as the label is
        // built from the rows present.
        if (line.isEmpty() || line.size() >= 255)
            continue;
        AppendRow(u"Item "_s + QString::number(rowCount() + 1), line);
        ++added;
    }
    return added;
}

int TContactListModel::rowCount(const QModelIndex& Parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return Parent.isValid() ? 0 : int(FRows.size());
}

int TContactListModel::columnCount(const QModelIndex& Parent) const
{
    if (Parent.isValid())
        return 0;
    // Custom fields lose column 4 alone. Column 1 stays in place but remains blank, since
    // IsPrimaryRow is false for that kind.
    return HasPrimary() ? 5 : 4;
}

QVariant TContactListModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= rowCount())
        return {};
    const TContactListRow& row = FRows[size_t(Index.row())];
    const int column = Index.column();
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == 0)
            return Role == Qt::DisplayRole ? QVariant(QString::number(Index.row() + 1)) : QVariant();
        if (column == 2)
            return row.Label;
        if (column == 3)
            return row.Value;
        return {};
    case kImageIndexRole:
        if (column == 1 && IsPrimaryRow(Index.row()))
            return kPrimaryImage;
        if (column == 4 && !row.Value.isEmpty())
            return GoImage();
        return -1;
    case Qt::DecorationRole: {
        // The picture is chosen by the image role above, so both roles agree. Without an Images
        // function the cell has no decoration.
        const int image = data(Index, kImageIndexRole).toInt();
        return image >= 0 && Images ? Images(image) : QVariant();
    }
    case Qt::BackgroundRole:
        // Rows count from 0, so the first, third and fifth are grey; in the others the number
        // column takes the palette's button colour.
        if (Index.row() % 2 == 0)
            return QColor(238, 238, 238);
        return column == 0 ? QGuiApplication::palette().color(QPalette::Button) : QColor(Qt::white);
    case Qt::TextAlignmentRole:
        if (column == 0)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (column == 1 || column == 4)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

bool TContactListModel::setData(const QModelIndex& Index, const QVariant& Value, int Role)
{
    if (!Index.isValid() || Role != Qt::EditRole || Index.row() >= rowCount())
        return false;
    const int column = Index.column();
    if (column != 2 && column != 3)
        return false;
    const TContactListRow& row = FRows[size_t(Index.row())];
    // The old text is copied first because row refers to the entry about to be overwritten; read
    // later, it would give the new text.
    const QString old = column == 2 ? row.Label : row.Value;
    if (column == 2)
        SetLabel(Index.row(), Value.toString());
    else
        SetValue(Index.row(), Value.toString());
    // The callback comes last, so a handler that reads the model finds the new text in place. It
    // also runs when the text is unchanged.
    if (OnNewText)
        OnNewText(Index.row(), column, old, Value.toString());
    return true;
}

QVariant TContactListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return {};
    switch (Section) {
    case 0: return u"Num"_s;
    case 2: return FKind == TContactListKind::ExtraFields ? u"Field Label"_s : u"Label"_s;
    case 3: return ValueCaption();
    case 4: return u"Go"_s;
    default: return QString();
    }
}

Qt::ItemFlags TContactListModel::flags(const QModelIndex& Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // These are the same two columns that setData accepts, and the two checks have to stay in
    // step.
    if (Index.column() == 2 || Index.column() == 3)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void TContactListModel::rowChanged(int Index)
{
    // The whole row is reported because a new value can also change the marker in column 1 and the
    // picture in column 4.
    emit dataChanged(index(Index, 0), index(Index, columnCount() - 1));
}
