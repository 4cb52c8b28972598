// The mail window's commands that hand a message to a message window of its
// own ("Open Message", "Forward"), and the list's answer when a message
// window moved its message (see mails_form.h).
#include "sections/mail/window/mails_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mail_msg_form.h"

#include <QAction>
#include <QTreeView>

using namespace mail;

// Two commands and one callback act on the mail list's focused row. Each command checks the data
// module, the sign-in, its own action and the focused row again before it passes that row's id to
// TMailMsgForm, so a trigger at a bad moment does nothing. When a message window has moved its
// message, the new folder counts go in first; then either the row leaves the list and a neighbour
// takes over, or the folder tree is selected or activated again.
void TMailsForm::buildOpenActions()
{
    actOpenMail = new QAction(QStringLiteral("Open Message"), this);
    actOpenMail->setObjectName(QStringLiteral("actOpenMail"));
    actOpenMail->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    // The shortcut answers only while the focus is in this window or one of its children, and it
    // needs the addAction call below to belong to a widget at all.
    actOpenMail->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actForwardMail = new QAction(QStringLiteral("Forward"), this);
    actForwardMail->setObjectName(QStringLiteral("actForwardMail"));
    for (QAction* action : {actOpenMail, actForwardMail})
        addAction(action);
    connect(actOpenMail, &QAction::triggered, this, [this] { OpenMail(); });
    connect(actForwardMail, &QAction::triggered, this, [this] { ForwardMail(); });
}

void TMailsForm::OpenMail()
{
    TMailNodeData* row = focusedRow();
    if (!dm || !dm->SignedIn() || !actOpenMail->isEnabled() || !row)
        return;
    const int id = row->Id;
    TStoredMessage stored;
    try {
        // The read is a gate: if it returns false or throws, the message is neither marked read
        // nor opened. The window itself is given just the id.
        if (!ReadStoredMessage(*dm, id, stored))
            return;
    } catch (const std::exception&) {
        return;
    }
    MarkMessages(false, TMarkKind::Read);
    TMailMsgForm::OpenStoredMessage(id, QStringLiteral("Zentavo - Edit Draft Message"),
                                    QStringLiteral("Zentavo - Mailer Message"));
}

void TMailsForm::ForwardMail()
{
    TMailNodeData* row = focusedRow();
    if (!dm || !dm->SignedIn() || !actForwardMail->isEnabled() || !row)
        return;
    TMailMsgForm::OpenForward(row->Id, true);
}

void TMailsForm::MessageMovedFromWindow(int MessageId, int ToFolderId, const TCountChanges& Counts,
                                        bool RemoveFromList)
{
    if (!dm)
        return;
    applyCountChanges(Counts);
    if (RemoveFromList) {
        int at = -1;
        for (int n = 0; n < FModel->Count(); ++n)
            if (FModel->RowAt(n)->Id == MessageId)
                at = n;
        if (at >= 0) {
            const TMailNodeData* focused = focusedRow();
            const bool shown = focused && focused->Id == MessageId;
            if (shown)
                ShowMessagePreview(-1);
            // The row after it, else the one before.
            int next = -1;
            // With ids 5, 7, 9, moving 7 gives at = 1 and next = 9, moving 9 gives next = 7, and a
            // lone row leaves next at -1. The neighbour must be found before removeRows shifts the
            // indexes.
            if (at + 1 < FModel->Count())
                next = FModel->RowAt(at + 1)->Id;
            else if (at > 0)
                next = FModel->RowAt(at - 1)->Id;
            if (next > 0)
                dm->DatabaseState.CurrentMailID = next;
            removeRows({MessageId});
            // With no neighbour left, or one that can't be selected, the preview is emptied so it
            // doesn't go on showing the moved message.
            if (next <= 0 || !SelectMessage(next))
                ShowMessagePreview(-1);
        }
    } else if (dm->Options.FocuseDestinationFolderAfterDD) {
        dm->SelectNodeById(vstMailsTree, ToFolderId);
    } else if (TNavNode* folder = vstMailsTree->FocusedNode()) {
        dm->ActivateNavigatorNode(vstMailsTree, folder);
    }
    vstMailsTree->viewport()->update();
    UpdateMailActions();
}
