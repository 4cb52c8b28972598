// Finding and selecting rows by id (see locate.h).
#include "app/navigator/locate.h"

#include "foundation/winutils/desktop_checks.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>
#include <functional>

namespace {

// Rows are found by a depth-first walk over the model, and the selection is then changed through
// the view's selection model. Each search ends in this test, which wants a valid value that
// converts to an int, so a row without an id is not taken for id 0. SelectItemsById searches
// through FindItemByIdReadingOn, which builds on FindItemById; FocusAndSelectIndex and
// SelectRowsByFlags do not search but take an index or row numbers. A loading search can add rows
// to the model while it runs.
bool matches(const QAbstractItemModel& Model, const QModelIndex& Index, int Id, int Role)
{
    const QVariant value = Model.data(Index, Role);
    bool ok = false;
    const int id = value.toInt(&ok);
    return value.isValid() && ok && id == Id;
}

} // namespace

QModelIndex FindItemById(QAbstractItemModel& Model, int Id, bool Load, int Role)
{
    std::function<QModelIndex(const QModelIndex&)> walk = [&](const QModelIndex& parent) -> QModelIndex {
        // Fetching must come before rowCount, or rows just read would be missed. Each parent is
        // asked once per walk, so a paged list gains at most one page here.
        if (Load && Model.canFetchMore(parent))
            Model.fetchMore(parent);
        const int rows = Model.rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = Model.index(row, 0, parent);
            if (matches(Model, index, Id, Role))
                return index;
            if (Model.hasChildren(index))
                if (QModelIndex found = walk(index); found.isValid())
                    return found;
        }
        return {};
    };
    return walk({});
}

QModelIndex FindItemByIdReadingOn(QAbstractItemModel& Model, int Id, int Role)
{
    // Rows already there first: a load asks for further pages at once.
    QModelIndex found = FindItemById(Model, Id, false, Role);
    if (!found.isValid())
        found = FindItemById(Model, Id, true, Role);
    // For an id of 0 or less the search ends after the loading walk instead of reading the whole
    // list.
    while (!found.isValid() && Id > 0 && Model.canFetchMore({})) {
        const int before = Model.rowCount();
        Model.fetchMore({});
        // A model may go on reporting more rows without adding one; stopping when the count stands
        // still prevents an endless loop.
        if (Model.rowCount() == before)
            break;
        found = FindItemById(Model, Id, false, Role);
    }
    return found;
}

void FocusAndSelectIndex(QAbstractItemView& View, const QModelIndex& Index)
{
    QItemSelectionModel* selection = View.selectionModel();
    if (!selection)
        return;
    // Clearing comes before the validity check, so a failed search leaves no old selection behind.
    selection->clearSelection();
    if (!Index.isValid())
        return;
    // Centred vertically only: the list keeps its horizontal position.
    const int across = View.horizontalScrollBar()->value();
    View.scrollTo(Index, QAbstractItemView::PositionAtCenter);
    View.horizontalScrollBar()->setValue(across);
    selection->setCurrentIndex(Index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool SelectItemsById(QAbstractItemView& View, const std::vector<int>& Ids, int Role)
{
    QItemSelectionModel* selection = View.selectionModel();
    QAbstractItemModel* model = View.model();
    if (!selection || !model)
        return !Ids.empty();
    selection->clear();
    bool focused = false;
    std::vector<int> done;
    for (int id : Ids) {
        if (std::find(done.begin(), done.end(), id) != done.end())
            continue;
        // Recorded before the search, so a repeated id that is missing does not cause a second
        // read through the list.
        done.push_back(id);
        const QModelIndex index = FindItemByIdReadingOn(*model, id, Role);
        if (!index.isValid())
            continue;
        if (!focused) {
            // Only the first row found goes through setCurrentIndex; later ones use select, which
            // adds them without moving the focus.
            selection->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            focused = true;
        } else {
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    return !Ids.empty();
}

void SelectRowsByFlags(QAbstractItemView& View, const std::vector<bool>& Selected, int FocusedRow)
{
    QAbstractItemModel* model = View.model();
    QItemSelectionModel* selectionModel = View.selectionModel();
    if (!model || !selectionModel)
        return;
    QItemSelection selection;
    const int last = std::max(0, model->columnCount() - 1);
    // Neighbouring flags are joined into one range: {0,1,1,0,1} gives rows 1 to 2 and row 4. The
    // loop has no step of its own because each branch moves row on.
    for (size_t row = 0; row < Selected.size();) {
        if (!Selected[row]) {
            ++row;
            continue;
        }
        size_t end = row;
        while (end + 1 < Selected.size() && Selected[end + 1])
            ++end;
        selection.select(model->index(int(row), 0), model->index(int(end), last));
        row = end + 1;
    }
    // NoUpdate moves the focus without touching the selection, which is then replaced in a single
    // step below.
    if (FocusedRow >= 0)
        selectionModel->setCurrentIndex(model->index(FocusedRow, 0), QItemSelectionModel::NoUpdate);
    else
        selectionModel->clearCurrentIndex();
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    if (FocusedRow >= 0)
        View.scrollTo(model->index(FocusedRow, 0), QAbstractItemView::PositionAtCenter);
}

TBusyCursor::TBusyCursor() { SetBusyCursor(true, false); }
// The class cannot be copied, so each switch to the busy cursor is matched by exactly one switch
// back.
TBusyCursor::~TBusyCursor() { SetBusyCursor(false, false); }
