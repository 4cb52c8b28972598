// The bookmarks window's commands (see bookmarks_form.h): add, delete,
// move, link, opening several in the embedded browser, the plain-address
// copy and paste, dropped links and files, the status check, and the
// list's print, preview and export. Flags, ratings and colours are the
// section frame's. Every command that writes tests its right in the update
// rule and again when it runs.
#include "sections/vault/bookmarks/bookmarks_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/links/related_links_list.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/launch_switches.h"
#include "foundation/launch/url_check.h"
#include "foundation/utils/web_texts.h"
#include "platform/cardgrid/contact_grid.h"
#include "sections/vault/bookmarks/bookmark_editor_rules.h"
#include "sections/vault/bookmarks/bookmark_entries.h"
#include "sections/vault/bookmarks/bookmark_list_model.h"
#include "sections/vault/bookmarks/bookmark_records.h"
#include "sections/vault/bookmarks/bookmark_services.h"
#include "sections/vault/browser/browser_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <stdexcept>

namespace {

// Builds the window's actions, menus and drop targets, decides when each action is enabled, and
// carries the commands out on the Bookmarks table of the shared dm. Writes run in transactions: a
// move or a paste is one for the whole batch, while a counted visit or a status answer has one for
// its row. The status check is a chain: CheckStatusOfSelected fills FCheckQueue, checkNext takes
// one address at a time and is called again by its answer, and finishStatusCheck ends it. The
// limit below is the largest selection that opens in tabs, itself included.
constexpr int kMaxOpenAll = 20;

// A missing data module counts as having no right, so updateCommands and AddBookmark can ask
// without testing dm first.
bool allowed(int Right) { return dm && dm->HasPermission(Right); }

bool foldersOpen() { return dm && dm->Folders && dm->Folders->GetActive(); }

// The table object can exist while it is closed, so its active state is tested as well as the
// pointer. checkNext and its answer ask this again, because the database may close while an
// address is being waited for.
bool bookmarksUsable() { return dm && dm->Connected() && dm->Bookmarks && dm->Bookmarks->GetActive(); }

// The action is owned by Owner and added to it, so its key works in Owner and in the widgets
// inside it. An empty Hint makes the caption the tooltip. buildCommands narrows the context
// afterwards for keys that belong to the list alone.
QAction* commandAction(QWidget* Owner, const char* Name, const QString& Caption, const QString& Hint,
                       const QKeySequence& Keys = {})
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    action->setToolTip(Hint.isEmpty() ? Caption : Hint);
    if (!Keys.isEmpty()) {
        action->setShortcut(Keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    Owner->addAction(action);
    return action;
}

// A visit counted in the bookmark's own row, as following its link counts it.
void countVisit(int Id)
{
    TVelmDBTable& table = *dm->Bookmarks;
    dm->StartTransaction();
    try {
        if (!table.Locate("id", TVariant::FromInteger(Id))) {
            // The transaction is already open when the row turns out to be gone, so this way out
            // has to close it too.
            dm->RollbackTransaction();
            return;
        }
        // flag3 holds the number of visits, so a stored 4 becomes 5. The count and LastVisit go
        // out in one Post and so cannot part.
        const int visits = table.GetAsInteger("flag3");
        table.Edit();
        table.SetAsInteger("flag3", visits + 1);
        table.SetAsDateTime("LastVisit", Now());
        if (!table.Post())
            throw std::runtime_error("The visit could not be counted.");
        dm->CommitTransaction();
    } catch (const std::exception&) {
        // After a refused Post the row is still being edited, so the edit is dropped before the
        // rollback.
        table.Cancel();
        dm->RollbackTransaction();
    }
}

// Keeps the local files among the dropped addresses. A web link, or no data at all, gives an empty
// list, which eventFilter takes as nothing for the links to accept.
QStringList droppedFiles(const QMimeData* Data)
{
    QStringList files;
    if (Data)
        for (const QUrl& url : Data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

}  // namespace

// ---- Building

void TBookmarksForm::buildCommands()
{
    // The actions come first because the menus, the popup and the toolbar below take them as they
    // are. List, Grid, pmList and tbList must exist before this runs, since they are used
    // untested; LinksList may be null.
    actAddBookmark = commandAction(this, "actAddBookmark", QStringLiteral("Add Bookmark"),
                                   QStringLiteral("Add a New Bookmark"), QKeySequence(QStringLiteral("Ctrl+N")));
    actDeleteBookmark = commandAction(this, "actDeleteBookmark", QStringLiteral("Delete Bookmark"),
                                      QStringLiteral("Delete Selected Bookmarks"), QKeySequence(Qt::Key_Delete));
    // Del belongs to the list: in the navigator it deletes the folder.
    actDeleteBookmark->setShortcutContext(Qt::WidgetShortcut);
    // With Qt::WidgetShortcut a key works when a widget holding the action has the focus itself,
    // so the action must be added to the list and to the cards; being on the window is not enough.
    List->addAction(actDeleteBookmark);
    Grid->addAction(actDeleteBookmark);
    actMoveBookmarks = commandAction(this, "actMoveBookmarks", QStringLiteral("Move to..."),
                                     QStringLiteral("Move selected Bookmarks to a different folder"),
                                     QKeySequence(QStringLiteral("Ctrl+M")));
    actCreateLinkTo = commandAction(this, "actCreateLinkTo", QStringLiteral("Link to..."),
                                    QStringLiteral("Link Selected Bookmark to a Different Record"),
                                    QKeySequence(QStringLiteral("Ctrl+L")));
    actOpenAllInBrowser = commandAction(this, "actOpenAllInBrowser", QStringLiteral("Open All Selected in zt-Browser"),
                                        QStringLiteral("Open All Selected in ztBrowser"));
    actCopyPlainURLs = commandAction(this, "actCopyPlainURLs", QStringLiteral("Copy Plain URLs"), QString(),
                                     QKeySequence(QStringLiteral("Ctrl+C")));
    // The list's and the cards' key: in the comments editor Ctrl+C copies text.
    actCopyPlainURLs->setShortcutContext(Qt::WidgetShortcut);
    List->addAction(actCopyPlainURLs);
    Grid->addAction(actCopyPlainURLs);
    actPastePlainURLs = commandAction(this, "actPastePlainURLs", QStringLiteral("Paste Plain URLs as New Records"),
                                      QString());
    actCheckStatus = commandAction(this, "actCheckStatus", QStringLiteral("Check Status of Bookmark"),
                                   QStringLiteral("Check the online status of the selected bookmarks"));
    // Ctrl+S is Save everywhere; the check keeps a key of its own.
    actCheckStatus->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+K")));
    actCheckStatus->setShortcutContext(Qt::WidgetShortcut);
    List->addAction(actCheckStatus);
    connect(actAddBookmark, &QAction::triggered, this, [this] { AddBookmark(); });
    connect(actDeleteBookmark, &QAction::triggered, this, [this] { DeleteBookmarks(); });
    connect(actMoveBookmarks, &QAction::triggered, this, [this] { MoveBookmarks(); });
    connect(actCreateLinkTo, &QAction::triggered, this, [this] { CreateLinkTo(); });
    connect(actOpenAllInBrowser, &QAction::triggered, this, [this] { OpenAllInBrowser(); });
    connect(actCopyPlainURLs, &QAction::triggered, this, [this] { CopyPlainURLs(); });
    connect(actPastePlainURLs, &QAction::triggered, this, [this] { PastePlainURLs(); });
    // One action starts and stops the check, which is why updateCommands keeps it enabled during a
    // check even when nothing is selected.
    connect(actCheckStatus, &QAction::triggered, this, [this] {
        if (StatusCheckRunning())
            StopStatusCheck();
        else
            CheckStatusOfSelected();
    });

    // The entries are the data module's own actions, not copies, so they run the module's
    // commands. A name for which the module gives no action is left out, and without dm the menu
    // stays empty.
    smAddOtherLinkedItem = new QMenu(QStringLiteral("Add Other Linked Item"), this);
    smAddOtherLinkedItem->setObjectName(QStringLiteral("smAddOtherLinkedItem"));
    for (const char* name : {"actAddLinkedNote", "actAddLinkedContact", "actAddLinkedAppointment", "actAddLinkedTask",
                             "actAddLinkedMail", "actAddLinkedBookmark", "actAddLinkedPassword", "actAddLinkedJournal",
                             "actAddLinkedMindscape", "actAddLinkedResource", "actAddLinkedTransaction",
                             "actAddLinkedFile", "actAddLinkedLocalFolder"})
        if (QAction* module = dm ? dm->Action(QString::fromLatin1(name)) : nullptr)
            smAddOtherLinkedItem->addAction(module);

    // File: the list's print, preview and export.
    auto* file = new QMenu(QStringLiteral("&File"), this);
    file->setObjectName(QStringLiteral("smBookmarksFile"));
    smPrintPreview = file->addMenu(QStringLiteral("Print Preview"));
    smPrint = file->addMenu(QStringLiteral("Print"));
    smExport = file->addMenu(QStringLiteral("Export"));
    connect(smPrintPreview->addAction(QStringLiteral("List of Bookmarks")), &QAction::triggered, this,
            [this] { PrintBookmarkList(0); });
    connect(smPrint->addAction(QStringLiteral("List of Bookmarks")), &QAction::triggered, this,
            [this] { PrintBookmarkList(1); });
    connect(smExport->addAction(QStringLiteral("List of Bookmarks to file...")), &QAction::triggered, this,
            [this] { ExportBookmarkList(); });
    // value(0) gives null for an empty menu bar, and Qt then appends, so File ends up first either
    // way.
    tbMainMenu()->insertMenu(tbMainMenu()->actions().value(0), file);
    buildImportCommands(file);

    // "&Bookmarks".
    smBookmarks = findChild<QMenu*>(QStringLiteral("smBookmarks"));
    // The menu is looked up by its object name and may be absent; the popup below is filled all
    // the same.
    if (smBookmarks) {
        QAction* first = smBookmarks->actions().value(0);
        smBookmarks->insertAction(first, actAddBookmark);
        smBookmarks->addAction(actDeleteBookmark);
        smBookmarks->addSeparator();
        smBookmarks->addAction(actMoveBookmarks);
        smBookmarks->addAction(actCreateLinkTo);
        smBookmarks->addMenu(smAddOtherLinkedItem);
        smBookmarks->addSeparator();
        smBookmarks->addAction(actOpenAllInBrowser);
        smBookmarks->addAction(actCopyPlainURLs);
        smBookmarks->addAction(actPastePlainURLs);
        smBookmarks->addAction(actCheckStatus);
    }
    for (QMenu* menu : {file})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateFrameActions(); });
    // The list's popup.
    QAction* first = pmList->actions().value(0);
    // The inserts below use the same first entry as their mark, so the commands stand in the order
    // written, above what the popup already held.
    pmList->insertAction(first, actAddBookmark);
    for (QAction* action : {actDeleteBookmark, actMoveBookmarks, actCreateLinkTo, actOpenAllInBrowser,
                            actCopyPlainURLs, actPastePlainURLs, actCheckStatus})
        pmList->insertAction(first, action);
    pmList->insertMenu(first, smAddOtherLinkedItem);
    pmList->insertSeparator(first);
    connect(pmList, &QMenu::aboutToShow, this, [this] { UpdateFrameActions(); });
    // The list toolbar.
    for (QAction* action : {actAddBookmark, actDeleteBookmark, actMoveBookmarks, actCheckStatus})
        tbList->addAction(action);

    // A card's link line opens its address, the visit counted.
    Grid->OnLaunchHyperLink = [this](TcgGridModel&, const QString& URL, TcgCellObject*, TcgCellData*) {
        if (!dm || URL.isEmpty())
            return;
        dm->OpenLink(URL, true);
        RefreshDetails();
    };
    FCheck = std::make_unique<TUrlStatusCheck>();
    // Dropped links on the list and the cards, dropped files on the links.
    for (QWidget* target : {static_cast<QWidget*>(List->viewport()), static_cast<QWidget*>(Grid),
                            static_cast<QWidget*>(LinksList ? LinksList->viewport() : nullptr)})
        if (target)
            acceptDrops(target);
}

void TBookmarksForm::acceptDrops(QWidget* Target)
{
    // Both calls are needed: without accepted drops Qt sends the widget no drag events, and
    // without the filter they would not come to eventFilter.
    Target->setAcceptDrops(true);
    Target->installEventFilter(this);
}

bool TBookmarksForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // During a status check this filter also sits on qApp and sees the events of all widgets, so
    // these two flags keep the drop branches to their targets.
    const bool links = LinksList && Watched == LinksList->viewport();
    const bool items = Watched == List->viewport() || Watched == Grid;
    if ((links || items) && (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove)) {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. The links want at
        // least one local file, the list and the cards an address or text; a drag that does not
        // fit goes on to the base class.
        auto* drag = static_cast<QDragMoveEvent*>(Event);
        const QMimeData* data = drag->mimeData();
        const bool takes = links ? !droppedFiles(data).isEmpty() : (data->hasUrls() || data->hasText());
        if (takes) {
            drag->acceptProposedAction();
            return true;
        }
    } else if ((links || items) && Event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(Event);
        const QMimeData* data = drop->mimeData();
        if (links) {
            const QStringList files = droppedFiles(data);
            if (!files.isEmpty() && dm)
                dm->LinkFilesToCurrentItem(files);
        } else {
            // An address in the drag goes before its text, and of several addresses the first is
            // taken. A link whose text is Home gets the title Home; when the text only repeats the
            // address the title stays empty. Without an address the trimmed text is used as one.
            QString url = data->hasUrls() && !data->urls().isEmpty() ? data->urls().first().toString()
                                                                      : data->text().trimmed();
            QString title;
            // A link dragged from a page carries its text as the title.
            if (data->hasUrls() && data->hasText() && data->text().trimmed() != url)
                title = data->text().trimmed();
            if (!url.isEmpty())
                DropLink(url, title);
        }
        drop->acceptProposedAction();
        return true;
    } else if (Event->type() == QEvent::KeyPress && StatusCheckRunning() &&
               static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
        // Returning true ends the key here, so the Escape that stops the check does not also act
        // on the widget with the focus.
        StopStatusCheck();
        return true;
    }
    return TItemSectionForm::eventFilter(Watched, Event);
}

// ---- Update rules

void TBookmarksForm::updateCommands()
{
    // Before buildCommands has run there is nothing to update; the first action it makes stands
    // for all of them.
    if (!actAddBookmark)
        return;
    const bool folder = NavTree->FocusedNode() != nullptr;
    const bool focused = List->currentIndex().isValid();
    const int selected = int(SelectedRows().size());
    actAddBookmark->setEnabled(folder && allowed(kAddBookmarks));
    // Deleting and linking go by the current row, moving and copying by the number of selected
    // rows.
    actDeleteBookmark->setEnabled(focused && allowed(kDeleteBookmarks));
    actMoveBookmarks->setEnabled(selected > 0 && allowed(kEditBookmarks));
    actCreateLinkTo->setEnabled(focused && CurrentItemId() > 0 && allowed(kEditBookmarks));
    // With 1 or 21 rows selected the action is hidden, with 2 to 20 it shows. Enabled follows
    // visible, so a hidden action cannot be triggered.
    const bool openAll = LaunchURLsInOwnBrowser() && selected >= 2 && selected <= kMaxOpenAll;
    actOpenAllInBrowser->setVisible(openAll);
    actOpenAllInBrowser->setEnabled(openAll);
    actCopyPlainURLs->setEnabled(selected > 0);
    actPastePlainURLs->setEnabled(folder && allowed(kAddBookmarks));
    actCheckStatus->setEnabled(StatusCheckRunning() || (selected > 0 && allowed(kEditBookmarks)));
}

void TBookmarksForm::NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node)
{
    // After the base class has handled the change, the folder is noted in dm, where PasteUrlsText
    // reads it. A node without data leaves the folder noted before.
    TItemSectionForm::NavigatorNodeChanged(Tree, Node);
    if (dm && Node && Node->Data()) {
        dm->CurrentBookmarkFolderId = Node->Data()->Id;
        dm->CurrentBookmarkFolderName = Node->Data()->Name;
    }
}

// ---- The commands

void TBookmarksForm::AddBookmark()
{
    if (!NavTree->FocusedNode() || !allowed(kAddBookmarks) || !dm)
        return;
    if (const TNavNode* node = NavTree->FocusedNode(); node && node->Data()) {
        dm->CurrentBookmarkFolderId = node->Data()->Id;
        dm->CurrentBookmarkFolderName = node->Data()->Name;
    }
    // The action triggered here is the data module's, not this window's one of the same name,
    // which would only call this method again. trigger() does nothing on a disabled action, so the
    // module's commands are updated first, for the folder just set.
    dm->UpdateItemCommands();
    if (QAction* add = dm->Action(QStringLiteral("actAddBookmark")))
        add->trigger();
}

void TBookmarksForm::DeleteBookmarks()
{
    if (!dm || !NavTree->FocusedNode() || !bookmarksUsable() || !allowed(kDeleteBookmarks))
        return;
    // The function passed in gives the question for the number of rows: 1 has a text of its own,
    // and 3 is written into the plural one. The details are read again only if something was
    // deleted.
    const bool deleted = DeleteSelectedItems(
        *dm->Bookmarks,
        [](int Count) {
            return Count == 1 ? QStringLiteral("Are you sure you want to delete the selected URL? Once deleted, you "
                                               "will not be able to retrieve the data.")
                              : QStringLiteral("Are you sure you want to delete all the %1 selected URLs? Once "
                                               "deleted, you will not be able to retrieve these URLs.")
                                    .arg(Count);
        },
        QStringLiteral("&Cancel"));
    if (deleted)
        RefreshDetails();
}

void TBookmarksForm::MoveBookmarks()
{
    if (!dm || !bookmarksUsable() || !NavTree->FocusedNode() || !List->currentIndex().isValid() ||
        !allowed(kEditBookmarks))
        return;
    // The folder is chosen before the transaction starts, so none is held open while the user
    // decides. A negative id means that no folder was chosen, and nothing moves.
    const int target = dm->ChooseFolder(TFolderType(kBookmarkTopFolderType), -1, TFolderType(kBookmarkFolderType));
    if (target < 0)
        return;
    TVelmDBTable& table = *dm->Bookmarks;
    dm->StartTransaction();
    try {
        for (int id : SelectedItemIds()) {
            // A bookmark that is no longer in the table is passed over and the rest still move. A
            // refused Post is different: it throws, and the rollback undoes the moves already
            // made.
            if (id <= 0 || !table.Locate("id", TVariant::FromInteger(id)))
                continue;
            table.Edit();
            table.SetAsInteger("FolderId", target);
            if (!table.Post())
                throw std::runtime_error("The bookmarks could not be moved.");
        }
        if (!dm->CommitTransaction())
            throw std::runtime_error("The bookmarks could not be moved.");
    } catch (const std::exception& failure) {
        table.Cancel();
        dm->RollbackTransaction();
        DynaMessOK(mkError, QString::fromUtf8(failure.what()));
    }
    // Either the navigator goes to the destination and shows its bookmarks, or this folder's list
    // is read again so that the moved ones leave it.
    if (dm->Options.FocuseDestinationFolderAfterDD)
        dm->SelectNodeById(NavTree, target);
    else
        ReloadItemList();
    NavTree->viewport()->update();
    RefreshDetails();
}

void TBookmarksForm::CreateLinkTo()
{
    if (!dm || !foldersOpen() || CurrentItemId() <= 0 || !allowed(kEditBookmarks))
        return;
    if (dm->ChooseAndLinkItem(kBookmarkLinkType, CurrentItemId()))
        dm->RefreshAllRelatedLinks();
    RefreshDetails();
}

void TBookmarksForm::OpenAllInBrowser()
{
    const std::vector<int> rows = SelectedRows();
    if (!dm || !NavTree->FocusedNode() || !bookmarksUsable() || rows.size() < 2 || rows.size() > size_t(kMaxOpenAll) ||
        !FBrowser)
        return;
    if (FLayout != 2)
        RecordTabs->SetTabIndex(3);
    for (int row : rows) {
        TBookmarkNodeData* entry = FModel->EntryAt(row);
        if (!entry || entry->Id <= 0 || entry->URL.isEmpty())
            continue;
        // The visit is written to the table and then repeated in the list's entry, so the row
        // shows the new count without a reload. Rows without an id or an address were skipped
        // above and open no tab.
        countVisit(entry->Id);
        entry->LastVisit = Now();
        ++entry->Flag3;
        FModel->RowChanged(row);
        // A new tab is made before each Navigate, so that every address gets its own: 20 usable
        // rows add 20 tabs.
        FBrowser->actNewTab->trigger();
        FBrowser->Navigate(entry->URL);
    }
    RefreshDetails();
}

void TBookmarksForm::CopyPlainURLs()
{
    QStringList urls;
    for (int row : SelectedRows())
        if (const TBookmarkNodeData* entry = FModel->EntryAt(row); entry && !entry->URL.isEmpty())
            urls << entry->URL;
    // When no selected row has an address, the clipboard keeps what it held. The line break stands
    // between addresses, with none after the last.
    if (!urls.isEmpty())
        QApplication::clipboard()->setText(urls.join(QStringLiteral("\r\n")));
}

void TBookmarksForm::PastePlainURLs() { PasteUrlsText(QApplication::clipboard()->text()); }

void TBookmarksForm::PasteUrlsText(const QString& Text)
{
    if (!dm || !NavTree->FocusedNode() || !bookmarksUsable() || !allowed(kAddBookmarks))
        return;
    const QString noText = QStringLiteral("There is no usable text on the clipboard.");
    bool usable = false;
    // Splitting comes before the transaction, so text without a usable address ends in the message
    // and the database is not touched.
    const QStringList lines = SplitPastedUrls(Text, &usable);
    if (!usable || lines.isEmpty()) {
        DynaMessOK(mkError, noText);
        return;
    }
    // The folder noted in dm is preferred; while none is noted, the id being 0 or less, the
    // focused node's folder is used.
    const int folder = dm->CurrentBookmarkFolderId > 0 ? dm->CurrentBookmarkFolderId : NavTree->FocusedNode()->Data()->Id;
    int last = 0;
    // One transaction for the whole paste; a failure leaves nothing added.
    dm->StartTransaction();
    try {
        for (const QString& line : lines) {
            TNewBookmark bookmark = NewBookmarkDefaults(TBookmarkCreator::Paste, folder);
            // Address and title are each cut to 250 characters, but the site name is taken from
            // the whole line, before the cut.
            bookmark.URL = line.left(250);
            bookmark.Title = SiteNameFromUrl(line).left(250);
            last = AddBookmarkRow(*dm, bookmark);
        }
        if (!dm->CommitTransaction())
            throw std::runtime_error("The bookmarks could not be written.");
    } catch (const std::exception& failure) {
        dm->RollbackTransaction();
        DynaMessOK(mkError, QStringLiteral("The addresses were not added.\r\n\r\n") + QString::fromUtf8(failure.what()));
        ReloadItemList();
        return;
    }
    // After three pasted lines the third row becomes the current item. Its id is set before the
    // reload, and the row is looked up afterwards, because the list does not hold it until then.
    SetCurrentItemId(last);
    dm->LastAddedBookmarkId = last;
    ReloadItemList();
    dm->LocateBookmarkNode(List, last);
    RefreshDetails();
}

void TBookmarksForm::DropLink(const QString& URL, const QString& Title)
{
    if (!dm || URL.isEmpty())
        return;
    // Nothing is added to the table here: the address and title wait in dm until the timer runs,
    // and dm is tested again there because it may be gone by then.
    dm->PendingBookmarkURL = URL;
    dm->PendingBookmarkTitle = Title;
    // After the drop has ended, as the window's own message would.
    QTimer::singleShot(0, this, [] {
        if (dm)
            AddBookmarkFromBrowser(*dm, dm->PendingBookmarkURL, dm->PendingBookmarkTitle, 0);
    });
}

// ---- The status check

bool TBookmarksForm::StatusCheckRunning() const { return FCheck && (FCheck->Running() || !FCheckQueue.empty()); }

void TBookmarksForm::CheckStatusOfSelected()
{
    if (!dm || !foldersOpen() || !NavTree->FocusedNode() || !bookmarksUsable() || !allowed(kEditBookmarks) ||
        StatusCheckRunning())
        return;
    // Ids are queued, not row numbers, so the check does not depend on the list keeping its order;
    // checkNext finds the row afresh. Entries without a valid id are left out and do not count in
    // the total.
    FCheckQueue.clear();
    for (int id : SelectedItemIds())
        if (id > 0)
            FCheckQueue.push_back(id);
    FCheckTotal = int(FCheckQueue.size());
    FCheckDone = 0;
    // An empty queue leaves before the filter goes on qApp, since it is finishStatusCheck that
    // takes it off again.
    if (FCheckQueue.empty())
        return;
    // Escape anywhere in the window stops the check.
    qApp->installEventFilter(this);
    repaint();
    checkNext();
}

void TBookmarksForm::checkNext()
{
    // Each call starts at most one request, and its answer calls this method again, so the
    // addresses go one after another. The chain ends when the queue is empty or the database has
    // closed.
    if (FCheckQueue.empty() || !bookmarksUsable()) {
        finishStatusCheck();
        return;
    }
    const int id = FCheckQueue.front();
    // The id leaves the queue before its request starts, so during the last address only
    // FCheck->Running() keeps StatusCheckRunning true.
    FCheckQueue.erase(FCheckQueue.begin());
    const int row = FModel->RowOfId(id);
    const TBookmarkNodeData* entry = row >= 0 ? FModel->EntryAt(row) : nullptr;
    QString url = entry ? entry->URL : QString();
    // An address without a scheme, such as host:8080/page, is checked over http. Only this local
    // copy changes; the stored address keeps its form.
    if (!url.contains(QStringLiteral("://")))
        url.prepend(QStringLiteral("http://"));
    StatusBarCaption()->setText(QStringLiteral("Checking %1 of %2").arg(FCheckDone + 1).arg(FCheckTotal));
    // Taken before the request, so an answer that comes late is still stored with the moment its
    // check began.
    const TDateTime attempt = Now();
    FCheck->Start(url, [this, id, attempt](int Status) {
        // The row's own transaction: an answer is kept even if a later one fails.
        TVelmDBTable* table = bookmarksUsable() ? dm->Bookmarks.get() : nullptr;
        if (table) {
            dm->StartTransaction();
            try {
                if (table->Locate("id", TVariant::FromInteger(id))) {
                    table->Edit();
                    table->SetAsInteger("Status", Status);
                    table->SetAsDateTime("LastCheck", attempt);
                    if (!table->Post())
                        throw std::runtime_error("The status could not be written.");
                }
                dm->CommitTransaction();
            } catch (const std::exception&) {
                table->Cancel();
                dm->RollbackTransaction();
            }
        }
        // The row is searched again by id, because the list may have changed during the wait. If
        // the bookmark is no longer listed, its answer still counts.
        const int row = FModel->RowOfId(id);
        if (TBookmarkNodeData* entry = row >= 0 ? FModel->EntryAt(row) : nullptr) {
            entry->Status = Status;
            entry->LastCheck = attempt;
            FModel->RowChanged(row);
        }
        ++FCheckDone;
        // Called before checkNext, so a listener still finds the caption of the address just
        // answered, for example Checking 1 of 3.
        if (OnStatusChecked)
            OnStatusChecked(id, Status);
        checkNext();
    });
}

void TBookmarksForm::StopStatusCheck()
{
    if (!FCheck)
        return;
    // The request under way is dropped and the rest of the queue with it. That request is not
    // counted in FCheckDone, which grows with answers only.
    FCheck->Cancel();
    FCheckQueue.clear();
    finishStatusCheck();
}

void TBookmarksForm::finishStatusCheck()
{
    // Undoes the installEventFilter of CheckStatusOfSelected. Both a completed and a stopped check
    // come through here.
    qApp->removeEventFilter(this);
    FCheckQueue.clear();
    // Stopped during the second of three addresses, FCheckDone is 1 and the caption reads Checked
    // 1 of 3; stopped. With all three answered the counts are equal and the word is left out.
    StatusBarCaption()->setText(FCheckDone < FCheckTotal
                                    ? QStringLiteral("Checked %1 of %2; stopped").arg(FCheckDone).arg(FCheckTotal)
                                    : QStringLiteral("Checked %1 of %2").arg(FCheckDone).arg(FCheckTotal));
    List->viewport()->update();
    Grid->update();
    RefreshDetails();
    // Runs after the queue is cleared, because the rule for actCheckStatus asks
    // StatusCheckRunning.
    UpdateFrameActions();
    if (OnStatusCheckDone)
        OnStatusCheckDone();
}

// ---- Printing and export

void TBookmarksForm::PrintBookmarkList(int Mode)
{
    // buildCommands passes 0 from the preview menu and 1 from the print menu.
    if (dm)
        dm->PrintTreeList(List, Mode);
}

void TBookmarksForm::ExportBookmarkList()
{
    if (dm)
        dm->CallExportTreeListToCSV(List, dm->sd.FilterIndex);
}
