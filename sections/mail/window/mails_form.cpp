// The mail window (see mails_form.h).
#include "sections/mail/window/mails_form.h"
#include "sections/mail/window/mail_spam_scan.h"
#include "sections/mail/window/mail_rules_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/locate.h"
#include "app/navigator/navigator_drag.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/window_helpers.h"
#include "app/settings/app_options.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/link_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/winutils/desktop_checks.h"
#include "foundation/folders/folders.h"
#include "foundation/forms/section/load_progress.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_accounts_form.h"
#include "sections/mail/window/mail_body_view.h"
#include "sections/mail/window/mail_check_run.h"
#include "sections/mail/window/mail_grouping_delegate.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mail_msg_form.h"
#include "sections/mail/window/vlm_reply_form.h"
#include "sections/notes/editor/rv_pocket_form.h"
#include "platform/richtext/document/document_text.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>

using namespace mail;

namespace {

// Builds and runs the mail window: a folder tree, a message list and a tabbed preview side by side
// in nested splitters. A folder chosen in the tree goes through NavigatorNodeChanged to
// LoadMessageList, which queries the rows, counts them into FCounters, hands them to FModel and
// refreshes the status bar. A new current row is stored in dm->DatabaseState.CurrentMailID and
// shown in the record tabs, while LoadMessagePreview parses the stored bytes and starts the timer
// that later marks the message read. The constructor builds the widgets before the menus, settings
// and folder tree that depend on them. RegisterMailSection must have run before MailsForm can find
// the window.
constexpr int kAccessMailerRoot = 99;
// These numbers go to dm->HasPermission. UpdateMailActions hides the actions whose right the user
// lacks, and the commands that can be reached another way, such as a reply by double click, test
// the right again.
constexpr int kOpenMailRight = 79;
constexpr int kReplyMail = 82;
constexpr int kForwardMailRight = 83;
constexpr int kReceiveMail = 80;
constexpr int kSendMail = 81;
constexpr int kComposeMail = 86;
// Both LoadSettings and SaveSettings open this key, so changing the text makes the window start
// from its defaults instead of what was saved.
const QString kMailsSection = QStringLiteral("Mails");

// The opener lives in a static local, so it is created at the first call and shared by every mail
// window. SetReplyOpener can therefore run before a window exists, and ReplyMail tests the opener
// for being empty before calling it.
TMailsForm::TReplyOpener& replyOpener()
{
    static TMailsForm::TReplyOpener opener;
    return opener;
}

// The list model gets the address of this function and calls it for a folder name it needs.
// Without a data module the result is an empty string.
QString folderNameOf(int FolderId)
{
    QString name;
    if (dm)
        dm->GetFolderName(FolderId, name);
    return name;
}

// Sets a counter column of a folder to Value (through the table object).
void setFolderCounter(int FolderId, const std::string& Column, int Value)
{
    // Edit and Post act on the record that Locate made current. A folder that is not found has to
    // stop here, or the counter would be written into whichever folder was current before.
    if (!dm || !TableOpen(dm->Folders) || !dm->Folders->Locate("id", TVariant::FromInteger(FolderId)))
        return;
    dm->Folders->Edit();
    dm->Folders->SetAsInteger(Column, Value);
    dm->Folders->Post();
}

// The header view's styles: 0 normal, 1 bold, 2 the error line; paragraph
// style 2 hangs the values at 64 pixels.
void setUpHeaderStyles(RichDocument& Document)
{
    // Styles are addressed by their position in the sheet, so the order of the additions below is
    // part of the contract with showHeader. A style put in between would shift the numbers it
    // passes.
    StyleSheet& sheet = Document.style;
    sheet.reset();
    TextStyle normal = sheet.textStyles[0];
    normal.fontName = QStringLiteral("Tahoma");
    normal.size = 8;
    sheet.textStyles[0] = normal;
    TextStyle bold = normal;
    bold.name = QStringLiteral("Bold");
    bold.bold = true;
    sheet.addTextStyle(bold);
    TextStyle error = normal;
    error.name = QStringLiteral("Errormsg");
    error.color = RGBColor(128, 0, 0);
    sheet.addTextStyle(error);
    // This one becomes text style 3, which showHeader uses for feed lines that carry a link.
    TextStyle link = normal;
    link.name = QStringLiteral("Link");
    link.hyperlink = true;
    link.underline = true;
    link.color = ThemePalette.Hyperlink;
    sheet.addTextStyle(link);
    // The right-aligned style takes paragraph number 1, which leaves number 2 for the hanging
    // style that showHeader asks for.
    ParaStyle right = sheet.paraStyles[0];
    right.alignment = ParaAlignment::Right;
    sheet.addParaStyle(right);
    ParaStyle hanging = sheet.paraStyles[0];
    hanging.name = QStringLiteral("Paragraph Style");
    // The first line starts 64 to the left of an indent of 64, that is at the margin. The label
    // stands there, the tab after it jumps to 64, and a value that wraps continues at 64 as well,
    // under its own first line.
    hanging.firstIndent = -64;
    hanging.leftIndent = 64;
    sheet.addParaStyle(hanging);
    sheet.tabWidth = 64;
}

// The message list: its rows dragged onto a folder of the navigator move
// there, and a release on the flag column opens the Flag menu.
class TMailsListView : public QTreeView {
public:
    using QTreeView::QTreeView;
    // May be empty. buildBody sets it to open the Flag menu.
    std::function<void(const QMouseEvent&)> OnRelease;

protected:
    // Replaces Qt's own drag with the navigator's, tagged as coming from the mail list. The drop
    // actions Qt offers are not used.
    void startDrag(Qt::DropActions) override { StartItemListDrag(*this, TNavDragSource::MailList); }
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        // The view handles the release first, so its own selection handling is done when OnRelease
        // looks at the row.
        QTreeView::mouseReleaseEvent(Event);
        if (OnRelease)
            OnRelease(*Event);
    }
};

QColor lightened(QColor Color, int By)
{
    // Each channel stops at 255. With the 16 that showHeader passes, 200 becomes 216, while 240
    // would give 256 and is held at 255.
    return QColor(std::min(255, Color.red() + By), std::min(255, Color.green() + By),
                  std::min(255, Color.blue() + By));
}

}  // namespace

TMailsForm::TMailsForm(QWidget* Owner) : TBaseSubForm(Owner)
{
    setObjectName(QStringLiteral("TMailsForm"));
    setWindowTitle(QStringLiteral("Velm Zentavo  - Mailer"));
    // An accepted close deletes the window, and closeEvent accepts every close. Code that may run
    // later must not keep a bare pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    FModel = new TMailListModel(this);
    FModel->Context().FolderName = &folderNameOf;
    // The model's callbacks test dm at each call, not once here. An index of -1 stands for no
    // image.
    FModel->FlagImageIndex = [](int FlagId) { return dm ? dm->GetFlagImageIndex(FlagId) : -1; };
    FModel->FlagName = [](int FlagId) {
        QString name;
        if (dm)
            dm->GetFlagName(FlagId, false, name);
        return name;
    };
    if (dm)
        FModel->SetImageLists(dm->ImageListSmall, dm->ImageListFlagMarkers);
    // The order matters. buildBody creates the toolbars, the tree and the list that the later
    // builders fill, and the actions have to exist before buildMenus adds them to menus and
    // toolbars.
    buildBody();
    buildActions();
    buildOpenActions();
    buildCommandActions();
    buildFeedActions();
    buildMenus();
    buildCommandMenus();
    buildRuleCommands();
    buildViews();
    buildStatusBar();
    buildPictureBar();
    buildPreviewCommands();
    buildAttachmentCommands();
    buildRecordTabCommands();
    buildContactCommands();
    buildPrintCommands();
    buildArrangements();  // the quick search, the cards and the panel layouts
    MailMsgReadTimer = new QTimer(this);
    MailMsgReadTimer->setObjectName(QStringLiteral("MailMsgReadTimer"));
    MailMsgReadTimer->setSingleShot(true);
    // Only a starting value: a negative option is raised to 0, and without a data module 100 ms is
    // used. LoadMessagePreview sets the interval again from the option each time it starts the
    // timer.
    MailMsgReadTimer->setInterval(dm ? std::max(0, dm->Options.MailPreviewMsgReadTimeout) : 100);
    connect(MailMsgReadTimer, &QTimer::timeout, this, [this] { MailMsgReadTimerTimer(); });
    // Settings are applied to finished widgets and actions, so this follows all the builders.
    // Restoring a check mark sends no triggered signal, hence the two "Do Not Show" options do not
    // reload the list here.
    LoadSettings();
    // FFlagButtonTag may just have been read by LoadSettings, so the icon is set after it. The
    // index is checked at both ends because a flag can have no image and the stored tag may not
    // fit the present image list.
    if (dm && dm->ImageListFlagMarkers && FFlagButtonTag > 0)
        if (const int image = dm->GetFlagImageIndex(FFlagButtonTag);
            image >= 0 && image < dm->ImageListFlagMarkers->Count())
            TBXSubmenuItem31->setIcon(dm->ImageListFlagMarkers->Icon(image));
    {
        TBusyCursor busy;
        LoadFolderTree();
    }
    // The data module can call this function after the window has been closed and deleted. The
    // QPointer is null by then, and the call does nothing.
    if (dm)
        dm->ActionUpdates.push_back([window = QPointer<TMailsForm>(this)] {
            if (window)
                window->UpdateMailActions();
        });
    UpdateMailActions();
}

TMailsForm::~TMailsForm()
{
    // The list, its model and its painter outlive this part of the window
    // (their own ends send events and ask for rows): none of them may call
    // back into it from here on.
    // A spam scan under way ends first (within one look-up's wait).
    delete FSpamScan;
    FSpamScan = nullptr;
    delete FGroupInput;
    if (FModel) {
        FModel->SenderMarkImage = {};
        // Cuts every connection from the model to this window, so signals sent while the model is
        // being destroyed no longer reach members that are already gone.
        disconnect(FModel, nullptr, this, nullptr);
    }
    if (FGroupDelegate)
        FGroupDelegate->Expanded = {};
}

QAbstractItemView* TMailsForm::ItemList() const { return vstMailsList; }

// Looks up section 9, the number used in RegisterMailSection. The result is null without a data
// module, when no window is open there, or when the window is of another class, so callers have to
// test it.
TMailsForm* MailsForm() { return dm ? dynamic_cast<TMailsForm*>(dm->SectionWindow(9)) : nullptr; }

// Replaces the opener for all mail windows at once. Passing an empty one makes ReplyMail show its
// notice instead of opening a reply.
void TMailsForm::SetReplyOpener(TReplyOpener Opener) { replyOpener() = std::move(Opener); }

// The group decides which read mark and which read counter of a message and folder apply to this
// user. Group 0 is used while nobody is signed in.
int TMailsForm::mailGroup() const { return dm && dm->SignedIn() ? dm->CurrentUser.EmailGroup : 0; }

// ---- Building

void TMailsForm::buildBody()
{
    SplitterMails = new QSplitter(Qt::Horizontal, PanelBodyBack());
    SplitterMails->setObjectName(QStringLiteral("SplitterMails"));
    SplitterMails->setChildrenCollapsible(true);
    if (auto* layout = qobject_cast<QBoxLayout*>(PanelBodyBack()->layout())) {
        // Takes the spacers out of the base form's layout so that the splitter gets the whole free
        // space. The loop runs backwards because takeAt moves the later items down by one, and
        // takeAt hands over ownership, so the item is deleted here.
        for (int i = layout->count() - 1; i >= 0; --i)
            if (layout->itemAt(i)->spacerItem())
                delete layout->takeAt(i);
        // Index 1 puts the splitter after the first item of the panel, and the stretch of 1 lets
        // it grow with the window.
        layout->insertWidget(1, SplitterMails, 1);
    }

    PanelMailsNav = new QWidget(SplitterMails);
    PanelMailsNav->setObjectName(QStringLiteral("PanelMailsNav"));
    auto* navLayout = new QVBoxLayout(PanelMailsNav);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(0);
    tbNavigator = new QToolBar(PanelMailsNav);
    tbNavigator->setObjectName(QStringLiteral("tbNavigator"));
    tbNavigator->setWindowTitle(QStringLiteral("Navigator Toolbar"));
    // The tree carries the same section number, 9, under which this window is registered.
    vstMailsTree = new TNavigatorTree(9, PanelMailsNav);
    vstMailsTree->setObjectName(QStringLiteral("vstMailsTree"));
    vstMailsTree->SetTag(9);
    navLayout->addWidget(tbNavigator);
    navLayout->addWidget(vstMailsTree, 1);

    SplitterMailsDet = new QSplitter(Qt::Horizontal, SplitterMails);
    SplitterMailsDet->setObjectName(QStringLiteral("SplitterMailsDet"));
    PanelMailCards = new QWidget(SplitterMailsDet);
    PanelMailCards->setObjectName(QStringLiteral("PanelMailCards"));
    auto* listLayout = new QVBoxLayout(PanelMailCards);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    tbMailsList = new QToolBar(PanelMailCards);
    tbMailsList->setObjectName(QStringLiteral("tbMailsList"));
    tbMailsList->setWindowTitle(QStringLiteral("Mails Toolbar"));
    auto* listView = new TMailsListView(PanelMailCards);
    // Opens the Flag menu only for a left release on the flag column of a row with a positive id.
    // Rows without one are not messages that could be flagged, and during a mail check the menu
    // stays closed.
    listView->OnRelease = [this, listView](const QMouseEvent& Event) {
        if (Event.button() != Qt::LeftButton)
            return;
        const QModelIndex index = listView->indexAt(Event.position().toPoint());
        const TMailNodeData* row = FModel->RowAt(index);
        TdmMail* slice = dm ? MailOf(*dm) : nullptr;
        if (!row || row->Id <= 0 || index.column() != mcFlag || (slice && slice->MailCheckRunning()))
            return;
        const QPoint at = Event.globalPosition().toPoint();
        // The call is queued so that the menu opens after the list has finished with the mouse
        // event. The position is copied because the event object no longer exists by then.
        QMetaObject::invokeMethod(this, [this, at] { PopupFlagMenu(at); }, Qt::QueuedConnection);
    };
    vstMailsList = listView;
    vstMailsList->setObjectName(QStringLiteral("vstMailsList"));
    vstMailsList->setModel(FModel);
    vstMailsList->setRootIsDecorated(false);
    vstMailsList->setUniformRowHeights(true);
    vstMailsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstMailsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstMailsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstMailsList->setDragEnabled(true);
    vstMailsList->setAllColumnsShowFocus(true);
    QHeaderView* header = vstMailsList->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setMinimumSectionSize(20);
    header->setStretchLastSection(false);
    // These are default widths. LoadSettings overwrites those that were saved.
    for (int column = 0; column < kMailColumnCount; ++column)
        header->resizeSection(column, MailColumnWidth(column));
    header->setSortIndicator(FSortColumn, Qt::AscendingOrder);
    if (dm)
        dm->AttachListHeaderMenu(vstMailsList);
    listLayout->addWidget(tbMailsList);
    listLayout->addWidget(vstMailsList, 1);
    // A click on the column already sorted by turns the direction round, and a click on another
    // column keeps the direction. With column 2 ascending, clicking 2 gives descending, and
    // clicking 4 after that sorts column 4 descending too.
    connect(header, &QHeaderView::sectionClicked, this, [this](int Column) {
        SortBy(Column, Column == FSortColumn ? !FSortAscending : FSortAscending);
    });
    // setModel gives the view a new selection model, so this connection has to come after it.
    // Setting another model later would lose the connection.
    connect(vstMailsList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& Current) { listCurrentChanged(Current); });
    // A double click with nothing selected is ignored. The option decides between opening the
    // message and replying to it; ReplyMail tests the user's right itself.
    connect(vstMailsList, &QTreeView::doubleClicked, this, [this] {
        if (vstMailsList->selectionModel()->selectedRows().isEmpty())
            return;
        if (dm && dm->Options.OpenMessOnDblClick)
            OpenMail();
        else
            ReplyMail(false);
    });

    PanelMailsDet = new QWidget(SplitterMailsDet);
    PanelMailsDet->setObjectName(QStringLiteral("PanelMailsDet"));
    auto* detLayout = new QVBoxLayout(PanelMailsDet);
    detLayout->setContentsMargins(0, 0, 0, 0);
    detLayout->setSpacing(0);
    auto* panelRecordTabs = new QWidget(PanelMailsDet);
    panelRecordTabs->setObjectName(QStringLiteral("PanelRecordTabs"));
    PanelRecordTabs = panelRecordTabs;
    auto* tabsLayout = new QHBoxLayout(panelRecordTabs);
    tabsLayout->setContentsMargins(2, 4, 2, 0);
    RecordTabs = new TvelmTabset(panelRecordTabs);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    RecordTabs->TabItems()->Add()->SetCaption(QStringLiteral("&Message"));
    RecordTabs->SetTabIndex(0);
    RecordTabs->SetTabStyle(tsSingleSlant);
    tabsLayout->addWidget(RecordTabs, 1);
    panelRecordTabs->setFixedHeight(24);
    detLayout->addWidget(panelRecordTabs);

    auto* panelTab1 = new QWidget(PanelMailsDet);
    panelTab1->setObjectName(QStringLiteral("PanelTab1"));
    auto* tabLayout = new QVBoxLayout(panelTab1);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);
    rvMailHdr = new TvelmRichView(panelTab1);
    rvMailHdr->setObjectName(QStringLiteral("rvMailHdr"));
    {
        // The feed lines' small images, and their links opened as every
        // link from content is: nothing starts a program.
        RichViewResources resources;
        // The image list is asked for at drawing time through dm, and an index without a picture
        // gives an empty image.
        resources.images = [](const QString&, int Index) {
            const QImage* picture = dm && dm->ImageListSmall ? dm->ImageListSmall->DecodedPicture(Index) : nullptr;
            return picture ? *picture : QImage();
        };
        rvMailHdr->setResources(std::move(resources));
        // A blank target is dropped here, before it reaches LaunchLink.
        rvMailHdr->onJump = [](const QString& Target, const ItemHit&) {
            if (!Target.trimmed().isEmpty())
                LaunchLink(Target, false);
        };
    }
    tabLayout->addWidget(rvMailHdr);
    SplitterAttachments = new QSplitter(Qt::Vertical, panelTab1);
    SplitterAttachments->setObjectName(QStringLiteral("SplitterAttachments"));
    rvMail = new TvelmRichView(SplitterAttachments);
    rvMail->setObjectName(QStringLiteral("rvMail"));
    if (dm) {
        rvMail->setAnimatePictures(dm->Options.MailPreviewAnimation);
        dm->AttachRichViewMenu(rvMailHdr);
        dm->AttachRichViewMenu(rvMail);
    }
    vstAttachments = new QTreeWidget(SplitterAttachments);
    vstAttachments->setObjectName(QStringLiteral("vstAttachments"));
    vstAttachments->setHeaderHidden(true);
    vstAttachments->setRootIsDecorated(false);
    vstAttachments->setColumnCount(1);
    SplitterAttachments->setStretchFactor(0, 1);
    SplitterAttachments->setStretchFactor(1, 0);
    SplitterAttachments->setSizes({400, 60});
    tabLayout->addWidget(SplitterAttachments, 1);
    buildRecordTabPages(detLayout, panelTab1);

    // With stretch 0 the navigator keeps its width when the window is resized, and the list and
    // preview share the change. The sizes set below are starting values that LoadSettings may
    // replace.
    SplitterMails->setStretchFactor(0, 0);
    SplitterMails->setStretchFactor(1, 1);
    SplitterMails->setSizes({210, 900});
    SplitterMailsDet->setSizes({520, 420});
}

void TMailsForm::buildActions()
{
    actReplyMail = AddWindowAction(this, "actReplyMail", QStringLiteral("Reply to..."), QStringLiteral("Ctrl+R"));
    // Ctrl+R is the list's (the navigator's is "Properties...").
    actReplyMail->setShortcutContext(Qt::WidgetShortcut);
    actReplyAll = AddWindowAction(this, "actReplyAll", QStringLiteral("Reply All..."));
    actReplyAll->setProperty("Tag", 1);
    actCheckAllAccounts = AddWindowAction(this, "actCheckAllAccounts", QStringLiteral("Check All Accounts"));
    actComposeMail = AddWindowAction(this, "actComposeMail", QStringLiteral("Compose Mail"), QStringLiteral("Ctrl+N"));
    actSendSelectedMail = AddWindowAction(this, "actSendSelectedMail", QStringLiteral("Send Selected Mail"));
    actAutoSwitchToMailMessageTab =
        AddWindowAction(this, "actAutoSwitchToMailMessageTab", QStringLiteral("Auto Switch to Message Tab"));
    actAutoSwitchToMailMessageTab->setCheckable(true);
    actAutoSwitchToMailMessageTab->setChecked(true);
    actIgnoreDeleteFromRoot = AddWindowAction(this, "actIgnoreDeleteFromRoot", QStringLiteral("Do Not Show Deleted"));
    actIgnoreDeleteFromRoot->setCheckable(true);
    actIgnoreDeleteFromRoot->setChecked(true);
    actIgnoreSpamFromRoot = AddWindowAction(this, "actIgnoreSpamFromRoot", QStringLiteral("Do Not Show Spam"));
    actIgnoreSpamFromRoot->setCheckable(true);
    actIgnoreSpamFromRoot->setChecked(true);
    // The Tools menu's "Manage Mail/RSS Accounts..." where the data module
    // has it, else the window's own.
    if (!(dm && dm->Action(QStringLiteral("actManageMailAccounts")))) {
        // buildMenus finds this action again by its object name, so the name must be the same in
        // both places.
        QAction* manage =
            AddWindowAction(this, "actManageMailAccounts", QStringLiteral("Manage Mail/RSS Accounts..."));
        connect(manage, &QAction::triggered, this, [] { ShowManageMailAccounts(); });
    }
    connect(actReplyMail, &QAction::triggered, this, [this] { ReplyMail(false); });
    connect(actReplyAll, &QAction::triggered, this, [this] { ReplyMail(true); });
    connect(actCheckAllAccounts, &QAction::triggered, this, [this] { CheckAllAccounts(); });
    connect(actComposeMail, &QAction::triggered, this, [] {
        if (dm)
            dm->actAddMailExecute();
    });
    connect(actSendSelectedMail, &QAction::triggered, this, [this] { SendSelectedMail(); });
    // Listens to triggered and not toggled, so only a user's click reloads the list, not
    // LoadSettings restoring the mark.
    for (QAction* action : {actIgnoreDeleteFromRoot, actIgnoreSpamFromRoot})
        connect(action, &QAction::triggered, this, [this] {
            // Only a list of the top folder is loaded again at once. For another folder the new
            // setting goes into the query at its next load.
            if (FCurrentFolderType == kMailTopFolder)
                if (TNavNode* node = vstMailsTree->FocusedNode())
                    LoadMessageList(node->Data());
        });
}

void TMailsForm::buildMenus()
{
    QMenu* messages = new QMenu(QStringLiteral("&Messages"), this);
    messages->setObjectName(QStringLiteral("smMessages"));
    messages->addAction(actComposeMail);
    messages->addAction(actOpenMail);
    messages->addAction(actReplyMail);
    messages->addAction(actReplyAll);
    messages->addAction(actForwardMail);
    messages->addAction(actSendSelectedMail);
    messages->addSeparator();
    messages->addAction(actCheckAllAccounts);
    // Prefers the data module's action and falls back to the one buildActions made, so the menu
    // has at most one such entry.
    if (QAction* manage = dm ? dm->Action(QStringLiteral("actManageMailAccounts")) : nullptr)
        messages->addAction(manage);
    else if (QAction* own = findChild<QAction*>(QStringLiteral("actManageMailAccounts")))
        messages->addAction(own);
    // The data module's "Mailer Message Rules..." (the rules window).
    if (QAction* rules = dm ? dm->Action(QStringLiteral("actManageMailRules")) : nullptr)
        messages->addAction(rules);
    messages->addSeparator();
    messages->addAction(actIgnoreDeleteFromRoot);
    messages->addAction(actIgnoreSpamFromRoot);
    messages->addAction(actAutoSwitchToMailMessageTab);
    // Rights, the focused row and running checks can change without the actions being told, so
    // their state is worked out again each time the menu opens.
    connect(messages, &QMenu::aboutToShow, this, [this] { UpdateMailActions(); });
    tbMainMenu()->addMenu(messages);

    tbMailsList->addAction(actComposeMail);
    tbMailsList->addAction(actReplyMail);
    tbMailsList->addAction(actReplyAll);
    tbMailsList->addAction(actForwardMail);
    tbMailsList->addSeparator();
    tbMailsList->addAction(actCheckAllAccounts);
    // findChild looks only below this window, so the button is added when buildActions made the
    // window's own action. The data module's action is reached through the menu.
    if (QAction* manage = findChild<QAction*>(QStringLiteral("actManageMailAccounts")))
        tbMailsList->addAction(manage);
    if (dm && dm->ImageListSmall) {
        // The image list may be shorter than the numbers used here; the result is then an empty
        // icon and the action keeps just its text. The lambda relies on the test of dm and its
        // list around it.
        auto icon = [](int Index) { return Index < dm->ImageListSmall->Count() ? dm->ImageListSmall->Icon(Index) : QIcon(); };
        actReplyMail->setIcon(icon(250));
        actCheckAllAccounts->setIcon(icon(248));
    }
    tbMailsList->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // With this policy the list's own actions form its context menu, in the order they are added.
    // Adding them also ties their shortcuts to the list.
    vstMailsList->setContextMenuPolicy(Qt::ActionsContextMenu);
    vstMailsList->addAction(actOpenMail);
    vstMailsList->addAction(actReplyMail);
    vstMailsList->addAction(actReplyAll);
    vstMailsList->addAction(actForwardMail);
}

void TMailsForm::buildStatusBar()
{
    // The object name makes each label findable by name. The toolbar or bar owns the label through
    // its parent.
    auto label = [this](const char* Name) {
        auto* l = new QLabel(tbStatusBar());
        l->setObjectName(QString::fromLatin1(Name));
        l->setProperty("Tag", 0);
        tbStatusBar()->addPermanentWidget(l);
        return l;
    };
    labTotalFolderItems = label("labTotalFolderItems");
    labTotalFolderUnRead = label("labTotalFolderUnRead");
    labTotalFolderNotReplied = label("labTotalFolderNotReplied");
    labTotalSize = label("labTotalSize");
    // Writes the first zeros. UpdateFolderStatistics uses all four labels without testing them, so
    // nothing may load or clear the list before this point.
    UpdateFolderStatistics();
}

void TMailsForm::UpdateLook()
{
    ApplyTheme();
    updateFilterInfo();
    if (QWidget* tabs = findChild<QWidget*>(QStringLiteral("PanelRecordTabs"))) {
        QColor face = ToQColor(clBtnFace);
        // Darkens the button colour by 32 per channel, never below 0: 240 becomes 208, and 20
        // becomes 0.
        face.setRgb(std::max(0, face.red() - 32), std::max(0, face.green() - 32), std::max(0, face.blue() - 32));
        QPalette palette = tabs->palette();
        palette.setColor(QPalette::Window, face);
        tabs->setPalette(palette);
        // A child widget leaves its background to its parent by default, so without this the
        // darker colour would not be seen.
        tabs->setAutoFillBackground(true);
    }
}

// Works out every action from scratch: a missing right hides it, and a missing row or a running
// job only disables it. Every right is tested behind signedIn, which is false without a data
// module, so dm is not used when it is null.
void TMailsForm::UpdateMailActions()
{
    const bool signedIn = dm && dm->SignedIn();
    const bool reply = signedIn && dm->HasPermission(kReplyMail);
    const bool row = focusedRow() != nullptr;
    for (QAction* action : {actReplyMail, actReplyAll}) {
        action->setVisible(reply);
        action->setEnabled(reply && row);
    }
    const bool open = signedIn && dm->HasPermission(kOpenMailRight);
    actOpenMail->setVisible(open);
    actOpenMail->setEnabled(open && row);
    const bool forward = signedIn && dm->HasPermission(kForwardMailRight);
    actForwardMail->setVisible(forward);
    actForwardMail->setEnabled(forward && row);
    const bool receive = signedIn && dm->HasPermission(kReceiveMail);
    actCheckAllAccounts->setVisible(receive);
    TdmMail* slice = dm ? MailOf(*dm) : nullptr;
    // Checking waits for a running check as well as for a running send. SendSelectedMail below is
    // held back only by a send.
    actCheckAllAccounts->setEnabled(receive && slice && !slice->MailCheckRunning() && !slice->MailSendRunning.load());
    const bool compose = signedIn && dm->HasPermission(kComposeMail);
    actComposeMail->setVisible(compose);
    actComposeMail->setEnabled(compose);
    const bool send = signedIn && dm->HasPermission(kSendMail);
    actSendSelectedMail->setVisible(send);
    // Sending is offered only from the Outbox list and needs a focused row as well as a current
    // mail id. listCurrentChanged therefore stores the id before it calls this method.
    actSendSelectedMail->setEnabled(send && slice && !slice->MailSendRunning.load() && row &&
                                    FCurrentFolderType == kMailOutbox && dm->DatabaseState.CurrentMailID > 0);
    updateCommandActions();
    updateFeedActions();
    updateContactCommands();
    updatePrintCommands();
    updateViewActions();
}

// Returns false when nothing was started: no usable row, no sending account, no match for the
// sender or a refusal by the user. Otherwise the result is that of SendMessageWithProgress, and
// the outcome itself arrives in the callback.
bool TMailsForm::SendSelectedMail()
{
    // The sender has to contain an @ because the account is chosen from that address below.
    TMailNodeData* row = focusedRow();
    TdmMail* slice = dm ? MailOf(*dm) : nullptr;
    if (!slice || !TableOpen(dm->Folders) || !row || dm->DatabaseState.CurrentMailID < 0 || row->Id <= 0 ||
        !row->SentFrom.contains(QLatin1Char('@')))
        return false;
    // Fills slice->SendAccounts, into which the account number found below is an index, so it has
    // to run before ChooseSendAccount.
    if (slice->LoadSendAccounts() == 0) {
        if (DynaMessThreeButtons(mkError,
                                 QStringLiteral("Unable to perform this operation because you need to setup at least "
                                                "one active mail account with a valid SMTP Host server in Zentavo."),
                                 QString(), QStringLiteral("Manage &Accounts"), QStringLiteral("Clos&e"),
                                 QStringLiteral("&Cancel")) == mrYesSlot)
            ShowManageMailAccounts();
        return false;
    }
    bool byDomain = false;
    // A negative result means that no account fits. It must be ruled out before the value is used
    // as an index into SendAccounts.
    const int account = slice->ChooseSendAccount(row->SentFrom, byDomain);
    if (account < 0) {
        DynaMessOK(mkInformation,
                   QStringLiteral("Zentavo is unable to ascertain which account to use to send this message. "));
        return false;
    }
    // Any answer but "Send now", closing the question included, leaves the message unsent.
    if (dm->Options.ConfirmBestGuessAccount &&
        DynaMessThreeButtons(mkInformation,
                             QStringLiteral("Do you want to send this message using the account:  ") +
                                 slice->SendAccounts[size_t(account)]->Name,
                             QString(), QStringLiteral("&Send now"), QStringLiteral("&Dont Send"),
                             QStringLiteral("&Cancel")) != mrYesSlot)
        return false;
    const int outbox = SpecialMailFolderId(*dm, kMailOutbox);
    // The window may be closed before the result arrives, so the callback does not capture this
    // but asks MailsForm() again. A sent message changes both the Outbox and the Sent folder, so
    // both nodes are reloaded before the list.
    return SendMessageWithProgress(*dm, row->Id, 0, account, [outbox](const TSendResult& Result) {
        TMailsForm* mails = MailsForm();
        if (!Result.Sent) {
            DynaMessOK(mkError, QStringLiteral("The message could not be sent; it waits in the Outbox.\r\n\r\n") +
                                    Result.Error);
            return;
        }
        if (!mails || !dm)
            return;
        mails->ReloadFolderNode(outbox);
        mails->ReloadFolderNode(SpecialMailFolderId(*dm, kMailSent));
        mails->RefreshList();
    });
}

// ---- The folder tree

void TMailsForm::LoadFolderTree()
{
    if (!dm || !TableOpen(dm->Folders))
        return;
    // Makes sure the default folders exist before the tree is used. A positive result is a folder
    // id that becomes the last folder, so FirstShow opens the window there.
    if (TdmMail* slice = MailOf(*dm))
        FNewGeneralFolderId = slice->EnsureDefaultMailFolders();
    if (FNewGeneralFolderId > 0)
        dm->DatabaseState.LastMailFolderId = FNewGeneralFolderId;
}

void TMailsForm::FirstShow()
{
    UpdateLook();
    recordTabsFirstShow();
    if (!dm)
        return;
    // Tries the remembered folder first and takes the Inbox when there is none or the tree no
    // longer has it. The second test covers a selection that left no node focused.
    int folder = dm->DatabaseState.LastMailFolderId;
    if (folder <= 0 || !dm->FindNodeById(vstMailsTree, folder))
        folder = SpecialMailFolderId(*dm, kMailInbox);
    dm->SelectNodeById(vstMailsTree, folder);
    if (!vstMailsTree->FocusedNode())
        dm->SelectNodeById(vstMailsTree, SpecialMailFolderId(*dm, kMailInbox));
    if (vstMailsList->isVisibleTo(this))
        vstMailsList->setFocus(Qt::OtherFocusReason);
}

void TMailsForm::closeEvent(QCloseEvent* Event)
{
    // Runs while the panels, header and tree still exist, because their sizes and states are what
    // is saved. The timer is then stopped so that it cannot mark a message read in a closing
    // window, and the attachment files go after the downloads have stopped.
    SaveSettings();
    recordTabsClosing();
    MailMsgReadTimer->stop();
    FDownloads->Stop();
    removeAttachmentFiles();
    Event->accept();
}

void TMailsForm::NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node)
{
    // The navigator reports changes of other sections' trees through the same method, and those
    // are not for this window.
    if (Tree != vstMailsTree)
        return;
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    // Remembered for the next FirstShow. Without a node the stored folder stays, and
    // LoadMessageList returns without touching the list.
    if (data && dm)
        dm->DatabaseState.LastMailFolderId = data->Id;
    LoadMessageList(data);
    // If the new list does not hold the current mail, its preview would belong to no visible row.
    // An id of -1 clears the preview, since LoadMessagePreview empties everything before it tests
    // the id.
    if (dm && !dm->LocateMailNode(vstMailsList, dm->DatabaseState.CurrentMailID).isValid())
        ShowMessagePreview(-1);
}

std::vector<int> TMailsForm::folderIdsOf(const TNavNodeData& Data) const
{
    // The given folder comes first and is not repeated. With 12 given and 12, 15 and 18 selected
    // the result is 12, 15, 18; with only one node selected it is just the given folder, even if
    // another one is selected.
    std::vector<int> ids{Data.Id};
    const std::vector<TNavNode*> selected = vstMailsTree->SelectedNodes();
    if (selected.size() > 1)
        for (TNavNode* node : selected)
            if (const TNavNodeData* data = node->Data(); data && data->Id != Data.Id)
                ids.push_back(data->Id);
    return ids;
}

// ---- The list

void TMailsForm::ClearMessageList()
{
    // The counters are reset together with the rows, so the status bar shows zeros and not the
    // totals of the folder before.
    FModel->Clear();
    FCounters = {};
    UpdateFolderStatistics();
}

// Fills the list from a folder node and, for a plain list of one folder, corrects the counts kept
// on that folder. It needs a connected database with the mail table open and returns without a
// change otherwise.
void TMailsForm::LoadMessageList(const TNavNodeData* FolderNode)
{
    if (!FolderNode || !dm || !dm->Zentv || !dm->Connected() || !TableOpen(dm->EmailList))
        return;
    const int type = FolderNode->FolderType;
    // There are three outcomes: the first group of types empties the list, the second goes on to
    // load messages, and any other type leaves the list as it is.
    switch (type) {
    case 1801: case 1810: case 1820: case 1840: case 1850: case 1860: case 1870:
        ClearMessageList();
        return;
    case 1300: case 1301: case 1310: case 1320: case 1330: case 1340: case 1350: case 1360: case 1370: case 1901:
        break;
    default:
        return;
    }
    TLoadProgress load(this, FolderNode->Name);
    QElapsedTimer timer;
    timer.start();
    FCurrentFolderId = FolderNode->Id;
    FCurrentFolderType = type;
    // A message of the former list may still be waiting to be marked read, so that wait ends here.
    MailMsgReadTimer->stop();
    // Without the right to the top folder the user gets an empty list and no message, and the
    // folder still counts as the current one.
    if (type == kMailTopFolder && !dm->HasPermission(kAccessMailerRoot)) {
        ClearMessageList();
        return;
    }
    TMailListQuery query;
    query.FolderType = type;
    query.FolderIds = folderIdsOf(*FolderNode);
    query.IgnoreDeleted = actIgnoreDeleteFromRoot->isChecked();
    query.IgnoreSpam = actIgnoreSpamFromRoot->isChecked();
    query.DeletedId = SpecialMailFolderId(*dm, kMailDeleted);
    query.SpamId = SpecialMailFolderId(*dm, kMailSpam);
    // The date filter's bounds go in as date-time parameters.
    TDateBounds bounds;
    if (DateFilterBounds(bounds)) {
        query.DateFiltered = true;
        query.DateFrom = bounds.From;
        query.DateTo = bounds.To;
    }
    std::vector<TMailNodeData> rows;
    try {
        rows = LoadMailRows(*dm, query);
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
    }
    const int group = mailGroup();
    FCounters = {};
    // True only for one folder that is not the top one. Only then do all rows share a folder name
    // and the totals describe a single folder, which the code further down depends on.
    const bool single = type != kMailTopFolder && query.FolderIds.size() == 1;
    for (TMailNodeData& row : rows) {
        if (single) {
            // The name is already known from the node, so marking it as cached spares a lookup for
            // each row.
            row.FolderName = FolderNode->Name;
            row.FolderNameCached = true;
        }
        FCounters.Add(row, group);
    }
    fillExcerpts(rows, type);
    // While the rows are exchanged the view may report current rows that the user did not choose.
    // The flag makes listCurrentChanged ignore them, so CurrentMailID survives and RefreshList can
    // select the same message afterwards.
    FLoading = true;
    FModel->MailGroup = group;
    FModel->Context().AddressDisplay = dm->Options.MailListShowAddType;
    FModel->Context().OnlyTimeIfToday = dm->Options.MailListShowOnlyTimeIfToday;
    // The time is taken once per load, so all rows are judged against the same moment when only
    // the time is shown for today.
    FModel->Context().Now = Now();
    // Works on the rows before they are moved into the model. After the move the local vector must
    // not be used for anything.
    arrangeListRows(rows);
    FModel->Load(std::move(rows));
    FLoading = false;
    UpdateFolderStatistics();

    // An unfiltered list of one folder puts its stored counts right.
    if (single && !query.DateFiltered) {
        TdmMail* slice = MailOf(*dm);
        const bool checking = slice && slice->MailCheckRunning();
        TNavNode* node = dm->FindLoadedNodeById(vstMailsTree, FolderNode->Id);
        TNavNodeData* data = node ? node->Data() : nullptr;
        if (data) {
            bool changed = false;
            // The item count is left alone while a mail check runs, both in the tree and in
            // storage.
            if (!checking && data->NumOfItems != FCounters.Items) {
                data->NumOfItems = FCounters.Items;
                dm->SetFolderItemCount(data->Id, FCounters.Items);
                changed = true;
            }
            // The node holds read counts for groups 0 to 9, and any other group falls back to slot
            // 0: group 3 uses slot 3, group 12 uses slot 0. Without this the index would run past
            // the array.
            const int g = group >= 0 && group <= 9 ? group : 0;
            if (data->NumOfReadUser[size_t(g)] != FCounters.Read) {
                data->NumOfReadUser[size_t(g)] = FCounters.Read;
                changed = true;
                // During a mail check the tree shows the new read count, but the stored column is
                // not written.
                if (!checking) {
                    try {
                        setFolderCounter(data->Id, ReadCounterColumn(group).toStdString(), FCounters.Read);
                    } catch (const std::exception& e) {
                        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
                    }
                }
            }
            if (changed)
                vstMailsTree->Model()->NodeChanged(node);
        }
    }
    FLogoHint = QStringLiteral("Retrieved items in %1 ms.").arg(timer.elapsed());
    tbLogo()->setToolTip(FLogoHint);
}

// Takes messages out of the list without reading the database again. Ids that are not listed are
// skipped, and neither FCounters nor the status bar labels are changed here.
void TMailsForm::RemoveListItems(const std::vector<int>& Ids)
{
    for (int id : Ids)
        if (const int row = FModel->RowOfId(id); row >= 0) {
            // Each removal loads the model again and moves the rows behind it, so the row is
            // looked up by id for every message and no row number is kept from one round to the
            // next.
            std::vector<TMailNodeData> rows = FModel->Rows();
            rows.erase(rows.begin() + row);
            FModel->Load(std::move(rows));
        }
}

void TMailsForm::SortBy(int Column, bool Ascending)
{
    if (Column < 0 || Column >= kMailColumnCount)
        return;
    // Sorting changes row numbers, so the focused message is remembered by its id. With no focused
    // message the id is -1 and nothing is scrolled to.
    const int current = FModel->RowOfId(focusedRow() ? focusedRow()->Id : -1);
    const int focusedId = current >= 0 ? FModel->RowAt(current)->Id : -1;
    FSortColumn = Column;
    FSortAscending = Ascending;
    vstMailsList->header()->setSortIndicator(Column, Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    FModel->Sort(Column, Ascending);
    if (focusedId > 0)
        if (const int row = FModel->RowOfId(focusedId); row >= 0)
            vstMailsList->scrollTo(FModel->index(row, 0));
}

// Returns false and leaves the selection alone when the message is not in the list, for example
// because it lies in another folder.
bool TMailsForm::SelectMessage(int MessageId)
{
    const int row = FModel->RowOfId(MessageId);
    if (row < 0)
        return false;
    const QModelIndex index = FModel->index(row, mcSubject);
    // Changing the current index fires currentChanged, and that runs listCurrentChanged and shows
    // the message. No separate call for the preview is needed.
    vstMailsList->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    vstMailsList->scrollTo(index);
    return true;
}

void TMailsForm::RefreshList()
{
    TNavNode* node = vstMailsTree->FocusedNode();
    if (!node || !dm)
        return;
    LoadMessageList(node->Data());
    // CurrentMailID was kept through the load, so the same message is selected again if it is
    // still listed. If not, SelectMessage does nothing.
    SelectMessage(dm->DatabaseState.CurrentMailID);
}

TMailNodeData* TMailsForm::focusedRow() const
{
    // Rows with an id of 0 or less do not count as messages, so callers may take a result that is
    // not null as a real one. The pointer leads into the model: writes through it change the
    // listed row, and it should not be held across a Load, Append or Sort. SortBy and
    // AddMessageToList keep the id for that reason.
    const QModelIndex current = vstMailsList->currentIndex();
    TMailNodeData* row = FModel->RowAt(current);
    return row && row->Id > 0 ? row : nullptr;
}

void TMailsForm::listCurrentChanged(const QModelIndex& Current)
{
    if (FLoading || !dm)
        return;
    TMailNodeData* row = FModel->RowAt(Current);
    if (!row)
        return;
    // Stored before the two calls below, because UpdateMailActions reads it to decide whether the
    // message can be sent.
    dm->DatabaseState.CurrentMailID = row->Id;
    // The switch to "&Message" (actAutoSwitchToMailMessageTab) is made there.
    ShowRecordTabFor(row->Id);
    UpdateMailActions();
}

void TMailsForm::RefreshMessagePreview()
{
    // Builds the preview of the same message again, for instance after an option changed. As the
    // id stays the same, an encoding chosen by hand is kept.
    if (TMailNodeData* row = FModel->RowAt(vstMailsList->currentIndex()))
        ShowMessagePreview(row->Id);
}

// Adds one message to the list without loading the folder again. The top folder's list takes
// messages of any folder, every other list only those of its own. A message that cannot be read is
// left out silently.
void TMailsForm::AddMessageToList(int FolderId, int MessageId)
{
    if (!dm || !(FCurrentFolderType == kMailTopFolder || FCurrentFolderId == FolderId))
        return;
    TMailNodeData row;
    try {
        if (!LoadMailRow(*dm, MessageId, row))
            return;
    } catch (const std::exception&) {
        return;
    }
    // A message already shown must not be added or counted a second time.
    if (FModel->RowOfId(MessageId) >= 0)
        return;
    // A date filter keeps out what it would not load.
    if (TDateBounds bounds; DateFilterBounds(bounds) && (row.SentDate < bounds.From || row.SentDate > bounds.To))
        return;
    // Counted before the row is moved into the model, since the local row is not usable
    // afterwards.
    FCounters.Add(row, mailGroup());
    const int focusedId = focusedRow() ? focusedRow()->Id : -1;
    FModel->Append(std::move(row));
    FModel->Sort(FSortColumn, FSortAscending);
    // Append and Sort can move the focused message to another row, so the current index is set
    // again by id. NoUpdate leaves the selected rows as they are.
    if (focusedId > 0)
        if (const int at = FModel->RowOfId(focusedId); at >= 0)
            vstMailsList->selectionModel()->setCurrentIndex(FModel->index(at, mcSubject),
                                                            QItemSelectionModel::NoUpdate);
    UpdateFolderStatistics();
}

// Changes only the tree's copy of the count, not the stored one. Delta has no effect when
// AddToCount is false; the call then only draws the node again. A folder whose node is not loaded
// is skipped.
void TMailsForm::AdjustFolderNodeCount(int FolderId, int Delta, bool AddToCount)
{
    if (!dm)
        return;
    TNavNode* node = dm->FindLoadedNodeById(vstMailsTree, FolderId);
    if (!node || !node->Data())
        return;
    if (AddToCount)
        node->Data()->NumOfItems += Delta;
    vstMailsTree->Model()->NodeChanged(node);
    vstMailsTree->viewport()->update();
}

// Reads the node's data again from the data module, where AdjustFolderNodeCount only adds to what
// the node holds. Ids of 0 or less and folders not loaded in the tree are skipped.
void TMailsForm::ReloadFolderNode(int FolderId)
{
    if (!dm || FolderId <= 0)
        return;
    TNavNode* node = dm->FindLoadedNodeById(vstMailsTree, FolderId);
    if (!node || !node->Data())
        return;
    dm->LoadFolderNodeData(FolderId, *node->Data());
    vstMailsTree->Model()->NodeChanged(node);
    vstMailsTree->viewport()->update();
}

// Only shows FCounters, so a caller has to change the counters first. The unread label turns bold
// as long as at least one message is unread.
void TMailsForm::UpdateFolderStatistics()
{
    labTotalFolderItems->setText(QStringLiteral("Items: %1").arg(FCounters.Items));
    labTotalFolderUnRead->setText(QStringLiteral("Unread: %1").arg(FCounters.Unread));
    labTotalFolderNotReplied->setText(QStringLiteral("Not Replied: %1").arg(FCounters.NotReplied));
    labTotalSize->setText(QStringLiteral("Total Size: ") + FormatByteSize(FCounters.TotalSize));
    QFont font = labTotalFolderUnRead->font();
    font.setBold(FCounters.Unread > 0);
    labTotalFolderUnRead->setFont(font);
    updateFilterLabel();
}

// ---- The preview

void TMailsForm::ShowMessagePreview(int MailId)
{
    // The preview comes first, then the links of the same message. With -1 the preview is emptied,
    // and the links and their caption are given the same id.
    LoadMessagePreview(MailId);
    if (dm)
        dm->ShowRelatedLinks(vstMailLinks, MailId, ltMail);
    UpdateLinksTabCaption(MailId);
}

void TMailsForm::showHeader(const TMailPreview& Preview)
{
    ApplyRichViewTheme(*rvMailHdr);
    RichDocument& document = rvMailHdr->document();
    setUpHeaderStyles(document);
    const QColor face = lightened(ToQColor(clBtnFace), 16);
    const TColor background = RGBColor(face.red(), face.green(), face.blue());
    document.fields.backColor = background;
    rvMailHdr->setColor(background);
    // A message that could not be parsed gets the hint colours, wide margins and one line in the
    // error style, number 2, in place of the header lines.
    if (!Preview.Parsed) {
        document.fields.backColor = SystemColorReference(COLOR_INFOBK);
        rvMailHdr->setColor(SystemColorReference(COLOR_INFOBK));
        rvMailHdr->setMargins(15, 15, 15, 15);
        document.items.addParagraph(PreviewErrorText(), 2, 0);
    } else {
        rvMailHdr->setMargins(2, 0, 2, 0);
        for (const auto& [label, value] : Preview.HeaderLines) {
            // The label opens a new paragraph in bold with the hanging style, and its tab leads to
            // the value. The value is added as text to the same paragraph, so both share a line.
            document.items.addParagraph(label + QLatin1Char('\t'), 1, 2);
            document.items.addText(value, 0);
        }
        for (const TPreviewFeedLine& line : Preview.FeedLines) {
            // A feed line with a picture starts with the picture from the small image list and has
            // no label, while one without starts like a header line. An image index below 0 means
            // no picture.
            if (line.ImageIndex >= 0) {
                document.items.append(RichItem::makeBullet(QStringLiteral("Small"), line.ImageIndex), true, 0);
                document.items.addText(QStringLiteral(" "), 0);
            } else {
                document.items.addParagraph(line.Label + QLatin1Char('\t'), 1, 2);
            }
            // Text style 3 is the link style and is used only when there is a link. The target is
            // kept in the item's tag.
            const int item = document.items.addText(line.Text, line.Link.isEmpty() ? 0 : 3);
            document.items[item].tag = line.Link;
        }
    }
    // The document is laid out before documentHeight is read below.
    rvMailHdr->format();
    int lines = std::max<int>(1, int(Preview.HeaderLines.size() + Preview.FeedLines.size()));
    if (!Preview.Parsed)
        lines = 3;
    // Estimates the height from the number of lines. With a font height of 13, four lines give 4 *
    // 15 + 8 = 68, and the error text counts as three lines, 3 * 15 + 34 = 79. Fourteen lines
    // would need 218 and are held at 200.
    int height = std::min(200, lines * (fontMetrics().height() + 2) + (Preview.Parsed ? 8 : 34));
    // Feed lines carry pictures: the header view takes its document's height.
    if (!Preview.FeedLines.empty()) {
        const int row = fontMetrics().height() + 2;
        const int rows = int(Preview.HeaderLines.size() + 1) * row +
                         int(Preview.FeedLines.size()) * std::max(row, 20) + 8;
        // Takes the largest of three heights, up to 320. With four header lines, two feed lines
        // and a row of 15, the first estimate is 98 and the second 5 * 15 + 2 * 20 + 8 = 123; the
        // laid out document wins if it needs more.
        height = std::min(320, std::max({height, rows, rvMailHdr->documentHeight() + 4}));
    }
    rvMailHdr->setFixedHeight(height);
}

void TMailsForm::showBody(const TMailPreview& Preview)
{
    ApplyRichViewTheme(*rvMail);
    RichDocument& document = rvMail->document();
    ResetPreviewStyles(document);
    rvMail->setMargins(5, 5, 5, 5);
    // "Prefer Plain Text Message Preview" shows an HTML body as its text.
    if (!Preview.ShowsHtml || (dm && dm->Options.MailPreviewDisplayType == 1)) {
        // Each line becomes a paragraph of its own in the normal style, and no pictures are asked
        // for on this path.
        for (const QString& line : Preview.BodyLines)
            document.items.addParagraph(line, 0, 0);
        rvMail->format();
        return;
    }
    // Pictures named in the body are requested one by one through MailImageRequired, which may
    // fill in the graphic and its size.
    AppendMessageBody(document, Preview, [this](const QString& Source, Picture& Graphic, int& Width, int& Height) {
        MailImageRequired(Source, Graphic, Width, Height);
    });
    document.items.normalize();
    rvMail->format();
}

void TMailsForm::LoadMessagePreview(int MailId)
{
    // Everything of the former message is dropped before anything can fail, so a message that
    // cannot be read leaves an empty preview and not the old one.
    FPreview = {};
    // An encoding chosen by hand belongs to one message. Showing the same id again keeps it, and
    // another id discards it.
    if (MailId != FPreviewMailId)
        FEncodingOverride.clear();
    FPreviewMailId = MailId;
    FPreviewBytes.clear();
    FPreviewMessage.reset();
    previewCleared();
    if (!FPrinting)
        vstAttachments->clear();
    ApplyRichViewTheme(*rvMail);
    rvMail->format();
    ApplyRichViewTheme(*rvMailHdr);
    rvMailHdr->format();
    // An id below 1 ends here, after the clearing above. This is how callers empty the preview.
    if (MailId < 1 || !dm)
        return;
    TMailNodeData row;
    QByteArray bytes;
    try {
        if (!LoadMailRow(*dm, MailId, row))
            return;
        bytes = StoredMessageBytes(*dm, MailId);
    } catch (const std::exception&) {
        return;
    }
    TBusyCursor busy;
    TPreviewOptions options;
    const TAppOptions& o = dm->Options;
    options.Date = o.MailPreviewMsgHdr_Date;
    options.Subject = o.MailPreviewMsgHdr_Subject;
    options.From = o.MailPreviewMsgHdr_From;
    options.To = o.MailPreviewMsgHdr_To;
    options.CC = o.MailPreviewMsgHdr_CC;
    options.BCC = o.MailPreviewMsgHdr_BCC;
    options.Mailer = o.MailPreviewMsgHdr_Mailer;
    options.CharSet = o.MailPreviewMsgHdr_CharSet;
    options.DisplayType = o.MailPreviewDisplayType;
    options.RemoveBlankLines = o.MailPreviewAutoRemoveBlankLines;
    options.CharsetOverride = FEncodingOverride;
    // The raw bytes are kept beside the parsed preview until the next message is loaded or the
    // preview is cleared.
    FPreviewBytes = bytes;
    FPreview = BuildMailPreview(bytes, row.MailType, options);
    showHeader(FPreview);
    // showHeader has already put up the error text, so the body and attachments stay empty and the
    // message is not marked read.
    if (!FPreview.Parsed)
        return;
    showBody(FPreview);
    // A message laid out for printing leaves the attachments list alone.
    for (const TAttachmentNodeData& attachment : FPreview.Attachments) {
        if (FPrinting)
            break;
        auto* item = new QTreeWidgetItem(vstAttachments, QStringList{attachment.FileName});
        // The item carries the part index, content type and kind in three user roles, so an
        // attachment can be handled later without searching by its file name, which may occur
        // twice.
        item->setData(0, Qt::UserRole, attachment.PartIndex);
        item->setData(0, Qt::UserRole + 1, attachment.ContentType);
        item->setData(0, Qt::UserRole + 2, attachment.Kind);
        if (dm->ImageListSmall && attachment.ImageIndex < dm->ImageListSmall->Count())
            item->setIcon(0, dm->ImageListSmall->Icon(attachment.ImageIndex));
    }
    // The first attachment found on a message not marked so marks it.
    if (!FPreview.Attachments.empty() && !row.HasAttachments && TableOpen(dm->EmailList)) {
        // A failed write is passed over, because the preview itself does not depend on the mark.
        // The stored row stays unmarked then, and the next preview of the message tries again.
        try {
            if (dm->EmailList->Locate("id", TVariant::FromInteger(MailId))) {
                dm->EmailList->Edit();
                dm->EmailList->SetAsBoolean("HasAttachments", true);
                dm->EmailList->Post();
            }
        } catch (const std::exception&) {
        }
        if (TMailNodeData* listed = FModel->RowAt(FModel->RowOfId(MailId))) {
            listed->HasAttachments = true;
            FModel->RowChanged(FModel->RowOfId(MailId));
        }
    }
    previewLoaded(row);
    if (o.MailPreviewAutoShowAttList) {
        vstAttachments->setVisible(!FPreview.Attachments.empty());
        const QList<int> sizes = SplitterAttachments->sizes();
        // Gives the attachments 70 pixels only if they have less than 20, so a height set by the
        // user is kept. Sizes of 400 and 10 become 340 and 70, and the upper part never falls
        // below 1.
        if (!FPreview.Attachments.empty() && sizes.size() == 2 && sizes[1] < 20)
            SplitterAttachments->setSizes({std::max(1, sizes[0] + sizes[1] - 70), 70});
    }
    if (!MailRowRead(row, mailGroup()) && !FPrinting) {
        // Remembers which message the timer is for. Starting a timer that already runs begins the
        // wait anew, so stepping quickly through the list marks only the message the user stays
        // on. A time of 0 or less switches this marking off, and printing never starts it.
        FReadPendingMailId = MailId;
        if (o.MailPreviewMsgReadTimeout > 0) {
            MailMsgReadTimer->setInterval(o.MailPreviewMsgReadTimeout);
            MailMsgReadTimer->start();
        }
    }
}

void TMailsForm::MailMsgReadTimerTimer()
{
    MailMsgReadTimer->stop();
    if (!dm || dm->Options.MailPreviewMsgReadTimeout <= 0)
        return;
    TMailNodeData* row = focusedRow();
    // The user may have moved on since the timer started. Only the message that is still focused
    // is marked, and it must be the one the wait was for.
    if (!row || row->Id != FReadPendingMailId)
        return;
    const int group = mailGroup();
    // Sets the mark of this user's group and leaves those of the other groups as they are.
    row->ReadMarks |= ReadMask(group);
    const int at = FModel->RowOfId(row->Id);
    try {
        if (TableOpen(dm->EmailList) && dm->EmailList->Locate("id", TVariant::FromInteger(row->Id))) {
            dm->EmailList->Edit();
            dm->EmailList->SetAsLongWord("HasReadMU", row->ReadMarks);
            dm->EmailList->Post();
        }
        TdmMail* slice = MailOf(*dm);
        // The stored folder counter is left alone while a mail check runs, although the message
        // itself is marked.
        if (!(slice && slice->MailCheckRunning()))
            AddToFolderCounter(*dm, row->FolderId, ReadCounterColumn(group).toStdString(), 1);
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
    }
    // The node has read counts only for groups 0 to 9, so any other group must not be used as an
    // index.
    if (group >= 0 && group <= 9)
        if (TNavNode* node = dm->FindLoadedNodeById(vstMailsTree, row->FolderId); node && node->Data()) {
            node->Data()->NumOfReadUser[size_t(group)] += 1;
            vstMailsTree->Model()->NodeChanged(node);
        }
    // The totals are corrected by one instead of counting the list again. Unread is held at 0 in
    // case it was already there.
    FCounters.Unread = std::max(0, FCounters.Unread - 1);
    ++FCounters.Read;
    FReadPendingMailId = -1;
    FModel->RowChanged(at);
    vstMailsTree->viewport()->update();
    UpdateFolderStatistics();
}

// ---- Commands

void TMailsForm::ReplyMail(bool All)
{
    // Tested here as well as in UpdateMailActions, because a double click calls this method
    // without going through the action.
    if (!dm || !dm->SignedIn() || !dm->HasPermission(kReplyMail))
        return;
    TMailNodeData* row = focusedRow();
    if (!row)
        return;
    // A support message is answered to the support service, not by mail.
    if (row->MailType == 3) {
        OpenSupportReply(row->Id, row->Subject);
        return;
    }
    if (!replyOpener()) {
        DynaMessOK(mkInformation, QStringLiteral("Replying to messages is not available in this version of "
                                                 "Zentavo yet."));
        return;
    }
    // The opener gets the message and folder ids and not the row pointer, which would not outlast
    // a reload of the list.
    replyOpener()(row->Id, row->FolderId, All);
}

void TMailsForm::CheckAllAccounts()
{
    if (!dm)
        return;
    // Clears a limit to one account that an earlier check may have set. It has to be done before
    // the check starts.
    if (TdmMail* slice = MailOf(*dm))
        slice->CheckOnlyAccountId.store(-1);
    StartCheckingMailsExecute(*dm, this);
}

// ---- Settings

void TMailsForm::LoadSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(kMailsSection, false))
            return;
        // Each value is read only if it is stored, so a missing one keeps the default the window
        // was built with.
        auto has = [&registry](const QString& Name) { return registry.ValueExists(Name); };
        auto readBool = [&](const char* Name, QAction* Action) {
            if (has(QString::fromLatin1(Name)))
                Action->setChecked(registry.ReadBool(QString::fromLatin1(Name)));
        };
        readBool("AutoSwitchToMailMessageTab", actAutoSwitchToMailMessageTab);
        readBool("IgnoreDeletedFromRoot", actIgnoreDeleteFromRoot);
        readBool("IgnoreSpamFromRoot", actIgnoreSpamFromRoot);
        if (has(QStringLiteral("PanelSectionHeader.visible")))
            PanelSectionHeader()->setVisible(registry.ReadBool(QStringLiteral("PanelSectionHeader.visible")));
        if (has(QStringLiteral("StatusBar.visible")))
            tbStatusBar()->setVisible(registry.ReadBool(QStringLiteral("StatusBar.visible")));
        // The direction is stored as 0 for ascending, and any other number is read as descending.
        // SaveSettings writes 0 or 1 to match.
        if (has(QStringLiteral("MailsList.Header.SortDirection")))
            FSortAscending = registry.ReadInteger(QStringLiteral("MailsList.Header.SortDirection")) == 0;
        if (has(QStringLiteral("MailsList.Header.SortColumn"))) {
            const int column = registry.ReadInteger(QStringLiteral("MailsList.Header.SortColumn"));
            // A column number outside the present columns is ignored, and the default sort column
            // stays.
            if (column >= 0 && column < kMailColumnCount)
                FSortColumn = column;
        }
        vstMailsList->header()->setSortIndicator(FSortColumn, FSortAscending ? Qt::AscendingOrder
                                                                             : Qt::DescendingOrder);
        QHeaderView* header = vstMailsList->header();
        for (int n = 0; n < kMailColumnCount; ++n) {
            const QString wid = QStringLiteral("MailsList.ListViewColWid.%1").arg(n);
            const QString vis = QStringLiteral("MailsList.ListViewColVis.%1").arg(n);
            // A stored width below 20 is raised to 20, the same minimum that buildBody gives the
            // header.
            if (has(wid))
                header->resizeSection(n, std::max(20, registry.ReadInteger(wid)));
            if (has(vis))
                vstMailsList->setColumnHidden(n, !registry.ReadBool(vis));
        }
        for (int n = 0; n < kMailColumnCount; ++n) {
            const QString pos = QStringLiteral("MailsList.ListViewColPos.%1").arg(n);
            if (has(pos)) {
                const int visual = std::clamp(registry.ReadInteger(pos), 0, kMailColumnCount - 1);
                // Each move shifts other columns, so the present place of the column is asked for
                // again every time. The target is kept within the existing columns, because a
                // stored position may lie outside them.
                header->moveSection(header->visualIndex(n), visual);
            }
        }
        // A shrunken navigator is restored as width 0, with everything given to the list side, and
        // its stored width is then not applied. Otherwise the stored width is used, at least 1, so
        // that the panel is not collapsed by accident.
        if (has(QStringLiteral("SplitterMails.shrunken")) && registry.ReadBool(QStringLiteral("SplitterMails.shrunken")))
            SplitterMails->setSizes({0, 1});
        else if (has(QStringLiteral("PanelMailsNav.width")))
            SplitterMails->setSizes({std::max(1, registry.ReadInteger(QStringLiteral("PanelMailsNav.width"))), 900});
        if (has(QStringLiteral("SplitterMailsDet.shrunken")) &&
            registry.ReadBool(QStringLiteral("SplitterMailsDet.shrunken")))
            SplitterMailsDet->setSizes({1, 0});
        else if (has(QStringLiteral("PanelMailCards.width")))
            SplitterMailsDet->setSizes({std::max(1, registry.ReadInteger(QStringLiteral("PanelMailCards.width"))), 420});
        // The constructor reads this number after LoadSettings to choose the flag button's icon.
        if (has(QStringLiteral("TBXSubmenuItem31.tag")))
            FFlagButtonTag = registry.ReadInteger(QStringLiteral("TBXSubmenuItem31.tag"));
        loadRecordTabSettings(registry);
        loadViewSettings(registry);
    } catch (const std::exception&) {
        // An unreadable settings file keeps the window's own values.
    }
    loadArrangeSettings();
}

void TMailsForm::SaveSettings()
{
    // The panels as the user arranged them, not as the message alone shows.
    if (MessageInFull())
        TogglePanelDetailsFull();
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(kMailsSection, true))
            return;
        registry.WriteBool(QStringLiteral("AutoSwitchToMailMessageTab"), actAutoSwitchToMailMessageTab->isChecked());
        registry.WriteBool(QStringLiteral("IgnoreDeletedFromRoot"), actIgnoreDeleteFromRoot->isChecked());
        registry.WriteBool(QStringLiteral("IgnoreSpamFromRoot"), actIgnoreSpamFromRoot->isChecked());
        // isVisibleTo asks whether the header would be shown along with the window. isVisible
        // would be false whenever the window itself is hidden, and that state would then be saved.
        registry.WriteBool(QStringLiteral("PanelSectionHeader.visible"), PanelSectionHeader()->isVisibleTo(this));
        registry.WriteBool(QStringLiteral("StatusBar.visible"), tbStatusBar()->isVisibleTo(this));
        saveRecordTabSettings(registry);
        registry.WriteInteger(QStringLiteral("TBXSubmenuItem31.tag"), FFlagButtonTag);
        registry.WriteInteger(QStringLiteral("MailsList.Header.SortColumn"), FSortColumn);
        registry.WriteInteger(QStringLiteral("MailsList.Header.SortDirection"), FSortAscending ? 0 : 1);
        QHeaderView* header = vstMailsList->header();
        for (int n = 0; n < kMailColumnCount; ++n) {
            registry.WriteInteger(QStringLiteral("MailsList.ListViewColWid.%1").arg(n), header->sectionSize(n));
            // Written per column by its fixed number, with the place where it is shown as the
            // value. LoadSettings reads it back the same way.
            registry.WriteInteger(QStringLiteral("MailsList.ListViewColPos.%1").arg(n), header->visualIndex(n));
            registry.WriteBool(QStringLiteral("MailsList.ListViewColVis.%1").arg(n), !vstMailsList->isColumnHidden(n));
        }
        registry.WriteInteger(QStringLiteral("PanelLayoutStyle"), 1);
        const QList<int> nav = SplitterMails->sizes(), det = SplitterMailsDet->sizes();
        // A size of 0 means that the panel is collapsed. The navigator is the first part of its
        // splitter and the details are the second part of theirs, hence the different indexes.
        const bool navShrunken = !nav.isEmpty() && nav[0] == 0;
        const bool detShrunken = det.size() > 1 && det[1] == 0;
        registry.WriteBool(QStringLiteral("SplitterMails.shrunken"), navShrunken);
        registry.WriteBool(QStringLiteral("SplitterMailsDet.shrunken"), detShrunken);
        registry.WriteBool(QStringLiteral("SplitterAttachments.shrunken"), false);
        // The width of a collapsed panel is not written, so the last real width stays in the
        // settings. A navigator of 210 that is then collapsed is still stored as 210.
        if (!navShrunken && !nav.isEmpty())
            registry.WriteInteger(QStringLiteral("PanelMailsNav.width"), nav[0]);
        if (!detShrunken && !det.isEmpty())
            registry.WriteInteger(QStringLiteral("PanelMailCards.width"), det[0]);
        saveViewSettings(registry);
    } catch (const std::exception&) {
        // Settings that cannot be written lose nothing of the mail itself.
    }
    // Stands outside the try block, so an exception while writing the values above does not keep
    // the arrangement and the expanded folders from being saved.
    saveArrangeSettings();
    if (dm)
        dm->SaveTreeExpandedNodes(QStringLiteral("MailsTreeExpandedNodes"), vstMailsTree);
}

// Has to run before the mail section can be opened. It ties number 9 to a function that creates
// the window on demand, and MailsForm and the navigator tree use the same number.
void RegisterMailSection()
{
    RegisterSectionWindow(9, [](int) -> TBaseSubForm* { return new TMailsForm; });
    InstallMailWindowHooks();
    SetManageAccountsOpener([] { ShowMailAccountsWindow(); });
    RegisterMailMessageWindow();
    RegisterMailRulesWindow();
    RegisterMailAccountsWindow();
}
