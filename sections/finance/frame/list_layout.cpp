// The list column layout keys (see list_layout.h).
#include "sections/finance/frame/list_layout.h"

#include "foundation/settings/velm_registry.h"

#include <QHeaderView>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace {

// Moves a list's sort and column layout between registry keys, a TListLayout and a tree view's
// header. CaptureListLayout and WriteListLayout lead out of the view, ReadListLayout and
// ApplyListLayout back into it. Columns are numbered by logical index throughout, with Position as
// the visual place, so keys fit only while the model keeps its column order. The caller must have
// opened the registry section.
QString key(const QString& Prefix, const char* Name) { return Prefix + QLatin1Char('.') + QString::fromLatin1(Name); }

// Prefix "vstPasswordsList" and column 2 give "vstPasswordsList.ListViewColWid.2"; the second dot
// comes with Name.
QString columnKey(const QString& Prefix, const char* Name, int Column)
{
    return key(Prefix, Name) + QString::number(Column);
}

}  // namespace

void ReadListLayout(TvelmRegistry& Registry, const QString& Prefix, TListLayout& Layout)
{
    const auto integer = [&Registry](const QString& Name, int& Value) {
        if (Registry.ValueExists(Name))
            Value = Registry.ReadInteger(Name);
    };
    integer(key(Prefix, "Header.SortDirection"), Layout.SortDirection);
    integer(key(Prefix, "Header.SortColumn"), Layout.SortColumn);
    // The caller's vector sets how many columns are read; an empty one reads none, however many
    // are stored.
    for (int n = 0; n < int(Layout.Columns.size()); ++n) {
        TListColumnLayout& column = Layout.Columns[size_t(n)];
        integer(columnKey(Prefix, "ListViewColWid.", n), column.Width);
        integer(columnKey(Prefix, "ListViewColPos.", n), column.Position);
        const QString visible = columnKey(Prefix, "ListViewColVis.", n);
        if (Registry.ValueExists(visible))
            column.Visible = Registry.ReadBool(visible);
    }
}

void WriteListLayout(TvelmRegistry& Registry, const QString& Prefix, const TListLayout& Layout)
{
    Registry.WriteInteger(key(Prefix, "Header.SortDirection"), Layout.SortDirection);
    Registry.WriteInteger(key(Prefix, "Header.SortColumn"), Layout.SortColumn);
    for (int n = 0; n < int(Layout.Columns.size()); ++n) {
        const TListColumnLayout& column = Layout.Columns[size_t(n)];
        Registry.WriteInteger(columnKey(Prefix, "ListViewColWid.", n), column.Width);
        Registry.WriteInteger(columnKey(Prefix, "ListViewColPos.", n), column.Position);
        Registry.WriteBool(columnKey(Prefix, "ListViewColVis.", n), column.Visible);
    }
}

// Sets widths, visibility and order only; the sort fields are left to the caller.
void ApplyListLayout(QTreeView& View, const TListLayout& Layout)
{
    QHeaderView* header = View.header();
    const int count = std::min(int(Layout.Columns.size()), header->count());
    std::vector<std::pair<int, int>> positions;
    for (int n = 0; n < count; ++n) {
        const TListColumnLayout& column = Layout.Columns[size_t(n)];
        // The floor of 8 pixels keeps a column with a stored width of 0 wide enough to grab.
        header->resizeSection(n, std::max(8, column.Width));
        View.setColumnHidden(n, !column.Visible);
        positions.emplace_back(column.Position, n);
    }
    // Filling places from the left means a later move shifts only columns to its right. For A, B,
    // C with positions 2, 0, 1 the order goes ABC, BAC, BCA.
    std::sort(positions.begin(), positions.end());
    // The visual index is asked afresh for each column, since earlier moves have shifted it.
    // Positions outside the header are skipped.
    for (const auto& [position, column] : positions)
        if (position >= 0 && position < count)
            header->moveSection(header->visualIndex(column), position);
}

TListLayout CaptureListLayout(const QTreeView& View, int SortColumn, int SortDirection)
{
    TListLayout layout;
    const QHeaderView* header = View.header();
    for (int n = 0; n < header->count(); ++n)
        layout.Columns.push_back({header->sectionSize(n), header->visualIndex(n), !View.isColumnHidden(n)});
    layout.SortColumn = SortColumn;
    layout.SortDirection = SortDirection;
    return layout;
}
