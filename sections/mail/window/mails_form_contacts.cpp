// The mail window's contact commands (see mails_form.h): "Add Sender To
// Contacts..." over the selected messages and "Locate Contact..." for the
// focused one. The loop and the contact rows are the mail engine's
// (mail_sender_contacts.h); here are the questions, the sender marks of the
// list and the way to the contacts window.
#include "sections/mail/window/mails_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/section_window.h"
#include "foundation/dialogs/dyna_mess.h"
#include "sections/mail/engine/mail_sender_contacts.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/window/mail_list_model.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QTreeView>

using namespace mail;

namespace {

constexpr int kContactsSection = 2;
constexpr int kContactsTopFolder = 600;
constexpr int kContactsUserFolder = 601;
// Finding and adding are two separate rights. updateContactCommands tests this one for the locate
// command and 34 for the add command, so a user can have either without the other.
constexpr int kSenderContactsAccessRight = 2;
constexpr int kSenderContactsAddRight = 34;

// The contacts section shown with Folder selected; Select then picks the
// rows in its list. False when the contacts window is not there.
bool showContactsFolder(int Folder, const std::function<void(QAbstractItemView*)>& Select)
{
    // Showing comes before the window lookup. A null window after it is the one case reported as
    // false.
    dm->ShowSection(kContactsSection);
    TSectionWindow* window = AsSectionWindow(dm->SectionWindow(kContactsSection));
    if (!window)
        return false;
    TNavigatorTree* tree = window->NavigatorTree();
    QAbstractItemView* list = window->ItemList();
    // With no tree or list the answer is still true: the section is on screen, only the folder and
    // row selection are skipped.
    if (!tree || !list)
        return true;
    // Read before the select call, which may move the focus. Read afterwards, it could no longer
    // tell whether the folder was already on screen.
    TNavNode* shown = tree->FocusedNode();
    TNavNode* node = dm->LoadAndSelectNodeById(tree, Folder);
    if (!node)
        return true;
    // The folder on screen already is read again, so its list holds the
    // contacts made meanwhile.
    if (node == shown)
        dm->ActivateNavigatorNode(tree, node);
    // Runs last, because the rows to pick are in the list only once the folder is shown or read
    // again.
    Select(list);
    return true;
}

void goToContact(int ContactId, int Folder)
{
    showContactsFolder(Folder, [ContactId](QAbstractItemView* List) { dm->LocateContactNode(List, ContactId); });
}

}  // namespace

// Creates both actions once and attaches the same objects to the form, the menu and the message
// list, so one change of state in updateContactCommands reaches all of them.
void TMailsForm::buildContactCommands()
{
    auto make = [this](const char* Name, const QString& Caption, const QString& Shortcut) {
        auto* action = new QAction(Caption, this);
        action->setObjectName(QString::fromLatin1(Name));
        action->setShortcut(QKeySequence(Shortcut));
        // The shortcut answers only while the focus is in a widget that holds the action or in one
        // of its children, so the keys stay free for other windows.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The form itself must hold the action, otherwise the shortcut would not work from the
        // form's other child widgets.
        addAction(action);
        return action;
    };
    actAddSenderToContacts =
        make("actAddSenderToContacts", QStringLiteral("Add Sender To Contacts..."), QStringLiteral("Ctrl+K"));
    actLocateContact = make("actLocateContact", QStringLiteral("Locate Contact..."), QStringLiteral("Ctrl+G"));
    connect(actAddSenderToContacts, &QAction::triggered, this, [this] { AddSenderToContacts(); });
    connect(actLocateContact, &QAction::triggered, this, [this] { LocateContact(); });
    // The menu is found by object name. If there is none, the commands remain on the list and on
    // their shortcuts.
    if (auto* messages = findChild<QMenu*>(QStringLiteral("smMessages"))) {
        messages->addSeparator();
        messages->addAction(actAddSenderToContacts);
        messages->addAction(actLocateContact);
    }
    vstMailsList->addAction(actAddSenderToContacts);
    vstMailsList->addAction(actLocateContact);
    updateContactCommands();
}

void TMailsForm::updateContactCommands()
{
    // Until buildContactCommands has run there are no actions to update.
    if (!actAddSenderToContacts)
        return;
    const bool signedIn = dm && dm->Connected() && dm->SignedIn();
    // Both are needed: locating reads the focused row, adding reads the selection.
    const bool rows = focusedRow() != nullptr && !SelectedMessageIds().empty();
    const bool add = signedIn && dm->HasPermission(kSenderContactsAddRight);
    const bool access = signedIn && dm->HasPermission(kSenderContactsAccessRight);
    // The right decides whether a command is seen, the rows whether it can be used. With the right
    // but no selected message the command is visible and greyed.
    actAddSenderToContacts->setVisible(add);
    actAddSenderToContacts->setEnabled(add && rows);
    actLocateContact->setVisible(access);
    actLocateContact->setEnabled(access && rows);
}

// Turns the selected ids into senders through the list model. The result can be shorter than the
// selection, even empty, because ids without a row and rows with an Id of 0 or below are left out.
std::vector<TMailSender> TMailsForm::selectedSenders() const
{
    std::vector<TMailSender> senders;
    for (int id : SelectedMessageIds())
        if (const TMailNodeData* row = FModel->RowAt(FModel->RowOfId(id)); row && row->Id > 0)
            senders.push_back({row->Id, row->RawFrom, row->SentFrom});
    return senders;
}

// Returns the number of contacts made, or -1 after an error or a cancel. NewContactIds is filled
// in either case: three contacts made before a cancel give -1 and three ids.
int TMailsForm::addSendersAsContacts(const std::vector<TMailSender>& Senders, int Folder,
                                     std::vector<int>& NewContactIds)
{
    // Declared outside the try block, so what was done before an exception still reaches the
    // sender marks and the caller.
    TSendersToContacts made;
    bool failed = false;
    try {
        AddSendersToContacts(
            *dm, Folder, Senders,
            [](const TMailSender& Sender) {
                // The slots follow the button order, not the wording: the first button, Skip,
                // answers mrYesSlot and the second, Add, answers mrNoSlot. Changing the order of
                // the captions means changing the cases below.
                switch (DynaMessThreeButtons(mkWarning, DuplicateContactQuestion(Sender.RawFrom), {},
                                             QStringLiteral("&Skip this one"), QStringLiteral("Add to &Contacts"),
                                             QStringLiteral("&Cancel"))) {
                case mrYesSlot:
                    return TDuplicateAnswer::Skip;
                case mrNoSlot:
                    return TDuplicateAnswer::Add;
                default:
                    return TDuplicateAnswer::Cancel;
                }
            },
            made);
    } catch (const std::exception& error) {
        // Only noted here. The method goes on, because the list must still show the addresses
        // already known.
        failed = true;
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
    }
    for (const QString& address : made.KnownAddresses)
        SetSenderMarks(address, 0, true);
    FModel->RowChanged(-1);
    NewContactIds = made.NewContactIds;
    // The condition is the whole "failed or cancelled" part, since || binds tighter than ?:.
    return failed || made.Cancelled ? -1 : int(made.NewContactIds.size());
}

// Asks for confirmation, then for a folder, adds the senders and offers to go to the new contacts.
// Each refusal on the way ends the command.
void TMailsForm::AddSenderToContacts()
{
    if (!dm || !dm->Connected() || !focusedRow() || !vstMailsTree->FocusedNode())
        return;
    // Gathered before the first question, so a selection that changes while a dialog is open does
    // not change who is added.
    const std::vector<TMailSender> senders = selectedSenders();
    if (senders.empty())
        return;
    if (DynaMessCustom2(mkConfirmation, AddSendersQuestion(), {}, QStringLiteral("&Add to Contacts"),
                        QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    const int folder = dm->ChooseFolder(kContactsTopFolder, -1, kContactsUserFolder);
    if (folder < 0)
        return;
    std::vector<int> made;
    const int count = addSendersAsContacts(senders, folder, made);
    // Covers both -1 (error or cancel) and 0 (every sender skipped). In neither case is there a
    // count to announce.
    if (count <= 0)
        return;
    if (DynaMessThreeButtons(mkInformation, ContactsAddedMessage(count), {}, QStringLiteral("&Go to Contacts"),
                             QStringLiteral("&Stay in Mailer"), QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    // The reference to made holds because showContactsFolder calls the selection function before
    // it returns.
    showContactsFolder(folder, [&made](QAbstractItemView* List) { dm->SelectContactNodes(made, List); });
}

void TMailsForm::LocateContact()
{
    const TMailNodeData* row = focusedRow();
    // The command works on the focused row alone. The selection only has to be non-empty, matching
    // the enabled state set in updateContactCommands.
    if (!dm || !dm->Connected() || !row || row->Id <= 0 || SelectedMessageIds().empty())
        return;
    TdmMail* slice = MailOf(*dm);
    if (!slice)
        return;
    // The sender is put together now, and row is not read again after the dialogs below.
    const TMailSender sender{row->Id, row->RawFrom, row->SentFrom};
    int folder = 0;
    int contact = -1;
    try {
        // folder is filled by the search, so that a found contact can be shown in its own folder.
        contact = slice->FindContactByAddress(sender.RawFrom, folder);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        return;
    }
    if (contact >= 0) {
        goToContact(contact, folder);
        return;
    }
    // Here staying is the first button and adding the second, so mrNoSlot is the answer that goes
    // on.
    if (DynaMessThreeButtons(mkWarning, ContactNotFoundQuestion(sender.RawFrom), {}, QStringLiteral("&Stay in Mailer"),
                             QStringLiteral("Add to &Contacts"), QStringLiteral("&Cancel")) != mrNoSlot)
        return;
    // From here folder means the one chosen for the new contact, no longer the search result.
    folder = dm->ChooseFolder(kContactsTopFolder, -1, kContactsUserFolder);
    if (folder < 0)
        return;
    std::vector<int> made;
    // The question just asked stands for the duplicate one: the sender has
    // no contact, so the loop makes it without asking again.
    if (addSendersAsContacts({sender}, folder, made) <= 0 || made.empty())
        return;
    if (DynaMessThreeButtons(mkInformation, ContactAddedMessage(), {}, QStringLiteral("&Go to Contact"),
                             QStringLiteral("&Stay in Mailer"), QStringLiteral("&Cancel")) == mrYesSlot)
        goToContact(made.front(), folder);
}
