// The contacts window's letter tabs and quick search (see contacts_form.h):
// the 28 tabs under the list that narrow the list query to File As values
// starting with a digit or a letter, and the quick-search bar with its
// column and operator choosers, its term field and history, and the search
// through the loaded entries or the contacts' comments. The tests of a cell
// are contact_quick_search.h.
#include "sections/contacts/window/contacts_form.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/richtext/edit/document_search.h"
#include "sections/contacts/window/contact_columns.h"
#include "sections/contacts/window/contact_entries_model.h"
#include "sections/contacts/window/contact_quick_search.h"
#include "sections/finance/frame/quick_search_menus.h"
#include "sections/notes/editor/note_edit_form.h"
#include "platform/richwrappers/rich_view_wrapper.h"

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

// The operator and history menus end with "Cancel"; "RegExpr" has a hint.
const TQuickSearchMenuLook kContactsSearchMenus{true, true};

// The two special tags are tested first because the column table is read by column number. A
// column whose Caption is an empty string is named by its Hint instead, so its menu entry still
// has a text.
QString fieldCaption(int Tag)
{
    if (Tag == kQuickSearchAnyColumn)
        return QStringLiteral("Any Column");
    if (Tag == kQuickSearchComments)
        return QStringLiteral("Contact Comments");
    const TContactColumnInfo& info = ContactColumnInfo(Tag);
    return QString::fromLatin1(*info.Caption ? info.Caption : info.Hint);
}

// A tag outside 0 to kContactColumnCount - 1 gives an empty string. The field menu can therefore
// ask for the hint of each of its tags, the two special ones included.
QString fieldHint(int Tag)
{
    if (Tag < 0 || Tag >= kContactColumnCount)
        return {};
    return QString::fromLatin1(ContactColumnInfo(Tag).Hint);
}

}  // namespace

// ---- Letter tabs

void TContactsForm::buildJumpBar()
{
    ContactJumpBar = new TvelmTabset(Panel3);
    ContactJumpBar->setObjectName(QStringLiteral("ContactJumpBar"));
    ContactJumpBar->setFixedHeight(26);
    ContactJumpBar->SetTabPosition(pBottom);
    ContactJumpBar->setFont(QFont(QStringLiteral("Tahoma"), 8));
    FillJumpBar();
    // The tabs join the panel's layout only if that is a box layout. With another layout, or none,
    // the bar stays a child of Panel3 that no layout places.
    if (auto* layout = qobject_cast<QBoxLayout*>(Panel3->layout()))
        layout->addWidget(ContactJumpBar);
}

// The position of a tab is the filter index that ContactJumpBarChange passes on: 0 for all, 1 for
// digits, 2 to 27 for A to Z, so "S" is 2 + 18 = 20. Inserting or moving a tab here shifts the
// meaning of that index. The items are cleared first, so a second call doesn't double them.
void TContactsForm::FillJumpBar()
{
    ContactJumpBar->SetTabStyle(tsSingleSlant);
    ContactJumpBar->TabItems()->Clear();
    ContactJumpBar->TabItems()->Add()->SetCaption(QStringLiteral("ALL"));
    ContactJumpBar->TabItems()->Add()->SetCaption(QStringLiteral("123"));
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        ContactJumpBar->TabItems()->Add()->SetCaption(QString(QLatin1Char(letter)));
    ContactJumpBar->SetTabIndex(0);
}

// The tab's position goes on unchanged as the letter filter, which is why the order in FillJumpBar
// matters.
void TContactsForm::ContactJumpBarChange(int NewIndex) { SetLetterFilterIndex(NewIndex); }

// ---- The quick-search bar

void TContactsForm::buildQuickSearch()
{
    TQuickSearchBarLook look;
    look.Title = QStringLiteral("Quick Search Bar");
    look.Hints = true;
    look.TermWidth = 118;
    look.FixedTermWidth = true;
    const TQuickSearchBarWidgets bar = AddQuickSearchBar(Panel3, look, this);
    tbQuickSearch = bar.tbQuickSearch;
    cbQuickSearchField = bar.cbQuickSearchField;
    smiQuickSearchOperator = bar.smiQuickSearchOperator;
    smiQuickSearchHistory = bar.smiQuickSearchHistory;
    edQuickSearchTerm = bar.edQuickSearchTerm;
    pmQuickSearchField = bar.pmQuickSearchField;
    pmQuickSearchOperator = bar.pmQuickSearchOperator;
    MRUQuickSearch = bar.MRUQuickSearch;
    // The field menu is rebuilt each time it opens, so the check mark follows FSearchField even
    // when the field was changed from code.
    connect(pmQuickSearchField, &QMenu::aboutToShow, this, [this] {
        pmQuickSearchField->clear();
        auto item = [this](int Tag) {
            QAction* entry = pmQuickSearchField->addAction(fieldCaption(Tag));
            entry->setToolTip(fieldHint(Tag));
            entry->setCheckable(true);
            entry->setChecked(Tag == FSearchField);
            // Tag is captured by value, because the click comes long after this helper has
            // returned.
            connect(entry, &QAction::triggered, this, [this, Tag] { GridSearchFieldClick(Tag); });
        };
        item(kQuickSearchAnyColumn);
        for (int column = 0; column < kContactColumnCount; ++column)
            item(column);
        pmQuickSearchField->addSeparator();
        item(kQuickSearchComments);
        // This entry has no handler: choosing it closes the menu and leaves the field as it was.
        pmQuickSearchField->addAction(QStringLiteral("Cancel"));
    });
    // The operators don't change, so this menu is filled once, unlike the field and history menus.
    FillQuickSearchOperatorMenu(*pmQuickSearchOperator, [this](TQuickSearchOperator Op) {
        GridSearchOperatorTypeClick(Op);
    }, kContactsSearchMenus);

    // Each action is also added to the window itself. Its shortcut then has a widget to belong to,
    // and with Qt::WidgetWithChildrenShortcut it works while the focus is in the window or in one
    // of its children.
    auto action = [this](const char* Name, const QString& Caption) {
        auto* item = new QAction(Caption, this);
        item->setObjectName(QString::fromLatin1(Name));
        addAction(item);
        return item;
    };
    tbiQSPasteAndSearch = action("tbiQSPasteAndSearch", QStringLiteral("Paste and Search"));
    connect(tbiQSPasteAndSearch, &QAction::triggered, this, [this] { PasteAndSearch(); });
    tbiQSClearSearchHistory = action("tbiQSClearSearchHistory", QStringLiteral("Clear Search History"));
    connect(tbiQSClearSearchHistory, &QAction::triggered, this, [this] { ClearSearchHistory(); });
    // The history is read when the menu opens, so terms added or cleared since the last time need
    // no update here. Choosing a term puts it in the field and searches from the first entry.
    connect(MRUQuickSearch, &QMenu::aboutToShow, this, [this] {
        FillQuickSearchHistoryMenu(*MRUQuickSearch, QuickSearchHistory, [this](const QString& Term) {
            edQuickSearchTerm->setText(Term);
            QuickSearch(false);
        }, {tbiQSPasteAndSearch, tbiQSClearSearchHistory}, kContactsSearchMenus);
    });

    tbiFindQuickSearch = action("tbiFindQuickSearch", QStringLiteral("Find First"));
    tbiFindQuickSearch->setToolTip(QStringLiteral("Find First Match"));
    tbiFindQuickSearch->setProperty("Tag", 0);
    tbiFindQuickSearch->setShortcut(QKeySequence(QStringLiteral("Ctrl+F3")));
    tbiFindQuickSearch->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(tbiFindQuickSearch, &QAction::triggered, this, [this] { QuickSearch(false); });
    tbiFindNextQuickSearch = action("tbiFindNextQuickSearch", QStringLiteral("Find Next Match"));
    tbiFindNextQuickSearch->setProperty("Tag", 1);
    tbiFindNextQuickSearch->setShortcut(QKeySequence(Qt::Key_F3));
    tbiFindNextQuickSearch->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(tbiFindNextQuickSearch, &QAction::triggered, this, [this] { QuickSearch(true); });
    SpTBXItem80 = action("SpTBXItem80", QStringLiteral("Focus Quick Search"));
    SpTBXItem80->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    SpTBXItem80->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(SpTBXItem80, &QAction::triggered, this, [this] { FocusQuickSearch(); });
    tbQuickSearch->addAction(tbiFindQuickSearch);
    tbQuickSearch->addAction(tbiFindNextQuickSearch);
    // The starting choice goes through the click handlers, so that the stored field and operator,
    // the captions and the enabled state agree. Both handlers write to the bar's widgets and must
    // come after these have been assigned. Column 1 is File As.
    GridSearchFieldClick(1);
    GridSearchOperatorTypeClick(TQuickSearchOperator::Contains);
}

// A tag that is neither special nor a column number is ignored before anything changes, so
// FSearchField holds a value that the search can use. Choosing the comments also sets the operator
// to Contains and locks its chooser, since searchComments takes no operator. Going from "Starts
// With" to the comments and then to File As unlocks the chooser but leaves it on Contains.
void TContactsForm::GridSearchFieldClick(int Tag)
{
    if (Tag != kQuickSearchAnyColumn && Tag != kQuickSearchComments && (Tag < 0 || Tag >= kContactColumnCount))
        return;
    FSearchField = Tag;
    cbQuickSearchField->setText(fieldCaption(Tag));
    // The special fields and columns without a hint get the general tooltip.
    cbQuickSearchField->setToolTip(Tag >= 0 && !fieldHint(Tag).isEmpty()
                                       ? fieldHint(Tag)
                                       : QStringLiteral("Click to change which column to search in"));
    if (Tag == kQuickSearchComments)
        GridSearchOperatorTypeClick(TQuickSearchOperator::Contains);
    smiQuickSearchOperator->setEnabled(Tag != kQuickSearchComments);
}

void TContactsForm::GridSearchOperatorTypeClick(TQuickSearchOperator Operator)
{
    FSearchOperator = Operator;
    smiQuickSearchOperator->setText(QuickSearchOperatorCaption(Operator));
}

// The clipboard's text replaces the term, and the search starts at the first entry. With no text
// on the clipboard the term is empty and QuickSearch returns at once.
void TContactsForm::PasteAndSearch()
{
    edQuickSearchTerm->setText(QApplication::clipboard()->text());
    QuickSearch(false);
}

void TContactsForm::ClearSearchHistory() { QuickSearchHistory.Clear(); }

void TContactsForm::FocusQuickSearch()
{
    // The parent is shown before the bar, because a child widget stays invisible as long as its
    // parent is hidden.
    tbQuickSearch->parentWidget()->show();
    tbQuickSearch->show();
    // The check looks at visibility up to this window only, so it can hold even when the window
    // itself isn't on screen yet.
    if (edQuickSearchTerm->isEnabled() && edQuickSearchTerm->isVisibleTo(this))
        edQuickSearchTerm->setFocus(Qt::ShortcutFocusReason);
}

// ---- The search

QString TContactsForm::searchCellText(int Row, int Column) const
{
    // A row without an entry reads as empty text, so the caller needs no test of its own.
    TContactNodeData* entry = FModel->EntryAt(Row);
    return entry ? ContactCellText(*entry, Column, FModel->FlagName) : QString();
}

// Makes a row both the current and the selected one. The two are separate in Qt: Find Next starts
// from the current index, while the highlight comes from the selection.
void TContactsForm::selectFoundEntry(int Row)
{
    const QModelIndex index = FModel->index(Row, 0);
    QItemSelectionModel* selection = vstContactsList->selectionModel();
    // NoUpdate moves the current index without touching the selection; the next call then replaces
    // the selection with the whole row, from column 0 to the last.
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selection->select(QItemSelection(index, FModel->index(Row, kContactColumnCount - 1)),
                      QItemSelectionModel::ClearAndSelect);
    vstContactsList->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// Tries the entries one after another by loading each contact into the comments editor and letting
// the editor look for the term. The first hit ends the loop, with the row selected and the text
// marked in the editor. It returns false if there is no editor or no entry from StartRow on
// matches.
bool TContactsForm::searchComments(int StartRow, const QString& Term)
{
    TvelmRichViewEdit* editor = GetCommentsEditor();
    if (!editor)
        return false;
    // A start after the last row, such as 40 in a list of 40, skips the loop and counts as no
    // match.
    for (int row = std::max(0, StartRow); row < FModel->Count(); ++row) {
        const int id = FModel->EntryAt(row)->Id;
        // Entries without a positive id are passed over before a preview is asked for.
        if (id <= 0)
            continue;
        ShowContactPreview(id);
        // A selection left from the entry before is dropped ahead of the find.
        editor->deselect();
        if (!editor->find(Term, SearchOptions{}))
            continue;
        // Selecting the entry loads its comments again: the text is found
        // once more in what the editor then holds.
        selectFoundEntry(row);
        editor->deselect();
        editor->format();
        editor->find(Term, SearchOptions{});
        editor->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

// Searches from the first entry, or with Next from the one after the current entry. The term, the
// list and the expression are checked first, so a search that can't run leaves the history and the
// selection alone. The comments go through searchComments, the columns through FindContactEntry.
void TContactsForm::QuickSearch(bool Next)
{
    const QString term = edQuickSearchTerm->text();
    if (term.isEmpty())
        return;
    if (FModel->Count() == 0) {
        DynaMessOK(mkInformation, QStringLiteral("There are no items to search in. Select a folder from the Navigator "
                                                 "with at least a few records, or select the top root folder to "
                                                 "list all records."));
        return;
    }
    // The expression is checked before the search, so a faulty one gets the library's message
    // instead of "no match" and isn't kept in the history.
    if (FSearchOperator == TQuickSearchOperator::RegExpr) {
        QString message;
        if (!CheckQuickSearchExpression(term, message)) {
            DynaMessOK(mkError, message);
            return;
        }
    }
    // The search runs over every entry of the list.
    LoadWholeList();
    // Terms that differ only in case count as one: "TERM15" replaces an earlier "term15" and moves
    // to the top.
    QuickSearchHistory.Add(term, Qt::CaseInsensitive);
    const QModelIndex focused = vstContactsList->currentIndex();
    // With row 39 of 40 current, Next starts at 40, past the end, and leads to the offer below.
    // Without a current entry, Next starts at the top like Find First.
    const int start = Next && focused.isValid() ? focused.row() + 1 : 0;
    // Clearing the selection keeps the current index. After a miss nothing is highlighted, yet the
    // next Find Next still knows where to go on.
    vstContactsList->selectionModel()->clearSelection();
    bool found = false;
    if (FSearchField == kQuickSearchComments) {
        // The tab with the comments is opened before the search, so that a hit is marked where it
        // can be seen.
        RecordTabs->SetTabIndex(1);
        found = searchComments(start, term);
    } else {
        // The field becomes a list of columns, and the cells are read through the callback, so the
        // search itself needs no access to the model. A negative row means no match.
        const int row = FindContactEntry(FModel->Count(), start, ContactSearchColumns(FSearchField), term,
                                         FSearchOperator,
                                         [this](int Row, int Column) { return searchCellText(Row, Column); });
        if (row >= 0) {
            selectFoundEntry(row);
            vstContactsList->setFocus(Qt::OtherFocusReason);
            found = true;
        }
    }
    if (found)
        return;
    // Find First has covered the whole list, so its miss is final. Find Next may have skipped
    // entries above its start, so it offers them.
    if (!Next) {
        DynaMessOK(mkInformation, QStringLiteral("No matching result was found."));
        return;
    }
    if (DynaMessCustom2(mkInformation,
                        QStringLiteral("Reached the end of the list and no match was found.\r\n\r\nWould you like to "
                                       "search again from the top?"),
                        QString(), QStringLiteral("&Search from Top"), QStringLiteral("&Cancel")) == mrYesSlot)
        QuickSearch(false);
}
