// The mail window's record tabs beside "&Message" (see mails_form.h): the
// related links of the current message ("All &Related Links", item kind
// 51000) with the files dropped on them, the embedded browser ("Bro&wser")
// whose tabs are kept under "Mailer", the strip's pop-up that hides tabs
// and moves the strip, and the two commands that reach other items: "Link
// to..." and "Import from Outlook...". The links list, its menu and its
// drops are the data module's (Tdm::SetUpRelatedLinksList); the browser is
// the program's own panel (TBrowserForm).
#include "sections/mail/window/mails_form.h"
#include "sections/mail/window/mails_form_links.h"

#include "app/datamodule/dm.h"
#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/window_helpers.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/folders/folders.h"
#include "foundation/settings/velm_registry.h"
#include "sections/finance/frame/list_layout.h"
#include "sections/finance/frame/record_tabs.h"
#include "sections/mail/dbx/dbx_reader.h"
#include "sections/mail/import/mail_file_import.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/vault/browser/browser_form.h"

#include <QAction>
#include <QFileInfo>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QPointer>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>

namespace {

// Builds the three record pages beside the message list, fills the one in front and moves the
// strip that switches them. The constants below serve as item indexes in TabItems and as page
// indexes in RecordPages, while the strip's TabIndex counts positions: TabMap turns a position
// into an item, TabPos an item into a position. A tab change arrives in RecordTabsChange, a
// message id in ShowRecordTabFor, and both fill the page through ShowMessagePreview or
// ShowRelatedLinks. FRecordTabsQuiet lets a tab change bring a page forward without filling it.
// The pages must be built before the settings are loaded, because loading touches the strip and
// the links list.
constexpr int kMessageTab = 0;
constexpr int kLinksTab = 1;
constexpr int kBrowserTab = 2;
constexpr int kAddRelatedLinksRight = 23;
const QString kMailerBrowserTabs = QStringLiteral("Mailer");
const QString kMailLinksList = QStringLiteral("vstMailLinks");

} // namespace

// Anything below 1 gives the plain caption, so a negative count reads like zero; 12 gives "All
// &Related Links (12)".
QString MailLinksTabCaption(int LinkCount)
{
    if (LinkCount < 1)
        return QStringLiteral("All &Related Links");
    return QStringLiteral("All &Related Links (%1)").arg(LinkCount);
}

// Starts from the defaults of the struct, which are the top position, and changes only what
// differs, so 0 and a number such as 7 give the same result. The panel size of 24 and strip size
// of 19 hold for every position: at the top, an offset of 4 plus 19 makes 23 and stays inside the
// panel.
TRecordTabsPlacement RecordTabsPlacement(int Position)
{
    TRecordTabsPlacement placement;
    switch (Position) {
    // At the bottom the strip starts at the panel's upper edge, which is the edge next to the
    // pages.
    case 1: placement.StripTop = 0; break;
    // Left and right share one placement; the side itself is decided by the position number handed
    // to PlaceRecordTabs.
    case 2:
    case 3:
        placement.Horizontal = false;
        placement.StripTop = 2;
        placement.ToolbarVisible = false;
        break;
    default: break;
    }
    return placement;
}

// ---- Building

void TMailsForm::buildRecordTabPages(QBoxLayout* DetLayout, QWidget* MessagePage)
{
    PanelTab1 = MessagePage;
    // The "&Message" item must already be in the strip: the two items added here have to become 1
    // and 2, the values of kLinksTab and kBrowserTab.
    RecordTabs->TabItems()->Add()->SetCaption(MailLinksTabCaption(0));
    RecordTabs->TabItems()->Add()->SetCaption(QStringLiteral("Bro&wser"));
    RecordTabs->TabItems()->Items(kBrowserTab)->SetVisible(true);

    tbRecordTabsToolbar = new QToolBar(PanelRecordTabs);
    tbRecordTabsToolbar->setObjectName(QStringLiteral("tbRecordTabsToolbar"));
    tbRecordTabsToolbar->setIconSize(QSize(16, 16));
    tbRecordTabsToolbar->setMovable(false);
    if (auto* tabsLayout = qobject_cast<QBoxLayout*>(PanelRecordTabs->layout()))
        tabsLayout->addWidget(tbRecordTabsToolbar);

    PanelTab2 = new QWidget(PanelMailsDet);
    PanelTab2->setObjectName(QStringLiteral("PanelTab2"));
    auto* linksLayout = new QVBoxLayout(PanelTab2);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    vstMailLinks = new TRelatedLinksList(PanelTab2);
    vstMailLinks->setObjectName(kMailLinksList);
    linksLayout->addWidget(vstMailLinks);
    if (dm)
        dm->SetUpRelatedLinksList(vstMailLinks);
    // Whoever fills or thins the list (a new link, a removed one, a drop),
    // the caption counts the current message's links again.
    auto recount = [this] {
        if (dm)
            UpdateLinksTabCaption(dm->DatabaseState.CurrentMailID);
    };
    connect(vstMailLinks->model(), &QAbstractItemModel::modelReset, this, recount);
    connect(vstMailLinks->model(), &QAbstractItemModel::rowsRemoved, this, recount);

    PanelBrowser = new QWidget(PanelMailsDet);
    PanelBrowser->setObjectName(QStringLiteral("PanelBrowser"));
    // Created without a parent; PlaceInto puts it into PanelBrowser.
    FBrowser = new TBrowserForm;
    FBrowser->setObjectName(QStringLiteral("MailerBrowser"));
    FBrowser->PlaceInto(PanelBrowser);

    RecordPages = new QStackedWidget(PanelMailsDet);
    RecordPages->setObjectName(QStringLiteral("RecordPages"));
    // The order of the pages must match kMessageTab, kLinksTab and kBrowserTab, since
    // RecordTabsChange passes the item index straight to setCurrentIndex.
    RecordPages->addWidget(PanelTab1);
    RecordPages->addWidget(PanelTab2);
    RecordPages->addWidget(PanelBrowser);
    DetLayout->addWidget(RecordPages, 1);

    // The strip reports a position, which differs from the item index once a tab before it is
    // hidden, hence TabMap. The handler uses RecordPages and is therefore set after the stack is
    // filled. Its bool argument is left alone.
    RecordTabs->OnChange = [this](TvelmTabset* Tabs, int NewTab, bool&) { RecordTabsChange(Tabs->TabMap(NewTab)); };
    SetRecordTabsPosition(0);
}

// Makes the actions first, because the menus and the closing updateRecordTabCommands use them all.
// The main menu and the message list must exist by then. A main menu entry that is not found by
// its object name is skipped, and the actions still belong to the window.
void TMailsForm::buildRecordTabCommands()
{
    auto make = [this](const char* Name, const QString& Caption, const QString& Keys) {
        auto* action = new QAction(Caption, this);
        action->setObjectName(QString::fromLatin1(Name));
        if (!Keys.isEmpty()) {
            action->setShortcut(QKeySequence(Keys));
            // The shortcut works only while the focus is in this window or one of its children,
            // which is why the action is also added to the window itself below.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(action);
        return action;
    };
    actCreateLinkTo = make("actCreateLinkTo", QStringLiteral("Link to..."), QStringLiteral("Ctrl+L"));
    actImportFromOutlook = make("actImportFromOutlook", QStringLiteral("Import from Outlook..."), {});
    connect(actCreateLinkTo, &QAction::triggered, this, [this] { actCreateLinkToExecute(); });
    connect(actImportFromOutlook, &QAction::triggered, this, [this] { actImportFromOutlookExecute(); });
    actImportEMLFromFile = make("actImportEMLFromFile", QStringLiteral("Import EML from File..."), {});
    actImportFromOutlookExpress =
        make("actImportFromOutlookExpress", QStringLiteral("Import from Outlook Express..."), {});
    connect(actImportEMLFromFile, &QAction::triggered, this, [this] { actImportEMLFromFileExecute(); });
    connect(actImportFromOutlookExpress, &QAction::triggered, this, [this] { actImportFromOutlookExpressExecute(); });

    if (QMenu* messages = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smMessages"))) {
        messages->addSeparator();
        messages->addAction(actCreateLinkTo);
        connect(messages, &QMenu::aboutToShow, this, [this] { updateRecordTabCommands(); });
    }
    if (QMenu* file = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smFile"))) {
        auto* import = new QMenu(QStringLiteral("Import"), file);
        import->setObjectName(QStringLiteral("smMailImport"));
        import->addAction(actImportEMLFromFile);
        import->addAction(actImportFromOutlookExpress);
        import->addAction(actImportFromOutlook);
        // The Import submenu goes in front of the entry named "actImportExport". When there is
        // none, insertMenu gets a null action and appends the submenu at the end.
        const QList<QAction*> items = file->actions();
        const auto wizard = std::find_if(items.begin(), items.end(), [](const QAction* Item) {
            return Item->objectName() == QLatin1String("actImportExport");
        });
        file->insertMenu(wizard == items.end() ? nullptr : *wizard, import);
        connect(file, &QMenu::aboutToShow, this, [this] { updateRecordTabCommands(); });
    }
    vstMailsList->addAction(actCreateLinkTo);

    // The strip's pop-up.
    pmRecordTabs = new QMenu(this);
    pmRecordTabs->setObjectName(QStringLiteral("pmRecordTabs"));
    SpTBXSubmenuItem7 = pmRecordTabs->addMenu(QStringLiteral("Show or Hide Record Tabs"));
    SpTBXSubmenuItem7->setObjectName(QStringLiteral("SpTBXSubmenuItem7"));
    // Filled anew at each opening, because the captions carry link counts and tabs may have been
    // hidden since the last time.
    connect(SpTBXSubmenuItem7, &QMenu::aboutToShow, this,
            [this] { FillShowHideTabsMenu(SpTBXSubmenuItem7, RecordTabs); });
    QMenu* position = pmRecordTabs->addMenu(QStringLiteral("Record Tabs Position"));
    position->setObjectName(QStringLiteral("smRecordTabsPosition"));
    const char* positions[] = {"Top", "Bottom", "Left", "Right"};
    for (int tag = 0; tag < 4; ++tag) {
        QAction* item = position->addAction(QString::fromLatin1(positions[tag]));
        // The tag is the position number SetRecordTabsPosition takes, so the order of the names
        // above must stay 0 top, 1 bottom, 2 left, 3 right.
        item->setProperty("Tag", tag);
        // Only Top and Bottom are offered. Left and Right stay in the menu unseen, and
        // SetRecordTabsPosition still accepts 2 and 3.
        item->setVisible(tag < 2);
        connect(item, &QAction::triggered, this, [this, tag] { SetRecordTabsPosition(tag); });
    }
    // Both the panel and the strip lying on it need the handler, and the click point is mapped
    // from whichever of them received it.
    for (QWidget* widget : {PanelRecordTabs, static_cast<QWidget*>(RecordTabs)}) {
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, widget](const QPoint& At) { pmRecordTabs->popup(widget->mapToGlobal(At)); });
    }
    if (dm)
        dm->ActionUpdates.push_back([window = QPointer<TMailsForm>(this)] {
            if (window)
                window->updateRecordTabCommands();
        });
    updateRecordTabCommands();
}

// Rights decide whether a command is visible, the selection whether it is enabled. A user who may
// add links but has no row focused sees "Link to..." greyed out. Without a data module both rights
// come out false, and the short-circuit keeps dm from being dereferenced.
void TMailsForm::updateRecordTabCommands()
{
    const bool signedIn = dm && dm->SignedIn();
    const bool link = signedIn && dm->HasPermission(kAddRelatedLinksRight);
    actCreateLinkTo->setVisible(link);
    actCreateLinkTo->setEnabled(link && focusedRow() && dm->DatabaseState.CurrentMailID >= 0);
    const bool import = signedIn && dm->HasRight(QStringLiteral("Import"));
    // An import needs a target folder, so a node must be focused in the tree and the folders table
    // open.
    const bool target = import && vstMailsTree->FocusedNode() && TableOpen(dm->Folders);
    for (QAction* action : {actImportFromOutlook, actImportEMLFromFile, actImportFromOutlookExpress}) {
        action->setVisible(import);
        action->setEnabled(target);
    }
}

// ---- The tabs

void TMailsForm::RecordTabsChange(int Tab)
{
    // An index outside the three pages, such as -1, is dropped before it reaches Items.
    if (Tab < kMessageTab || Tab > kBrowserTab)
        return;
    PanelRecordTabs->setProperty("Tag", RecordTabs->TabItems()->Items(Tab)->TabPos());
    RecordPages->setCurrentIndex(Tab);
    // The page is already in front at this point; quiet mode leaves out only the filling. Whoever
    // sets the flag either fills the page itself, as ShowRecordTabFor does, or has nothing to list
    // yet.
    if (FRecordTabsQuiet || !dm)
        return;
    const int current = dm->DatabaseState.CurrentMailID;
    // The browser page does not depend on the message, so that tab has nothing to fill here.
    if (Tab == kMessageTab)
        ShowMessagePreview(current);
    else if (Tab == kLinksTab)
        dm->ShowRelatedLinks(vstMailLinks, current, ltMail);
}

// Shows a message in whichever tab ends up in front. With the automatic switch on and the links
// tab in front, the strip first moves to "&Message" quietly, then the preview is filled once with
// MailId. Without the quiet flag RecordTabsChange would fill it as well, from the data module's
// current id.
void TMailsForm::ShowRecordTabFor(int MailId)
{
    const int messagePosition = RecordTabs->TabItems()->Items(kMessageTab)->TabPos();
    if (actAutoSwitchToMailMessageTab->isChecked() && RecordTabs->TabIndex() != messagePosition) {
        FRecordTabsQuiet = true;
        RecordTabs->SetTabIndex(messagePosition);
        FRecordTabsQuiet = false;
    }
    // Read after the possible switch above, so that the page now in front is the one filled.
    const int tab = RecordTabs->TabMap(RecordTabs->TabIndex());
    if (tab == kMessageTab)
        ShowMessagePreview(MailId);
    else if (tab == kLinksTab && dm)
        dm->ShowRelatedLinks(vstMailLinks, MailId, ltMail);
    UpdateLinksTabCaption(MailId);
    updateRecordTabCommands();
}

// Counts the links of the message and writes them into the tab's caption. A failed count or a
// missing data module counts as 0.
void TMailsForm::UpdateLinksTabCaption(int MailId)
{
    TTabCollection* tabs = RecordTabs->TabItems();
    // The links item may not have been added yet; with "&Message" alone the count is 1 and there
    // is no caption to set.
    if (tabs->Count() <= kLinksTab)
        return;
    int count = 0;
    try {
        count = dm ? dm->CountLinks(MailId, ltMail) : 0;
    } catch (const std::exception&) {
        // A count the engine cannot give leaves the plain caption.
    }
    const QString caption = MailLinksTabCaption(count);
    if (tabs->Items(kLinksTab)->Caption() != caption)
        tabs->Items(kLinksTab)->SetCaption(caption);
}

// A position outside 0 to 3 leaves the strip where it is, unlike RecordTabsPlacement, which reads
// it as top. The insets and the strip's size are set after PlaceRecordTabs, so the values from the
// placement table are the ones that last.
void TMailsForm::SetRecordTabsPosition(int Position)
{
    if (Position < 0 || Position > 3)
        return;
    auto* detLayout = qobject_cast<QBoxLayout*>(PanelMailsDet->layout());
    PlaceRecordTabs(detLayout, PanelRecordTabs, RecordTabs, tbRecordTabsToolbar, Position);
    const TRecordTabsPlacement placement = RecordTabsPlacement(Position);
    if (auto* tabsLayout = qobject_cast<QBoxLayout*>(PanelRecordTabs->layout())) {
        // For position 3 the margins are 2 left, 2 top and 2 right; with the strip's width of 19
        // that makes 23 of the panel's 24.
        tabsLayout->setContentsMargins(placement.StripLeft, placement.StripTop, placement.Horizontal ? 8 : 2, 0);
        tabsLayout->setAlignment(RecordTabs, placement.Horizontal ? Qt::AlignTop : Qt::AlignLeft);
    }
    // The dimension fixed by the former position has to be released first. A strip that was 19
    // high at the top would otherwise stay 19 high at the side, where its length runs downwards.
    if (placement.Horizontal) {
        RecordTabs->setMinimumWidth(0);
        RecordTabs->setMaximumWidth(QWIDGETSIZE_MAX);
        RecordTabs->setFixedHeight(placement.StripSize);
    } else {
        RecordTabs->setMinimumHeight(0);
        RecordTabs->setMaximumHeight(QWIDGETSIZE_MAX);
        RecordTabs->setFixedWidth(placement.StripSize);
    }
    FRecordTabsPosition = Position;
}

// ---- Commands

void TMailsForm::actCreateLinkToExecute()
{
    if (!dm || !dm->Folders || !dm->Folders->GetActive() || !vstMailsTree->FocusedNode())
        return;
    // Read once, so that the link and the caption concern the same message whatever happens while
    // the choosing dialog is open.
    const int current = dm->DatabaseState.CurrentMailID;
    if (current < 0)
        return;
    if (dm->ChooseAndLinkItem(ltMail, current)) {
        dm->RefreshAllRelatedLinks();
        UpdateLinksTabCaption(current);
    }
}

namespace {

// The chosen files of the data module's open dialog for an import; empty
// when cancelled.
QStringList chooseImportFiles(const QString& Title, const QString& Extension, const QString& Filter)
{
    // Callers must have checked dm. The dialog is shared by the data module, so each property this
    // import depends on is set here and not assumed from its last use.
    TFileDialog& dialog = dm->od;
    dialog.Title = Title;
    // The program folder is only the starting point; after a choice the folder of the first chosen
    // file is kept for the next time.
    if (dialog.InitialDir.isEmpty())
        dialog.InitialDir = ProgramFolder();
    dialog.DefaultExt = Extension;
    dialog.Filter = Filter;
    dialog.FilterIndex = 1;
    // Cleared so that names from an earlier use are not taken for this choice.
    dialog.FileName.clear();
    dialog.Files.clear();
    dialog.AllowMultiSelect = true;
    dialog.FileMustExist = true;
    dialog.PathMustExist = true;
    const bool chosen = dialog.Execute();
    // Switched back before the result is looked at, so a cancelled dialog also leaves single
    // selection behind for its other users.
    dialog.AllowMultiSelect = false;
    if (!chosen)
        return {};
    // A single name may arrive in FileName alone. The fallback also guarantees at least one entry,
    // which front() below needs.
    QStringList files = dialog.Files.isEmpty() ? QStringList{dialog.FileName} : dialog.Files;
    dialog.InitialDir = QFileInfo(files.front()).absolutePath();
    return files;
}

}  // namespace

// Returns false for a missing file, a closed mail table or a std::exception from the import, so
// one bad file does not end the caller's loop over the others.
bool TMailsForm::ImportEMLFile(int FolderId, const QString& FileName)
{
    if (!dm || !QFileInfo::exists(FileName) || !TableOpen(dm->EmailList) || !TableOpen(dm->EmailBody))
        return false;
    try {
        return ImportEmlMessage(*dm, FolderId, FileName);
    } catch (const std::exception&) {
        return false;
    }
}

// Imports the messages of one folder file and reports through the status bar. A file that does not
// exist is passed over silently, one that exists but cannot be opened is named in a message box.
void TMailsForm::ImportDbxFile(int FolderId, const QString& FileName)
{
    if (!dm || !QFileInfo::exists(FileName))
        return;
    const QString name = QFileInfo(FileName).fileName();
    const mail::dbx::FileDbxSource source(FileName.toStdString());
    if (!source.IsOpen()) {
        DynaMessOK(mkError, QStringLiteral("The file %1 cannot be opened.").arg(FileName));
        return;
    }
    tbStatusBar()->showMessage(QStringLiteral("Attempting to add Mails from ") + name);
    // Paints at once instead of waiting for the event loop, because the import starts within this
    // same call.
    repaint();
    const TMailImportCount count = ImportDbxMessages(*dm, FolderId, source, [this, &name](int64_t Done, int64_t Total) {
        // Only every tenth count is shown: for 25 messages 10 and 20 qualify, and the closing line
        // gives the total.
        if (Done > 0 && Done % 10 == 0)
            tbStatusBar()->showMessage(QStringLiteral("Import in progress..... %1: %2 item(s) out of %3 have been added.")
                                           .arg(name)
                                           .arg(Done)
                                           .arg(Total));
        return true;
    });
    // Reports the number stored as the import returned it, not the number the file holds.
    tbStatusBar()->showMessage(
        QStringLiteral("Import finished. %1: %2 item(s) were added.").arg(name).arg(count.Stored));
}

// The folder id is taken before the dialog opens, so the files go to the folder focused when the
// command began. A cancelled dialog gives an empty list: nothing is imported and the folder is not
// listed again. Otherwise the node is activated once, after the last file.
void TMailsForm::actImportEMLFromFileExecute()
{
    TNavNode* node = vstMailsTree->FocusedNode();
    if (!dm || !node || !TableOpen(dm->Folders) || !TableOpen(dm->EmailList))
        return;
    const int folder = node->Data()->Id;
    const QStringList files = chooseImportFiles(QStringLiteral("Velm Zentavo  - Email Message Import File"),
                                                QStringLiteral("eml"),
                                                QStringLiteral("EMail message files (*.eml)|*.eml"));
    for (const QString& file : files)
        ImportEMLFile(folder, file);
    if (!files.isEmpty())
        dm->ActivateNavigatorNode(vstMailsTree, node);
}

// Works like the EML command, but each chosen file is a whole folder whose messages all go into
// the focused one.
void TMailsForm::actImportFromOutlookExpressExecute()
{
    TNavNode* node = vstMailsTree->FocusedNode();
    if (!dm || !node || !TableOpen(dm->Folders) || !TableOpen(dm->EmailList))
        return;
    const int folder = node->Data()->Id;
    const QStringList files = chooseImportFiles(QStringLiteral("Velm Zentavo  - Email Messages Import File"),
                                                QStringLiteral("dbx"),
                                                QStringLiteral("Outlook Express files (*.dbx)|*.dbx|"));
    for (const QString& file : files)
        ImportDbxFile(folder, file);
    if (!files.isEmpty())
        dm->ActivateNavigatorNode(vstMailsTree, node);
}

// Only tells the user; no table is touched. Without a connection even the message is left out.
void TMailsForm::actImportFromOutlookExecute()
{
    if (!dm || !dm->Connected())
        return;
    DynaMessOK(mkInformation, QStringLiteral("Importing from Outlook is not available on this system."));
}

// ---- Settings, first show and close

void TMailsForm::loadRecordTabSettings(TvelmRegistry& Registry)
{
    // The stored number is a strip position and is checked against the tabs now shown: a stored 2
    // with only two tabs is ignored and the present tab stays.
    if (Registry.ValueExists(QStringLiteral("RecordTabs.index"))) {
        const int position = Registry.ReadInteger(QStringLiteral("RecordTabs.index"));
        if (position >= 0 && position < RecordTabs->TabCount()) {
            // Nothing is listed yet: the page is only brought forward.
            FRecordTabsQuiet = true;
            RecordTabs->SetTabIndex(position);
            FRecordTabsQuiet = false;
        }
    }
    // The layout starts from what the list shows now, and the stored values are read over it.
    // Direction is coded as 0 for ascending and 1 for descending.
    TListLayout layout = CaptureListLayout(*vstMailLinks, vstMailLinks->SortColumn,
                                           vstMailLinks->SortDirection == Qt::AscendingOrder ? 0 : 1);
    ReadListLayout(Registry, kMailLinksList, layout);
    ApplyListLayout(*vstMailLinks, layout);
    // The list has the columns 0 to 2, so a stored 7 becomes 2. Any direction other than 0 counts
    // as descending.
    vstMailLinks->SortColumn = std::clamp(layout.SortColumn, 0, 2);
    vstMailLinks->SortDirection = layout.SortDirection == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
}

void TMailsForm::saveRecordTabSettings(TvelmRegistry& Registry)
{
    // Written with a capital "Index" and read as "index" on loading, so the two depend on value
    // names being matched without regard to case. With no tab in front, -1 is stored as 0.
    Registry.WriteInteger(QStringLiteral("RecordTabs.Index"), std::max(0, RecordTabs->TabIndex()));
    WriteListLayout(Registry, kMailLinksList,
                    CaptureListLayout(*vstMailLinks, vstMailLinks->SortColumn,
                                      vstMailLinks->SortDirection == Qt::AscendingOrder ? 0 : 1));
}

// Reopens the kept browser tabs. It must use the same name as recordTabsClosing, or the saved tabs
// would not be found.
void TMailsForm::recordTabsFirstShow()
{
    if (dm && dm->Options.RememberLastBrowserTabs)
        FBrowser->LoadTabs(kMailerBrowserTabs);
}

// With the option off nothing is written, so tabs saved earlier stay as they were.
void TMailsForm::recordTabsClosing()
{
    if (dm && dm->Options.RememberLastBrowserTabs)
        FBrowser->SaveTabs(kMailerBrowserTabs);
}
