// The mail window's quick-search bar below the list: the field chooser
// ("Any Column", the columns, "Message"), the match chooser, the term (Enter
// finds the first match, F3 the next, Down opens the history), the history
// of the last twenty terms with "Paste and Search" and "Clear Search
// History", and the search itself over the listed rows or, for "Message",
// through each candidate's body in the preview. Nothing is filtered: a hit
// is selected, focused and shown. The rules are mail_quick_search.h.
#include "sections/mail/window/mails_form.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/palette.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "platform/cardgrid/contact_grid.h"
#include "sections/finance/frame/quick_search_bar.h"
#include "sections/finance/frame/quick_search_menus.h"
#include "sections/mail/window/mail_list_model.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace mail;


// Builds the quick-search bar of the mail window and runs its searches. Keys, buttons, shortcuts
// and history entries end in tbiFindQuickSearchClick, which reads the term from the edit and the
// choices from FQuickSearchField and FQuickSearchOperator; the two Grid...Click methods keep those
// fields and the choosers' captions in step. A search fixes a row range, tests cells through the
// model or bodies through searchBody, and moves the list to the hit. During the walk FLoading is
// set and the detail panel's updates are off, and both must be put back before the hit is shown.
void TMailsForm::buildQuickSearch()
{
    TQuickSearchBarLook look;
    look.Title = QStringLiteral("Quick Search");
    look.Hints = true;
    look.TermWidth = 160;
    look.Docked = false;
    look.LinkChoosers = true;
    const TQuickSearchBarWidgets bar =
        AddQuickSearchBar(PanelMailCards, look, new TQuickSearchKeys(this, [this](int Key) {
            // The menu and the edit are members filled in further down, from the bar this call
            // returns; the lambda reads them only when a key arrives.
            if (Key == Qt::Key_Down)
                MRUQuickSearch->popup(edQuickSearchTerm->mapToGlobal(QPoint(0, edQuickSearchTerm->height())));
            else
                tbiFindQuickSearchClick(Key == Qt::Key_F3 ? TMailSearchStart::Next : TMailSearchStart::First);
            return true;
        }));
    // These members must be set before the connections and the two chooser calls below, which use
    // them.
    tbQuickSearch = bar.tbQuickSearch;
    cbQuickSearchField = bar.cbQuickSearchField;
    smiQuickSearchOperator = bar.smiQuickSearchOperator;
    smiQuickSearchHistory = bar.smiQuickSearchHistory;
    edQuickSearchTerm = bar.edQuickSearchTerm;
    pmQuickSearchField = bar.pmQuickSearchField;
    pmQuickSearchOperator = bar.pmQuickSearchOperator;
    MRUQuickSearch = bar.MRUQuickSearch;
    connect(pmQuickSearchField, &QMenu::aboutToShow, this, [this] {
        // The menu is filled anew at each opening, so the check mark follows FQuickSearchField;
        // without the clear the entries would pile up.
        pmQuickSearchField->clear();
        auto add = [this](int Field) {
            QAction* item = pmQuickSearchField->addAction(MailSearchFieldCaption(Field));
            item->setCheckable(true);
            item->setChecked(Field == FQuickSearchField);
            item->setData(Field);
            // Field is captured by value because the parameter is gone by the time the entry is
            // clicked.
            connect(item, &QAction::triggered, this, [this, Field] { GridSearchFieldClick(Field); });
        };
        add(kMailSearchAnyColumn);
        pmQuickSearchField->addSeparator();
        for (int column = 0; column < kMailColumnCount; ++column)
            add(column);
        pmQuickSearchField->addSeparator();
        add(kMailSearchMessage);
        pmQuickSearchField->addSeparator();
        // Has no handler: choosing it just closes the menu.
        pmQuickSearchField->addAction(QStringLiteral("Cancel"));
    });
    TQuickSearchMenuLook menus;
    menus.CancelEntry = true;
    menus.StartsWithFirst = true;
    FillQuickSearchOperatorMenu(*pmQuickSearchOperator, [this](TQuickSearchOperator Op) {
        GridSearchOperatorTypeClick(Op);
    }, menus);
    // The two choosers read in the palette's link colour.
    for (QToolButton* chooser : {cbQuickSearchField, smiQuickSearchOperator}) {
        QPalette palette = chooser->palette();
        palette.setColor(QPalette::ButtonText, ToQColor(ThemePalette.Hyperlink));
        chooser->setPalette(palette);
    }

    actShowQuickSearch = arrangeAction("actShowQuickSearch", QStringLiteral("Show and Focus Quick Search"),
                                QStringLiteral("Ctrl+F"));
    actFindFirst = arrangeAction("actFindFirst", QStringLiteral("Find First"), QStringLiteral("Ctrl+F3"));
    // The Tag values 0 and 1 are those of TMailSearchStart::First and Next.
    actFindFirst->setProperty("Tag", 0);
    actFindNext = arrangeAction("actFindNext", QStringLiteral("Find Next Match"), QStringLiteral("F3"));
    actFindNext->setProperty("Tag", 1);
    // This action and the next have no shortcut and are not put on the bar; they are reached
    // through the history menu.
    tbiQSPasteAndSearch = arrangeAction("tbiQSPasteAndSearch", QStringLiteral("Paste and Search"), QString());
    tbiQSClearSearchHistory = arrangeAction("tbiQSClearSearchHistory", QStringLiteral("Clear Search History"), QString());
    tbQuickSearch->addAction(actFindFirst);
    tbQuickSearch->addAction(actFindNext);
    connect(actShowQuickSearch, &QAction::triggered, this, [this] {
        tbQuickSearch->show();
        edQuickSearchTerm->setFocus(Qt::ShortcutFocusReason);
        // With the old term selected, typing replaces it.
        edQuickSearchTerm->selectAll();
    });
    connect(actFindFirst, &QAction::triggered, this, [this] { tbiFindQuickSearchClick(TMailSearchStart::First); });
    connect(actFindNext, &QAction::triggered, this, [this] { tbiFindQuickSearchClick(TMailSearchStart::Next); });
    connect(tbiQSPasteAndSearch, &QAction::triggered, this, [this] { tbiQSPasteAndSearchClick(); });
    connect(tbiQSClearSearchHistory, &QAction::triggered, this, [this] { tbiQSClearSearchHistoryClick(); });
    connect(MRUQuickSearch, &QMenu::aboutToShow, this, [this] {
        // Filled at each opening from the current history. The two actions at its end are the
        // form's own and are passed in again each time.
        FillQuickSearchHistoryMenu(*MRUQuickSearch, QuickSearchHistory,
                                   [this](const QString& Term) { MRUQuickSearchClick(Term); },
                                   {tbiQSPasteAndSearch, tbiQSClearSearchHistory}, TQuickSearchMenuLook{});
    });
    // Sets the starting state through the same methods as a click, so fields, captions and the
    // match chooser's enabled state agree from the beginning.
    GridSearchFieldClick(kMailSearchAnyColumn);
    GridSearchOperatorTypeClick(TQuickSearchOperator::Contains);
}

void TMailsForm::GridSearchFieldClick(int Field)
{
    // An unknown tag turns into "Any Column" here, so FQuickSearchField always holds a valid one.
    FQuickSearchField = MailSearchFieldOf(Field);
    cbQuickSearchField->setText(MailSearchFieldCaption(FQuickSearchField));
    cbQuickSearchField->setProperty("Tag", FQuickSearchField);
    const bool message = FQuickSearchField == kMailSearchMessage;
    // A body search knows only "Contains". Going back to a column enables the chooser again but
    // does not bring back the earlier match kind: "Ends With", then "Message", then "To" leaves
    // "Contains".
    if (message)
        GridSearchOperatorTypeClick(TQuickSearchOperator::Contains);
    smiQuickSearchOperator->setEnabled(!message);
}

void TMailsForm::GridSearchOperatorTypeClick(TQuickSearchOperator Operator)
{
    FQuickSearchOperator = Operator;
    smiQuickSearchOperator->setText(QuickSearchOperatorCaption(Operator));
    smiQuickSearchOperator->setProperty("Tag", int(Operator));
}

void TMailsForm::RunMailBodyQuickSearch(const QString& Text)
{
    // The field and the term have to be in place first, as the search reads both from the bar. The
    // bar stays on "Message" afterwards.
    GridSearchFieldClick(kMailSearchMessage);
    edQuickSearchTerm->setText(Text);
    tbiFindQuickSearchClick(TMailSearchStart::FocusedOnly);
}

void TMailsForm::tbiQSPasteAndSearchClick()
{
    // With no text on the clipboard the term becomes empty and the search returns without doing
    // anything.
    edQuickSearchTerm->setText(QApplication::clipboard()->text());
    tbiFindQuickSearchClick(TMailSearchStart::First);
}

void TMailsForm::tbiQSClearSearchHistoryClick() { QuickSearchHistory.Clear(); }

void TMailsForm::MRUQuickSearchClick(const QString& Entry)
{
    edQuickSearchTerm->setText(Entry);
    tbiFindQuickSearchClick(TMailSearchStart::First);
}

// A hit takes two calls: the first, with Select off, loads the row's body into the preview and
// tests it; the second, with Select on, expects that body to be showing already and marks the term
// in it.
bool TMailsForm::searchBody(int Row, const QString& Term, bool Select)
{
    const TMailNodeData* row = FModel->RowAt(Row);
    if (!row || row->Id <= 0)
        return false;
    if (!Select)
        ShowMessagePreview(row->Id);
    // Taken after the preview call above, since rvMail holds one document at a time and these must
    // be the items of this row.
    const RichItems& items = rvMail->document().items;
    for (int i = 0; i < items.count(); ++i) {
        // Each item is searched by itself, so a term that runs across two items is not found.
        const int at = MailCollatedIndexOf(items[i].text, Term);
        if (at < 0)
            continue;
        // A match is as long as the term, so a 7-letter term found at 4 selects 4 to 11 within the
        // one item.
        if (Select)
            rvMail->selectRange(items, i, at, i, at + int(Term.size()));
        return true;
    }
    return false;
}

bool TMailsForm::tbiFindQuickSearchClick(TMailSearchStart Start)
{
    const QString term = edQuickSearchTerm->text();
    if (term.isEmpty())
        return false;
    // An empty list and a faulty expression both return before the term enters the history and
    // before the selection is touched.
    if (FModel->Count() == 0) {
        DynaMessOK(mkInformation, QStringLiteral("There are no items to search in. Select a folder from the Navigator "
                                                 "with at least a few records, or select the top root folder to "
                                                 "list all records."));
        return false;
    }
    const bool message = FQuickSearchField == kMailSearchMessage;
    const TQuickSearchOperator op = message ? TQuickSearchOperator::Contains : FQuickSearchOperator;
    if (op == TQuickSearchOperator::RegExpr) {
        QString error;
        if (!CheckQuickSearchExpression(term, error)) {
            DynaMessOK(mkError, error);
            return false;
        }
    }
    QuickSearchHistory.Add(term);

    // Read before the selection is cleared; it sets where Next starts and which row a cancelled
    // search goes back to.
    const int focused = vstMailsList->currentIndex().isValid() ? vstMailsList->currentIndex().row() : -1;
    const TMailSearchRange range = MailSearchRangeOf(Start, focused, FModel->Count());
    int hit = -1;
    PanelMailsDet->setUpdatesEnabled(false);
    FLoading = true;  // the preview follows the hit only
    // This empties the selection but keeps the current index, so after a miss Find Next still
    // counts from the same row.
    vstMailsList->selectionModel()->clearSelection();
    bool cancelled = false;
    if (message) {
        RecordTabs->SetTabIndex(0);
        // Each body is read and shown in turn: a long list shows its progress
        // after half a second and can be cancelled.
        QProgressDialog progress(QStringLiteral("Searching the messages..."), QStringLiteral("&Cancel"), 0,
                                 std::max(1, range.To - range.From), this);
        // The maximum given above is at least 1 because Qt shows a busy indicator, not a bar, for
        // a range of 0 to 0.
        progress.setObjectName(QStringLiteral("QuickSearchProgress"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(QuickSearchProgressDelay);
        progress.setAutoClose(false);
        for (int row = range.From; row < range.To && hit < 0; ++row) {
            // On a modal progress dialog setValue also processes events, which is how a click on
            // Cancel gets through; it therefore comes before the wasCanceled test. The value
            // counts from the range's start, so a search from row 3 begins at 0.
            progress.setValue(row - range.From);
            if (progress.wasCanceled()) {
                cancelled = true;
                break;
            }
            if (searchBody(row, term, false))
                hit = row;
        }
    } else {
        // The test uses the display text, so a search finds what the list shows.
        hit = FindMailSearchRow(range, MailSearchColumns(FQuickSearchField), term, op, [this](int Row, int Column) {
            return FModel->data(FModel->index(Row, Column), Qt::DisplayRole).toString();
        });
    }
    // Both are put back before the hit is handled, so that listCurrentChanged below runs with
    // loading over.
    FLoading = false;
    PanelMailsDet->setUpdatesEnabled(true);
    if (hit >= 0) {
        // The column only serves to form an index; the Rows flag below selects the whole row.
        const QModelIndex index = FModel->index(hit, mcSubject);
        vstMailsList->selectionModel()->setCurrentIndex(index,
                                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Called directly because the selection model reports no change when the hit is already
        // the current row, as in a search of the focused row alone.
        listCurrentChanged(index);
        vstMailsList->scrollTo(index, QAbstractItemView::PositionAtCenter);
        if (message) {
            // The second pass over the same row, now to select the term; it has to follow
            // listCurrentChanged.
            searchBody(hit, term, true);
            rvMail->setFocus(Qt::OtherFocusReason);
        } else if (ListViewMode() == 0) {
            FCardGrid->setFocus(Qt::OtherFocusReason);
        } else {
            vstMailsList->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    // The walk cleared the selection and may have left another message in the preview, so the row
    // is selected and shown again.
    if (cancelled && focused >= 0) {
        // A cancelled search leaves the row the user was on.
        const QModelIndex index = FModel->index(focused, mcSubject);
        vstMailsList->selectionModel()->setCurrentIndex(index,
                                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        listCurrentChanged(index);
    }
    // A miss in the focused message and a cancelled search end without a dialog and leave
    // CurrentMailID alone.
    if (Start == TMailSearchStart::FocusedOnly || cancelled)
        return false;
    if (dm)
        dm->DatabaseState.CurrentMailID = -1;
    // First has looked at every row, so there is nothing left to offer.
    if (Start == TMailSearchStart::First) {
        DynaMessOK(mkInformation, QStringLiteral("No matching result was found."));
        return false;
    }
    // Only Next gets this far. Accepting runs the search once more with First, which never asks
    // this question, so the call nests one level at most.
    if (DynaMessCustom2(mkInformation,
                        QStringLiteral("Reached the end of the list and no match was found.\r\n\r\n"
                                       "Would you like to search again from the top?"),
                        QString(), QStringLiteral("&Search from Top"), QStringLiteral("&Cancel")) == mrYesSlot)
        return tbiFindQuickSearchClick(TMailSearchStart::First);
    return false;
}
