// The mail window's views of its list (see mails_form.h): grouping by a
// column with its header rows opened and closed in the view, the date
// filter tabs on the list's right edge with their information panel, the
// menus "Sort Messages by", "Group Messages by" and "Filter Messages by",
// the sender marks of "From Sender", and the navigator switches "Refresh
// Navigator Tree" and "Show Unread Bold for Sub-Folders". The rules of
// grouping and of the date bounds are plain functions (mail_grouping.h,
// mail_date_filter.h); this file only wires them to the window.
#include "sections/mail/window/mails_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/settings/velm_registry.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/window/mail_date_filter.h"
#include "sections/mail/window/mail_grouping.h"
#include "sections/mail/window/mail_grouping_delegate.h"
#include "sections/mail/window/mail_list_model.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace mail;

namespace {

// The permission number asked of dm before contact data is used. Both updateViewActions and
// senderMarkImage test it, so the menu item and the mark itself follow the same rule.
constexpr int kAccessContacts = 2;
// From the twentieth column on, the sort menu's items go into "More...".
constexpr int kSortMenuDirectItems = 19;
// A minimum, not a fixed width: applyGroupColumn widens a narrower group column to this and leaves
// a wider one as it is.
constexpr int kGroupColumnWidth = 230;

// The object name lets an action be found by name, and adding it to Owner makes the action belong
// to the window even outside a menu. setChecked does not emit triggered, which is the signal the
// handlers in buildViews listen to, so setting a check mark from code does not run the command
// behind it.
QAction* viewAction(QWidget* Owner, const char* Name, const QString& Caption, bool Checkable, bool Checked = false)
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    action->setCheckable(Checkable);
    action->setChecked(Checked);
    Owner->addAction(action);
    return action;
}

// A label that reports left clicks.
class TClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    // May stay empty; the release handler tests it first, because calling an empty std::function
    // throws.
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        QLabel::mouseReleaseEvent(Event);
        if (Event->button() == Qt::LeftButton && OnClick)
            OnClick();
    }
};

}  // namespace

// The list's keys and clicks on group header rows: Left and "-" close the
// group, Right and "+" open it, "*" opens every group; a click on the
// branch mark or a double click opens or closes it.
class TMailGroupInput : public QObject {
public:
    // The window is both the parent and the referenced object, so the filter is deleted along with
    // it and FWindow does not outlive its target.
    TMailGroupInput(TMailsForm& Window) : QObject(&Window), FWindow(Window) {}

protected:
    // Returning true swallows the event, and false lets the list handle it as usual. The filter
    // sits on two objects: keys arrive through the list itself, mouse events through its viewport.
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // Without grouping there are no header rows to act on, so the list keeps its normal keys
        // and clicks.
        if (FWindow.GroupByColumn() < 0)
            return false;
        QTreeView* list = FWindow.vstMailsList;
        if (Watched == list && Event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(Event);
            // With no current row this is -1, and the null test on RowAt's answer then passes the
            // key on.
            const int row = list->currentIndex().row();
            const TMailNodeData* data = FWindow.ListModel()->RowAt(row);
            if (!data)
                return false;
            const bool header = IsGroupHeader(*data);
            switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Minus:
                if (header) {
                    FWindow.SetGroupExpanded(row, false);
                } else {
                    // On a mail row, Left goes up to the header of its group instead of closing
                    // it, so a second Left closes the group. The key is swallowed even when no
                    // header stands above.
                    const int above = GroupHeaderOf(FWindow.ListModel()->Rows(), row);
                    if (above >= 0)
                        FWindow.SelectListRow(above);
                }
                return true;
            case Qt::Key_Right:
            case Qt::Key_Plus:
                // Right and "+" mean nothing special on a mail row, so there the key goes on to
                // the list.
                if (!header)
                    return false;
                FWindow.SetGroupExpanded(row, true);
                return true;
            case Qt::Key_Asterisk:
                FWindow.ExpandAllGroups(true);
                return true;
            default:
                return false;
            }
        }
        if (Watched == list->viewport() &&
            (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick)) {
            const auto* mouse = static_cast<QMouseEvent*>(Event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            // The event came from the viewport, so its position is already in the coordinates that
            // indexAt and visualRect use.
            const QModelIndex index = list->indexAt(mouse->position().toPoint());
            const TMailNodeData* data = FWindow.ListModel()->RowAt(index);
            if (!data || !IsGroupHeader(*data))
                return false;
            const QRect rect = list->visualRect(index);
            // The branch mark takes the leftmost kBranchWidth pixels of the header's cell in the
            // group column. A press further right, or in another column, is an ordinary selection
            // click.
            const bool onBranch = index.column() == FWindow.GroupByColumn() &&
                                  mouse->position().x() < rect.left() + TMailGroupHeaderDelegate::kBranchWidth;
            if (Event->type() == QEvent::MouseButtonDblClick || onBranch) {
                FWindow.SetGroupExpanded(index.row(), !FWindow.GroupExpanded(index.row()));
                // A double click is swallowed, so the list does not act on it as it would on a
                // mail. A single press on the branch mark goes on to the list, which can still
                // select the header row.
                return Event->type() == QEvent::MouseButtonDblClick;
            }
        }
        return false;
    }

private:
    TMailsForm& FWindow;
};

// Builds the widgets, then the model connections, the actions and the menus. The order matters:
// the Fill functions and updateFilterInfo read the menus, labels and actions, so they run after
// these exist. The list, model, tree and toolbars must be there before the call.
void TMailsForm::buildViews()
{
    // ---- The list area: the information panel above, the tabs at the right.
    auto* listLayout = qobject_cast<QVBoxLayout*>(PanelMailCards->layout());
    PanelFilterInfo = new QWidget(PanelMailCards);
    PanelFilterInfo->setObjectName(QStringLiteral("PanelFilterInfo"));
    // Needed for the Window colour that updateFilterInfo puts into this panel's palette to be
    // painted; a child widget otherwise shows its parent's background.
    PanelFilterInfo->setAutoFillBackground(true);
    auto* infoLayout = new QHBoxLayout(PanelFilterInfo);
    infoLayout->setContentsMargins(6, 3, 6, 3);
    auto* filterLabel = new TClickLabel(PanelFilterInfo);
    filterLabel->OnClick = [this] {
        FillFilterMenu();
        smFilterBy->popup(LabelFilter->mapToGlobal(LabelFilter->rect().bottomLeft()));
    };
    LabelFilter = filterLabel;
    LabelFilter->setObjectName(QStringLiteral("LabelFilter"));
    QFont big = LabelFilter->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    LabelFilter->setFont(big);
    LabelFilter->setCursor(Qt::PointingHandCursor);
    auto* showAll = new TClickLabel(QStringLiteral("Show All Messages In This Folder"), PanelFilterInfo);
    // Index 0 is the unfiltered view. Going through SetDateFilter also moves the tab, hides this
    // panel and reloads the list.
    showAll->OnClick = [this] { SetDateFilter(0); };
    showAll->setCursor(Qt::PointingHandCursor);
    velmLabel1 = showAll;
    velmLabel1->setObjectName(QStringLiteral("velmLabel1"));
    velmLabel2 = new QLabel(QStringLiteral("Messages have been filtered by date"), PanelFilterInfo);
    velmLabel2->setObjectName(QStringLiteral("velmLabel2"));
    infoLayout->addWidget(LabelFilter);
    infoLayout->addStretch(1);
    infoLayout->addWidget(velmLabel2);
    infoLayout->addWidget(velmLabel1);
    // The resize events caught here drive updateFilterInfoLabels, which decides whether the two
    // small labels fit.
    PanelFilterInfo->installEventFilter(this);
    PanelFilterInfo->hide();

    PanelMailListRow = new QWidget(PanelMailCards);
    PanelMailListRow->setObjectName(QStringLiteral("PanelMailListRow"));
    auto* rowLayout = new QHBoxLayout(PanelMailListRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    FilterJumpBar = new TvelmTabset(PanelMailListRow);
    FilterJumpBar->setObjectName(QStringLiteral("FilterJumpBar"));
    FilterJumpBar->SetTabPosition(pRight);
    FilterJumpBar->SetTabStyle(tsSingleSlant);
    // Tabs are added in filter order, so a tab's index is the filter index and needs no
    // translation in either direction.
    for (int index = 0; index < kDateFilterCount; ++index)
        FilterJumpBar->TabItems()->Add()->SetCaption(DateFilterTabCaption(index));
    FilterJumpBar->SetTabIndex(0);
    FilterJumpBar->setFixedWidth(26);
    // FFilterBarQuiet is set while code moves the tab. Without this test, SetDateFilter and
    // loadViewSettings could start a filter change, and a reload, from their own tab update.
    FilterJumpBar->OnClick = [this](TvelmTabset* Sender) {
        if (!FFilterBarQuiet)
            SetDateFilter(Sender->TabIndex());
    };
    if (listLayout) {
        // The new row takes the list's old place, and the panel is then inserted at the row's
        // index, which pushes the row down. With the list at 1, the row goes in at 1, the panel
        // takes 1 and the row ends at 2, so the panel lies above the list. If the list was not in
        // the layout (-1), the row is appended.
        const int at = listLayout->indexOf(vstMailsList);
        listLayout->removeWidget(vstMailsList);
        listLayout->insertWidget(at < 0 ? listLayout->count() : at, PanelMailListRow, 1);
        listLayout->insertWidget(listLayout->indexOf(PanelMailListRow), PanelFilterInfo);
    }
    vstMailsList->setParent(PanelMailListRow);
    rowLayout->addWidget(vstMailsList, 1);
    rowLayout->addWidget(FilterJumpBar);

    // ---- Group header rows.
    FGroupDelegate = new TMailGroupHeaderDelegate(vstMailsList);
    // The delegate asks the window each time instead of keeping its own state, so the branch mark
    // agrees with the rows that are really hidden.
    FGroupDelegate->Expanded = [this](int Row) { return GroupExpanded(Row); };
    vstMailsList->setItemDelegate(FGroupDelegate);
    FGroupInput = new TMailGroupInput(*this);
    vstMailsList->installEventFilter(FGroupInput);
    vstMailsList->viewport()->installEventFilter(FGroupInput);
    // A fresh load opens or closes every group as "Expand All Groups" says;
    // rows removed, added or sorted keep the groups as the user left them.
    const auto rememberClosedGroups = [this] {
        // Closed groups are remembered by their header text, because row numbers do not survive a
        // reset or a sort. This must run before the model changes, while the old rows and their
        // hidden state can still be read.
        FClosedGroups.clear();
        if (FGroupByColumn < 0)
            return;
        for (int row = 0; row < FModel->Count(); ++row)
            if (IsGroupHeader(*FModel->RowAt(row)) && !GroupExpanded(row))
                FClosedGroups.insert(MailGroupText(*FModel->RowAt(row), FGroupByColumn, FModel->Context()));
    };
    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this, rememberClosedGroups);
    // FFreshGroupLoad is set by arrangeListRows and used up by the next reset. Clearing it here
    // makes later resets, such as those after removing rows, restore the remembered groups rather
    // than apply the "Expand All Groups" setting again.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        groupRowsChanged(FFreshGroupLoad, FClosedGroups);
        FFreshGroupLoad = false;
    });
    connect(FModel, &QAbstractItemModel::layoutAboutToBeChanged, this, rememberClosedGroups);
    connect(FModel, &QAbstractItemModel::layoutChanged, this, [this] { groupRowsChanged(false, FClosedGroups); });

    // ---- Sender marks.
    FModel->SenderMarkImage = [this](TMailNodeData& Row) { return senderMarkImage(Row); };

    // ---- Actions.
    actNavRefresh = viewAction(this, "actNavRefresh", QStringLiteral("Refresh Navigator Tree"), false);
    actSubFolderBold =
        viewAction(this, "actSubFolderBold", QStringLiteral("Show Unread Bold for Sub-Folders"), true,
                   dm && dm->Options.MailerShowSubFolderCumBold);
    actShowIfKnownContact = viewAction(this, "actShowIfKnownContact", QStringLiteral("Show Known Contact Icon"), true);
    actShowIfKnownWhitelist =
        viewAction(this, "actShowIfKnownWhitelist", QStringLiteral("Show Known Whitelist Icon"), true);
    actShowIfKnownBlacklist =
        viewAction(this, "actShowIfKnownBlacklist", QStringLiteral("Show Known Blacklist Icon"), true);
    actExpandAllGroups = viewAction(this, "actExpandAllGroups", QStringLiteral("Expand All Groups"), true);
    actCollapseAllGroups = viewAction(this, "actCollapseAllGroups", QStringLiteral("Collapse All Groups"), false);
    actShowFilterInfo = viewAction(this, "actShowFilterInfo", QStringLiteral("Filter Information Helper"), true, true);
    // Refreshing means reporting the focused node as changed once more; with no focused node the
    // command does nothing.
    connect(actNavRefresh, &QAction::triggered, this, [this] {
        if (TNavNode* node = vstMailsTree->FocusedNode())
            NavigatorNodeChanged(vstMailsTree, node);
    });
    // The choice is kept in dm's options rather than in the action, so updateViewActions can set
    // the check mark from there again. The tree only needs repainting.
    connect(actSubFolderBold, &QAction::triggered, this, [this](bool On) {
        if (dm)
            dm->Options.MailerShowSubFolderCumBold = On;
        vstMailsTree->viewport()->update();
    });
    // The checks are read in senderMarkImage when a mark is asked for, so a repaint is enough and
    // the list is not loaded again.
    for (QAction* mark : {actShowIfKnownContact, actShowIfKnownWhitelist, actShowIfKnownBlacklist})
        connect(mark, &QAction::triggered, this, [this] { vstMailsList->viewport()->update(); });
    connect(actExpandAllGroups, &QAction::triggered, this, [this] {
        // The check mark stays set: the command opens every group.
        actExpandAllGroups->setChecked(true);
        ExpandAllGroups(true);
    });
    connect(actCollapseAllGroups, &QAction::triggered, this, [this] {
        // Clearing the other action's check makes the next fresh load start with closed groups as
        // well.
        actExpandAllGroups->setChecked(false);
        ExpandAllGroups(false);
    });
    connect(actShowFilterInfo, &QAction::triggered, this, [this] { updateFilterInfo(); });

    // ---- Menus.
    smSortBy = new QMenu(QStringLiteral("Sort Messages by"), this);
    smSortBy->setObjectName(QStringLiteral("smSortBy"));
    connect(smSortBy, &QMenu::aboutToShow, this, [this] { FillSortMenu(); });
    smGroupBy = new QMenu(QStringLiteral("Group Messages by"), this);
    smGroupBy->setObjectName(QStringLiteral("smGroupBy"));
    connect(smGroupBy, &QMenu::aboutToShow, this, [this] { FillGroupMenu(); });
    smFilterBy = new QMenu(QStringLiteral("Filter Messages by"), this);
    smFilterBy->setObjectName(QStringLiteral("smFilterBy"));
    connect(smFilterBy, &QMenu::aboutToShow, this, [this] { FillFilterMenu(); });
    // The menus are filled once now, so their items can be reached (and
    // driven) before they are first opened.
    FillSortMenu();
    FillGroupMenu();
    FillFilterMenu();

    // The list's arrangement follows the common items of the window's "&View" menu.
    QMenu* view = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smView"));
    if (!view) {
        view = tbMainMenu()->addMenu(QStringLiteral("&View"));
        view->setObjectName(QStringLiteral("smView"));
    }
    view->addSeparator();
    view->addMenu(smSortBy);
    view->addMenu(smGroupBy);
    view->addMenu(smFilterBy);
    view->addSeparator();
    view->addAction(actExpandAllGroups);
    view->addAction(actCollapseAllGroups);
    view->addSeparator();
    view->addAction(actShowIfKnownContact);
    view->addAction(actShowIfKnownWhitelist);
    view->addAction(actShowIfKnownBlacklist);
    view->addSeparator();
    view->addAction(actShowFilterInfo);
    view->addSeparator();
    view->addAction(actNavRefresh);
    view->addAction(actSubFolderBold);
    view->addAction(actIgnoreDeleteFromRoot);
    view->addAction(actIgnoreSpamFromRoot);
    // States are brought up to date just before the menu opens, so changes in sign-in, permission
    // or folder need not call updateViewActions themselves.
    connect(view, &QMenu::aboutToShow, this, [this] { updateViewActions(); });
    tbNavigator->addAction(actNavRefresh);
    tbMailsList->addSeparator();
    for (QMenu* menu : {smSortBy, smGroupBy, smFilterBy}) {
        tbMailsList->addAction(menu->menuAction());
        // With InstantPopup one click on the button opens its menu, instead of triggering the
        // menu's own action, which has no handler here.
        if (auto* button = qobject_cast<QToolButton*>(tbMailsList->widgetForAction(menu->menuAction())))
            button->setPopupMode(QToolButton::InstantPopup);
    }
    updateFilterInfo();
}

void TMailsForm::updateViewActions()
{
    // View mode 0 has no use for the list's sender marks, so their items are hidden. Without dm
    // the list view is assumed.
    const bool list = !dm || dm->Options.CurrentMailListViewMode != 0;
    // Contacts also need a signed-in user with the permission. The item is hidden otherwise but
    // keeps its check, which is why senderMarkImage repeats the test.
    const bool contacts = dm && dm->SignedIn() && dm->HasPermission(kAccessContacts);
    actShowIfKnownContact->setEnabled(list && contacts);
    actShowIfKnownContact->setVisible(list && contacts);
    for (QAction* mark : {actShowIfKnownWhitelist, actShowIfKnownBlacklist}) {
        mark->setEnabled(list);
        mark->setVisible(list);
    }
    const bool root = FCurrentFolderType == kMailTopFolder;
    actIgnoreDeleteFromRoot->setEnabled(root);
    actIgnoreSpamFromRoot->setEnabled(root);
    const bool grouped = FGroupByColumn >= 0;
    for (QAction* action : {actExpandAllGroups, actCollapseAllGroups}) {
        action->setEnabled(grouped);
        action->setVisible(grouped);
    }
    // The helper panel can appear only while a date filter is on, so its switch is disabled for
    // index 0 but keeps its check for the next filter.
    actShowFilterInfo->setEnabled(FDateFilterIndex != 0);
    actSubFolderBold->setChecked(dm && dm->Options.MailerShowSubFolderCumBold);
}

// ---- Menus

void TMailsForm::FillSortMenu()
{
    // The menu is rebuilt on each opening, so the check marks come from the current sort state and
    // need no upkeep elsewhere.
    smSortBy->clear();
    QMenu* more = nullptr;
    for (int column = 0; column < kMailColumnCount; ++column) {
        QMenu* into = smSortBy;
        // Columns 0 to 18 go straight into the menu, and column 19 is the first to go under
        // "More...". The submenu is created when that first column is met, so it cannot appear
        // empty.
        if (column >= kSortMenuDirectItems) {
            if (!more) {
                smSortBy->addSeparator();
                more = smSortBy->addMenu(QStringLiteral("More..."));
            }
            into = more;
        }
        QAction* item = into->addAction(MailColumnCaption(column));
        item->setToolTip(MailColumnCaption(column));
        item->setData(column);
        item->setCheckable(true);
        item->setChecked(column == FSortColumn);
        connect(item, &QAction::triggered, this, [this, column] { SortByMenuClick(column); });
    }
    smSortBy->addSeparator();
    // Negative tags stand for the direction, -1 ascending and -2 descending, and so cannot collide
    // with column numbers, which start at 0.
    for (int tag : {-1, -2}) {
        QAction* item = smSortBy->addAction(tag == -1 ? QStringLiteral("Ascending") : QStringLiteral("Descending"));
        item->setData(tag);
        item->setCheckable(true);
        item->setChecked(tag == -1 ? FSortAscending : !FSortAscending);
        connect(item, &QAction::triggered, this, [this, tag] { SortByMenuClick(tag); });
    }
    smSortBy->addSeparator();
    // Has no handler: choosing it just closes the menu.
    smSortBy->addAction(QStringLiteral("Cancel"));
}

void TMailsForm::SortByMenuClick(int Tag)
{
    // A click changes one half of the order and keeps the other. Tag 5 sorts by column 5 in the
    // present direction; tag -2 keeps the present column and sorts it descending.
    if (Tag == -1 || Tag == -2)
        SortBy(FSortColumn, Tag == -1);
    else
        SortBy(Tag, FSortAscending);
}

void TMailsForm::FillGroupMenu()
{
    smGroupBy->clear();
    QAction* none = smGroupBy->addAction(QStringLiteral("Do Not Group"));
    // -1 is the value for "no grouping" throughout; GroupBy, the settings and the tests for a
    // column below 0 all rely on it.
    none->setData(-1);
    none->setCheckable(true);
    none->setChecked(FGroupByColumn < 0);
    connect(none, &QAction::triggered, this, [this] { GroupBy(-1); });
    smGroupBy->addSeparator();
    for (int column = 0; column < kMailColumnCount; ++column) {
        QAction* item = smGroupBy->addAction(MailColumnCaption(column));
        item->setData(column);
        item->setCheckable(true);
        item->setChecked(column == FGroupByColumn);
        connect(item, &QAction::triggered, this, [this, column] { GroupBy(column); });
    }
}

void TMailsForm::FillFilterMenu()
{
    smFilterBy->clear();
    for (int index = 0; index < kDateFilterCount; ++index) {
        QAction* item = smFilterBy->addAction(DateFilterMenuCaption(index));
        item->setToolTip(DateFilterTabCaption(index));
        // The same index as the tab's, so menu, tab bar and saved setting all speak of one number.
        item->setData(index);
        item->setCheckable(true);
        item->setChecked(index == FDateFilterIndex);
        connect(item, &QAction::triggered, this, [this, index] { SetDateFilter(index); });
        if (index == 0)
            smFilterBy->addSeparator();
    }
    smFilterBy->addSeparator();
    smFilterBy->addAction(QStringLiteral("Cancel"));
}

// ---- Grouping

void TMailsForm::GroupBy(int Column)
{
    // A column out of range turns grouping off instead of being kept, so later code can use
    // FGroupByColumn as a valid column whenever it is not negative.
    FGroupByColumn = Column >= 0 && Column < kMailColumnCount ? Column : -1;
    applyGroupColumn();
    updateViewActions();
    // The column is applied first so that the reload already arranges its rows by it. With no
    // focused folder there is nothing to load, and the model sorts the rows it has.
    if (TNavNode* node = vstMailsTree->FocusedNode())
        LoadMessageList(node->Data());
    else
        FModel->Sort(FSortColumn, FSortAscending);
}

void TMailsForm::applyGroupColumn()
{
    // The model and the delegate hold their own copies of the group column; both must change
    // together with FGroupByColumn.
    FModel->GroupColumn = FGroupByColumn;
    FGroupDelegate->GroupColumn = FGroupByColumn;
    // Uniform heights let the view measure one row for all, which holds only while there are no
    // header rows among the mails.
    vstMailsList->setUniformRowHeights(FGroupByColumn < 0);
    if (FGroupByColumn < 0)
        return;
    QHeaderView* header = vstMailsList->header();
    // A hidden group column would hide the header text with it, so it is shown and moved to the
    // front. moveSection takes visual positions, hence visualIndex. Turning grouping off returns
    // earlier and leaves the column where it is.
    vstMailsList->setColumnHidden(FGroupByColumn, false);
    header->moveSection(header->visualIndex(FGroupByColumn), 0);
    // The header rows' text and count live in this column.
    if (header->sectionSize(FGroupByColumn) < kGroupColumnWidth)
        header->resizeSection(FGroupByColumn, kGroupColumnWidth);
}

void TMailsForm::arrangeListRows(std::vector<TMailNodeData>& Rows)
{
    // Marks the rows as a fresh load for the modelReset handler, so the groups follow "Expand All
    // Groups" and not the closed groups of the former list.
    FFreshGroupLoad = true;
    FModel->GroupColumn = FGroupByColumn;
    // Flag names are looked up before arranging, and only when the flag column decides the
    // grouping or the order. Rows that have a name already or carry no flag are skipped.
    if ((FGroupByColumn == mcFlag || FSortColumn == mcFlag) && FModel->FlagName)
        for (TMailNodeData& row : Rows)
            if (row.FlagName.isEmpty() && row.FlagId > 0)
                row.FlagName = FModel->FlagName(row.FlagId);
    ArrangeMailRows(Rows, FGroupByColumn, FSortColumn, FSortAscending, FModel->Context());
}

int TMailsForm::FindGroupNode(int Column, const QString& Text) const { return FModel->FindGroupRow(Column, Text); }

// No separate open or closed state is stored: a group is closed when the row just below its header
// is hidden. This works because the rows of a group are hidden or shown together. A group with
// nothing below it, at the end or right before another header, counts as open. The caller must
// pass a header row.
bool TMailsForm::GroupExpanded(int HeaderRow) const
{
    const int next = HeaderRow + 1;
    const TMailNodeData* below = FModel->RowAt(next);
    return !below || IsGroupHeader(*below) || !vstMailsList->isRowHidden(next, {});
}

void TMailsForm::SetGroupExpanded(int HeaderRow, bool Expanded)
{
    const TMailNodeData* header = FModel->RowAt(HeaderRow);
    if (!header || !IsGroupHeader(*header))
        return;
    // Runs to the next header or the end of the list. With headers at 4 and 9, rows 5 to 8 change.
    // Rows that are not headers were turned away above, so a stale row number cannot hide mails.
    for (int row = HeaderRow + 1; row < FModel->Count() && !IsGroupHeader(*FModel->RowAt(row)); ++row)
        vstMailsList->setRowHidden(row, {}, !Expanded);
    if (!Expanded) {
        // The focus leaves a row it would hide.
        const int current = vstMailsList->currentIndex().row();
        // Only a current row in this very group is moved. With headers at 4 and 9, current row 6
        // jumps to 4, while row 11 has header 9 and stays.
        if (current > HeaderRow && GroupHeaderOf(FModel->Rows(), current) == HeaderRow)
            SelectListRow(HeaderRow);
    }
    vstMailsList->viewport()->update();
}

void TMailsForm::ExpandAllGroups(bool Expand)
{
    if (FGroupByColumn < 0)
        return;
    // Header rows stay visible and the row count does not change in the loop, so rows can be
    // walked by number while groups open or close.
    for (int row = 0; row < FModel->Count(); ++row)
        if (IsGroupHeader(*FModel->RowAt(row)))
            SetGroupExpanded(row, Expand);
}

void TMailsForm::SelectListRow(int Row)
{
    if (!FModel->RowAt(Row))
        return;
    // The column only names the cell that becomes current; the Rows flag selects the whole row,
    // and ClearAndSelect drops any earlier selection.
    const QModelIndex index = FModel->index(Row, mcSubject);
    vstMailsList->selectionModel()->setCurrentIndex(index,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    vstMailsList->scrollTo(index);
}

// Sets the hidden state of the rows again after the model has changed. Loaded chooses the source:
// the "Expand All Groups" check for a fresh load, the remembered header texts otherwise.
void TMailsForm::groupRowsChanged(bool Loaded, const QSet<QString>& Closed)
{
    if (FGroupByColumn < 0) {
        // FGroupRowsShown tells that grouping was applied earlier, so a list without groups pays
        // for this pass once and not at each change.
        if (FGroupRowsShown) {
            // Spans and hidden rows of an earlier grouping go.
            for (int row = 0; row < FModel->Count(); ++row)
                vstMailsList->setRowHidden(row, {}, false);
            FGroupRowsShown = false;
        }
        return;
    }
    FGroupRowsShown = true;
    // Rows that come before the first header stay visible; after that, open holds the state of the
    // latest header for the rows under it.
    bool open = true;
    for (int row = 0; row < FModel->Count(); ++row) {
        const TMailNodeData& data = *FModel->RowAt(row);
        if (IsGroupHeader(data)) {
            // A group that was not remembered as closed opens, and that includes one that has just
            // appeared. With "A" remembered as closed and headers "A" and "B", the rows of "A" are
            // hidden and those of "B" shown.
            open = Loaded ? actExpandAllGroups->isChecked()
                          : !Closed.contains(MailGroupText(data, FGroupByColumn, FModel->Context()));
            // A header is shown even when its group is closed, or there would be nothing left to
            // open it with.
            vstMailsList->setRowHidden(row, {}, false);
        } else {
            vstMailsList->setRowHidden(row, {}, !open);
        }
    }
}

// ---- Date filter

void TMailsForm::SetDateFilter(int Index)
{
    // An index out of range is ignored and the present filter stays.
    if (Index < 0 || Index >= kDateFilterCount)
        return;
    FDateFilterIndex = Index;
    // After a click on a tab the bar already stands at Index. From the menu or the "Show All"
    // label it has to follow, and the quiet flag keeps that move from calling back into this
    // method.
    if (FilterJumpBar->TabIndex() != Index) {
        FFilterBarQuiet = true;
        FilterJumpBar->SetTabIndex(Index);
        FFilterBarQuiet = false;
    }
    updateFilterInfo();
    // The filter takes effect through a reload of the focused folder, so FDateFilterIndex must be
    // set before this.
    if (TNavNode* node = vstMailsTree->FocusedNode())
        LoadMessageList(node->Data());
    updateViewActions();
    vstMailsTree->viewport()->update();
}

// Today is read at each call, so the same filter index gives other bounds once the day has
// changed.
bool TMailsForm::DateFilterBounds(TDateBounds& Bounds) const { return MailDateBounds(FDateFilterIndex, Today(), Bounds); }

void TMailsForm::updateFilterInfo()
{
    // Needs both the user's switch and an active filter; the labels and colours are updated even
    // while the panel is hidden, so they are ready when it appears.
    const bool show = actShowFilterInfo->isChecked() && FDateFilterIndex != 0;
    PanelFilterInfo->setVisible(show);
    updateFilterLabel();
    updateFilterInfoLabels();
    QPalette palette = PanelFilterInfo->palette();
    palette.setColor(QPalette::Window, ToQColor(ThemePalette.InfoBk));
    PanelFilterInfo->setPalette(palette);
    QPalette link = velmLabel1->palette();
    link.setColor(QPalette::WindowText, ToQColor(ThemePalette.Hyperlink));
    velmLabel1->setPalette(link);
}

void TMailsForm::updateFilterLabel()
{
    // Does nothing while the label is null. The count comes from FCounters, so this has to be
    // called again when the number of items changes.
    if (LabelFilter)
        LabelFilter->setText(DateFilterLabel(FDateFilterIndex) + QStringLiteral(": ") +
                             QString::number(FCounters.Items));
}

void TMailsForm::updateFilterInfoLabels()
{
    // The two small labels show on a panel wider than 400 pixels, and only
    // when the big label keeps its whole text beside them.
    const int needed = LabelFilter->sizeHint().width() + velmLabel1->sizeHint().width() +
                       velmLabel2->sizeHint().width() + 40;
    const bool wide = PanelFilterInfo->width() > std::max(400, needed);
    velmLabel1->setVisible(wide);
    velmLabel2->setVisible(wide);
}

bool TMailsForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // Only watches the resize; the event still goes to the base class and is not swallowed.
    if (Watched == PanelFilterInfo && Event->type() == QEvent::Resize)
        updateFilterInfoLabels();
    return TBaseSubForm::eventFilter(Watched, Event);
}

// ---- Sender marks

int TMailsForm::senderMarkImage(TMailNodeData& Row)
{
    // Without the mail engine or a sender address there is nothing to look up, and -1 means no
    // image.
    TdmMail* slice = dm ? MailOf(*dm) : nullptr;
    if (!slice || Row.RawFrom.isEmpty())
        return -1;
    bool contact = false, white = false, black = false;
    if (actShowIfKnownContact->isChecked() && dm->SignedIn() && dm->HasPermission(kAccessContacts)) {
        // Each lookup is made when the row is not yet marked as checked, since this runs for
        // drawing and must not search each time. The result is read back from Row, so
        // SetSenderMarks has to have updated this row as well.
        if (!Row.KnownContactChecked) {
            bool known = false;
            try {
                known = slice->FindContactIdByAddress(Row.RawFrom) > 0;
            } catch (const std::exception&) {
                // An engine failure shows no mark; the list still draws.
            }
            // After a failure known is still false, so the sender is recorded as no contact.
            SetSenderMarks(Row.RawFrom, 0, known);
        }
        contact = Row.IsKnownContact;
    }
    if (actShowIfKnownWhitelist->isChecked()) {
        // List searches return a position, so 0 is a hit, unlike the contact id above, which must
        // be greater than 0.
        if (!Row.WhitelistChecked)
            SetSenderMarks(Row.RawFrom, 1, slice->FindInWhitelist(Row.RawFrom) >= 0);
        white = Row.IsWhitelisted;
    }
    if (actShowIfKnownBlacklist->isChecked()) {
        if (!Row.BlacklistChecked)
            SetSenderMarks(Row.RawFrom, 2, slice->FindInBlacklist(Row.RawFrom) >= 0);
        black = Row.IsBlacklisted;
    }
    // Later tests override earlier ones, so their order is the precedence. White and black without
    // a contact give 243, as black comes later. All three give 245: 244 is set first and then
    // replaced.
    int image = -1;
    if (contact)
        image = 188;
    if (white)
        image = 246;
    if (black)
        image = 243;
    if (contact && white)
        image = 244;
    if (contact && black)
        image = 245;
    return image;
}

// ---- Settings

void TMailsForm::loadViewSettings(TvelmRegistry& Registry)
{
    // A value missing from the registry leaves the action's initial state: the filter helper on,
    // the others off. setChecked does not emit triggered, so no handler runs here, and the panel
    // is updated at the end of the method.
    auto readBool = [&Registry](const char* Name, QAction* Action) {
        if (Registry.ValueExists(QString::fromLatin1(Name)))
            Action->setChecked(Registry.ReadBool(QString::fromLatin1(Name)));
    };
    readBool("ShowFilterInfo", actShowFilterInfo);
    readBool("ShowIconIfKnownContact", actShowIfKnownContact);
    readBool("ShowIconIfKnownWhitelist", actShowIfKnownWhitelist);
    readBool("ShowIconIfKnownBlacklist", actShowIfKnownBlacklist);
    readBool("ExpandAllGroups", actExpandAllGroups);
    if (Registry.ValueExists(QStringLiteral("FilterJumpBar.visible")))
        FilterJumpBar->setVisible(Registry.ReadBool(QStringLiteral("FilterJumpBar.visible")));
    if (Registry.ValueExists(QStringLiteral("FilterJumpBar.index"))) {
        // A stored index out of range is clamped to a real filter. The field is set directly and
        // not through SetDateFilter, so loading the settings does not load a folder.
        FDateFilterIndex = std::clamp(Registry.ReadInteger(QStringLiteral("FilterJumpBar.index")), 0,
                                      kDateFilterCount - 1);
        FFilterBarQuiet = true;
        FilterJumpBar->SetTabIndex(FDateFilterIndex);
        FFilterBarQuiet = false;
    }
    if (Registry.ValueExists(QStringLiteral("groupbycolumn"))) {
        const int column = Registry.ReadInteger(QStringLiteral("groupbycolumn"));
        FGroupByColumn = column >= 0 && column < kMailColumnCount ? column : -1;
    }
    // The same values as in applyGroupColumn, but the order, width and visibility of the columns
    // are left alone here.
    FModel->GroupColumn = FGroupByColumn;
    FGroupDelegate->GroupColumn = FGroupByColumn;
    vstMailsList->setUniformRowHeights(FGroupByColumn < 0);
    updateFilterInfo();
}

void TMailsForm::saveViewSettings(TvelmRegistry& Registry)
{
    Registry.WriteBool(QStringLiteral("ShowFilterInfo"), actShowFilterInfo->isChecked());
    // isVisibleTo asks whether the bar would show if the window did. A plain isVisible would give
    // false, and store it, whenever the window is hidden at the time of saving.
    Registry.WriteBool(QStringLiteral("FilterJumpBar.visible"), FilterJumpBar->isVisibleTo(this));
    Registry.WriteInteger(QStringLiteral("FilterJumpBar.Index"), FDateFilterIndex);
    Registry.WriteBool(QStringLiteral("ShowIconIfKnownContact"), actShowIfKnownContact->isChecked());
    Registry.WriteBool(QStringLiteral("ShowIconIfKnownWhitelist"), actShowIfKnownWhitelist->isChecked());
    Registry.WriteBool(QStringLiteral("ShowIconIfKnownBlacklist"), actShowIfKnownBlacklist->isChecked());
    // Stores -1 when grouping is off, which loadViewSettings turns back into no grouping.
    Registry.WriteInteger(QStringLiteral("groupbycolumn"), FGroupByColumn);
    Registry.WriteBool(QStringLiteral("ExpandAllGroups"), actExpandAllGroups->isChecked());
}
