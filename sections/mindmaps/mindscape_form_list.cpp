// The mind maps window's "List" and "Links" tabs, the in-place title
// editor, the quick search bar, the Flag button, the block editors' hints
// and links, the font boxes and colours, and the drops on the canvas (see
// the block of mindscape_form.h). The rules are plain code beside this
// file; here they meet the widgets, the change mark and the refresh.
#include "sections/mindmaps/mindscape_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/flag_marker_menu.h"
#include "app/links/related_links_list.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "platform/colorchoice/color_choice_button.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/actions/rich_dialogs.h"
#include "platform/richtext/document/picture.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "sections/mindmaps/mindmap_descriptions.h"
#include "sections/mindmaps/mindmap_store.h"
#include "sections/mindmaps/mindscape_block_search.h"
#include "sections/mindmaps/mindscape_cells_list.h"
#include "sections/mindmaps/mindscape_drop_rules.h"
#include "sections/mindmaps/mindscape_link_hint.h"
#include "sections/notes/editor/rich_hyperlink_form.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <map>
#include <utility>

namespace {

// UpdateStatusText compares FShownType with this and leaves the status bar alone for every other
// value.
constexpr int kShownMapType = 402;
// The link type handed over together with a block's database id, both when LinkToDatabaseItem
// makes a link and when ReloadLinks lists them. The two calls must use the same value, or a new
// link would not turn up on the "Links" tab.
constexpr int kBlockLinkType = 20000;
// Holds the block's position in mm->Cells, not a lasting id. It is right only until blocks are
// added, removed or moved in that vector, so the list has to be rebuilt after such a change.
constexpr int kIndexRole = Qt::UserRole;
constexpr int kStateImageRole = Qt::UserRole + 1;
constexpr int kNormalImageRole = Qt::UserRole + 2;
constexpr int kTitleEditorHeight = 20;

// The state image (the block's own picture) and the normal image (its
// connectors) side by side, as the list shows them.
QIcon rowIcon(TVelmPngImageList* CellImages, int StateImage, TVelmPngImageList* SmallImages, int NormalImage)
{
    // The width is 16 + 2 + 16: the state image starts at x 0, the normal image at x 18, which
    // leaves it 16 pixels. The list's icon size in buildListParts is the same 34 by 16, so a
    // change here needs one there.
    QPixmap pixmap(34, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // A missing image list or an index outside it, such as -1, leaves its half transparent. The
    // other picture keeps its place, so the columns of pictures stay aligned from row to row.
    if (CellImages && StateImage >= 0 && StateImage < CellImages->Count())
        CellImages->Draw(painter, 0, 0, StateImage);
    if (SmallImages && NormalImage >= 0 && NormalImage < SmallImages->Count())
        SmallImages->Draw(painter, 18, 0, NormalImage);
    // Painting ends before the pixmap is copied into the icon, because a pixmap should not be
    // shared while a painter is still active on it.
    painter.end();
    return QIcon(pixmap);
}

// Gives only the paths on the local disk. A dropped web address yields an empty list, and
// DropOnCanvas then falls back to the text that came with the drop.
QStringList droppedFiles(const QMimeData& Data)
{
    QStringList files;
    for (const QUrl& url : Data.urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

// The title editor's keys that end the editing.
class TTitleEditorKeys : public QObject {
public:
    // The window is the QObject parent, so the filter is freed with the window and needs no other
    // owner. OnKey runs once per key release; its result is not used, since the filter consumes
    // these keys either way.
    TTitleEditorKeys(TMindscapeForm& Window, std::function<bool(QKeyEvent*)> OnKey)
        : QObject(&Window), FOnKey(std::move(OnKey))
    {
    }
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // Both halves of the keystroke are caught, and the callback waits for the release. If it
        // ran on the press, the focus would already have moved to the block's editor and the
        // release would arrive there.
        if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(Event);
            const int code = key->key();
            if (code == Qt::Key_Escape || code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Tab) {
                // The press is consumed too, so Tab does not move the focus first.
                if (Event->type() == QEvent::KeyRelease)
                    FOnKey(key);
                return true;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<bool(QKeyEvent*)> FOnKey;
};

// The quick search box's keys: Enter finds the first, F3 the next match,
// Down opens the history below the box.
class TBlockSearchKeys : public QObject {
public:
    explicit TBlockSearchKeys(TMindscapeForm& Window) : QObject(&Window), FWindow(Window) {}
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // Only presses are looked at; a release goes on to the box as usual. Keys not named below
        // also pass through, so ordinary typing and cursor movement work.
        if (Event->type() != QEvent::KeyPress)
            return QObject::eventFilter(Watched, Event);
        switch (static_cast<QKeyEvent*>(Event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            FWindow.tbiFindQuickSearchClick(0);
            return true;
        case Qt::Key_F3:
            FWindow.tbiFindQuickSearchClick(1);
            return true;
        case Qt::Key_Down:
            // The point just below the box's lower left corner, in screen coordinates as
            // QMenu::popup wants them. Showing the menu raises aboutToShow, where buildQuickSearch
            // fills it with the current history.
            FWindow.pmQuickSearchHistory->popup(FWindow.edQuickSearchTerm->mapToGlobal(
                QPoint(0, FWindow.edQuickSearchTerm->height())));
            return true;
        default:
            return QObject::eventFilter(Watched, Event);
        }
    }

private:
    TMindscapeForm& FWindow;
};

}  // namespace

// ---- Building

void TMindscapeForm::buildListParts()
{
    // "List": the cells list.
    auto* listLayout = new QVBoxLayout(PanelTabs[3]);
    listLayout->setContentsMargins(0, 0, 0, 0);
    vstCells = new QTreeWidget(PanelTabs[3]);
    vstCells->setObjectName(QStringLiteral("vstCells"));
    vstCells->setColumnCount(1);
    vstCells->setHeaderLabels({QStringLiteral("Note Blocks")});
    vstCells->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstCells->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstCells->setAllColumnsShowFocus(true);
    vstCells->setIconSize(QSize(34, 16));
    vstCells->header()->setSortIndicatorShown(true);
    vstCells->header()->setSortIndicator(0, Qt::AscendingOrder);
    vstCells->header()->setSectionsClickable(true);
    listLayout->addWidget(vstCells);
    // The signal also comes from the code's own work: clear() and setCurrentItem() in
    // RefreshCellsList change the current item too. CellsListUpdating tells those from the user's
    // choice, and Item is null when the list has just lost its current row.
    connect(vstCells, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Item) {
        if (!CellsListUpdating && Item)
            CellsListNodeFocused(Item->data(0, kIndexRole).toInt());
    });
    connect(vstCells->header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        if (Column != 0)
            return;
        // The sort column clicked again flips the direction.
        CellsListDescending = !CellsListDescending;
        RefreshCellsList();
    });

    // "Links": the related links of the focused block.
    auto* linksLayout = new QVBoxLayout(PanelTabs[2]);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    vstMindscapeLinks = new TRelatedLinksList(PanelTabs[2]);
    vstMindscapeLinks->setObjectName(QStringLiteral("vstMindscapeLinks"));
    linksLayout->addWidget(vstMindscapeLinks);
    if (dm)
        dm->SetUpRelatedLinksList(vstMindscapeLinks);

    // The in-place title editor over the canvas.
    edtInPlace = new QLineEdit(PanelMindscape);
    edtInPlace->setObjectName(QStringLiteral("edtInPlace"));
    edtInPlace->hide();
    // Escape, Return, Enter and Tab share this path. The title editor is closed first, then the
    // block's own editor is shown before it gets the focus, because a hidden widget cannot take it
    // at once. A block without an editor just ends the title editing.
    edtInPlace->installEventFilter(new TTitleEditorKeys(*this, [this](QKeyEvent*) {
        EndTitleEditing(true);
        TmmObjectBase* cell = mm->FocusedCell;
        if (cell && cell->Editor()) {
            showCellEditor(*cell);
            cell->Editor()->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }));
    // textEdited comes from the user's typing and not from setText, so filling the editor does not
    // write back. Each keystroke goes straight into the block's title, which is why closing the
    // editor later has no text left to store.
    connect(edtInPlace, &QLineEdit::textEdited, this, [this](const QString& Text) {
        if (PanelUpdating || !TitleEditCell || !edtInPlace->isVisible())
            return;
        TitleEditCell->TitleText = Text;
        MarkChanged();
        // The list's texts and the canvas follow at once; the panels wait.
        RefreshCellsList();
        mm->UpdateView();
        UpdateStatusText();
    });
    // Reached when the editor loses the focus, since the key filter keeps Return and Enter away
    // from the line edit. The hasFocus test makes sure that only a real loss of focus ends the
    // editing.
    connect(edtInPlace, &QLineEdit::editingFinished, this, [this] {
        if (!PanelUpdating && !edtInPlace->hasFocus())
            EndTitleEditing(true);
    });

    mm->installEventFilter(this);
    mm->setAcceptDrops(true);
    setAcceptDrops(true);
    // The second press of a double click (which has no release event of
    // its own) on the focused block's title strip.
    mm->OnDoubleClick = [this](TMindscape&) {
        TmmObjectBase* cell = mm->FocusedCell;
        if (cell && InTitleStrip(*mm, *cell, FLastMouse.x(), FLastMouse.y()))
            EditCellTitle();
    };
    mm->OnScroll = [this](TMindscape&) { FollowTitleEditor(); };
    // The handler set earlier is kept in the closure and called after the position is stored.
    // Assigning mm->OnMouseDown later without the same chaining would drop this wrapper, and the
    // double click would then test an outdated point.
    const auto previousDown = mm->OnMouseDown;
    mm->OnMouseDown = [this, previousDown](TMindscape& Canvas, TmmButton Button, TmmShiftState Shift, int X, int Y) {
        FLastMouse = QPoint(X, Y);
        if (previousDown)
            previousDown(Canvas, Button, Shift, X, Y);
    };

    buildQuickSearch();
    buildFlagAndLinks();
    buildFontBoxes();
    buildPrintActions();
}

// Builds the bar, its actions and the history menu, then adds them to the main menu. The box, the
// actions and the history entries end in tbiFindQuickSearchClick, directly or through
// RunQuickSearch, so a search behaves the same wherever it starts.
void TMindscapeForm::buildQuickSearch()
{
    tbQuickSearch = new QToolBar(QStringLiteral("Quick Search Bar"), MainWindow());
    tbQuickSearch->setObjectName(QStringLiteral("tbQuickSearch"));
    edQuickSearchTerm = new QLineEdit(tbQuickSearch);
    edQuickSearchTerm->setObjectName(QStringLiteral("edQuickSearchTerm"));
    edQuickSearchTerm->setFixedWidth(180);
    edQuickSearchTerm->setToolTip(QStringLiteral("Quick Search (\"regex:\" for a regular expression)"));
    edQuickSearchTerm->installEventFilter(new TBlockSearchKeys(*this));
    tbQuickSearch->addWidget(edQuickSearchTerm);
    // An action with a shortcut is also added to the window itself, because Qt fires a shortcut
    // only for an action that belongs to some widget. Those without one live just in the menus
    // that take them.
    auto windowAction = [this](const char* Name, const QString& Caption, const char* Shortcut = nullptr) {
        auto* action = new QAction(Caption, this);
        action->setObjectName(QString::fromLatin1(Name));
        if (Shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(Shortcut)));
            action->setShortcutContext(Qt::WindowShortcut);
            addAction(action);
        }
        return action;
    };
    tbiFindQuickSearch = windowAction("tbiFindQuickSearch", QStringLiteral("Find First"), "Ctrl+F3");
    tbiFindNextQuickSearch = windowAction("tbiFindNextQuickSearch", QStringLiteral("Find Next Match"), "F3");
    tbiFocusQuickSearch = windowAction("tbiFocusQuickSearch", QStringLiteral("Show and Focus Quick Search"), "Ctrl+F");
    tbiQSPasteAndSearch = windowAction("tbiQSPasteAndSearch", QStringLiteral("Paste and Search"));
    tbiQSClearSearchHistory = windowAction("tbiQSClearSearchHistory", QStringLiteral("Clear Search History"));
    connect(tbiFindQuickSearch, &QAction::triggered, this, [this] { tbiFindQuickSearchClick(0); });
    connect(tbiFindNextQuickSearch, &QAction::triggered, this, [this] { tbiFindQuickSearchClick(1); });
    // The bar may have been hidden from the View menu, so it is shown before the box is focused.
    // Selecting the old term lets the next keystroke replace it.
    connect(tbiFocusQuickSearch, &QAction::triggered, this, [this] {
        tbQuickSearch->show();
        edQuickSearchTerm->setFocus(Qt::ShortcutFocusReason);
        edQuickSearchTerm->selectAll();
    });
    connect(tbiQSPasteAndSearch, &QAction::triggered, this,
            [this] { RunQuickSearch(QApplication::clipboard()->text()); });
    connect(tbiQSClearSearchHistory, &QAction::triggered, this, [this] { MRUQuickSearch.Clear(); });
    pmQuickSearchHistory = new QMenu(this);
    pmQuickSearchHistory->setObjectName(QStringLiteral("pmQuickSearchHistory"));
    // The history is rebuilt at each opening, so searches made since the last time appear without
    // any other bookkeeping. The two commands at the end are members that outlive clear(), which
    // deletes only the actions the menu itself owns.
    connect(pmQuickSearchHistory, &QMenu::aboutToShow, this, [this] {
        pmQuickSearchHistory->clear();
        // The ampersand is doubled for the caption alone, as a menu would take a single one for a
        // mnemonic mark. The lambda keeps its own copy of the plain entry: "R&D" is captioned
        // "R&&D", shown as "R&D", and searched as "R&D".
        for (const QString& entry : MRUQuickSearch.Entries())
            pmQuickSearchHistory->addAction(QString(entry).replace(QLatin1Char('&'), QStringLiteral("&&")), this,
                                            [this, entry] { RunQuickSearch(entry); });
        if (!MRUQuickSearch.Entries().isEmpty())
            pmQuickSearchHistory->addSeparator();
        pmQuickSearchHistory->addAction(tbiQSPasteAndSearch);
        pmQuickSearchHistory->addAction(tbiQSClearSearchHistory);
    });
    tbQuickSearch->addAction(tbiFindQuickSearch);
    tbQuickSearch->addAction(tbiFindNextQuickSearch);
    MainWindow()->addToolBar(Qt::TopToolBarArea, tbQuickSearch);

    // The submenus are looked up by object name. If one is not there its commands are left out
    // without an error, so a renamed menu would lose them silently.
    QMenuBar* bar = tbMainMenu();
    if (auto* edit = bar->findChild<QMenu*>(QStringLiteral("smEdit"))) {
        edit->addSeparator();
        edit->addActions({tbiFocusQuickSearch, tbiFindQuickSearch, tbiFindNextQuickSearch});
    }
    if (auto* view = bar->findChild<QMenu*>(QStringLiteral("smView"))) {
        auto* toggle = new QAction(QStringLiteral("Quick Search"), view);
        toggle->setCheckable(true);
        connect(toggle, &QAction::triggered, tbQuickSearch, &QWidget::setVisible);
        // The check mark is read afresh at each opening, since Ctrl+F can show the bar as well.
        // isHidden tells whether the bar itself was hidden, whatever the state of the window
        // around it.
        connect(view, &QMenu::aboutToShow, toggle, [this, toggle] { toggle->setChecked(!tbQuickSearch->isHidden()); });
        // Goes before the seventh entry. With fewer entries value(6) is null, and insertAction
        // then appends at the end.
        view->insertAction(view->actions().value(6), toggle);
    }
}

void TMindscapeForm::buildFlagAndLinks()
{
    actEditCellTitle = new QAction(QStringLiteral("Edit Note Block Title"), this);
    actEditCellTitle->setObjectName(QStringLiteral("actEditCellTitle"));
    actEditCellTitle->setShortcut(QKeySequence(Qt::Key_F2));
    // F2 renames on the tree; on the map it edits the focused block's title.
    actEditCellTitle->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    PanelMindscape->addAction(actEditCellTitle);
    // The action's enabled state is brought up to date before it is trusted, so a trigger acts on
    // the block focused now. EditCellTitle checks its own conditions again.
    connect(actEditCellTitle, &QAction::triggered, this, [this] {
        UpdateMapActions();
        if (actEditCellTitle->isEnabled())
            EditCellTitle();
    });
    actLinkToDatabaseItem = new QAction(QStringLiteral("Link Current Block To Database"), this);
    actLinkToDatabaseItem->setObjectName(QStringLiteral("actLinkToDatabaseItem"));
    actLinkToDatabaseItem->setToolTip(QStringLiteral("Link Current Block To Database Item"));
    connect(actLinkToDatabaseItem, &QAction::triggered, this, [this] { LinkToDatabaseItem(); });

    // "Add Other Linked Item": the data module's commands, as everywhere.
    smAddOtherLinkedItem = new QMenu(QStringLiteral("Add Other Linked Item"), this);
    smAddOtherLinkedItem->setObjectName(QStringLiteral("smAddOtherLinkedItem"));
    // Each pair is the action's name in the data module and the caption used when that action is
    // not found. The order of the pairs is the order in the menu.
    const std::pair<const char*, const char*> linked[] = {
        {"actAddLinkedNote", "Add Linked Note"},           {"actAddLinkedContact", "Add Linked Contact"},
        {"actAddLinkedJournal", "Add Linked Journal"},     {"actAddLinkedMindscape", "Add Linked Zurezuvid"},
        {"actAddLinkedAppointment", "Add Linked Appointment"}, {"actAddLinkedTask", "Add Linked Task"},
        {"actAddLinkedMail", "Add Linked Mail Message"},   {"actAddLinkedBookmark", "Add Linked Bookmark"},
        {"actAddLinkedResource", "Add Linked Resource"},   {"actAddLinkedTransaction", "Add Linked Transaction"},
        {"actAddLinkedFile", "Add Link to File..."},       {"actAddLinkedLocalFolder", "Add Link to Disk Folder..."},
    };
    for (const auto& [name, caption] : linked) {
        // Without a data module, or without this action in it, a disabled entry with the same
        // caption takes its place. The menu keeps its shape and the command is visibly
        // unavailable.
        if (QAction* action = dm ? dm->Action(QString::fromLatin1(name)) : nullptr) {
            smAddOtherLinkedItem->addAction(action);
        } else {
            QAction* missing = smAddOtherLinkedItem->addAction(QString::fromLatin1(caption));
            missing->setEnabled(false);
        }
        // The separator after the transaction entry sets the file and folder links apart from the
        // links to database items.
        if (QLatin1String(name) == QLatin1String("actAddLinkedTransaction"))
            smAddOtherLinkedItem->addSeparator();
    }

    // The Flag button: its menu rebuilt at each opening, a click on the
    // button itself sets the flag it remembers.
    pmFlag = new QMenu(this);
    pmFlag->setObjectName(QStringLiteral("pmFlag"));
    connect(pmFlag, &QMenu::aboutToShow, this, [this] { FillFlagMenu(); });
    TBXSubmenuItem31 = new QToolButton(this);
    TBXSubmenuItem31->setObjectName(QStringLiteral("TBXSubmenuItem31"));
    TBXSubmenuItem31->setText(QStringLiteral("Flag"));
    TBXSubmenuItem31->setToolTip(QStringLiteral("Flag/Mark the Selected Block as..."));
    TBXSubmenuItem31->setMenu(pmFlag);
    TBXSubmenuItem31->setPopupMode(QToolButton::MenuButtonPopup);
    // The flag the button applies on a plain click. It starts from the saved layout, and FlagClick
    // keeps the property and FLayout.FlagTag in step afterwards.
    TBXSubmenuItem31->setProperty("Tag", FLayout.FlagTag);
    connect(TBXSubmenuItem31, &QToolButton::clicked, this,
            [this] { FlagClick(TBXSubmenuItem31->property("Tag").toInt()); });
    // This is a snapshot, so value(2) stays the same action while the bar grows. Both inserts go
    // before that action and therefore land in the order written: the button, then the separator.
    const QList<QAction*> bar = tbMindscapeControlBar->actions();
    // After "Save" and its separator.
    tbMindscapeControlBar->insertWidget(bar.value(2), TBXSubmenuItem31);
    tbMindscapeControlBar->insertSeparator(bar.value(2));
    QAction* hyperlink = RichActions->action(QStringLiteral("InsertHyperlink"));
    QAction* insertPicture = RichActions->action(QStringLiteral("InsertPicture"));
    // Everything is inserted before the picture command, each time directly in front of it. The
    // result reads: link to database, other linked items, hyperlink, separator, insert picture.
    tbMindscapeControlBar->insertActions(insertPicture, {actLinkToDatabaseItem, smAddOtherLinkedItem->menuAction()});
    if (hyperlink)
        tbMindscapeControlBar->insertAction(insertPicture, hyperlink);
    tbMindscapeControlBar->insertSeparator(insertPicture);

    // The menus these commands join.
    if (QAction* first = smNoteBlocks->actions().value(0)) {
        smNoteBlocks->insertAction(first, actEditCellTitle);
        smNoteBlocks->insertSeparator(first);
        smNoteBlocks->insertActions(first, {actLinkToDatabaseItem, smAddOtherLinkedItem->menuAction()});
        smNoteBlocks->insertSeparator(first);
    }
    // The hyperlink action is one shared object, so the caption and the F12 shortcut set here
    // apply wherever it is shown, including the control bar above.
    if (hyperlink) {
        hyperlink->setText(QStringLiteral("Hyperlink..."));
        hyperlink->setShortcut(QKeySequence(Qt::Key_F12));
        smFormat->addSeparator();
        smFormat->addAction(hyperlink);
    }
    const QList<QAction*> canvasMenu = pmMindscape->actions();
    pmMindscape->insertAction(canvasMenu.value(1), actEditCellTitle);
    // The submenu is found by its caption, so changing that text elsewhere means changing it here.
    // The action list is read again inside the loop because the title command inserted just before
    // has shifted the positions. If the submenu is the last entry, value(at + 1) is null and the
    // new entries are appended.
    for (QAction* item : canvasMenu)
        if (item->menu() && item->text() == QLatin1String("MindScape Background")) {
            const QList<QAction*> after = pmMindscape->actions();
            const qsizetype at = after.indexOf(item);
            pmMindscape->insertSeparator(after.value(at + 1));
            pmMindscape->insertActions(after.value(at + 1), {actLinkToDatabaseItem, smAddOtherLinkedItem->menuAction()});
            break;
        }
    const QList<QAction*> cellMenu = pmCell->actions();
    pmCell->insertAction(cellMenu.value(1), actEditCellTitle);

    // The blocks' hyperlinks: the item hyperlink dialog, where a link may
    // lead to a database item and its colours are the user's.
    RichActions->hyperlinkDialog = [this](QWidget*, const HyperlinkChoice& Current) -> std::optional<HyperlinkChoice> {
        std::optional<HyperlinkChoice> choice = AskRichHyperlink(this, Current, true, true);
        if (choice)
            MarkChanged();
        return choice;
    };
}

// Puts the font, size and colour boxes on the format bar and ties them to the focused block's
// editor in both directions. The boxes change the text through the rich actions, and
// UpdateFontBoxes brings the text's style back into the font and size boxes. FontBoxesUpdating
// keeps the second from setting off the first.
void TMindscapeForm::buildFontBoxes()
{
    lstFonts = new QFontComboBox(tbrveFontFormat);
    lstFonts->setObjectName(QStringLiteral("lstFonts"));
    lstFonts->setFixedWidth(160);
    cmbFontSize = new QComboBox(tbrveFontFormat);
    cmbFontSize->setObjectName(QStringLiteral("cmbFontSize"));
    cmbFontSize->setEditable(true);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cmbFontSize->addItem(QString::number(size));
    cpTextColor = new TColorChoiceButton(tbrveFontFormat, TColorChoiceEntry::OtherColor);
    cpTextColor->setObjectName(QStringLiteral("cpTextColor"));
    cpTextColor->setToolTip(QStringLiteral("Text Color"));
    cpTextBackColor = new TColorChoiceButton(tbrveFontFormat);
    cpTextBackColor->setObjectName(QStringLiteral("cpTextBackColor"));
    cpTextBackColor->setToolTip(QStringLiteral("Text Background Color"));
    // The boxes go before what was the first action, in the order written, and the colour buttons
    // after the last. On an empty bar first is null and the inserts append instead.
    const QList<QAction*> existing = tbrveFontFormat->actions();
    QAction* first = existing.value(0);
    tbrveFontFormat->insertWidget(first, lstFonts);
    tbrveFontFormat->insertWidget(first, cmbFontSize);
    tbrveFontFormat->insertSeparator(first);
    tbrveFontFormat->addSeparator();
    tbrveFontFormat->addWidget(cpTextColor);
    tbrveFontFormat->addWidget(cpTextBackColor);
    // The remembered colour is set before OnChanged is assigned further down, so restoring it does
    // not colour any text.
    if (dm)
        cpTextBackColor->SetColor(TColor(dm->Options.LastItemsTextBackColor));

    auto focusedEditor = [this]() -> TVelmRVE* {
        return mm->FocusedCell ? mm->FocusedCell->Editor() : nullptr;
    };
    // The font actions apply one value alone; their errors are the user's
    // typing and change nothing.
    auto apply = [this, focusedEditor](const FontChoice& Choice) {
        // While UpdateFontBoxes fills the boxes their change signals still fire. Without this
        // test, merely moving the cursor into other text would apply that text's font to it again.
        if (FontBoxesUpdating || !focusedEditor())
            return;
        // The target is set before each use, because the rich actions are shared by the blocks'
        // editors and may still point at the block used before.
        RichActions->setTarget(focusedEditor());
        try {
            RichActions->applyFont(Choice);
        } catch (const std::exception&) {
        }
    };
    connect(lstFonts, &QFontComboBox::currentFontChanged, this, [apply](const QFont& Font) {
        FontChoice choice;
        choice.name = Font.family();
        apply(choice);
    });
    // Runs at every change of the text, not just at Enter: typing 14 applies 1 and then 14. Text
    // that is no whole number above zero, such as an empty box, "abc" or "0", applies 8.
    connect(cmbFontSize, &QComboBox::currentTextChanged, this, [apply](const QString& Text) {
        bool number = false;
        const int size = Text.toInt(&number);
        FontChoice choice;
        choice.size = number && size > 0 ? size : 8;
        apply(choice);
    });
    cpTextColor->OnChanged = [this, focusedEditor] {
        if (!focusedEditor())
            return;
        RichActions->setTarget(focusedEditor());
        RichActions->applyTextColor(cpTextColor->Color());
    };
    cpTextBackColor->OnChanged = [this] { ApplyTextBackColor(cpTextBackColor->Color()); };
    // The callback is never taken out of the data module's list here, so it may be called after
    // the window is gone. The QPointer turns null at that moment and the call then does nothing.
    if (dm)
        dm->ActionUpdates.push_back([window = QPointer<TMindscapeForm>(this)] {
            if (window)
                window->UpdateFontBoxes();
        });
}

// ---- The status text and the cells list

void TMindscapeForm::UpdateStatusText()
{
    if (FShownType != kShownMapType)
        return;
    tbStatusBar()->showMessage(
        QStringLiteral("Selected: %1   Total Cells: %2").arg(mm->SelectedCount).arg(mm->Cells.size()));
}

void TMindscapeForm::RefreshCellsList()
{
    // A refresh can ask for the list before buildListParts has made it.
    if (!vstCells)
        return;
    if (CellsListUpdating) {
        // The list's own click drives the canvas: its rows stay (the click's
        // item must outlive the signal), only the selection follows.
        const QSignalBlocker quiet(vstCells);
        // Only the top rows are walked, as in the full rebuild, where child rows get no selection
        // either. The index is checked because these rows may be older than the map's present set
        // of blocks.
        for (int n = 0; n < vstCells->topLevelItemCount(); ++n) {
            QTreeWidgetItem* item = vstCells->topLevelItem(n);
            const int index = item->data(0, kIndexRole).toInt();
            if (index >= 0 && index < int(mm->Cells.size()))
                item->setSelected(mm->Cells[size_t(index)]->Selected);
        }
        return;
    }
    // From here to the end the list's own signals must not be taken for clicks: clear() and
    // setCurrentItem() both change the current item, and CellsListNodeFocused would then alter the
    // map in the middle of the rebuild.
    CellsListUpdating = true;
    vstCells->setUpdatesEnabled(false);
    vstCells->clear();
    FListOrder.clear();
    std::vector<TCellsListRow> rows = CellsListRows(*mm);
    SortCellsListRows(*mm, rows, CellsListDescending);
    vstCells->header()->setSortIndicator(0, CellsListDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    const std::vector<int> images = CellsListImages(*mm);
    // Rows of the same two pictures share one icon.
    std::map<std::pair<int, int>, QIcon> icons;
    // Makes a row without a parent; the tree takes ownership when the row is added to it, directly
    // or as a child. Index must be a valid position in mm->Cells, since neither the block nor its
    // image is range checked here.
    auto makeItem = [this, &images, &icons](int Index) {
        auto* item = new QTreeWidgetItem;
        const int state = mm->Cells[size_t(Index)]->ImageIndex;
        const int normal = images[size_t(Index)];
        item->setText(0, CellsListText(*mm, Index));
        item->setData(0, kIndexRole, Index);
        item->setData(0, kStateImageRole, state);
        item->setData(0, kNormalImageRole, normal);
        // The pair of image numbers is the key. Forty rows with the pair (3, 1) draw their icon
        // once and share it, which matters because the list is rebuilt at every keystroke in the
        // title editor.
        auto icon = icons.find({state, normal});
        if (icon == icons.end())
            icon = icons.emplace(std::pair(state, normal),
                                 rowIcon(ImageListCells, state, dm ? dm->ImageListSmall : nullptr, normal))
                       .first;
        item->setIcon(0, icon->second);
        return item;
    };
    QTreeWidgetItem* focused = nullptr;
    // The rows go into the list together, then take their selection.
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    for (const TCellsListRow& row : rows) {
        QTreeWidgetItem* item = makeItem(row.Index);
        items.append(item);
        // Records the order of the top rows as positions in mm->Cells, for ArrangeOrder to use.
        // Children are not recorded.
        FListOrder.push_back(row.Index);
        QList<QTreeWidgetItem*> children;
        children.reserve(qsizetype(row.Children.size()));
        for (int child : row.Children)
            children.append(makeItem(child));
        item->addChildren(children);
    }
    vstCells->addTopLevelItems(items);
    // items[n] was made from rows[n], so the two run in parallel and neither may be reordered in
    // between. The selection is set only now because an item outside a tree has no selection model
    // to hold it.
    for (qsizetype n = 0; n < items.size(); ++n) {
        const TmmObjectBase* cell = mm->Cells[size_t(rows[size_t(n)].Index)].get();
        if (cell->Selected)
            items[n]->setSelected(true);
        if (cell == mm->FocusedCell)
            focused = items[n];
    }
    if (focused) {
        // NoUpdate moves the current row without touching the selection just copied from the map.
        // The default would select the focused row in its own way and could drop the others.
        vstCells->setCurrentItem(focused, 0, QItemSelectionModel::NoUpdate);
        vstCells->scrollToItem(focused);
    }
    vstCells->expandAll();
    vstCells->setUpdatesEnabled(true);
    CellsListUpdating = false;
}

void TMindscapeForm::CellsListNodeFocused(int Index)
{
    if (CellsListUpdating || Index < 0 || Index >= int(mm->Cells.size()))
        return;
    // The flag is set before the map changes, so that a RefreshCellsList reached through
    // RefreshViews takes its short branch. A full rebuild there would delete the very row whose
    // signal is still being handled.
    CellsListUpdating = true;
    // The old selection is cleared first, so the block picked in the list ends up as the only one
    // selected.
    mm->SelectAll(false);
    TmmObjectBase* cell = mm->Cells[size_t(Index)].get();
    mm->FocusedCell = cell;
    mm->SetCellSelected(cell, true);
    RefreshViews();
    CellsListUpdating = false;
}

std::vector<TmmObjectBase*> TMindscapeForm::ArrangeOrder() const
{
    std::vector<TmmObjectBase*> order;
    // The list's order is used only if it has one entry for each block. With three blocks and the
    // order 2, 0, 1, the third block comes first; if a fourth was added since, or the list was
    // never filled, the map's own order is returned instead.
    if (FListOrder.size() == mm->Cells.size()) {
        for (int index : FListOrder)
            order.push_back(mm->Cells[size_t(index)].get());
        return order;
    }
    for (const auto& cell : mm->Cells)
        order.push_back(cell.get());
    return order;
}

// ---- The title editor

bool TMindscapeForm::EditCellTitle()
{
    // Returns false and changes nothing without an open map, without a focused block, or when the
    // block does not show its title.
    TmmObjectBase* cell = mm->FocusedCell;
    if (!openMap() || !cell || !cell->TitleVisible)
        return false;
    // The flag makes the editor's handlers and EndTitleEditing stand back while the text is filled
    // in, so loading a title is not taken for an edit or for its end.
    PanelUpdating = true;
    edtInPlace->setText(cell->TitleText);
    PanelUpdating = false;
    // The editor is a child of PanelMindscape and not of the canvas, so the canvas's own position
    // is handed over along with the block.
    edtInPlace->setGeometry(TitleEditorRect(*mm, *cell, mm->x(), mm->y(), kTitleEditorHeight));
    edtInPlace->show();
    edtInPlace->raise();
    edtInPlace->setFocus(Qt::OtherFocusReason);
    edtInPlace->selectAll();
    TitleEditCell = cell;
    TitleEditing = true;
    return true;
}

void TMindscapeForm::EndTitleEditing(bool Refresh)
{
    if (PanelUpdating)
        return;
    TitleEditing = false;
    // Makes a second call harmless: once the block pointer is gone there is nothing left to end.
    // The pointer is therefore the real sign of an edit in progress.
    if (!TitleEditCell)
        return;
    // Must come before hide(). Hiding takes the focus away, which can raise editingFinished and
    // call this method again; with the pointer already null that inner call returns at once
    // instead of refreshing twice.
    TitleEditCell = nullptr;
    edtInPlace->hide();
    // With Refresh false the editor is just closed, with no change mark and no redraw, which
    // leaves both to the caller.
    if (!Refresh)
        return;
    MarkChanged();
    RefreshViews();
}

// Called at each scroll of the canvas to keep the editor over its title. It works from the focused
// block and does nothing unless an edit is open and visible.
void TMindscapeForm::FollowTitleEditor()
{
    TmmObjectBase* cell = mm->FocusedCell;
    if (!cell || !TitleEditCell || !edtInPlace->isVisible())
        return;
    const QRect place = TitleEditorRect(*mm, *cell, mm->x(), mm->y(), edtInPlace->height());
    edtInPlace->setGeometry(place);
    // Once the title is scrolled out of view the editor is closed rather than left floating over
    // other parts of the panel. Nothing typed is lost, as each keystroke is already in the block.
    if (TitleLeftCanvas(*mm, *cell, place.width(), place.height())) {
        TitleEditing = false;
        edtInPlace->hide();
        TitleEditCell = nullptr;
    }
}

// ---- The quick search

void TMindscapeForm::tbiFindQuickSearchClick(int Tag)
{
    const QString box = edQuickSearchTerm->text();
    if (box.isEmpty())
        return;
    // Tag 1 looks for the next match, any other value for the first. The history object goes
    // along, so the search itself can use it.
    const TBlockSearchOutcome outcome = SearchBlocks(*mm, box, Tag == 1, MRUQuickSearch);
    // An expression that cannot be used ends here with an error box, before the views are
    // refreshed.
    if (outcome.Result == TQuickSearchResult::BadExpression) {
        DynaMessOK(mkError, QuickSearchMessage(outcome.Result));
        return;
    }
    RefreshViews();
    // outcome.Cell is read as an index only in this branch; the other results need not carry a
    // usable one. They are told to the user if they have a message and pass in silence if not.
    if (outcome.Result == TQuickSearchResult::Found) {
        TmmObjectBase* cell = mm->Cells[size_t(outcome.Cell)].get();
        showCellEditor(*cell);
        return;
    }
    const QString message = QuickSearchMessage(outcome.Result);
    if (!message.isEmpty())
        DynaMessOK(mkInformation, message);
}

void TMindscapeForm::RunQuickSearch(const QString& Text)
{
    // The text goes into the box before the search, so the box shows what was searched and a later
    // "Find Next Match" continues with the same term.
    edQuickSearchTerm->setText(Text);
    tbiFindQuickSearchClick(0);
}

// ---- Flags

void TMindscapeForm::FillFlagMenu()
{
    // The menu's choices and a click on the button itself both end in FlagClick.
    FillFlagMarkerMenu(pmFlag, true, 0, [this](int Id) { FlagClick(Id); });
}

void TMindscapeForm::FlagClick(int Tag)
{
    // The block needs a database id as well as the focus, since the flag goes through the store. A
    // negative id is refused here; 0 is let through.
    if (!foldersOpen() || !mm->FocusedCell || !dm || dm->DatabaseState.CurrentMindscapeCellDBId < 0)
        return;
    // A zero is applied to the block but not remembered. After choosing flag 5 and then 0, a plain
    // click on the button sets 5 again. If the image number is out of range the button keeps its
    // former icon.
    if (Tag != 0) {
        TBXSubmenuItem31->setProperty("Tag", Tag);
        FLayout.FlagTag = Tag;
        const int image = dm->GetFlagImageIndex(Tag);
        if (image >= 0 && image < dm->ImageListFlagMarkers->Count())
            TBXSubmenuItem31->setIcon(dm->ImageListFlagMarkers->Icon(image));
    }
    FStore->SetFlagId(*mm->FocusedCell, Tag);
    MarkChanged();
    RefreshViews();
}

// ---- Related links

void TMindscapeForm::LinkToDatabaseItem()
{
    // The map must have an id above zero, while the block's id may be zero; a negative block id is
    // refused.
    if (!dm || dm->DatabaseState.CurrentMindscapeId <= 0 || dm->DatabaseState.CurrentMindscapeCellDBId < 0)
        return;
    if (!foldersOpen() || !vstMindscapeTree->FocusedNode())
        return;
    // The lists of links are reloaded only if the call reports success.
    if (dm->ChooseAndLinkItem(kBlockLinkType, dm->DatabaseState.CurrentMindscapeCellDBId))
        dm->RefreshAllRelatedLinks();
}

void TMindscapeForm::ReloadLinks()
{
    if (!dm || !vstMindscapeLinks)
        return;
    dm->ShowRelatedLinks(vstMindscapeLinks, dm->DatabaseState.CurrentMindscapeCellDBId, kBlockLinkType);
}

// ---- The blocks' editors: hints, links, fonts and colours

void TMindscapeForm::attachEditorHints(TmmObjectBase& Cell)
{
    // Without an editor there is nothing to attach to, so this has to run once the block's editor
    // exists. The handlers capture the bare editor pointer, which holds because they are stored in
    // that same editor.
    TVelmRVE* editor = Cell.MadeEditor();
    if (!editor)
        return;
    editor->onItemHint = [this, editor](const ItemHit& Hit) { return CellItemHint(*editor, Hit); };
    editor->onJump = [this, editor](const QString&, const ItemHit& Hit) { CellJump(*editor, Hit); };
}

namespace {

// The link an item launches: its target, or a text item's own text.
QString itemLinkTarget(RichView& View, const ItemHit& Hit)
{
    // A stored target wins. A text item without one launches its visible words, and any other item
    // without one gives an empty string, which CellJump ignores.
    QString target = View.jumpTarget(Hit);
    if (target.isEmpty() && Hit.item().kind == ItemKind::Text)
        target = Hit.item().text;
    return target;
}

}  // namespace

QString TMindscapeForm::CellItemHint(TVelmRVE& Editor, const ItemHit& Hit)
{
    QString hint;
    if (!Hit)
        return hint;
    const RichItem& item = Hit.item();
    // A hot picture counts as a link even when it has no target of its own, so it still gets the
    // link part of the hint.
    const bool link = !Editor.jumpTarget(Hit).isEmpty() || item.kind == ItemKind::HotPicture;
    if (link) {
        const int mode = dm ? dm->Options.HyperlinkClickMode : 0;
        QString target = itemLinkTarget(Editor, Hit);
        // With this option on, the target is passed through NoteLinkTitle, which can look up an
        // item's name by its id through the function given here.
        if (dm && dm->Options.ShowHyperlinkURLhintasTitle)
            target = NoteLinkTitle(target, [](int Id) {
                QString name;
                if (dm)
                    dm->GetFolderName(Id, name);
                return name;
            });
        hint = LinkHint(hint, HyperlinkClickWord(mode), target);
    }
    // This part builds on the hint made above, so a picture that is also a link is described as
    // both. Each side uses the item's own size if above zero and the natural size otherwise: an
    // item of 0 by 90 with a natural size of 640 by 480 is given as 640 by 90.
    if (item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture) {
        const QSize natural = pictureNaturalSize(item.picture);
        const auto name = item.extraText.find(2);
        hint = PictureHint(hint, name == item.extraText.end() ? QString() : name->second,
                           item.width > 0 ? item.width : natural.width(),
                           item.height > 0 ? item.height : natural.height(), PictureKindWord(item.picture.format));
    }
    return hint;
}

void TMindscapeForm::CellJump(TVelmRVE& Editor, const ItemHit& Hit)
{
    if (!dm || !Hit)
        return;
    const QString target = itemLinkTarget(Editor, Hit);
    if (!target.isEmpty())
        dm->OpenLink(target, true);
}

void TMindscapeForm::ApplyTextBackColor(std::uint32_t Color)
{
    // The colour is remembered even if no editor can take it now, and buildFontBoxes starts the
    // button with it next time.
    if (dm)
        dm->Options.LastItemsTextBackColor = int32_t(Color);
    TVelmRVE* editor = mm->FocusedCell ? mm->FocusedCell->Editor() : nullptr;
    if (!editor)
        return;
    RichActions->setTarget(editor);
    RichActions->applyTextBackColor(TColor(Color));
}

// Called from the data module's action updates. It compares before it sets, so a box that already
// agrees is not touched and the user's typing in the size box is not disturbed.
void TMindscapeForm::UpdateFontBoxes()
{
    if (!lstFonts)
        return;
    TVelmRVE* editor = mm->FocusedCell ? mm->FocusedCell->Editor() : nullptr;
    // A click on a box takes the focus from the editor it acts on, so the
    // boxes follow the block whose editor had the focus last.
    const bool enabled = dm && dm->DatabaseState.CurrentMindscapeId > 0 && editor;
    lstFonts->setEnabled(enabled);
    cmbFontSize->setEnabled(enabled);
    if (!enabled)
        return;
    const std::vector<TextStyle>& styles = editor->document().style.textStyles;
    const int current = editor->currentTextStyle();
    // The current style number may fall outside the document's styles; the boxes then keep what
    // they show.
    if (current < 0 || current >= int(styles.size()))
        return;
    const TextStyle& style = styles[size_t(current)];
    FontBoxesUpdating = true;
    if (lstFonts->currentText() != style.fontName)
        lstFonts->setCurrentFont(QFont(style.fontName));
    const QString size = QString::number(style.size);
    if (cmbFontSize->currentText() != size)
        cmbFontSize->setCurrentText(size);
    FontBoxesUpdating = false;
}

// ---- Drops

bool TMindscapeForm::CanvasAcceptsDrop(const QMimeData& Data) const
{
    if (!openMap())
        return false;
    // Looks only at the kind of data, so that the cursor can answer quickly during the drag.
    // Whether the drop really does something is decided in DropOnCanvas, which may still refuse
    // it.
    return Data.hasUrls() || Data.hasText() || Data.hasImage();
}

bool TMindscapeForm::DropOnCanvas(const QMimeData& Data, const QPoint& At)
{
    if (!openMap())
        return false;
    TMapDrop drop;
    drop.Files = droppedFiles(Data);
    QImage carried;
    if (Data.hasImage()) {
        carried = qvariant_cast<QImage>(Data.imageData());
        drop.HasPicture = carried.width() > 0 && carried.height() > 0;
    }
    // Text is read only when there are no local files, because a file drag often carries its paths
    // as text too, and these would otherwise become a title or a new block.
    if (drop.Files.isEmpty() && Data.hasText())
        drop.Text = Data.text();
    // CellAt wants map coordinates, so the scroll position is added: a drop at (40, 30) with the
    // canvas scrolled by (100, 200) asks for (140, 230). InTitleStrip below gets the unshifted
    // canvas point, as it does for the double click.
    TmmObjectBase* cell = mm->CellAt(At.x() + mm->HorzPosition, At.y() + mm->VertPosition);
    drop.OnCell = cell != nullptr;
    drop.InTitleStrip = cell && InTitleStrip(*mm, *cell, At.x(), At.y());
    const TMapDropAction action = PlanMapDrop(drop);
    QImage picture;
    if (action == TMapDropAction::CellPicture || action == TMapDropAction::CanvasPicture) {
        // A single picture file goes before an image carried in the data itself. Its size is asked
        // first, so a picture that is too large is refused before it is loaded; an invalid size is
        // left for load() to judge.
        if (IsSinglePictureFile(drop.Files)) {
            const QSize size = PictureFileSize(drop.Files.front());
            if (size.isValid() && !PictureSizeAllowed(size)) {
                DynaMessOK(mkInformation, RefusedPictureText(size));
                return false;
            }
            // A file that cannot be read changes nothing, without a word.
            if (!picture.load(drop.Files.front()))
                return false;
        } else {
            if (!PictureSizeAllowed(carried.size())) {
                DynaMessOK(mkInformation, RefusedPictureText(carried.size()));
                return false;
            }
            picture = carried;
        }
        // Both sources end in one pixel format, whatever the file or the other program supplied.
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    }
    switch (action) {
    case TMapDropAction::Nothing:
        return false;
    case TMapDropAction::CellPicture:
        // The block is used without a test here and for the title, so PlanMapDrop must answer with
        // these two actions only when OnCell is set.
        cell->BackImage = picture;
        cell->ShowBackImage = true;
        break;
    case TMapDropAction::CellTitle:
        cell->TitleText = drop.Text;
        break;
    case TMapDropAction::CanvasPicture:
        mm->BackImage = picture;
        mm->BackDraw = true;
        break;
    case TMapDropAction::NewBlock:
        // The new block is expected at the end of mm->Cells, where it is picked up to load its
        // description and attach its editor. The position is in map coordinates, as for CellAt.
        mm->AddTextCell(At.x() + mm->HorzPosition, At.y() + mm->VertPosition, drop.Text);
        if (!mm->Cells.empty()) {
            TmmObjectBase& made = *mm->Cells.back();
            if (!made.DescriptionText.isEmpty())
                LoadPlainDescription(made, made.DescriptionText);
            attachCellEditor(made);
        }
        break;
    }
    // Reached only after the map was altered; the refusals above return first, so they leave the
    // change mark and the views alone.
    MarkChanged();
    RefreshViews();
    return true;
}

void TMindscapeForm::DropFilesOnWindow(const QStringList& Files)
{
    // Here the files are linked to the current item, while DropOnCanvas turns them into pictures
    // or blocks.
    if (dm && !Files.isEmpty())
        dm->LinkFilesToCurrentItem(Files);
}

// Returns true for the drag and drop events it has dealt with and false for the rest, which are
// left to the caller.
bool TMindscapeForm::canvasEvent(QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The cast serves both events, because QDragEnterEvent derives from QDragMoveEvent.
        auto* drag = static_cast<QDragMoveEvent*>(Event);
        if (drag->mimeData() && CanvasAcceptsDrop(*drag->mimeData())) {
            // A proposed move is answered as a copy, so the source is not asked to remove what was
            // dragged. A link stays a link.
            drag->setDropAction(drag->proposedAction() == Qt::LinkAction ? Qt::LinkAction : Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(Event);
        if (drop->mimeData())
            DropOnCanvas(*drop->mimeData(), drop->position().toPoint());
        drop->acceptProposedAction();
        return true;
    }
    default:
        return false;
    }
}
