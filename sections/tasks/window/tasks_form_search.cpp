// The quick-search bar below the task list: the field and operator choosers,
// the search box (Enter finds the first match, F3 the next), the history of
// the last twenty searches and the walk over the listed rows in tree order.
// The match rules are TTaskSearchRules (sections/tasks/details); the
// history is the section frame's shared one (quick_search.h).
// Nothing is filtered: a hit selects its row and shows it in the details
// pane. The bar's choices and history live in section "Tasks".
#include "sections/tasks/window/tasks_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/locate.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "platform/richtext/document/document_text.h"
#include "sections/finance/frame/quick_search_menus.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/finance/frame/quick_search_bar.h"
#include "sections/tasks/details/task_quick_search.h"
#include "sections/tasks/list/task_columns.h"
#include "sections/tasks/list/task_rows.h"
#include "sections/tasks/window/task_list_model.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// The operator menu ends with "Cancel".
const TQuickSearchMenuLook kTasksSearchMenus{false, true};

// The list's rows (column 0) in tree order, children after their parent.
void collectRows(const QAbstractItemModel& Model, const QModelIndex& Parent, std::vector<QModelIndex>& Rows)
{
    // Depth-first walk: a row goes in before its own children are visited, so a search meets a
    // parent, then its sub-tasks, then the next sibling. It only sees what rowCount reports and
    // asks the model for nothing more, so rows not yet read are missed unless the caller loads
    // them first.
    for (int row = 0; row < Model.rowCount(Parent); ++row) {
        const QModelIndex index = Model.index(row, 0, Parent);
        Rows.push_back(index);
        collectRows(Model, index, Rows);
    }
}

QString fieldCaption(int Field)
{
    // Any Column and Comments are field numbers with no list column behind them, so both must be
    // caught before the number is used as a column index below.
    if (Field == TTaskSearchRules::AnyColumn)
        return QStringLiteral("Any Column");
    if (Field == TTaskSearchRules::Comments)
        return QStringLiteral("Task Comments");
    return TaskColumnMenuCaption(Field);
}

}  // namespace

// Builds the bar once. The widgets and actions must exist before the two setter calls at the end,
// because those write captions and tags onto the chooser buttons.
void TTasksForm::buildQuickSearch()
{
    tbQuickSearch = new QToolBar(Panel12);
    tbQuickSearch->setObjectName(QStringLiteral("tbQuickSearch"));
    tbQuickSearch->setWindowTitle(QStringLiteral("Quick Search"));
    // The cast gives null when the panel has no box layout. The bar is then still a child of the
    // panel, but no layout places it.
    if (auto* layout = qobject_cast<QBoxLayout*>(Panel12->layout()))
        layout->addWidget(tbQuickSearch);
    auto* label = new QLabel(QStringLiteral("&Search"), tbQuickSearch);
    tbQuickSearch->addWidget(label);
    cbTaskGridSearchField = AddQuickSearchChooser(tbQuickSearch, "cbTaskGridSearchField",
                                                  QStringLiteral("Click to change which column to search in"),
                                                  pmSearchField);
    // The field menu is refilled at each opening so that its check mark follows FSearchField. The
    // operator menu below is filled just once.
    connect(pmSearchField, &QMenu::aboutToShow, this, [this] { rebuildSearchFieldMenu(); });
    cbTaskGridSearchOperator = AddQuickSearchChooser(tbQuickSearch, "cbTaskGridSearchOperator",
                                                     QStringLiteral("Click to change how to match search text"),
                                                     pmSearchOperator);
    FillQuickSearchOperatorMenu(*pmSearchOperator, [this](TQuickSearchOperator Op) { ChooseSearchOperator(Op); },
                                kTasksSearchMenus);
    cbTaskGridFieldsSearchTerm = new QLineEdit(tbQuickSearch);
    cbTaskGridFieldsSearchTerm->setObjectName(QStringLiteral("cbTaskGridFieldsSearchTerm"));
    cbTaskGridFieldsSearchTerm->setMinimumWidth(140);
    // Returning false for Down declines the key. Any other key handed to this callback starts a
    // search and is reported as handled, whether or not a match is found. Only F3 continues from
    // the current row; the rest search from the top.
    cbTaskGridFieldsSearchTerm->installEventFilter(new TQuickSearchKeys(this, [this](int Key) {
        if (Key == Qt::Key_Down)
            return false;
        QuickSearch(Key == Qt::Key_F3);
        return true;
    }));
    // The "&S" in the label text works as a shortcut only through a buddy, which can be set only
    // now that the search box exists.
    label->setBuddy(cbTaskGridFieldsSearchTerm);
    tbQuickSearch->addWidget(cbTaskGridFieldsSearchTerm);
    smiSearchHistory = new QToolButton(tbQuickSearch);
    smiSearchHistory->setObjectName(QStringLiteral("smiSearchHistory"));
    smiSearchHistory->setText(QStringLiteral("History"));
    smiSearchHistory->setToolTip(QStringLiteral("History of previous searches"));
    smiSearchHistory->setPopupMode(QToolButton::InstantPopup);
    MRUQuickSearch = new QMenu(smiSearchHistory);
    MRUQuickSearch->setObjectName(QStringLiteral("MRUQuickSearch"));
    smiSearchHistory->setMenu(MRUQuickSearch);
    connect(MRUQuickSearch, &QMenu::aboutToShow, this, [this] { rebuildSearchHistoryMenu(); });
    tbQuickSearch->addWidget(smiSearchHistory);
    tbiFindFirst = new QAction(QStringLiteral("Find First"), this);
    tbiFindFirst->setObjectName(QStringLiteral("tbiFindFirst"));
    tbiFindFirst->setToolTip(QStringLiteral("Find First Match"));
    // The tags 0 and 1 mirror the Next argument, but the handlers do not read them: each passes
    // its own constant to QuickSearch.
    tbiFindFirst->setProperty("Tag", 0);
    connect(tbiFindFirst, &QAction::triggered, this, [this] { QuickSearch(false); });
    tbiFindNext = new QAction(QStringLiteral("Find Next Match"), this);
    tbiFindNext->setObjectName(QStringLiteral("tbiFindNext"));
    tbiFindNext->setProperty("Tag", 1);
    connect(tbiFindNext, &QAction::triggered, this, [this] { QuickSearch(true); });
    tbQuickSearch->addAction(tbiFindFirst);
    tbQuickSearch->addAction(tbiFindNext);
    // This action and the clear action below are not added to the toolbar. They are handed to the
    // history menu when rebuildSearchHistoryMenu fills it.
    tbiPasteAndSearch = new QAction(QStringLiteral("Paste and Search"), this);
    tbiPasteAndSearch->setObjectName(QStringLiteral("tbiPasteAndSearch"));
    connect(tbiPasteAndSearch, &QAction::triggered, this, [this] { PasteAndSearch(); });
    tbiClearSearchHistory = new QAction(QStringLiteral("Clear Search History"), this);
    tbiClearSearchHistory->setObjectName(QStringLiteral("tbiClearSearchHistory"));
    connect(tbiClearSearchHistory, &QAction::triggered, this, [this] { ClearSearchHistory(); });
    // Starting state of the bar; loadSearchSettings replaces it where the registry holds values.
    SearchFieldItemClick(TTaskSearchRules::DefaultField);
    ChooseSearchOperator(TQuickSearchOperator::Contains);
}

void TTasksForm::rebuildSearchFieldMenu()
{
    // Clearing also deletes the actions the menu created for itself, and their connections with
    // them, so repeated openings do not pile up handlers.
    pmSearchField->clear();
    auto add = [this](const QString& Caption, const QString& Hint, int Field) {
        QAction* item = pmSearchField->addAction(Caption);
        item->setToolTip(Hint);
        item->setCheckable(true);
        item->setChecked(Field == FSearchField);
        item->setData(Field);
        // Field is captured by value because the handler runs long after this helper has returned.
        connect(item, &QAction::triggered, this, [this, Field] { SearchFieldItemClick(Field); });
    };
    add(fieldCaption(TTaskSearchRules::AnyColumn), QString(), TTaskSearchRules::AnyColumn);
    // For ordinary columns the column index is itself the field number, so it serves as caption
    // key, menu data and search field alike.
    for (int column = 0; column < kTaskColumnCount; ++column)
        add(fieldCaption(column), QString::fromLatin1(TaskColumnInfo(column).Hint), column);
    pmSearchField->addSeparator();
    add(fieldCaption(TTaskSearchRules::Comments), QString(), TTaskSearchRules::Comments);
    // No handler is connected: choosing it closes the menu and leaves the field as it was.
    pmSearchField->addAction(QStringLiteral("Cancel"));
}

// Takes menu choices as well as the raw number stored in the registry. FieldOf converts the number
// first, and everything after it uses FSearchField rather than the argument.
void TTasksForm::SearchFieldItemClick(int Field)
{
    FSearchField = TTaskSearchRules::FieldOf(Field);
    cbTaskGridSearchField->setText(fieldCaption(FSearchField));
    cbTaskGridSearchField->setProperty("Tag", FSearchField);
    // Comments are matched by containment only, so the operator is switched and its chooser
    // disabled. Going back to a column enables the chooser again but does not restore the earlier
    // operator: with a regular expression chosen, Comments and then a column leaves Contains.
    if (FSearchField == TTaskSearchRules::Comments)
        ChooseSearchOperator(TQuickSearchOperator::Contains);
    cbTaskGridSearchOperator->setEnabled(FSearchField != TTaskSearchRules::Comments);
}

// Keeps the stored operator, the button caption and the tag in step; saveSearchSettings takes the
// number from the first and the text from the second.
void TTasksForm::ChooseSearchOperator(TQuickSearchOperator Operator)
{
    FSearchOperator = Operator;
    cbTaskGridSearchOperator->setText(TTaskSearchRules::OperatorCaption(Operator));
    cbTaskGridSearchOperator->setProperty("Tag", int(Operator));
}

void TTasksForm::rebuildSearchHistoryMenu()
{
    FillQuickSearchHistoryMenu(*MRUQuickSearch, SearchHistory, [this](const QString& Term) {
        cbTaskGridFieldsSearchTerm->setText(Term);
        QuickSearch(false);
    }, {tbiPasteAndSearch, tbiClearSearchHistory}, TQuickSearchMenuLook{});
}

// An empty clipboard text empties the search box, and QuickSearch then returns at once without a
// message.
void TTasksForm::PasteAndSearch()
{
    cbTaskGridFieldsSearchTerm->setText(QApplication::clipboard()->text());
    QuickSearch(false);
}

void TTasksForm::ClearSearchHistory() { SearchHistory.Clear(); }

// Tests one task by loading it into the details pane and searching the editor's text, so each call
// changes what the pane shows.
bool TTasksForm::searchComments(const QModelIndex& Index, const QString& Term)
{
    TTaskRow* row = FModel->RowAt(Index);
    if (!row || row->Data.Id <= 0)
        return false;
    ShowTaskPreview(row->Data.Id);
    TvelmRichViewEdit* editor = GetCommentsEditor();
    // The editor's text counts only if it belongs to this row's task. Without the id check, text
    // left from another task could be taken for a match.
    return editor && FCommentsTaskId == row->Data.Id &&
           TTaskSearchRules::CommentsHold(plainText(editor->document()), Term);
}

// Returns true only when a match was found and selected. An empty term, an empty list, an invalid
// expression and a declined restart all give false.
bool TTasksForm::QuickSearch(bool Next)
{
    const QString term = cbTaskGridFieldsSearchTerm->text();
    if (term.isEmpty())
        return false;
    // The list is read in pages, so the rest must be loaded before the rows are collected. The
    // order matters for the indexes too: plain model indexes taken earlier could be invalidated by
    // the rows being inserted.
    LoadWholeList();
    std::vector<QModelIndex> rows;
    collectRows(*FModel, QModelIndex(), rows);
    if (rows.empty()) {
        DynaMessOK(mkInformation, QStringLiteral("There are no items to search in. Select a folder from the Navigator "
                                                 "with at least a few records, or select the top root folder to "
                                                 "list all records."));
        return false;
    }
    // The term is remembered before the expression is checked, so a mistyped regular expression
    // can be picked from the history and corrected.
    SearchHistory.Add(term);
    const bool comments = FSearchField == TTaskSearchRules::Comments;
    const TQuickSearchOperator op = comments ? TQuickSearchOperator::Contains : FSearchOperator;
    if (op == TQuickSearchOperator::RegExpr && !TTaskSearchRules::ValidExpression(term)) {
        DynaMessOK(mkError, QStringLiteral("The search text is not a valid regular expression."));
        return false;
    }
    int start = 0;
    const QModelIndex focused = vstTasksList->currentIndex();
    if (Next && focused.isValid()) {
        // The collected indexes are all in column 0 and index equality includes the column, so the
        // current cell is mapped to column 0 before comparing. With the current row at position 4
        // the search starts at 5; on the last of 10 rows it starts at 10, the loops below do not
        // run, and the restart question follows.
        const QModelIndex first = focused.siblingAtColumn(0);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == first)
                start = int(i) + 1;
    }
    // This drops the selection but not the current index, so after a failed column search Find
    // Next still has its place in the list.
    vstTasksList->selectionModel()->clearSelection();
    int hit = -1;
    if (comments) {
        RecordTabs->SetTabIndex(1);
        // The loop stops at the first hit, before another task is loaded, so the pane is left
        // showing the matching one.
        for (int i = start; i < int(rows.size()) && hit < 0; ++i)
            if (searchComments(rows[size_t(i)], term))
                hit = i;
    } else {
        std::vector<int> columns;
        // Any Column tries every column index from 0 up, without asking whether the view currently
        // shows that column.
        if (FSearchField == TTaskSearchRules::AnyColumn)
            for (int column = 0; column < kTaskColumnCount; ++column)
                columns.push_back(column);
        else
            columns.push_back(FSearchField);
        for (int i = start; i < int(rows.size()) && hit < 0; ++i)
            for (int column : columns) {
                const QModelIndex cell = rows[size_t(i)].siblingAtColumn(column);
                // The display text is compared, so a term has to match what the cell shows rather
                // than the stored value.
                if (TTaskSearchRules::Matches(TTaskSearchRules::CellText(FModel->data(cell, Qt::DisplayRole).toString()),
                                              term, op)) {
                    hit = i;
                    // This leaves only the column loop; the hit < 0 condition then ends the row
                    // loop.
                    break;
                }
            }
    }
    if (hit >= 0) {
        const QModelIndex index = rows[size_t(hit)];
        // A hit may be a sub-task under a closed parent. For a top-level row the parent index is
        // invalid and the call does nothing.
        vstTasksList->expand(index.parent());
        FocusAndSelectIndex(*vstTasksList, index);
        vstTasksList->scrollTo(index, QAbstractItemView::PositionAtCenter);
        if (comments && GetCommentsEditor()) {
            GetCommentsEditor()->format();
            GetCommentsEditor()->setFocus(Qt::OtherFocusReason);
        } else {
            vstTasksList->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    if (!Next) {
        DynaMessOK(mkInformation, QStringLiteral("No matching result was found."));
        return false;
    }
    // The restart runs over the whole list, including rows already passed. It is called with Next
    // false, so a second failure ends in the plain message above and the question cannot repeat.
    if (DynaMessCustom2(mkInformation,
                               QStringLiteral("Reached the end of the list and no match was found.\r\n\r\n"
                                              "Would you like to search again from the top?"),
                               QString(), QStringLiteral("&Search from Top"), QStringLiteral("&Cancel")) == mrYesSlot)
        return QuickSearch(false);
    return false;
}

// A value absent from the registry leaves the bar's present setting untouched.
void TTasksForm::loadSearchSettings(TvelmRegistry& Registry)
{
    SearchHistory.Clear();
    SearchHistory.Load(Registry);
    if (Registry.ValueExists(QStringLiteral("GridFieldsSearchTerm.text")))
        cbTaskGridFieldsSearchTerm->setText(Registry.ReadString(QStringLiteral("GridFieldsSearchTerm.text")));
    if (Registry.ValueExists(QStringLiteral("GridSearchOperator")))
        ChooseSearchOperator(TTaskSearchRules::OperatorOf(Registry.ReadInteger(QStringLiteral("GridSearchOperator"))));
    // The field is restored after the operator on purpose: if it is Comments, it must have the
    // last word and force Contains over whatever operator was stored.
    if (Registry.ValueExists(QStringLiteral("GridSearchField")))
        SearchFieldItemClick(Registry.ReadInteger(QStringLiteral("GridSearchField")));
}

void TTasksForm::saveSearchSettings(TvelmRegistry& Registry) const
{
    SearchHistory.Save(Registry);
    Registry.WriteString(QStringLiteral("GridFieldsSearchTerm.text"), cbTaskGridFieldsSearchTerm->text());
    Registry.WriteInteger(QStringLiteral("GridSearchOperator"), int(FSearchOperator));
    Registry.WriteInteger(QStringLiteral("GridSearchField"), FSearchField);
    // The two captions are written but not read back by loadSearchSettings, which rebuilds them
    // from the stored numbers.
    Registry.WriteString(QStringLiteral("GridSearchOperator.caption"), cbTaskGridSearchOperator->text());
    Registry.WriteString(QStringLiteral("GridSearchField.caption"), cbTaskGridSearchField->text());
}
