// The mail window's commands that mark, move, remove, colour and flag
// messages and that manage the mail folders (see mails_form.h). The stored
// work is the mail engine's (mail_commands.h, mail_duplicates.h,
// mail_folders.h); here are the questions, the progress window, the list
// rows, the navigator's nodes and the status bar's counters.
#include "sections/mail/window/mails_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/flag_marker_menu.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/locate.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/window_helpers.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/tree_nodes.h"
#include "sections/mail/engine/mail_duplicates.h"
#include "sections/mail/engine/mail_folders.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_list_model.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidgetAction>

#include <algorithm>

using namespace mail;

namespace {

// These numbers are passed to HasPermission: the first guards changing a mail's colour, the second
// deleting mails, attachments and folders, the third adding flag markers from the menu.
constexpr int kOpenMail = 79;
constexpr int kDeleteMail = 102;
constexpr int kAddFlagMarkers = 58;
// The progress window shows for more messages than this.
constexpr int kProgressAbove = 20;

// Makes the action but adds it to no widget; that is left to the callers, who thereby decide where
// its shortcut works. Without a shortcut the context keeps Qt's default.
QAction* commandAction(QWidget* Owner, const char* Name, const QString& Caption, const QString& Shortcut = {})
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    if (!Shortcut.isEmpty()) {
        action->setShortcut(QKeySequence(Shortcut));
        // Each shortcut belongs to the list or the tree it is added to.
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    return action;
}

// The progress window of a command over more than 20 messages: Caption,
// then Step's text with the count done.
TWorkHooks progressHooks(const QString& Caption, const QString& Step, bool Always = false)
{
    // Begin and Step share this flag through a shared pointer because they are separate copies
    // that outlive this function. Step then updates the window only if Begin opened it: 20
    // messages run without a window, 21 open one, and Always opens it even for a single message.
    auto shown = std::make_shared<bool>(false);
    TWorkHooks hooks;
    hooks.Begin = [Caption, Always, shown](int Count) {
        if (dm && (Always || Count > kProgressAbove)) {
            dm->ShowProgress(Caption, Count, 0);
            *shown = true;
        }
    };
    hooks.Step = [Step, shown](int Done, int Count) {
        // The first arg fills %1 with the count done and the second fills %2 with the total, as in
        // "Moving Message 3 of 25". A new step text must keep both marks in this order.
        if (*shown && dm)
            dm->UpdateProgress(Step.arg(Done).arg(Count), Done);
    };
    return hooks;
}

// Closes the progress window however the command ends.
struct TProgressCloser {
    // Runs on a normal end, on an early return and on an exception alike. It calls CloseProgress
    // even when the command was too small for Begin to open the window.
    ~TProgressCloser()
    {
        if (dm)
            dm->CloseProgress();
    }
};

void showEngineError(const std::exception& Error)
{
    DynaMessOK(mkError, QString::fromLocal8Bit(Error.what()));
}

}  // namespace

// ---- Building

void TMailsForm::buildCommandActions()
{
    // Adds the action to the window and to the message list. With the widget context set in
    // commandAction, a key works when one of these two has the focus itself, so single letters
    // such as R or N stay usable for typing in an edit field.
    auto list = [this](const char* Name, const QString& Caption, const QString& Shortcut = {}) {
        QAction* action = commandAction(this, Name, Caption, Shortcut);
        addAction(action);
        vstMailsList->addAction(action);
        return action;
    };
    actMarkSelectedAsRead = list("actMarkSelectedAsRead", QStringLiteral("Mark Selected as Read"), QStringLiteral("R"));
    actMarkSelectedAsUnRead =
        list("actMarkSelectedAsUnRead", QStringLiteral("Mark Selected as UnRead"), QStringLiteral("U"));
    actMarkSelectedAsReplied =
        list("actMarkSelectedAsReplied", QStringLiteral("Mark Selected as Replied"), QStringLiteral("Ctrl+D"));
    actMarkSelectedAsNotReplied = list("actMarkSelectedAsNotReplied", QStringLiteral("Mark Selected as Not Replied"),
                                       QStringLiteral("Ctrl+Shift+D"));
    actMarkAllAsRead = list("actMarkAllAsRead", QStringLiteral("Mark All as Read"), QStringLiteral("Ctrl+B"));
    actMarkAllAsUnRead = list("actMarkAllAsUnRead", QStringLiteral("Mark All as UnRead"), QStringLiteral("Ctrl+Shift+B"));
    actMarkAllAsReplied = list("actMarkAllAsReplied", QStringLiteral("Mark All as Replied"), QStringLiteral("Ctrl+I"));
    actMarkAllAsNotReplied =
        list("actMarkAllAsNotReplied", QStringLiteral("Mark All as Not Replied"), QStringLiteral("Ctrl+Shift+I"));
    actGoToNextUnread = list("actGoToNextUnread", QStringLiteral("Go to Next Unread Message"), QStringLiteral("N"));
    actGoToPreviousUnread =
        list("actGoToPreviousUnread", QStringLiteral("Go to Previous Unread Message"), QStringLiteral("P"));
    actDeletMail = list("actDeletMail", QStringLiteral("Delete"), QStringLiteral("Del"));
    actMovMails = list("actMovMails", QStringLiteral("Move to..."), QStringLiteral("Ctrl+M"));
    // Ctrl+S is save in every window; "Move to Spam" has Ctrl+Shift+J instead.
    actMoveToSpam = list("actMoveToSpam", QStringLiteral("Move to Spam"), QStringLiteral("Ctrl+Shift+J"));
    actChangeColorOfMail = list("actChangeColorOfMail", QStringLiteral("Change Mail Color..."));
    actDeleteAllAttachments = list("actDeleteAllAttachments", QStringLiteral("Delete All Attachments"));
    actHighlightDuplicates = list("actHighlightDuplicates", QStringLiteral("Highlight Duplicates"));
    auto window = [this](const char* Name, const QString& Caption) {
        QAction* action = commandAction(this, Name, Caption);
        addAction(action);
        return action;
    };
    actMarkMails = window("actMarkMails", QStringLiteral("Mark as..."));
    actEmptyDeletedFolder = window("actEmptyDeletedFolder", QStringLiteral("Empty Deleted Folder..."));
    actEmptySpamFolder = window("actEmptySpamFolder", QStringLiteral("Empty Spam Folder..."));
    actShowMailListNameOnly = window("actShowMailListNameOnly", QStringLiteral("Name Only (if available)"));
    actShowMailListAddrOnly = window("actShowMailListAddrOnly", QStringLiteral("Mail Address Only"));
    actShowMailListFullAddress = window("actShowMailListFullAddress", QStringLiteral("Name and Mail Address"));
    actShowOnlyTimeIfToday = window("actShowOnlyTimeIfToday", QStringLiteral("Show Only Time If Today"));
    for (QAction* action : {actShowMailListNameOnly, actShowMailListAddrOnly, actShowMailListFullAddress,
                            actShowOnlyTimeIfToday})
        action->setCheckable(true);
    actShowNavigatorTree = window("actShowNavigatorTree", QStringLiteral("Show Navigator Tree"));
    actShowRecordCard = window("actShowRecordCard", QStringLiteral("Message Preview"));
    actShowNavigatorTree->setCheckable(true);
    actShowRecordCard->setCheckable(true);
    TBXSubmenuItem31 = window("TBXSubmenuItem31", QStringLiteral("Flag"));

    // The same for the folder tree. Keys can therefore mean different things in the tree and in
    // the list; the tree's Delete has no key, so Del belongs to the message list's command.
    auto tree = [this](const char* Name, const QString& Caption, const QString& Shortcut = {}) {
        QAction* action = commandAction(this, Name, Caption, Shortcut);
        addAction(action);
        vstMailsTree->addAction(action);
        return action;
    };
    actNavAddFolder = tree("actNavAddFolder", QStringLiteral("Add New Folder"), QStringLiteral("Ctrl+A"));
    actNavAddSubFolder = tree("actNavAddSubFolder", QStringLiteral("Add New Sub Folder"), QStringLiteral("Ctrl+Shift+A"));
    actNavRename = tree("actNavRename", QStringLiteral("Rename"), QStringLiteral("F2"));
    actNavProperties = tree("actNavProperties", QStringLiteral("Properties..."), QStringLiteral("Ctrl+R"));
    actNavMoveUp = tree("actNavMoveUp", QStringLiteral("Move Up"), QStringLiteral("Alt+Up"));
    actNavMoveDown = tree("actNavMoveDown", QStringLiteral("Move Down"), QStringLiteral("Alt+Down"));
    actNavDelete = tree("actNavDelete", QStringLiteral("Delete"));
    vstMailsTree->setContextMenuPolicy(Qt::ActionsContextMenu);

    // For each action, whether it takes all rows of the list or the selected ones, and the mark it
    // sets. The loop below copies the pair into its lambda, because this table is gone once the
    // function returns.
    const std::pair<QAction*, std::pair<bool, TMarkKind>> marks[] = {
        {actMarkSelectedAsRead, {false, TMarkKind::Read}},      {actMarkSelectedAsUnRead, {false, TMarkKind::Unread}},
        {actMarkSelectedAsReplied, {false, TMarkKind::Replied}}, {actMarkSelectedAsNotReplied, {false, TMarkKind::NotReplied}},
        {actMarkAllAsRead, {true, TMarkKind::Read}},            {actMarkAllAsUnRead, {true, TMarkKind::Unread}},
        {actMarkAllAsReplied, {true, TMarkKind::Replied}},      {actMarkAllAsNotReplied, {true, TMarkKind::NotReplied}},
    };
    for (const auto& [action, what] : marks)
        connect(action, &QAction::triggered, this, [this, what = what] { MarkMessages(what.first, what.second); });
    connect(actGoToNextUnread, &QAction::triggered, this, [this] { GoToUnreadMessage(true); });
    connect(actGoToPreviousUnread, &QAction::triggered, this, [this] { GoToUnreadMessage(false); });
    connect(actHighlightDuplicates, &QAction::triggered, this, [this] { HighlightDuplicates(); });
    connect(actDeletMail, &QAction::triggered, this, [this] { DeleteMail(); });
    connect(actMovMails, &QAction::triggered, this, [this] { MoveMails(); });
    connect(actMoveToSpam, &QAction::triggered, this, [this] { MoveToSpam(); });
    connect(actEmptyDeletedFolder, &QAction::triggered, this, [this] { EmptySpecialFolder(kMailDeleted); });
    connect(actEmptySpamFolder, &QAction::triggered, this, [this] { EmptySpecialFolder(kMailSpam); });
    connect(actDeleteAllAttachments, &QAction::triggered, this, [this] { DeleteAllAttachments(); });
    connect(actChangeColorOfMail, &QAction::triggered, this, [this] { ChangeColorOfMail(); });
    const std::pair<QAction*, int> addressDisplays[] = {
        {actShowMailListNameOnly, 0}, {actShowMailListAddrOnly, 1}, {actShowMailListFullAddress, 2}};
    // The value is stored as the option and also handed to the model, so that the open list and
    // the saved choice agree. A checkable action flips its own check mark when clicked, so
    // clicking the active choice would clear it; updateCommandActions sets the three marks from
    // the option again.
    for (const auto& [action, value] : addressDisplays)
        connect(action, &QAction::triggered, this, [this, value = value] {
            if (!dm)
                return;
            dm->Options.MailListShowAddType = value;
            FModel->Context().AddressDisplay = value;
            FModel->RowChanged();
            updateCommandActions();
        });
    connect(actShowOnlyTimeIfToday, &QAction::triggered, this, [this] {
        if (!dm)
            return;
        dm->Options.MailListShowOnlyTimeIfToday = !dm->Options.MailListShowOnlyTimeIfToday;
        FModel->Context().OnlyTimeIfToday = dm->Options.MailListShowOnlyTimeIfToday;
        FModel->RowChanged();
        updateCommandActions();
    });
    // Whether the tree is shown is read from the splitter, not kept in a field, so dragging the
    // pane shut counts as hidden. Hiding gives its width to the other pane: 210 and 900 become 0
    // and 1110. Showing goes back to the fixed sizes, not to the width it had before.
    connect(actShowNavigatorTree, &QAction::triggered, this, [this] {
        const QList<int> sizes = SplitterMails->sizes();
        const bool shown = !sizes.isEmpty() && sizes[0] > 0;
        SplitterMails->setSizes(shown ? QList<int>{0, sizes.value(0) + sizes.value(1)} : QList<int>{210, 900});
        updateCommandActions();
    });
    // Works like the navigator switch, but with the second pane: 520 and 420 become 940 and 0.
    connect(actShowRecordCard, &QAction::triggered, this, [this] {
        const QList<int> sizes = SplitterMailsDet->sizes();
        const bool shown = sizes.size() > 1 && sizes[1] > 0;
        SplitterMailsDet->setSizes(shown ? QList<int>{sizes.value(0) + sizes.value(1), 0} : QList<int>{520, 420});
        updateCommandActions();
    });
    // A click on the button itself applies the flag last chosen, which FlagMarkerClick keeps in
    // FFlagButtonTag. A negative value means there is nothing to repeat.
    connect(TBXSubmenuItem31, &QAction::triggered, this, [this] {
        if (FFlagButtonTag >= 0)
            FlagMarkerClick(FFlagButtonTag);
    });
    connect(actNavAddFolder, &QAction::triggered, this, [this] { NavAddFolder(false); });
    connect(actNavAddSubFolder, &QAction::triggered, this, [this] { NavAddFolder(true); });
    connect(actNavRename, &QAction::triggered, this, [this] { NavRename(); });
    connect(actNavProperties, &QAction::triggered, this, [this] { NavProperties(); });
    connect(actNavMoveUp, &QAction::triggered, this, [this] { NavMove(true); });
    connect(actNavMoveDown, &QAction::triggered, this, [this] { NavMove(false); });
    connect(actNavDelete, &QAction::triggered, this, [this] { NavDelete(); });
}

// Places the actions into menus and toolbars, so buildCommandActions must have run before. The
// toolbars and the menu named smMessages must also exist by then; without that menu its entries
// are left out and the rest is still built.
void TMailsForm::buildCommandMenus()
{
    smMarkMessages = new QMenu(QStringLiteral("Mark Messages..."), this);
    smMarkMessages->setObjectName(QStringLiteral("smMarkMessages"));
    for (QAction* action : {actMarkSelectedAsRead, actMarkSelectedAsUnRead, actMarkSelectedAsReplied,
                            actMarkSelectedAsNotReplied})
        smMarkMessages->addAction(action);
    smMarkMessages->addSeparator();
    for (QAction* action : {actMarkAllAsRead, actMarkAllAsUnRead, actMarkAllAsReplied, actMarkAllAsNotReplied})
        smMarkMessages->addAction(action);
    actMarkMails->setMenu(smMarkMessages);

    smAutoMarkAsRead = new QMenu(QStringLiteral("Auto Mark Message as Read..."), this);
    smAutoMarkAsRead->setObjectName(QStringLiteral("smAutoMarkAsRead"));
    // The numbers are milliseconds and go to SetAutoMarkTimeout. "Immediately" is 10 and not 0,
    // because 0 is taken as switched off.
    const std::pair<const char*, int> timeouts[] = {{"Do Not Change Read Status", 0},
                                                     {"Immediately", 10},
                                                     {"After 1 Second", 1000},
                                                     {"After 5 Seconds", 5000},
                                                     {"After 10 Seconds", 10000}};
    for (const auto& [caption, tag] : timeouts) {
        QAction* item = smAutoMarkAsRead->addAction(QString::fromLatin1(caption));
        item->setCheckable(true);
        item->setProperty("Tag", tag);
        connect(item, &QAction::triggered, this, [this, tag = tag] { SetAutoMarkTimeout(tag); });
    }
    // The check marks are set each time the menu opens, so a change made elsewhere shows too.
    // Without a data module the current value is -1, which matches no entry, and a timeout that is
    // not in the table leaves all entries unchecked as well.
    connect(smAutoMarkAsRead, &QMenu::aboutToShow, this, [this] {
        const int current = dm ? dm->Options.MailPreviewMsgReadTimeout : -1;
        for (QAction* item : smAutoMarkAsRead->actions())
            item->setChecked(item->property("Tag").toInt() == current);
    });

    FFlagMenu = new QMenu(this);
    FFlagMenu->setObjectName(QStringLiteral("pmFlagMarkers"));
    // The menu is filled on opening and not here, so it shows the flags as they are at that
    // moment.
    connect(FFlagMenu, &QMenu::aboutToShow, this, [this] { FillFlagMenu(); });
    TBXSubmenuItem31->setMenu(FFlagMenu);

    QMenu* messages = findChild<QMenu*>(QStringLiteral("smMessages"));
    if (messages) {
        messages->addSeparator();
        messages->addAction(actMarkMails);
        for (QAction* action : {actGoToNextUnread, actGoToPreviousUnread, actHighlightDuplicates})
            messages->addAction(action);
        messages->addMenu(smAutoMarkAsRead);
        messages->addSeparator();
        for (QAction* action : {actDeletMail, actMovMails, actMoveToSpam, actChangeColorOfMail, actDeleteAllAttachments})
            messages->addAction(action);
        messages->addAction(TBXSubmenuItem31);
        messages->addSeparator();
        messages->addAction(actEmptyDeletedFolder);
        messages->addAction(actEmptySpamFolder);
        QMenu* display = messages->addMenu(QStringLiteral("Address Display"));
        for (QAction* action : {actShowMailListNameOnly, actShowMailListAddrOnly, actShowMailListFullAddress,
                                actShowOnlyTimeIfToday})
            display->addAction(action);
        messages->addSeparator();
        messages->addAction(actShowNavigatorTree);
        messages->addAction(actShowRecordCard);
    }
    tbMailsList->addSeparator();
    tbMailsList->addAction(actDeletMail);
    tbMailsList->addAction(actMarkMails);
    tbMailsList->addAction(TBXSubmenuItem31);
    // The toolbar makes the button when the action is added, so it can be looked up only after
    // that. The flag button is split: its face repeats the last flag and its arrow opens the menu.
    // The mark button opens its menu at once, since its action has no command connected here.
    if (auto* flagButton = qobject_cast<QToolButton*>(tbMailsList->widgetForAction(TBXSubmenuItem31)))
        flagButton->setPopupMode(QToolButton::MenuButtonPopup);
    if (auto* markButton = qobject_cast<QToolButton*>(tbMailsList->widgetForAction(actMarkMails)))
        markButton->setPopupMode(QToolButton::InstantPopup);
    for (QAction* action : {actNavAddFolder, actNavAddSubFolder, actNavMoveUp, actNavMoveDown, actNavDelete})
        tbNavigator->addAction(action);
    if (dm && dm->ImageListSmall) {
        // An index beyond the end of the image list gives an empty icon instead of reading past
        // the end.
        auto icon = [](int Index) { return Index < dm->ImageListSmall->Count() ? dm->ImageListSmall->Icon(Index) : QIcon(); };
        actDeletMail->setIcon(icon(31));
        actMarkMails->setIcon(icon(249));
    }
}

// Sets what can be used from the current state, so it has to be called after the selection, the
// counters, the focused folder or the pane sizes change. It may also be called before the actions
// exist: the action tested first is the first one built, so if it is null there is nothing to
// update.
void TMailsForm::updateCommandActions()
{
    if (!actMarkSelectedAsRead)
        return;
    updateRuleCommands();
    // This is true only when dm is not null, so the conditions that begin with it may use dm
    // without testing it again.
    const bool connected = dm && dm->Connected() && dm->SignedIn();
    const bool selected = connected && !SelectedMessageIds().empty();
    const bool any = connected && FModel->Count() > 0;
    for (QAction* action : {actMarkSelectedAsRead, actMarkSelectedAsUnRead, actMarkSelectedAsReplied,
                            actMarkSelectedAsNotReplied})
        action->setEnabled(selected);
    for (QAction* action : {actMarkAllAsRead, actMarkAllAsUnRead, actMarkAllAsReplied, actMarkAllAsNotReplied,
                            actMarkMails})
        action->setEnabled(any);
    // Relies on FCounters, so callers must recount before calling this. MarkMessages does: after
    // the last unread message is marked as read, both commands go grey.
    actGoToNextUnread->setEnabled(connected && FCounters.Unread > 0);
    actGoToPreviousUnread->setEnabled(connected && FCounters.Unread > 0);
    actHighlightDuplicates->setEnabled(true);
    const bool deleteMail = connected && dm->HasPermission(kDeleteMail);
    for (QAction* action : {actEmptyDeletedFolder, actEmptySpamFolder, actDeleteAllAttachments}) {
        action->setVisible(deleteMail);
        action->setEnabled(deleteMail);
    }
    actDeletMail->setVisible(deleteMail);
    // Deleting needs a focused row, as DeleteMail tests the same, while moving needs at least one
    // selected row that holds a message.
    actDeletMail->setEnabled(deleteMail && focusedRow() != nullptr);
    actMovMails->setEnabled(selected);
    actMoveToSpam->setEnabled(selected && FCurrentFolderType != kMailSpam);
    const bool openMail = connected && dm->HasPermission(kOpenMail);
    actChangeColorOfMail->setVisible(openMail);
    actChangeColorOfMail->setEnabled(openMail && selected);
    const int display = dm ? dm->Options.MailListShowAddType : 0;
    actShowMailListNameOnly->setChecked(display == 0);
    actShowMailListAddrOnly->setChecked(display == 1);
    actShowMailListFullAddress->setChecked(display == 2);
    actShowOnlyTimeIfToday->setChecked(dm && dm->Options.MailListShowOnlyTimeIfToday);
    const QList<int> nav = SplitterMails->sizes(), det = SplitterMailsDet->sizes();
    actShowNavigatorTree->setChecked(!nav.isEmpty() && nav[0] > 0);
    actShowRecordCard->setChecked(det.size() > 1 && det[1] > 0);

    const bool folders = connected && TableOpen(dm->Folders);
    TNavNode* node = vstMailsTree->FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    for (QAction* action : {actNavAddFolder, actNavAddSubFolder, actNavProperties})
        action->setEnabled(folders && data);
    actNavRename->setEnabled(folders && data && IsRenamableMailFolder(data->FolderType, data->Id));
    // A node without a parent has the tree's top nodes as siblings, so their number comes from the
    // model. With three siblings the rows are 0 to 2, and the node in row 2 can't move down
    // because 2 is not less than 2.
    const int siblings = !node ? 0 : node->Parent() ? node->Parent()->Count() : vstMailsTree->Model()->RootCount();
    actNavMoveUp->setEnabled(folders && node && node->Row() > 0);
    actNavMoveDown->setEnabled(folders && node && node->Row() < siblings - 1);
    actNavDelete->setEnabled(folders && data && IsDeletableMailFolder(data->FolderType) && deleteMail);
}

// ---- The rows

std::vector<int> TMailsForm::SelectedMessageIds() const
{
    // The selection model gives the rows in no fixed order, so they are sorted to hand the ids
    // over in list order. Group headers have no positive id and are left out, so the result can be
    // empty although rows are selected.
    std::vector<int> rows;
    for (const QModelIndex& index : vstMailsList->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<int> ids;
    for (int row : rows)
        if (const TMailNodeData* data = FModel->RowAt(row); data && data->Id > 0)
            ids.push_back(data->Id);
    return ids;
}

// Finds the row to go to once the selected ones are gone, so it must be called while they are
// still in the list. With rows 0 to 6 and 2, 3 and 6 selected, nothing follows row 6, so the walk
// goes back from row 1; rows 4 and 5 in the gap are passed over. The row found may be a group
// header without a positive id, which is why callers test for more than zero.
int TMailsForm::rowIdAfterSelection() const
{
    // The first row after the last selected one that is not selected, else
    // the nearest one before the first selected.
    const QModelIndexList selected = vstMailsList->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return -1;
    std::vector<bool> isSelected(size_t(FModel->Count()), false);
    int last = -1, first = FModel->Count();
    for (const QModelIndex& index : selected) {
        isSelected[size_t(index.row())] = true;
        last = std::max(last, index.row());
        first = std::min(first, index.row());
    }
    for (int row = last + 1; row < FModel->Count(); ++row)
        if (!isSelected[size_t(row)])
            return FModel->RowAt(row)->Id;
    for (int row = first - 1; row >= 0; --row)
        if (!isSelected[size_t(row)])
            return FModel->RowAt(row)->Id;
    return -1;
}

// Takes the messages out of the shown list without reading the folder again. Group headers stay,
// since the ids passed in are positive ones from SelectedMessageIds.
void TMailsForm::removeRows(const std::vector<int>& Ids)
{
    std::vector<TMailNodeData> rows;
    rows.reserve(FModel->Rows().size());
    for (const TMailNodeData& row : FModel->Rows())
        if (std::find(Ids.begin(), Ids.end(), row.Id) == Ids.end())
            rows.push_back(row);
    const int group = mailGroup();
    // The counters are rebuilt from the remaining rows before Load, because Load takes the rows
    // over and leaves this vector without them.
    FCounters = {};
    for (const TMailNodeData& row : rows)
        FCounters.Add(row, group);
    FLoading = true;
    FModel->Load(std::move(rows));
    FLoading = false;
    UpdateFolderStatistics();
}

void TMailsForm::applyCountChanges(const TCountChanges& Changes)
{
    if (!dm)
        return;
    // The counts are differences, not totals: an Items value of -3 takes three off the number
    // shown. Folders without a loaded node in the tree are skipped. Read counts are kept for each
    // mail group separately, so all groups are changed and not just the user's own.
    for (const auto& [folder, counts] : Changes.Folders()) {
        TNavNode* node = folder > 0 ? dm->FindLoadedNodeById(vstMailsTree, folder) : nullptr;
        TNavNodeData* data = node ? node->Data() : nullptr;
        if (!data)
            continue;
        data->NumOfItems += counts.Items;
        for (int group = 0; group < kMailGroupCount; ++group)
            data->NumOfReadUser[size_t(group)] += counts.Read[size_t(group)];
        vstMailsTree->Model()->NodeChanged(node);
    }
    vstMailsTree->viewport()->update();
}

// ---- Marks

void TMailsForm::MarkMessages(bool All, TMarkKind Kind)
{
    if (!dm || !dm->Connected())
        return;
    std::vector<int> rows;
    if (All) {
        for (int row = 0; row < FModel->Count(); ++row)
            rows.push_back(row);
    } else {
        for (const QModelIndex& index : vstMailsList->selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
    }
    std::vector<TMessageMarks> marks;
    // Group header rows carry no message.
    std::erase_if(rows, [this](int Row) { return FModel->RowAt(Row)->Id <= 0; });
    // rows and marks run in parallel from here on, so headers had to be dropped first. If rows was
    // 0, 1, 2 and row 0 a header, rows is now 1, 2, and index 1 means row 2 in both lists.
    for (int row : rows) {
        const TMailNodeData& data = *FModel->RowAt(row);
        marks.push_back({data.Id, data.FolderId, data.ReadMarks, data.HasRepliedTo});
    }
    TMarkResult result;
    {
        TBusyCursor busy;
        TProgressCloser closer;
        try {
            // The engine puts the new marks into the marks list and reports the indexes it
            // changed. If it throws, the method returns before any row, counter or folder number
            // is touched.
            result = mail::MarkMessages(*dm, marks, Kind, mailGroup(),
                                        progressHooks(QStringLiteral("Marking Messages..."),
                                                      QStringLiteral("Marking Message %1 of %2")));
        } catch (const std::exception& error) {
            showEngineError(error);
            return;
        }
    }
    for (size_t changed : result.Changed) {
        TMailNodeData& data = *FModel->RowAt(rows[changed]);
        data.ReadMarks = marks[changed].ReadMarks;
        data.HasRepliedTo = marks[changed].Replied;
        if (marks[changed].FolderId > 0)
            data.FolderId = marks[changed].FolderId;
        // If the message noted here now counts as read for the user's group, nothing is left to
        // wait for and the note is cleared.
        if (data.Id == FReadPendingMailId && MailRowRead(data, mailGroup()))
            FReadPendingMailId = -1;
    }
    const int group = mailGroup();
    // Counted afresh over all rows, which avoids working out for each mark whether it changed the
    // number of unread messages. updateCommandActions below depends on the result.
    FCounters = {};
    for (const TMailNodeData& data : FModel->Rows())
        FCounters.Add(data, group);
    FModel->RowChanged();
    applyCountChanges(result.Counts);
    UpdateFolderStatistics();
    updateCommandActions();
}

void TMailsForm::GoToUnreadMessage(bool Forward)
{
    const int count = FModel->Count();
    if (count == 0)
        return;
    const QModelIndex current = vstMailsList->currentIndex();
    // Without a focused row the walk starts before the first (or after the
    // last) row, so that row counts too.
    int row = current.isValid() ? current.row() : (Forward ? -1 : count);
    const int group = mailGroup();
    // The step comes before the first test, so the focused row itself is not considered: from row
    // 4 forward the walk starts at 5. With 10 rows and no focus it starts at 0 going forward and
    // at 9 going back. It does not wrap round; with no unread message in that direction nothing
    // changes.
    for (row += Forward ? 1 : -1; row >= 0 && row < count; row += Forward ? 1 : -1) {
        const TMailNodeData& data = *FModel->RowAt(row);
        if (data.Id > 0 && !MailRowRead(data, group)) {
            const QModelIndex index = FModel->index(row, mcSubject);
            // Replaces the selection with this one whole row, so a following command works on this
            // message alone.
            vstMailsList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                       QItemSelectionModel::Rows);
            vstMailsList->scrollTo(index, QAbstractItemView::PositionAtCenter);
            return;
        }
    }
}

void TMailsForm::HighlightDuplicates()
{
    std::vector<TDuplicateKey> keys;
    keys.reserve(FModel->Rows().size());
    // One key for each row, headers included, in the order of the model. The indexes that come
    // back can therefore be used as row numbers directly; leaving out a row here would shift them.
    for (const TMailNodeData& row : FModel->Rows())
        keys.push_back({row.Id, row.SentFrom, row.SentTo, row.RawFrom, row.RawTo, row.Subject, row.Size});
    const std::vector<size_t> duplicates = FindDuplicateMessages(keys);
    // All duplicates are gathered first and selected in one call, so the selection changes once
    // and not for each row. Each range covers all columns, because selectedRows reports only rows
    // that are selected over their full width.
    QItemSelection selection;
    for (size_t row : duplicates)
        selection.select(FModel->index(int(row), 0), FModel->index(int(row), kMailColumnCount - 1));
    vstMailsList->selectionModel()->clearSelection();
    vstMailsList->selectionModel()->select(selection, QItemSelectionModel::Select);
    if (!duplicates.empty())
        vstMailsList->scrollTo(FModel->index(int(duplicates.front()), mcSubject), QAbstractItemView::PositionAtCenter);
    updateCommandActions();
}

void TMailsForm::SetAutoMarkTimeout(int Ms)
{
    if (!dm)
        return;
    dm->Options.MailPreviewMsgReadTimeout = Ms;
    // setInterval does not start a timer that is standing still; it gives a running one the new
    // time. Zero stops the timer, so a message already waiting is not marked.
    if (Ms > 0) {
        MailMsgReadTimer->setInterval(Ms);
    } else {
        MailMsgReadTimer->stop();
    }
}

// ---- Moving and removing

void TMailsForm::MoveSelectedMessages(int TargetFolderId, bool StayInList)
{
    TNavNode* folder = vstMailsTree->FocusedNode();
    // The focused folder is needed for going back to it at the end, and a negative target means
    // that no folder was chosen.
    if (!dm || !vstMailsList->currentIndex().isValid() || !folder || TargetFolderId < 0)
        return;
    // The next message and the ids must be fixed before the move, since both come from the
    // selection and removeRows replaces the rows it refers to.
    const int next = rowIdAfterSelection();
    if (next > 0)
        dm->DatabaseState.CurrentMailID = next;
    const std::vector<int> ids = SelectedMessageIds();
    TMoveResult result;
    {
        TBusyCursor busy;
        TProgressCloser closer;
        try {
            result = MoveMessages(*dm, ids, TargetFolderId,
                                  progressHooks(QStringLiteral("Moving Messages..."),
                                                QStringLiteral("Moving Message %1 of %2")));
        } catch (const std::exception& error) {
            showEngineError(error);
            return;
        }
    }
    // Reached only when the engine did not throw, so after a failure the list and the folder
    // numbers stay as they were.
    applyCountChanges(result.Counts);
    removeRows(ids);
    // There are three ways to end. Staying selects the next message, or empties the preview with
    // -1 if there is none. Otherwise, depending on the option, the target folder is selected or
    // the folder the messages came from is activated again.
    if (StayInList) {
        if (next <= 0 || !SelectMessage(next))
            ShowMessagePreview(-1);
    } else if (dm->Options.FocuseDestinationFolderAfterDD) {
        dm->SelectNodeById(vstMailsTree, TargetFolderId);
    } else {
        dm->ActivateNavigatorNode(vstMailsTree, folder);
    }
    vstMailsTree->viewport()->update();
    updateCommandActions();
}

// Deleting into the Deleted folder and moving to Spam share the option ConfirmMoveItem, so a
// change to it affects both questions. Any answer other than the first button counts as no. dm is
// used without a test, so callers must have checked it.
bool TMailsForm::confirmMove(const QString& Question, const QString& Button, bool Warning)
{
    return DynaMessCustom2DontShow(dm->Options.ConfirmMoveItem, Warning ? mkWarning : mkConfirmation, Question,
                                   QString(), Button, QStringLiteral("&Cancel")) == mrYesSlot;
}

void TMailsForm::DeleteMail()
{
    if (!dm || !focusedRow() || !vstMailsTree->FocusedNode() || !dm->HasPermission(kDeleteMail))
        return;
    // The same command does two things. In any other folder the messages are moved to the Deleted
    // folder and the list stays open at the next one; inside the Deleted folder they are removed
    // for good, with a different question and its own option. If the Deleted folder can't be
    // found, nothing happens, so the messages are not removed instead.
    if (FCurrentFolderType != kMailDeleted) {
        const int deleted = SpecialMailFolderId(*dm, kMailDeleted);
        if (deleted <= 0)
            return;
        if (confirmMove(QStringLiteral("Are you sure you want to move the selected messages to the deleted folder?"),
                        QStringLiteral("&Move to Deleted"), true))
            MoveSelectedMessages(deleted, true);
        return;
    }
    if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkWarning,
                                QStringLiteral("Are you sure you want to completely delete the selected messages?"),
                                QString(), QStringLiteral("&Delete"), QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    // Found before the removal, for the same reason as in MoveSelectedMessages, and used at the
    // end to select the message.
    const int next = rowIdAfterSelection();
    if (next > 0)
        dm->DatabaseState.CurrentMailID = next;
    TMoveResult result;
    {
        TBusyCursor busy;
        try {
            result = DeleteMessages(*dm, SelectedMessageIds());
        } catch (const std::exception& error) {
            showEngineError(error);
            return;
        }
    }
    applyCountChanges(result.Counts);
    // No rows are taken out by hand here: the folder is activated again, and only then is the next
    // message selected, because it has to be found in the list as it stands after that.
    if (TNavNode* folder = vstMailsTree->FocusedNode())
        dm->ActivateNavigatorNode(vstMailsTree, folder);
    if (next > 0)
        SelectMessage(next);
}

void TMailsForm::MoveMails()
{
    if (!dm || SelectedMessageIds().empty())
        return;
    // A negative result means that nothing was chosen. The messages then go with StayInList off,
    // so the option decides which folder has the focus afterwards, unlike deleting or moving to
    // Spam, which stay in the list.
    const int target = dm->ChooseFolder(kMailTopFolder, -1, kMailUserFolder);
    if (target >= 0)
        MoveSelectedMessages(target, false);
}

void TMailsForm::MoveToSpam()
{
    if (!dm || !focusedRow() || !vstMailsTree->FocusedNode())
        return;
    // An id of zero or less means there is no such folder, and the command ends before asking
    // anything.
    const int spam = SpecialMailFolderId(*dm, kMailSpam);
    if (spam <= 0)
        return;
    if (confirmMove(QStringLiteral("Are you sure you want to move the selected messages to the Spam folder?"),
                    QStringLiteral("&Move to Spam"), false))
        MoveSelectedMessages(spam, true);
}

void TMailsForm::EmptySpecialFolder(int FolderType)
{
    // Checks the folder type as well as the permission, so a call with another type ends here and
    // can't empty an ordinary folder.
    if (!dm || !dm->Connected() || !dm->HasPermission(kDeleteMail) || !IsEmptiableMailFolder(FolderType))
        return;
    const int folder = SpecialMailFolderId(*dm, FolderType);
    if (folder <= 0)
        return;
    const bool deleted = FolderType == kMailDeleted;
    const QString question =
        deleted ? QStringLiteral("Are you sure you want to remove all messages from the root of the Deleted "
                                 "Folder?\r\nWARNING: This may take a long time.")
                : QStringLiteral("Are you sure you want to erase all messages from the root of the Spam Folder? Once "
                                 "deleted, you will not be able to retrieve the items.");
    const QString button = deleted ? QStringLiteral("&Remove Deleted Messages") : QStringLiteral("&Remove Spam Messages");
    if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkConfirmation, question, QString(), button,
                                QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    {
        TBusyCursor busy;
        TProgressCloser closer;
        try {
            EmptyMailFolder(*dm, folder,
                            progressHooks(QStringLiteral("Removing Messages..."),
                                          QStringLiteral("Removing Message %1 of %2")));
        } catch (const std::exception& error) {
            showEngineError(error);
            return;
        }
    }
    // The numbers are set to zero outright, not changed by a difference as after a move. This is
    // done on the folder's own node, which need not be the focused one.
    if (TNavNode* node = dm->FindNodeById(vstMailsTree, folder); node && node->Data()) {
        node->Data()->NumOfItems = 0;
        node->Data()->NumOfReadUser.fill(0);
        vstMailsTree->Model()->NodeChanged(node);
    }
    vstMailsTree->viewport()->update();
    // Activates whichever folder has the focus, so that the list does not go on showing messages
    // that were just removed.
    if (TNavNode* focused = vstMailsTree->FocusedNode())
        dm->ActivateNavigatorNode(vstMailsTree, focused);
}

void TMailsForm::DeleteAllAttachments()
{
    if (!dm || !dm->HasPermission(kDeleteMail))
        return;
    const std::vector<int> ids = SelectedMessageIds();
    if (ids.empty())
        return;
    // This question has no "don't show again" option behind it, unlike those for moving and
    // deleting, so it comes up each time.
    if (DynaMessCustom2(mkWarning,
                        QStringLiteral("Are you sure you want to delete all attachments from all the selected "
                                       "messages? This may remove artwork from messages such as images and other "
                                       "attachments."),
                        QString(), QStringLiteral("&Delete Attachments"), QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    TStripReport report;
    {
        TBusyCursor busy;
        TProgressCloser closer;
        // The last argument makes the progress window open for any number of messages, even one.
        report = StripAttachments(*dm, ids,
                                  progressHooks(QStringLiteral("Removing Attachments..."),
                                                QStringLiteral("Scanning Message %1 of %2"), true));
    }
    // Goes through the messages that were really stripped, not all selected ones. A message that
    // is no longer in the list has no row and is skipped.
    for (const TStripReport::TStripped& stripped : report.Stripped) {
        const int row = FModel->RowOfId(stripped.Id);
        if (TMailNodeData* data = FModel->RowAt(row)) {
            // Must come before the row gets its new size, as it needs the old one: a message that
            // shrinks from 50000 to 2000 adds -48000 to the total.
            FCounters.TotalSize += stripped.Size - data->Size;
            data->HasAttachments = false;
            data->Size = stripped.Size;
            FModel->RowChanged(row);
        }
    }
    UpdateFolderStatistics();
    // Loads the current message again, as the preview may still list attachments that are gone.
    ShowMessagePreview(dm->DatabaseState.CurrentMailID);
    if (report.Messages > 0)
        DynaMessOK(mkInformation, report.Text());
}

// ---- Colours and flags

void TMailsForm::ChangeColorOfMail()
{
    if (!dm || !TableOpen(dm->Folders) || SelectedMessageIds().empty())
        return;
    // The dialog starts with the focused message's colour, or the window colour if no row has the
    // focus. The variable also carries the chosen colour back, and a cancelled dialog ends the
    // command before anything is stored.
    const TMailNodeData* focused = focusedRow();
    int32_t colour = focused ? focused->Colour : int32_t(clWindow);
    if (!dm->ExecuteColorDialog(colour, this))
        return;
    std::vector<int> written;
    try {
        written = SetMessagesColour(*dm, SelectedMessageIds(), colour);
    } catch (const std::exception& error) {
        showEngineError(error);
        return;
    }
    for (int id : SelectedMessageIds())
        if (TMailNodeData* data = FModel->RowAt(FModel->RowOfId(id)))
            data->Colour = colour;
    FModel->RowChanged();
}

void TMailsForm::FlagMarkerClick(int FlagId)
{
    if (!dm || !TableOpen(dm->Folders) || !vstMailsTree->FocusedNode() || dm->DatabaseState.CurrentMailID < 0)
        return;
    // Only a positive id becomes the flag that the toolbar button repeats. Clearing flags leaves
    // the button's flag and picture alone. The button takes the new flag even if storing it fails
    // below.
    if (FlagId > 0) {
        FFlagButtonTag = FlagId;
        const int image = dm->GetFlagImageIndex(FlagId);
        if (dm->ImageListFlagMarkers && image >= 0 && image < dm->ImageListFlagMarkers->Count())
            TBXSubmenuItem31->setIcon(dm->ImageListFlagMarkers->Icon(image));
    }
    const std::vector<int> ids = SelectedMessageIds();
    try {
        SetMessagesFlag(*dm, ids, FlagId);
    } catch (const std::exception& error) {
        showEngineError(error);
        return;
    }
    // The flag's name and picture in the row belong to the old id, so they are emptied together
    // with setting the new one. Messages without a row in the list are skipped.
    for (int id : ids)
        if (TMailNodeData* data = FModel->RowAt(FModel->RowOfId(id))) {
            data->FlagId = FlagId;
            data->FlagName.clear();
            data->FlagImage = -1;
        }
    FModel->RowChanged();
}

bool TMailsForm::AddNewFlagMarker(const QString& Text)
{
    if (!dm || Text.trimmed().isEmpty())
        return false;
    // The data module makes the marker; with no node pending it only keeps
    // the new id, which the selected messages then take.
    dm->ClearPendingNode();
    // PendingFlagId is how the new id comes back. It is zeroed before the call so that an old id
    // can't be taken for a new one, and again after reading so that none is left behind. Success
    // is judged by this id being above zero, not by accept. The marker is then applied to the
    // selected messages through FlagMarkerClick.
    dm->PendingFlagId = 0;
    QString text = Text.trimmed();
    bool accept = false;
    dm->bfmAddNewFlagMarkerAcceptText(this, text, accept);
    const int id = dm->PendingFlagId;
    dm->PendingFlagId = 0;
    if (id <= 0)
        return false;
    FlagMarkerClick(id);
    return true;
}

void TMailsForm::FillFlagMenu()
{
    FillFlagMarkerMenu(FFlagMenu, true, FFlagButtonTag, [this](int FlagId) { FlagMarkerClick(FlagId); });
    // A snapshot taken before the edit item goes in, so the positions 2 and 3 refer to the menu as
    // the helper filled it. They depend on the order of the helper's items. QList::value gives
    // null past the end, which is tested for the third item, and inserting before null appends at
    // the end.
    const QList<QAction*> items = FFlagMenu->actions();
    // The helper's "Clear Flag Marker" is this menu's "Clear Item's Flag
    // Markers"; the edit item for a new marker follows it.
    QAction* clear = items.value(2);
    if (clear)
        clear->setText(QStringLiteral("Clear Item's Flag Markers"));
    if (dm && dm->SignedIn() && dm->HasPermission(kAddFlagMarkers)) {
        // The picture has index 446, so the list needs more than 446 entries; otherwise the item
        // goes without one.
        const QIcon picture =
            dm->ImageListSmall && dm->ImageListSmall->Count() > 446 ? dm->ImageListSmall->Icon(446) : QIcon();
        QLineEdit* line = nullptr;
        QWidgetAction* edit = NewFlagMarkerEditItem(FFlagMenu, picture, line);
        // The text is copied before the line is cleared, and the menu is closed before the marker
        // is made, so a message about a failure does not come up over an open menu.
        connect(line, &QLineEdit::returnPressed, this, [this, line] {
            const QString text = line->text();
            line->clear();
            FFlagMenu->close();
            AddNewFlagMarker(text);
        });
        FFlagMenu->insertAction(items.value(3), edit);
    }
}

void TMailsForm::PopupFlagMenu(const QPoint& At)
{
    // If the data module supplies its own way of showing the menu, that is used in place of Qt's
    // popup.
    if (dm && dm->PopupFlagMenu)
        dm->PopupFlagMenu(FFlagMenu, At);
    else
        FFlagMenu->popup(At);
}

// ---- The navigator's folder commands

void TMailsForm::NavAddFolder(bool Sub)
{
    if (!dm || !TableOpen(dm->Folders))
        return;
    TNavNode* node = vstMailsTree->FocusedNode();
    if (!node || !node->Data())
        return;
    QString name;
    // A top node gets the new folder below it even for plain "Add New Folder", as there is no
    // parent to put it under.
    if (Sub || !node->Parent()) {
        // The children must be loaded before they are counted, or the number for the suggested
        // name would be too low: with 3 children it is 4. In the other branch the parent's
        // children are already there, since the focused node is one of them.
        vstMailsTree->Model()->LoadChildren(node);
        dm->MakeNewFolderName(kMailUserFolder, node->Count() + 1, name);
        dm->AddSubFolderNode(vstMailsTree, node, QString(), 0, true, name, kMailUserFolder);
        return;
    }
    TNavNode* parent = node->Parent();
    dm->MakeNewFolderName(kMailUserFolder, parent->Count() + 1, name);
    dm->AddFolderNode(vstMailsTree, parent, QString(), 0, true, name, kMailUserFolder);
}

void TMailsForm::NavMove(bool Up)
{
    TNavNode* node = vstMailsTree->FocusedNode();
    if (!node || !dm || !TableOpen(dm->Folders))
        return;
    // The numbers of the siblings are renewed only if the node really moved; at either end there
    // is nothing to store. IndexOf is called again for scrolling because the index from before the
    // move no longer points to the node.
    if (MoveTreeNode(vstMailsTree, vstMailsTree->IndexOf(node), Up)) {
        vstMailsTree->scrollTo(vstMailsTree->IndexOf(node), QAbstractItemView::PositionAtCenter);
        dm->RenumberSiblings(vstMailsTree, node);
    }
    updateCommandActions();
}

void TMailsForm::NavRename()
{
    TNavNode* node = vstMailsTree->FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    // Tests the folder again and does not rely on the action being disabled. This only opens the
    // editor in the tree; nothing is stored here.
    if (data && IsRenamableMailFolder(data->FolderType, data->Id))
        vstMailsTree->EditNode(node);
}

void TMailsForm::NavProperties()
{
    if (TNavNode* node = vstMailsTree->FocusedNode(); node && dm && TableOpen(dm->Folders))
        dm->ShowFolderProperties(vstMailsTree, node);
}

void TMailsForm::NavDelete()
{
    // Does nothing while a name is being edited in the tree, so a node can't be removed from under
    // its open editor.
    if (!dm || !TableOpen(dm->Folders) || vstMailsTree->NodeEditor() || !dm->HasPermission(kDeleteMail))
        return;
    // Only the first selected folder is deleted, even if several are selected; with no selection
    // the focused one is taken.
    const std::vector<TNavNode*> selected = vstMailsTree->SelectedNodes();
    TNavNode* node = selected.empty() ? vstMailsTree->FocusedNode() : selected.front();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    if (!data || !IsDeletableMailFolder(data->FolderType))
        return;
    // The node is opened first, so if it has subfolders the user can see them next to the message
    // that explains why it is not deleted.
    vstMailsTree->SetExpanded(node, true);
    if (dm->FolderHasChildren(data->Id)) {
        DynaMessOK(mkInformation, MailFolderHasChildrenText(data->FolderType));
        return;
    }
    // Copied out of the node, because the id is needed after the question has been shown. The
    // count serves only the wording of that question.
    const int folderId = data->Id;
    const int count = dm->CountFolderItems(QStringLiteral("EmailList"), folderId);
    if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkWarning, MailFolderDeleteQuestion(data->Name, count),
                                QString(), QStringLiteral("&Delete ") + MailFolderLabel(data->FolderType),
                                QStringLiteral("Do &Not Delete")) != mrYesSlot)
        return;
    const QModelIndex above = vstMailsTree->indexAbove(vstMailsTree->IndexOf(node));
    {
        TBusyCursor busy;
        try {
            // If the engine returns false or throws, the method ends here and the node stays in
            // the tree, so the tree does not lose a folder that still exists.
            if (!DeleteMailFolder(*dm, folderId))
                return;
        } catch (const std::exception& error) {
            showEngineError(error);
            return;
        }
    }
    // Turned into a node before the removal, because an index is not valid any more once rows have
    // gone. For the topmost row there is no row above, and the focus is not set here.
    TNavNode* target = vstMailsTree->NodeAt(above);
    vstMailsTree->Model()->RemoveNode(node);
    if (target)
        vstMailsTree->FocusAndSelect(target);
    updateCommandActions();
}
