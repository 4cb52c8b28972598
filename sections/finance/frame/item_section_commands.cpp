// The item-section frame's further commands (see item_section_form.h): the
// quick search, flags, rating and colour, the card-view commands, the record
// tabs' menus, the comments editor and the URL column.
#include "sections/finance/frame/item_section_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/item_comments.h"
#include "app/datamodule/flag_marker_menu.h"
#include "app/folders/nav_node_data.h"
#include "app/links/related_links_list.h"
#include "app/navigator/locate.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/window_helpers.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/winutils/tree_nodes.h"
#include "platform/cardgrid/contact_grid.h"
#include "platform/richtext/edit/document_search.h"
#include "sections/finance/frame/card_view_commands.h"
#include "sections/finance/frame/item_section_parts.h"
#include "sections/finance/frame/rating_bands.h"
#include "sections/finance/frame/quick_search_menus.h"
#include "sections/finance/frame/record_tabs.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <stdexcept>

namespace {

// Runs the item window's quick search, its flag, rating and colour changes, the record tab
// commands, comment saving and clicks in the URL column. The build methods create widgets only for
// what FInstance switches on, so much of the later code tests a pointer before using it.
// updateExtraActions sets which commands are enabled, yet the writing commands test state and edit
// right again themselves. Flags, ratings and colours of items go through writeSelected, which
// writes the table first and updates the list afterwards. The comments search, loading and saving
// share CommentsItemId, which names the item whose text the editor holds.
bool foldersAvailable() { return dm && dm->Folders && dm->Folders->GetActive(); }

}  // namespace

// ---- Building

void TItemSectionForm::buildQuickSearch()
{
    // Without a quick search the bar's pointers stay unset; QuickSearch, PasteAndSearch and the
    // two Choose methods test for that and return.
    if (!FInstance.HasQuickSearch)
        return;
    TQuickSearchBarLook look;
    look.Title = QStringLiteral("Quick Search");
    look.DockIndex = 1;
    const TQuickSearchBarWidgets bar = AddQuickSearchBar(PanelItems, look, this);
    tbQuickSearch = bar.tbQuickSearch;
    cbQuickSearchField = bar.cbQuickSearchField;
    smiQuickSearchOperator = bar.smiQuickSearchOperator;
    smiQuickSearchHistory = bar.smiQuickSearchHistory;
    edQuickSearchTerm = bar.edQuickSearchTerm;
    pmQuickSearchField = bar.pmQuickSearchField;
    pmQuickSearchOperator = bar.pmQuickSearchOperator;
    MRUQuickSearch = bar.MRUQuickSearch;
    // The menu is filled each time it opens, so its columns and check mark follow the current
    // model and FQuickSearchField.
    connect(pmQuickSearchField, &QMenu::aboutToShow, this, [this] { rebuildFieldMenu(); });
    FillQuickSearchOperatorMenu(*pmQuickSearchOperator, [this](TQuickSearchOperator Op) {
        ChooseQuickSearchOperator(Op);
    }, TQuickSearchMenuLook{});
    connect(MRUQuickSearch, &QMenu::aboutToShow, this, [this] { rebuildHistoryMenu(); });

    tbiFocusQuickSearch = AddWindowAction(this, QStringLiteral("tbiFocusQuickSearch"),
                                      QStringLiteral("Show and Focus Quick Search"), QKeySequence(QStringLiteral("Ctrl+F")));
    connect(tbiFocusQuickSearch, &QAction::triggered, this, [this] {
        // The parent goes first: in Qt a child's show() has no visible effect while its parent is
        // hidden, and a hidden edit could not take the focus.
        tbQuickSearch->parentWidget()->show();
        tbQuickSearch->show();
        edQuickSearchTerm->setFocus(Qt::ShortcutFocusReason);
        edQuickSearchTerm->selectAll();
    });
    tbiFindQuickSearch = AddWindowAction(this, QStringLiteral("tbiFindQuickSearch"), QStringLiteral("Find First"),
                                     QKeySequence(QStringLiteral("Ctrl+F3")));
    tbiFindQuickSearch->setProperty("Tag", 0);
    connect(tbiFindQuickSearch, &QAction::triggered, this, [this] { QuickSearch(false); });
    tbiFindNextQuickSearch = AddWindowAction(this, QStringLiteral("tbiFindNextQuickSearch"),
                                         QStringLiteral("Find Next Match"), QKeySequence(Qt::Key_F3));
    tbiFindNextQuickSearch->setProperty("Tag", 1);
    connect(tbiFindNextQuickSearch, &QAction::triggered, this, [this] { QuickSearch(true); });
    tbiQSPasteAndSearch =
        AddWindowAction(this, QStringLiteral("tbiQSPasteAndSearch"), QStringLiteral("Paste and Search"));
    connect(tbiQSPasteAndSearch, &QAction::triggered, this, [this] { PasteAndSearch(); });
    tbiQSClearSearchHistory =
        AddWindowAction(this, QStringLiteral("tbiQSClearSearchHistory"), QStringLiteral("Clear Search History"));
    connect(tbiQSClearSearchHistory, &QAction::triggered, this, [this] { ClearSearchHistory(); });
    tbQuickSearch->addAction(tbiFindQuickSearch);
    tbQuickSearch->addAction(tbiFindNextQuickSearch);
    // These defaults must come after the bar's pointers are assigned, because both methods return
    // early on a null widget. If no model is set yet, field 1 gets the fixed caption "Title"
    // instead of a column header.
    ChooseQuickSearchField(1);
    ChooseQuickSearchOperator(TQuickSearchOperator::Contains);
    smView->addSeparator();
    smView->addAction(tbiFocusQuickSearch);
}

// Builds up to four independent groups, each behind its own FInstance switch. The toolbars, the
// list and tree menus, the list and the grid must exist already, since the groups add to them at
// once.
void TItemSectionForm::buildFlagsAndRating()
{
    if (FInstance.HasItemFlags) {
        TBXSubmenuItem31 = new QToolButton(tbList);
        TBXSubmenuItem31->setObjectName(QStringLiteral("TBXSubmenuItem31"));
        TBXSubmenuItem31->setText(QStringLiteral("Flag"));
        TBXSubmenuItem31->setToolTip(QStringLiteral("Flag/Mark the Selected %1 as...").arg(FInstance.ItemWord));
        TBXSubmenuItem31->setPopupMode(QToolButton::InstantPopup);
        TBXSubmenuItem31->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        pmFlagItems = new QMenu(QStringLiteral("Flag"), this);
        pmFlagItems->setObjectName(QStringLiteral("pmFlagItems"));
        TBXSubmenuItem31->setMenu(pmFlagItems);
        connect(pmFlagItems, &QMenu::aboutToShow, this, [this] { rebuildFlagMenu(pmFlagItems, true); });
        tbList->addSeparator();
        tbList->addWidget(TBXSubmenuItem31);
        pmList->addSeparator();
        pmList->addMenu(pmFlagItems);
    }
    if (FInstance.HasFolderFlags) {
        sbmFlagSelectedNavItem = new QMenu(QStringLiteral("Flag Selected Item"), this);
        sbmFlagSelectedNavItem->setObjectName(QStringLiteral("sbmFlagSelectedNavItem"));
        // The submenu is switched through its menu action: enabling or disabling
        // actFlagSelectedItem in updateExtraActions does the same to the submenu's entry in
        // pmTree.
        actFlagSelectedItem = sbmFlagSelectedNavItem->menuAction();
        actFlagSelectedItem->setObjectName(QStringLiteral("actFlagSelectedItem"));
        connect(sbmFlagSelectedNavItem, &QMenu::aboutToShow, this,
                [this] { rebuildFlagMenu(sbmFlagSelectedNavItem, false); });
        pmTree->addSeparator();
        pmTree->addMenu(sbmFlagSelectedNavItem);
    }
    if (FInstance.HasRating) {
        SpTBXSubmenuItem11 = new QMenu(FInstance.RatingCaption, this);
        SpTBXSubmenuItem11->setObjectName(QStringLiteral("SpTBXSubmenuItem11"));
        actRating = SpTBXSubmenuItem11->menuAction();
        actRating->setObjectName(FInstance.RatingName);
        connect(SpTBXSubmenuItem11, &QMenu::aboutToShow, this, [this] { rebuildRatingMenu(); });
        actChangeColor = AddWindowAction(this, FInstance.ColorName, FInstance.ColorCaption);
        connect(actChangeColor, &QAction::triggered, this, [this] { ChangeColorOfSelected(); });
        actRatingColors =
            AddWindowAction(this, FInstance.RatingColorsName, QStringLiteral("Show List View Text Rating Colors"));
        actRatingColors->setCheckable(true);
        // Listens to triggered, which Qt sends for a user's choice but not for setChecked. The
        // setChecked call in updateExtraActions therefore does not come back here and write the
        // option again.
        connect(actRatingColors, &QAction::triggered, this, [this](bool Checked) {
            if (dm)
                dm->Options.UseListRatingTextColor = Checked;
            List->viewport()->update();
        });
        pmList->addMenu(SpTBXSubmenuItem11);
        pmList->addAction(actChangeColor);
        tbList->addAction(actRating);
        tbRecordTabsToolbar->addAction(actRating);
    }
    if (FInstance.HasCardViewCommands) {
        CardViewCommands = new TCardViewCommands(this, *Grid, FInstance.ShowImageCaption, FInstance.SpinNames);
        CardViewCommands->OnShowImageChanged = [this] { ReloadItemList(); };
        CardViewCommands->OnArranged = [this] { UpdateFrameActions(); };
        // Both menus get the same action objects, so a check mark or enabled state set once shows
        // in both places.
        for (QMenu* menu : {pmList, smView}) {
            menu->addSeparator();
            menu->addAction(CardViewCommands->actCardViewShowImage);
            menu->addAction(CardViewCommands->actCardViewArrangeVertical);
            menu->addAction(CardViewCommands->actCardViewArrangeHorizontal);
        }
        pmList->addMenu(CardViewCommands->SpacingMenu);
        smView->addMenu(CardViewCommands->SpacingMenu);
    }
}

void TItemSectionForm::buildRecordTabCommands()
{
    pmRecordTabs = new QMenu(this);
    pmRecordTabs->setObjectName(QStringLiteral("pmRecordTabs"));
    SpTBXSubmenuItem7 = pmRecordTabs->addMenu(QStringLiteral("Show or Hide Record Tabs"));
    SpTBXSubmenuItem7->setObjectName(QStringLiteral("SpTBXSubmenuItem7"));
    connect(SpTBXSubmenuItem7, &QMenu::aboutToShow, this, [this] { FillShowHideTabsMenu(SpTBXSubmenuItem7, RecordTabs); });
    QMenu* position = pmRecordTabs->addMenu(QStringLiteral("Record Tabs Position"));
    static const char* const positions[] = {"Top", "Bottom", "Left", "Right"};
    for (int tag = 0; tag < 4; ++tag) {
        QAction* item = position->addAction(QString::fromLatin1(positions[tag]));
        // Only Top and Bottom are visible. The tag is the index into positions and goes unchanged
        // to SetRecordTabsPosition, so reordering the array would change what each entry does.
        item->setVisible(tag < 2);
        connect(item, &QAction::triggered, this, [this, tag] { SetRecordTabsPosition(tag); });
    }
    // Each widget gets its own connection because the requested point is relative to the widget
    // that sent it, and must be mapped to the screen by that same widget.
    for (QWidget* widget : {PanelRecordTabs, static_cast<QWidget*>(RecordTabs)}) {
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, widget](const QPoint& At) { pmRecordTabs->popup(widget->mapToGlobal(At)); });
    }
    if (FInstance.HasCommentsEditor) {
        // The editor lives on tab 1, the tab QuickSearch switches to when it searches comments;
        // PanelTabs therefore has to be filled before this runs.
        CommentsEditor = EmbedSectionCommentsEditor(PanelTabs[1], MayEditItems());
        actSaveComments = AddWindowAction(this, QStringLiteral("actSaveComments"), QStringLiteral("Save"),
                                      QKeySequence(QStringLiteral("Ctrl+S")));
        actSaveComments->setToolTip(QStringLiteral("Save comments to record"));
        connect(actSaveComments, &QAction::triggered, this, [this] { SaveComments(); });
        // Puts Save in front of the existing buttons. On an empty toolbar value(0) yields null,
        // and insertAction with a null position appends, so no separate case is needed.
        tbRecordTabsToolbar->insertAction(tbRecordTabsToolbar->actions().value(0), actSaveComments);
    }
    if (FInstance.UrlColumn >= 0) {
        // Without tracking, Qt sends mouse moves only while a button is held, and the hand cursor
        // could not follow a free pointer. The filter sits on the viewport because an item view
        // receives its mouse events there.
        List->setMouseTracking(true);
        List->viewport()->installEventFilter(this);
    }
}

// ---- Update rules

bool TItemSectionForm::MayEditItems() const { return mayRun(FInstance.EditRight); }

// This count, QuickSearchRowIndex, QuickSearchRowOf and QuickSearchCellText share one row
// numbering, here the model's top-level rows. QuickSearch scans by it, resumes from it and turns a
// hit back into an index, so a change to one must be matched in the others.
int TItemSectionForm::QuickSearchRowCount() const { return FModel ? FModel->rowCount() : 0; }

QModelIndex TItemSectionForm::QuickSearchRowIndex(int Row) const { return FModel ? FModel->index(Row, 0) : QModelIndex(); }

int TItemSectionForm::QuickSearchRowOf(const QModelIndex& Index) const { return Index.row(); }

// Used both to enable the folder flag command and to skip folders while writing, so a mixed tree
// selection changes only folders of this window's type.
bool TItemSectionForm::MayFlagFolder(const TNavNodeData& Folder) const { return Folder.FolderType == FInstance.FolderType; }

// Brings the optional commands in line with the current selection, rights and blocking. Each group
// is tested for null because its build step may have been skipped.
void TItemSectionForm::updateExtraActions()
{
    const bool blocked = ContentBlocked();
    const bool mayEdit = !blocked && MayEditItems();
    const bool selected = !SelectedRows().empty();
    // The flag button needs no selected row, unlike rating and colour below. With nothing
    // selected, a flag choice writes no row but is still remembered as the button's flag.
    if (TBXSubmenuItem31)
        TBXSubmenuItem31->setEnabled(mayEdit);
    if (actFlagSelectedItem) {
        const TNavNode* node = NavTree->FocusedNode();
        // Looks at the focused folder only, while FlagSelNavItemClick goes through all selected
        // ones and checks each again.
        actFlagSelectedItem->setEnabled(mayEdit && node && node->Data() && MayFlagFolder(*node->Data()));
    }
    if (actRating) {
        actRating->setEnabled(mayEdit && selected);
        actChangeColor->setEnabled(mayEdit && selected);
        actRatingColors->setChecked(dm && dm->Options.UseListRatingTextColor);
    }
    if (CardViewCommands)
        CardViewCommands->Update(CardViewShown(), CardViewShown());
    if (actSaveComments) {
        const bool allowed = CommentsSaveAllowed();
        // Save is hidden as well as disabled until the loaded comments have been modified and the
        // user may edit items.
        actSaveComments->setEnabled(allowed);
        actSaveComments->setVisible(allowed);
    }
}

// ---- The record tabs

void TItemSectionForm::SetRecordTabsPosition(int Position)
{
    PlaceRecordTabs(qobject_cast<QBoxLayout*>(PanelDet->layout()), PanelRecordTabs, RecordTabs, tbRecordTabsToolbar,
                    Position);
}

void TItemSectionForm::LoadItemLinks()
{
    // A link type of 0 means the window has no links, so neither the list nor the tab caption is
    // touched.
    if (!dm || FInstance.LinkItemType == 0)
        return;
    const int id = CurrentItemId();
    dm->LoadRelatedLinks(LinksList, id, FInstance.LinkItemType);
    if (RecordTabs->TabItems()->Count() > 2) {
        // An id of 0 or less is not counted. Three links give "All &Related Links (3)", while none
        // gives the caption without a number.
        const int count = id > 0 ? dm->CountLinks(id, FInstance.LinkItemType) : 0;
        RecordTabs->TabItems()->Items(2)->SetCaption(count >= 1 ? QStringLiteral("All &Related Links (%1)").arg(count)
                                                                : QStringLiteral("All &Related Links"));
    }
}

void TItemSectionForm::FocusAndSelectRow(int Row)
{
    // A row outside the model is ignored, so a caller may pass a row number that a reload has made
    // too large.
    if (FModel && Row >= 0 && Row < FModel->rowCount())
        FocusAndSelectIndex(*List, FModel->index(Row, 0));
}

// Reloads just the open record tab. Tabs 0 and 1 both go through the item preview, tab 2 reads the
// links, and any other tag does nothing.
void TItemSectionForm::RefreshDetails()
{
    if (RecordTabsTag == 0 || RecordTabsTag == 1)
        ShowItemPreview(CurrentItemId());
    else if (RecordTabsTag == 2)
        LoadItemLinks();
}

// ---- The quick search

QString TItemSectionForm::QuickSearchCellText(int Row, int Column) const
{
    // Takes the display text, so a search compares with what the list shows and not with the raw
    // stored value.
    return FModel ? FModel->index(Row, Column).data(Qt::DisplayRole).toString() : QString();
}

// Tag is a column number or one of the two special constants. It is stored without a range check,
// so a value from outside, such as a saved setting, has to be checked by the caller, as
// loadQuickSearchSettings does.
void TItemSectionForm::ChooseQuickSearchField(int Tag)
{
    if (!cbQuickSearchField)
        return;
    FQuickSearchField = Tag;
    QString caption, hint;
    // The two constants are tested before the column range. The last branch covers a missing model
    // or a column that does not exist.
    if (Tag == kQuickSearchAnyColumn) {
        caption = QStringLiteral("Any Column");
    } else if (Tag == kQuickSearchComments) {
        caption = FInstance.CommentsFieldCaption;
        // Comments can only be searched with Contains, so the operator is switched here and its
        // button disabled below. Going back to a column enables the button again but leaves
        // Contains chosen.
        ChooseQuickSearchOperator(TQuickSearchOperator::Contains);
    } else if (FModel && Tag >= 0 && Tag < FModel->columnCount()) {
        caption = FModel->headerData(Tag, Qt::Horizontal, Qt::DisplayRole).toString();
        hint = FModel->headerData(Tag, Qt::Horizontal, Qt::ToolTipRole).toString();
    } else {
        caption = QStringLiteral("Title");
    }
    cbQuickSearchField->setText(caption);
    cbQuickSearchField->setToolTip(hint);
    smiQuickSearchOperator->setEnabled(Tag != kQuickSearchComments);
}

void TItemSectionForm::ChooseQuickSearchOperator(TQuickSearchOperator Operator)
{
    if (!smiQuickSearchOperator)
        return;
    FQuickSearchOperator = Operator;
    smiQuickSearchOperator->setText(QuickSearchOperatorCaption(Operator));
}

// Rebuilds the list of fields from the model's headers, so added or renamed columns appear at the
// next opening.
void TItemSectionForm::rebuildFieldMenu()
{
    QMenu* menu = pmQuickSearchField;
    // clear() also deletes the actions the menu owns, and their connections go with them; without
    // it each opening would add a second set of entries.
    menu->clear();
    const auto add = [this, menu](const QString& Caption, const QString& Hint, int Tag) {
        QAction* item = menu->addAction(Caption);
        item->setToolTip(Hint);
        item->setCheckable(true);
        item->setChecked(Tag == FQuickSearchField);
        connect(item, &QAction::triggered, this, [this, Tag] { ChooseQuickSearchField(Tag); });
    };
    add(QStringLiteral("Any Column"), QString(), kQuickSearchAnyColumn);
    menu->addSeparator();
    for (int column = 0; FModel && column < FModel->columnCount(); ++column)
        add(FModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
            FModel->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString(), column);
    // The comments entry appears only if the window has a caption for it; the same test decides
    // whether a saved comments choice is accepted.
    if (!FInstance.CommentsFieldCaption.isEmpty()) {
        menu->addSeparator();
        add(FInstance.CommentsFieldCaption, QString(), kQuickSearchComments);
    }
    menu->addSeparator();
    // Has no handler: choosing it simply closes the menu and leaves the field as it was.
    menu->addAction(QStringLiteral("Cancel"));
}

void TItemSectionForm::rebuildHistoryMenu()
{
    // Choosing an old term replaces the text in the edit and searches from the first row, not from
    // the focused one.
    FillQuickSearchHistoryMenu(*MRUQuickSearch, QuickSearchHistory, [this](const QString& Term) {
        edQuickSearchTerm->setText(Term);
        QuickSearch(false);
    }, {tbiQSPasteAndSearch, tbiQSClearSearchHistory}, TQuickSearchMenuLook{});
}

void TItemSectionForm::PasteAndSearch()
{
    if (!edQuickSearchTerm)
        return;
    // Replaces the current term. A clipboard without text, or with blanks only, leaves the edit
    // empty, and QuickSearch then returns without a message.
    edQuickSearchTerm->setText(QApplication::clipboard()->text().trimmed());
    QuickSearch(false);
}

void TItemSectionForm::ClearSearchHistory() { QuickSearchHistory.Clear(); }

// Finds the first matching row and moves focus and selection to it. Next false starts at row 0;
// Next true starts below the focused row and offers to begin again from the top after a miss.
void TItemSectionForm::QuickSearch(bool Next)
{
    if (!edQuickSearchTerm || !FModel)
        return;
    const QString term = edQuickSearchTerm->text();
    if (term.isEmpty())
        return;
    if (FModel->rowCount() == 0) {
        DynaMessOK(mkInformation,
                   QStringLiteral("There are no items to search in. Select a folder from the Navigator with at least a "
                                  "few records, or select the top root folder to list all records."));
        return;
    }
    const bool comments = FQuickSearchField == kQuickSearchComments;
    const TQuickSearchOperator op = comments ? TQuickSearchOperator::Contains : FQuickSearchOperator;
    // The expression is checked before the history and the selection are touched, so a faulty one
    // leaves both unchanged.
    if (op == TQuickSearchOperator::RegExpr) {
        QString message;
        if (!CheckQuickSearchExpression(term, message)) {
            DynaMessOK(mkError, message);
            return;
        }
    }
    // The term is remembered before the scan, so it enters the history even when nothing matches.
    QuickSearchHistory.Add(term);
    const QModelIndex focused = List->currentIndex();
    // With row 4 focused, Find Next starts at row 5; without a focused row it starts at 0. From
    // the last row, say 9 of 10, the start is 10, no row is left to scan and the question about
    // starting over follows.
    const int start = Next && focused.isValid() ? QuickSearchRowOf(focused) + 1 : 0;
    // Clears the selection but not the current index, so after a miss the next Find Next still
    // continues from the same row.
    List->selectionModel()->clearSelection();
    int hit = -1;
    if (comments && CommentsEditor) {
        // Comments are searched in the editor itself: each row's text is loaded in turn by
        // searchComments until one matches, so the preview moves along with the scan.
        RecordTabs->SetTabIndex(1);
        for (int row = start; row < FModel->rowCount() && hit < 0; ++row)
            if (searchComments(row, term))
                hit = row;
    } else {
        TQuickSearchScan scan;
        scan.RowCount = QuickSearchRowCount();
        scan.StartRow = start;
        if (FQuickSearchField == kQuickSearchAnyColumn)
            for (int column = 0; column < FModel->columnCount(); ++column)
                scan.Columns.push_back(column);
        else
            scan.Columns.push_back(FQuickSearchField);
        // The scan knows nothing of the model; it gets its cell texts through this callback, row
        // by row in the numbering of QuickSearchRowCount.
        scan.CellText = [this](int Row, int Column) { return QuickSearchCellText(Row, Column); };
        hit = FindQuickSearchRow(scan, term, op);
    }
    if (hit >= 0) {
        // The comments loop counts plain model rows, whereas the column scan returns a quick
        // search row that QuickSearchRowIndex has to translate.
        const QModelIndex index = comments ? FModel->index(hit, 0) : QuickSearchRowIndex(hit);
        FocusAndSelectIndex(*List, index);
        List->scrollTo(index, QAbstractItemView::PositionAtCenter);
        if (comments && CommentsEditor && CommentsEditor->rve) {
            // Selecting the item loaded its comments afresh: the word is found again there.
            searchComments(hit, term);
            CommentsEditor->rve->setFocus(Qt::OtherFocusReason);
        } else {
            List->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // Find First has already covered every row, so a miss is final. Find Next may have skipped the
    // rows above its start, hence the offer. The repeated call passes false and cannot ask again,
    // so the recursion is one level deep.
    if (!Next) {
        DynaMessOK(mkInformation, QStringLiteral("No matching result was found."));
    } else if (DynaMessCustom2(mkInformation,
                               QStringLiteral("Reached the end of the list and no match was found.\r\n\r\n"
                                              "Would you like to search again from the top?"),
                               QString(), QStringLiteral("&Search from Top"), QStringLiteral("&Cancel")) == mrYesSlot) {
        QuickSearch(false);
    }
}

// Loads the row's comments into the editor and looks for the term there, ignoring case. As a side
// effect the preview now shows this row's item.
bool TItemSectionForm::searchComments(int Row, const QString& Term)
{
    const int id = ItemIdOfRow(Row);
    if (id <= 0 || !CommentsEditor || !CommentsEditor->rve)
        return false;
    ShowItemPreview(id);
    // If the load did not take place, the editor still holds another item's text, and a match in
    // it would be credited to the wrong row.
    if (CommentsItemId != id)
        return false;
    SearchOptions options;
    options.matchCase = false;
    return CommentsEditor->rve->find(Term, options);
}

// Restores term, operator and field, leaving the present choice where a value is missing. The
// quick search must have been built, because the edit is used without a null test.
void TItemSectionForm::loadQuickSearchSettings(TvelmRegistry& Registry)
{
    QuickSearchHistory.Load(Registry);
    if (Registry.ValueExists(QStringLiteral("GridFieldsSearchTerm.text")))
        edQuickSearchTerm->setText(Registry.ReadString(QStringLiteral("GridFieldsSearchTerm.text")));
    // The operator is read before the field, since choosing the comments field forces Contains and
    // has to have the last word. The number is clamped to 0 to 3, so a stored 7 becomes 3 and a
    // stored -2 becomes 0.
    if (Registry.ValueExists(QStringLiteral("GridSearchOperator")))
        ChooseQuickSearchOperator(
            TQuickSearchOperator(std::clamp(Registry.ReadInteger(QStringLiteral("GridSearchOperator")), 0, 3)));
    if (Registry.ValueExists(QStringLiteral("GridSearchField"))) {
        const int field = Registry.ReadInteger(QStringLiteral("GridSearchField"));
        const int columns = FModel ? FModel->columnCount() : 0;
        // A saved column counts only if the model still has it: with 5 columns, 4 is kept while 8
        // falls back to 1. Without a model there are no columns, and any saved column number ends
        // as 1.
        const bool known = field == kQuickSearchAnyColumn ||
                           (field == kQuickSearchComments && !FInstance.CommentsFieldCaption.isEmpty()) ||
                           (field >= 0 && field < columns);
        ChooseQuickSearchField(known ? field : 1);
    }
}

void TItemSectionForm::saveQuickSearchSettings(TvelmRegistry& Registry) const
{
    QuickSearchHistory.Save(Registry);
    Registry.WriteString(QStringLiteral("GridFieldsSearchTerm.text"), edQuickSearchTerm->text());
    Registry.WriteInteger(QStringLiteral("GridSearchOperator"), int(FQuickSearchOperator));
    // The captions are written beside the numbers, but loadQuickSearchSettings reads only the
    // numbers and derives the captions again.
    Registry.WriteString(QStringLiteral("GridSearchOperator.caption"), smiQuickSearchOperator->text());
    Registry.WriteInteger(QStringLiteral("GridSearchField"), FQuickSearchField);
    Registry.WriteString(QStringLiteral("GridSearchField.caption"), cbQuickSearchField->text());
}

// ---- Flags, rating and colour

void TItemSectionForm::rebuildFlagMenu(QMenu* Menu, bool Items)
{
    FillFlagMarkerMenu(Menu, Items, Items ? FlagMarkerTag : -1, [this, Items](int FlagId) {
        if (Items)
            FlagMarkerClick(FlagId);
        else
            FlagSelNavItemClick(FlagId);
    });
}

void TItemSectionForm::rebuildRatingMenu()
{
    FillRatingMenu(SpTBXSubmenuItem11, [this](int Value) { SetRatingOfSelected(Value); });
}

void TItemSectionForm::FlagMarkerClick(int FlagId)
{
    // These tests are needed although the toolbar button gets disabled: the same menu also hangs
    // in pmList, where updateExtraActions does not switch it off.
    if (!dm || ContentBlocked() || !foldersAvailable() || !NavTree->FocusedNode() || !MayEditItems())
        return;
    // Only a positive flag becomes the remembered one and changes the button's icon. A value of 0
    // or less is still written to the rows below.
    if (FlagId > 0) {
        FlagMarkerTag = FlagId;
        const int image = dm->GetFlagImageIndex(FlagId);
        if (TBXSubmenuItem31 && image >= 0 && image < dm->ImageListFlagMarkers->Count())
            TBXSubmenuItem31->setIcon(dm->ImageListFlagMarkers->Icon(image));
    }
    writeSelected("flag1", FlagId, TItemValueKind::Flag);
}

void TItemSectionForm::FlagSelNavItemClick(int FlagId)
{
    if (!dm || ContentBlocked() || !foldersAvailable() || !NavTree->FocusedNode() || !MayEditItems())
        return;
    // Each folder gets a transaction of its own, so a failure at one does not undo those already
    // written or stop the rest.
    for (TNavNode* node : NavTree->SelectedNodes()) {
        TNavNodeData* data = node->Data();
        // Nodes without data, without a positive id or of another folder type are passed over
        // silently.
        if (!data || data->Id <= 0 || !MayFlagFolder(*data))
            continue;
        dm->StartTransaction();
        try {
            if (dm->Folders->Locate("id", TVariant::FromInteger(data->Id))) {
                dm->Folders->Edit();
                dm->Folders->SetAsInteger("flag1", FlagId);
                // Post reports failure by its result; throwing turns that into the same path as a
                // database exception, where the edit is cancelled and the transaction rolled back.
                if (!dm->Folders->Post())
                    throw std::runtime_error("The folder's flag was not written.");
            }
            dm->CommitTransaction();
        } catch (const std::exception&) {
            dm->Folders->Cancel();
            dm->RollbackTransaction();
        }
        data->Flag1 = FlagId;
        NavTree->Model()->NodeChanged(node);
    }
    NavTree->viewport()->update();
}

void TItemSectionForm::SetRatingOfSelected(int Rating)
{
    if (!dm || ContentBlocked() || !foldersAvailable() || !MayEditItems())
        return;
    writeSelected("flag2", Rating, TItemValueKind::Rating);
    // The open record tab is loaded again after the write, so the details do not keep showing the
    // old rating.
    RefreshDetails();
}

void TItemSectionForm::ChangeColorOfSelected()
{
    // Everything is tested before the dialog opens, so the user is not asked for a colour that
    // could not be applied. SetColorOfSelected repeats most of the tests because it can also be
    // called by itself.
    if (!dm || ContentBlocked() || !foldersAvailable() || !NavTree->FocusedNode() || !MayEditItems() ||
        SelectedRows().empty())
        return;
    int32_t color = 0;
    if (dm->ExecuteColorDialog(color, this))
        SetColorOfSelected(color);
}

void TItemSectionForm::SetColorOfSelected(int Color)
{
    if (!dm || ContentBlocked() || !foldersAvailable() || !MayEditItems())
        return;
    writeSelected("flag5", Color, TItemValueKind::Color);
    RefreshDetails();
}

// Writes one integer column for the selected rows: flag1 for flags, flag2 for ratings, flag5 for
// colours. Callers must have checked dm and the edit right, as neither is tested here. Kind does
// not affect the write; it tells ItemValueChanged which value of the entry to update.
void TItemSectionForm::writeSelected(const char* Column, int Value, TItemValueKind Kind)
{
    // ItemTableObject is a pointer to a member of the data module and so picks this window's
    // table; a window without one writes nothing.
    TVelmDBTable* table = FInstance.ItemTableObject ? (dm->*FInstance.ItemTableObject).get() : nullptr;
    if (!table || !table->GetActive())
        return;
    // Returns false when the id is not in the table and throws when Post refuses, so a vanished
    // row is no error while a failed write reaches the catch blocks.
    const auto writeRow = [&](int Id) {
        if (!table->Locate("id", TVariant::FromInteger(Id)))
            return false;
        table->Edit();
        table->SetAsInteger(Column, Value);
        // The optional hook runs while the row is in edit state, after the new value is set and
        // before it is posted.
        if (BeforeItemPost)
            BeforeItemPost(Id);
        if (!table->Post())
            throw std::runtime_error("The row was not written.");
        return true;
    };
    std::vector<int> changed;
    const std::vector<int> rows = SelectedRows();
    // With BatchWrites all rows stand or fall together. If rows 2, 5 and 7 are selected and 5
    // fails, row 2 is rolled back, 7 is not tried, and the return skips the list update so every
    // entry keeps its value.
    if (FInstance.BatchWrites) {
        dm->StartTransaction();
        try {
            for (int row : rows)
                if (const int id = ItemIdOfRow(row); id > 0 && writeRow(id))
                    changed.push_back(row);
        } catch (const std::exception& e) {
            // The pending edit is dropped before the rollback, so the table does not stay in edit
            // state with the refused value.
            table->Cancel();
            dm->RollbackTransaction();
            DynaMessOK(mkError, QStringLiteral("The change was not saved; every item keeps its value.\r\n\r\n") +
                                    QString::fromLocal8Bit(e.what()));
            return;
        }
        // A commit can also fail through its result, without an exception; the list must then stay
        // unchanged too.
        if (!dm->CommitTransaction()) {
            DynaMessOK(mkError, QStringLiteral("The change was not saved; every item keeps its value."));
            return;
        }
    } else {
        // Row by row: a failure rolls back its own row and the next goes on;
        // the entry follows in any case.
        for (int row : rows) {
            const int id = ItemIdOfRow(row);
            if (id <= 0)
                continue;
            dm->StartTransaction();
            try {
                writeRow(id);
                dm->CommitTransaction();
            } catch (const std::exception&) {
                table->Cancel();
                dm->RollbackTransaction();
            }
            changed.push_back(row);
        }
    }
    // The entries held by the window are updated only after the database work is over, then the
    // list and the cards are redrawn from them.
    for (int row : changed)
        ItemValueChanged(row, Kind, Value);
    List->viewport()->update();
    Grid->Refresh();
}

// ---- Comments

bool TItemSectionForm::CommentsSaveAllowed() const
{
    // Both the Save action's state and SaveComments rely on this test. A negative CommentsItemId
    // means no item's comments are loaded, so there would be no row to save to.
    return CommentsItemId >= 0 && CommentsEditor && CommentsEditor->IsModified() && MayEditItems();
}

void TItemSectionForm::LoadCommentsOf(int Id)
{
    // Asking for the item already loaded does nothing, so text being edited is not overwritten
    // when the same item is shown again.
    if (!CommentsEditor || !dm || Id == CommentsItemId)
        return;
    TVelmDBTable* table = FInstance.ItemTableObject ? (dm->*FInstance.ItemTableObject).get() : nullptr;
    // On failure CommentsItemId keeps its old value, still matching the text in the editor.
    // searchComments compares the two ids to notice this.
    if (!table || !table->GetActive() || Id <= 0 || !table->Locate("id", TVariant::FromInteger(Id)))
        return;
    CommentsItemId = Id;
    LoadCommentsText(StoredComments(*table));
    if (CommentsEditor->rve)
        CommentsEditor->rve->setReadOnly(CommentsItemId == -1 || !MayEditItems());
}

QString TItemSectionForm::StoredComments(const TVelmDBTable& Table) const
{
    // Reads the row the table stands on, so the caller must have located the item first, as
    // LoadCommentsOf does.
    return Table.GetWideMemo(FInstance.CommentsColumn.toStdString());
}

void TItemSectionForm::LoadCommentsText(const QString& stored)
{
    if (CommentsEditor)
        LoadStoredComments(*CommentsEditor, stored);
}

// Saves to the item in CommentsItemId, the one whose text was loaded, whatever row the list has
// focused by now.
void TItemSectionForm::SaveComments()
{
    if (!CommentsSaveAllowed())
        return;
    TVelmDBTable* table = FInstance.ItemTableObject ? (dm->*FInstance.ItemTableObject).get() : nullptr;
    if (!table || !table->GetActive())
        return;
    QString document, error;
    CommentsEditor->SaveToXMLString(document);
    // After a failed write the editor stays marked as modified, so the text is kept and Save
    // remains possible. An empty error text means the method ends without a message.
    if (!WriteItemComments(*dm, *table, FInstance.ItemTable, CommentsItemId, FInstance.CommentsColumn.toStdString(),
                           document, error)) {
        if (!error.isEmpty())
            DynaMessOK(mkError, error);
        return;
    }
    // The mark is cleared before the actions are refreshed, because CommentsSaveAllowed reads it.
    CommentsEditor->setIsModified(false);
    UpdateFrameActions();
}

// ---- The URL column

int TItemSectionForm::urlRowAt(const QPoint& At) const
{
    // At is in viewport coordinates, as indexAt expects. The result is -1 outside the URL column
    // and also for a row whose URL is empty, so neither shows the hand cursor nor reacts to a
    // click.
    const QModelIndex index = List->indexAt(At);
    if (!index.isValid() || index.column() != FInstance.UrlColumn)
        return -1;
    return ItemUrlOfRow(index.row()).isEmpty() ? -1 : index.row();
}

void TItemSectionForm::listMouseMove(const QPoint& At)
{
    // While the left button is down, as in a drag, the cursor is left alone.
    if (QApplication::mouseButtons() & Qt::LeftButton)
        return;
    if (urlRowAt(At) >= 0)
        List->viewport()->setCursor(Qt::PointingHandCursor);
    else
        List->viewport()->unsetCursor();
}

void TItemSectionForm::listMouseRelease(const QPoint& At)
{
    if (urlRowAt(At) < 0)
        return;
    // A double-click sends two releases, and this lets only the first one launch. An ignored
    // release does not restart the clock: with releases at 0, 200 and 600 ms, the second is
    // dropped and the third launches again.
    if (FLastUrlRelease.isValid() && FLastUrlRelease.elapsed() < 500)
        return;
    FLastUrlRelease.start();
    // A caption being edited in the navigator ends first.
    if (EditingInPlace(NavTree))
        List->setFocus(Qt::MouseFocusReason);
    // Queued, so the launch runs from the event loop after the list has finished with this mouse
    // event. With the form as context, Qt drops the call if the form is destroyed first.
    QMetaObject::invokeMethod(this, [this] { LaunchItemUrl(); }, Qt::QueuedConnection);
}

// Asks, deletes the selected items and reloads the list. False means there was nothing to delete
// or the user declined; true means the deletion was confirmed and carried out, not that every id
// was still found.
bool TItemSectionForm::DeleteSelectedItems(TVelmDBTable& Table, const std::function<QString(int Count)>& Question,
                                           const QString& NoCaption)
{
    const std::vector<int> ids = SelectedItemIds();
    if (!dm || ids.empty())
        return false;
    if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkWarning, Question(int(ids.size())), QString(),
                                QStringLiteral("&Delete"), NoCaption) != mrYesSlot)
        return false;
    // The row to go to next is worked out while the doomed rows are still in the list, and its id
    // is set before ReloadItemList. Afterwards the indexes would no longer refer to the same rows.
    const QModelIndex after = GetNodeAfterDeletion(List);
    if (after.isValid())
        if (const int id = ItemIdOfRow(after.row()); id > 0)
            SetCurrentItemId(id);
    for (int id : ids)
        if (id > 0)
            Table.LocateAndDelete("id", TVariant::FromInteger(id));
    ReloadItemList();
    return true;
}
