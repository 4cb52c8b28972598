// The mail window's feed commands: adding a feed account from the
// navigator, fetching the selected feed (or the support feed on the VLM
// folder) alone, and the "Check for New Messages" popup of "Check All
// Accounts"; see mails_form.h.
#include "sections/mail/window/mails_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/desktop_checks.h"
#include "sections/mail/engine/mail_feed.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/mail_support.h"
#include "sections/mail/window/mail_accounts_form.h"
#include "sections/mail/window/mail_check_menu.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using namespace mail;

namespace {

constexpr int kFeedReceiveRight = 80;
constexpr int kFeedFolderType = 1901;

// Gives an empty icon when the module or its image list is missing or the index is out of range.
// Index 52, for example, needs a list of at least 53 images.
QIcon feedIcon(int Index)
{
    if (!dm || !dm->ImageListSmall || Index < 0 || Index >= dm->ImageListSmall->Count())
        return {};
    return dm->ImageListSmall->Icon(Index);
}

// The id of the account whose folder is FolderId, or 0.
int accountOfFolder(Tdm& Module, int FolderId)
{
    // Only the first row found is read. An error from the query is not handled here but passes to
    // GetFeedMessages, which shows it.
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT id FROM EmailAccounts WHERE FolderId = :FolderId");
    query.ParamByName("FolderId").SetAsInteger(FolderId);
    query.Open();
    return query.GetEof() ? 0 : query.GetAsInteger("id");
}

}  // namespace

// Creates the two feed actions and the popup of "Check All Accounts". It uses actCheckAllAccounts,
// the tree and the navigator toolbar, so those must exist before the call.
void TMailsForm::buildFeedActions()
{
    actAddFeedAccount = new QAction(QStringLiteral("Add a New Feed Account..."), this);
    actAddFeedAccount->setObjectName(QStringLiteral("actAddFeedAccount"));
    actAddFeedAccount->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+X")));
    actAddFeedAccount->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actAddFeedAccount->setIcon(feedIcon(52));
    addAction(actAddFeedAccount);
    vstMailsTree->addAction(actAddFeedAccount);
    connect(actAddFeedAccount, &QAction::triggered, this, [this] { AddFeedAccount(); });

    actGetFeedMessages = new QAction(QStringLiteral("Get New Messages for Selected Feed"), this);
    actGetFeedMessages->setObjectName(QStringLiteral("actGetFeedMessages"));
    addAction(actGetFeedMessages);
    vstMailsTree->addAction(actGetFeedMessages);
    tbNavigator->addAction(actGetFeedMessages);
    connect(actGetFeedMessages, &QAction::triggered, this, [this] { GetFeedMessages(); });

    SpTBXSubmenuItem18 = new QMenu(QStringLiteral("Check for New Messages"), this);
    SpTBXSubmenuItem18->setObjectName(QStringLiteral("SpTBXSubmenuItem18"));
    // The menu is filled each time it is about to open, not once at start, so it can follow
    // changes in the accounts.
    connect(SpTBXSubmenuItem18, &QMenu::aboutToShow, this, [this] {
        if (dm)
            FillCheckMailMenu(*SpTBXSubmenuItem18, *dm, actCheckAllAccounts);
    });
    actCheckAllAccounts->setMenu(SpTBXSubmenuItem18);
}

// Sets text, icon, visibility and enabled state of the fetch command from the current folder, the
// user's right and the running mail work. It has to run again when one of these changes.
void TMailsForm::updateFeedActions()
{
    if (!actGetFeedMessages)
        return;
    // "Check All Accounts" is a split button: its arrow opens the popup.
    if (auto* button = qobject_cast<QToolButton*>(tbMailsList->widgetForAction(actCheckAllAccounts)))
        if (button->popupMode() != QToolButton::MenuButtonPopup)
            button->setPopupMode(QToolButton::MenuButtonPopup);
    const bool receive = dm && dm->SignedIn() && dm->HasPermission(kFeedReceiveRight);
    const bool feed = FCurrentFolderType == kFeedFolderType && FCurrentFolderId > 0;
    const bool support = FCurrentFolderType == kMailSupport;
    // One action serves two kinds of folder, so caption, tooltip and icon are set in both
    // branches. Otherwise the wording of the last folder would stay.
    if (support) {
        actGetFeedMessages->setText(QStringLiteral("Get New VLM Messages"));
        actGetFeedMessages->setToolTip(QStringLiteral("Get New VLM Messages"));
        actGetFeedMessages->setIcon(feedIcon(556));
    } else {
        actGetFeedMessages->setText(QStringLiteral("Get New Messages for Selected Feed"));
        actGetFeedMessages->setToolTip(QStringLiteral("Get New Messages for the Data Feed"));
        actGetFeedMessages->setIcon(feedIcon(447));
    }
    // Outside feed and support folders the command is hidden, not just greyed.
    actGetFeedMessages->setVisible(receive && (feed || support));
    // Limits only the support folder. For a feed folder the first term is already true, and
    // neither the option nor the support feed is asked about.
    const bool supportUsable = !support || (dm && dm->Options.CanReceiveVLM && SupportFeedAvailable());
    TdmMail* slice = dm ? MailOf(*dm) : nullptr;
    // A running check or send disables the command. The null test on slice has to come before the
    // two calls on it.
    actGetFeedMessages->setEnabled(receive && (feed || support) && supportUsable && slice &&
                                   !slice->MailCheckRunning() && !slice->MailSendRunning.load());
}

// Opens the account dialog set to the feed type, stores the account under the current folder and
// refreshes that part of the tree.
void TMailsForm::AddFeedAccount()
{
    if (!dm || !dm->Connected())
        return;
    TdmMail* slice = MailOf(*dm);
    if (!slice)
        return;
    // A heap child: when the program closes this window while the dialog is
    // open (quitting), the window takes the dialog along and nothing below
    // runs on either.
    const QPointer<TMailsForm> self(this);
    const QPointer<TMailAccDetailsForm> dialog(new TMailAccDetailsForm(this));
    const QString clipboard = GetClipboardText().trimmed();
    // A web address on the clipboard fills in the feed's address and a name made from it. Other
    // text is ignored, and so is an address with an upper-case scheme, as the test is
    // case-sensitive.
    TAccountPreset preset;
    preset.Feed = true;
    if (clipboard.startsWith(QLatin1String("http://")) || clipboard.startsWith(QLatin1String("https://"))) {
        preset.RecvHost = clipboard;
        preset.Name = SiteNameFromURL(clipboard);
    }
    dialog->Preset(preset);
    dialog->rbTypePOP3->setChecked(false);
    dialog->rbTypeIMAP->setChecked(false);
    // The type is chosen before UpdateLayout, so the layout is worked out with the feed type
    // already set.
    dialog->rbTypeFeed->setChecked(true);
    dialog->UpdateLayout();
    const int answer = TMailAccountsForm::ShowDetails(*dialog);
    // Has to come before any use of a member or of the dialog: both pointers turn null by
    // themselves when their object is destroyed, and the answer then no longer matters.
    if (!self || !dialog)
        return;
    // Takes over the dialog once it is known to exist, so each return below deletes it. Deleting a
    // child also removes it from its parent, so the window does not delete it a second time.
    const std::unique_ptr<TMailAccDetailsForm> owned(dialog.data());
    if (answer != QDialog::Accepted)
        return;
    TMailAccItemData account;
    account.id = -1;
    dialog->TakeValues(account);
    // With no folder selected the parent is passed as -1, and the tree refresh further down uses
    // the Inbox folder instead.
    const int parent = FCurrentFolderId > 0 ? FCurrentFolderId : -1;
    int folder = 0;
    bool keyringMissing = false;
    try {
        // A result of 0 or below ends the command quietly, with no refresh of the tree.
        if (InsertMailAccount(*dm, slice->Passwords, account, folder, parent, keyringMissing) <= 0)
            return;
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        return;
    }
    // Reached only when the account has been stored. The flag was set during the insert.
    TellKeyringMissing(keyringMissing);
    // The account's folder shows at once under its parent.
    const int parentId = parent > 0 ? parent : SpecialMailFolderId(*dm, kMailInbox);
    // folder stays 0 unless the insert reports one. If the parent is not loaded in the tree, there
    // is nothing to refresh.
    if (folder > 0)
        if (TNavNode* node = dm->FindLoadedNodeById(vstMailsTree, parentId)) {
            // The order matters: the node is reset and set up again before its children are
            // loaded, and expanded last, when the new folder can be among them.
            vstMailsTree->Model()->ResetNode(node);
            vstMailsTree->Model()->InitNode(node);
            vstMailsTree->Model()->LoadChildren(node);
            vstMailsTree->SetExpanded(node, true);
        }
}

// Finds the one account that belongs to the current folder and hands it to the mail check. A feed
// folder needs a query, the support folder has a fixed id, and other folders do nothing.
void TMailsForm::GetFeedMessages()
{
    if (!dm || !(dm->Folders && dm->Folders->GetActive()) || !vstMailsTree->currentIndex().isValid())
        return;
    int account = 0;
    if (FCurrentFolderType == kFeedFolderType && FCurrentFolderId > 0) {
        try {
            account = accountOfFolder(*dm, FCurrentFolderId);
        } catch (const std::exception& error) {
            DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
            return;
        }
        // accountOfFolder answers 0 when no account uses the folder, and the user is told so.
        if (account <= 0) {
            DynaMessOK(mkInformation, QStringLiteral("No feed account belongs to this folder."));
            return;
        }
    } else if (FCurrentFolderType == kMailSupport) {
        account = kSupportAccountId;
    } else {
        return;
    }
    // Both kinds of folder meet here with a single account id, so the other accounts are not named
    // in this check.
    CheckAccMailClick(*dm, account);
}
