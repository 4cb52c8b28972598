// The printed table of a list (see tree_table.h).
#include "app/printing/tree_table.h"

#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/view/rich_layout.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace {

// Turns an item view into a table in a rich text document and, when that is too wide for a page,
// shrinks its text. The header supplies the visible columns in the order shown on screen, while
// the rows are gathered from the model by a depth-first walk that also records each row's depth.
// AppendTreeTable joins the two into cells, using the depth to indent the main column, and ends
// with the row count. FitTreeTableToWidth works later on a copy of a finished document and lays it
// out again after each reduction.
struct Column {
    // The model's column number, which stays the same when the user drags columns about.
    int logical = 0;
    // The header section's width in pixels, or 0 for a view without a header.
    int width = 0;
    QString caption;
};

// Null for views that are neither a tree nor a table, such as a list; visibleColumns then falls
// back to model column 0.
const QHeaderView* columnHeader(const QAbstractItemView& view)
{
    if (const auto* tree = qobject_cast<const QTreeView*>(&view))
        return tree->header();
    if (const auto* table = qobject_cast<const QTableView*>(&view))
        return table->horizontalHeader();
    return nullptr;
}

std::vector<Column> visibleColumns(const QAbstractItemView& view, const QAbstractItemModel& model)
{
    std::vector<Column> columns;
    const QHeaderView* header = columnHeader(view);
    if (!header) {
        columns.push_back({0, 0, model.headerData(0, Qt::Horizontal).toString()});
        return columns;
    }
    // Walks positions on screen, not model columns. With column 2 dragged to the front and column
    // 1 hidden, the result is 2, 0.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || header->isSectionHidden(logical))
            continue;
        columns.push_back({logical, header->sectionSize(logical), model.headerData(logical, Qt::Horizontal).toString()});
    }
    return columns;
}

// The column the tree is drawn in: the text that carries the indentation.
int mainColumn(const QAbstractItemView& view)
{
    if (const auto* tree = qobject_cast<const QTreeView*>(&view)) {
        const int position = tree->treePosition();
        // A negative position means none was set, and the tree is then drawn in whichever column
        // stands first on screen.
        return position >= 0 ? position : tree->header()->logicalIndex(0);
    }
    return 0;
}

// Holds a plain QModelIndex, good only while the model does not change, so rows are collected and
// used within one call.
struct Row {
    int level = 0;
    QModelIndex index;
};

// Each row is added before its children. A with children B and C, followed by D, gives A at level
// 0, B and C at 1, D at 0. The view's expanded state is not consulted.
void collectRows(const QAbstractItemModel& model, const QModelIndex& parent, int level, std::vector<Row>& rows)
{
    const int count = model.rowCount(parent);
    for (int row = 0; row < count; ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        rows.push_back({level, index});
        if (model.hasChildren(index))
            collectRows(model, index, level + 1, rows);
    }
}

void setCell(RichCell& cell, const QString& text, int style)
{
    cell.color = RGBColor(255, 255, 255);
    cell.items.clear();
    cell.items.addParagraph(text, style);
}

} // namespace

int AppendTreeTable(RichDocument& Document, const QAbstractItemView& View)
{
    const QAbstractItemModel* model = View.model();
    std::vector<Column> columns;
    std::vector<Row> rows;
    if (model) {
        columns = visibleColumns(View, *model);
        // Starts at the view's root index, so a view showing one branch lists only what lies below
        // it, at level 0.
        collectRows(*model, View.rootIndex(), 0, rows);
    }
    // Without a model, or with every column hidden, no table is added, but the total line still
    // is.
    if (!columns.empty()) {
        // One extra row for the captions: 3 rows in 2 columns make a 4 by 2 table.
        RichItem item = RichItem::makeTable(1 + static_cast<int>(rows.size()), static_cast<int>(columns.size()));
        RichTable& table = *item.table;
        table.borderStyle = TableBorderStyle::Color;
        table.cellBorderStyle = TableBorderStyle::Color;
        table.color = RGBColor(0, 0, 0);
        table.borderColor = table.cellBorderColor = RGBColor(0, 0, 0);
        // With no border widths, the grid comes from the black table colour in the gaps of 1
        // between the white cells set by setCell.
        table.borderWidth = 0;
        table.cellBorderWidth = 0;
        table.cellPadding = 1;
        table.cellHSpacing = table.cellVSpacing = 1;
        table.borderHSpacing = table.borderVSpacing = 1;
        table.bestWidth = -100;
        const int main = mainColumn(View);
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            const bool last = c + 1 == static_cast<int>(columns.size());
            // Header widths of 120, 80 and 60 become 120, 80 and 0: the last column does not keep
            // its own.
            for (int r = 0; r < table.rows(); ++r)
                table.cell(r, c).bestWidth = last ? 0 : columns[static_cast<size_t>(c)].width;
            setCell(table.cell(0, c), columns[static_cast<size_t>(c)].caption, kTreeTableCaptionStyle);
        }
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const Row& row = rows[static_cast<size_t>(r)];
            for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
                const int logical = columns[static_cast<size_t>(c)].logical;
                QString text = row.index.siblingAtColumn(logical).data(Qt::DisplayRole).toString();
                // Compares model columns, so the indent follows the main column wherever it was
                // dragged. Level 3 gets six blanks.
                if (logical == main)
                    text.prepend(QString(2 * row.level, QLatin1Char(' ')));
                setCell(table.cell(r + 1, c), text, kTreeTableCellStyle);
            }
        }
        // The table reference points into item, so the cells have to be filled before it is moved
        // away.
        Document.items.append(std::move(item));
    }
    Document.items.addParagraph(QStringLiteral("Total number of items: "), kTreeTableTotalStyle);
    Document.items.addText(QString::number(rows.size()), kTreeTableCountStyle);
    return static_cast<int>(rows.size());
}

namespace {

// Makes a full layout on each call; the result exceeds Width when some content cannot be narrowed
// enough.
bool widerThan(const RichDocument& Document, int Width)
{
    return RichLayout(Document, Width).documentWidth() > Width;
}

} // namespace

std::optional<RichDocument> FitTreeTableToWidth(const RichDocument& Document, int Width)
{
    RichDocument fitted = Document;
    DocumentFields& fields = fitted.fields;
    fields.leftMargin = fields.rightMargin = fields.topMargin = fields.bottomMargin = 0;
    // Tested after the margins are cleared, so a document that fits only without them also gives
    // nothing.
    if (Width <= 0 || !widerThan(fitted, Width))
        return std::nullopt;
    // Records whether the last pass shrank any style. Once all are at the least size the loop
    // ends, even if the document is still too wide.
    bool smaller = true;
    while (smaller && widerThan(fitted, Width)) {
        smaller = false;
        // Styles of 10 and 5 points go to 9 and 4, then 8 and 4, and reach 4 and 4 after six
        // passes; a style already at the limit is left alone.
        for (TextStyle& style : fitted.style.textStyles)
            if (style.size > kTreeTableLeastPoints) {
                --style.size;
                smaller = true;
            }
    }
    return fitted;
}
